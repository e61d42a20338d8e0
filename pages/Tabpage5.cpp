/*
 * Shows the alarm log list and lets the operator clear it, save it or copy one line. The
 * constructor connects the two buttons and creates two actions, which the shortcuts and the list's
 * context menu both trigger. This class keeps no copy of the log: clearing, saving and copying all
 * work directly on the list widget.
 */
#include "pages/Tabpage5.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <string>

#include "catalogue/AtomicFile.h"
#include "pages/CColorListBox.h"
#include "pages/FileDialogs.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "resources/SystemErrorText.h"
#include "ui_Tabpage5.h"

namespace velmora {
Tabpage5::Tabpage5(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage5>()) {
    // Creates the child widgets, so it has to run before anything below reaches through ui_.
    ui_->setupUi(this);
    SetCaptions(this, {str::kClearLog, str::kAlarmLogReturn});
    ui_->alarmLog->setAccessibleName(LoadedText(str::kAlarmLogTab));
    SetAccessibleNames(this);
    connect(ui_->clearButton, &QPushButton::clicked, this, &Tabpage5::OnClearLog);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });

    // The page is the parent of both actions, so Qt deletes them with it and the raw pointers need
    // no cleanup.
    saveLogAction_ = new QAction(LoadedText(str::kSaveLog), this);
    saveLogAction_->setShortcut(QKeySequence::Save);
    saveLogAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(saveLogAction_, &QAction::triggered, this, &Tabpage5::OnSaveLog);
    copyLineAction_ = new QAction(LoadedText(str::kCopyLine), this);
    copyLineAction_->setShortcut(QKeySequence::Copy);
    copyLineAction_->setShortcutContext(Qt::WidgetShortcut);
    connect(copyLineAction_, &QAction::triggered, this, &Tabpage5::OnCopyLine);
    // Ctrl+S works anywhere on the page, Ctrl+C where the list has the focus; both are also in the
    // list's context menu.
    addAction(saveLogAction_);
    // The context menu lists the actions in the order they are added here: copy first, then save.
    ui_->alarmLog->addAction(copyLineAction_);
    ui_->alarmLog->addAction(saveLogAction_);
    ui_->alarmLog->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Defined here because unique_ptr needs the complete Ui::Tabpage5 to delete it, and the header
// only declares that type.
Tabpage5::~Tabpage5() = default;

CColorListBox& Tabpage5::AlarmLog() {
    return *ui_->alarmLog;
}

void Tabpage5::OnClearLog() {
    ui_->alarmLog->Clear();
}

void Tabpage5::OnSaveLog() {
    // The local time goes into the name without colons: a save at 14:07:09 ends in "-140709.txt".
    const QString proposed = QDir::home().filePath(
        QStringLiteral("velmora-alarm-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path =
        AskSaveFileName(this, str::kSaveLogCaption, proposed,
                        {LoadedText(str::kTextFilesFilter), LoadedText(str::kAllFilesFilter)},
                        QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    const CColorListBox& log = *ui_->alarmLog;
    QString text;
    // The last row gets a newline too, and an empty log gives an empty text that is still written.
    for (int row = 0; row < log.Count(); ++row) {
        text += log.Text(row);
        text += u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    const int error = AtomicFile::Replace(QFile::encodeName(path).toStdString(),
                                          std::string(bytes.constData(), bytes.size()));
    if (error != 0) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not
        // taken for a placeholder.
        ShowMessageText(this,
                        LoadedText(str::kLogSaveFailed)
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromStdString(SystemErrorText(error))),
                        LoadedText(str::kErrorCaption), MessageIcon::Error);
        return;
    }
    ShowMessageText(this, LoadedText(str::kLogSaved).arg(QDir::toNativeSeparators(path)),
                    LoadedText(str::kInformationCaption), MessageIcon::Information);
}

void Tabpage5::OnCopyLine() {
    // A negative row means no selection; returning then keeps the clipboard's earlier contents.
    const int row = ui_->alarmLog->SelectedRow();
    if (row < 0) {
        return;
    }
    QGuiApplication::clipboard()->setText(ui_->alarmLog->Text(row));
}

QAction& Tabpage5::SaveLogAction() {
    return *saveLogAction_;
}

QAction& Tabpage5::CopyLineAction() {
    return *copyLineAction_;
}

}  // namespace velmora
