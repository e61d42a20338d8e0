/*
 * Wires the alarm log list to its buttons and to two actions, and turns its rows into text for a
 * file or the clipboard. The page keeps no copy of the log: clearing, saving and copying all work
 * directly on the list widget, which other code reaches through AlarmLog(). Saving runs in one
 * pass from file question to row collection, whole-file replacement and a message with the
 * outcome. The constructor must finish before the action accessors are used, because they
 * dereference pointers that it sets.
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
#include "serial/ErrorReport.h"
#include "ui_Tabpage5.h"

namespace velmora {
namespace {

constexpr int kSaveLogText = 5425;
constexpr int kCopyLineText = 5426;
constexpr int kSaveCaption = 5427;
constexpr int kTextFilesFilter = 5428;
constexpr int kAllFilesFilter = 5429;
constexpr int kSaveFailedText = 5430;
constexpr int kSavedText = 5431;
constexpr int kErrorCaption = 3002;
constexpr int kInformationCaption = 3003;

}  // namespace

// setupUi comes first because it creates the widgets that the later lines use through ui_. Both
// actions have the page as parent, so Qt deletes them with it.
Tabpage5::Tabpage5(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage5>()) {
    ui_->setupUi(this);
    SetCaptions(this, {1500, 1501});
    ui_->alarmLog->setAccessibleName(LoadedText(2004));
    SetAccessibleNames(this);
    connect(ui_->clearButton, &QPushButton::clicked, this, &Tabpage5::OnClearLog);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });

    saveLogAction_ = new QAction(LoadedText(kSaveLogText), this);
    saveLogAction_->setShortcut(QKeySequence::Save);
    saveLogAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(saveLogAction_, &QAction::triggered, this, &Tabpage5::OnSaveLog);
    copyLineAction_ = new QAction(LoadedText(kCopyLineText), this);
    copyLineAction_->setShortcut(QKeySequence::Copy);
    copyLineAction_->setShortcutContext(Qt::WidgetShortcut);
    connect(copyLineAction_, &QAction::triggered, this, &Tabpage5::OnCopyLine);
    // Ctrl+S works anywhere on the page, Ctrl+C where the list has the focus; both are also in the
    // list's context menu.
    addAction(saveLogAction_);
    // The context menu shows the actions in the order they are added here, so Copy stands above
    // Save.
    ui_->alarmLog->addAction(copyLineAction_);
    ui_->alarmLog->addAction(saveLogAction_);
    ui_->alarmLog->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Defined here, where Ui::Tabpage5 is complete; unique_ptr could not delete the type that the
// header only forward-declares.
Tabpage5::~Tabpage5() = default;

CColorListBox& Tabpage5::AlarmLog() {
    return *ui_->alarmLog;
}

void Tabpage5::OnClearLog() {
    ui_->alarmLog->Clear();
}

void Tabpage5::OnSaveLog() {
    const QString proposed = QDir::home().filePath(
        QStringLiteral("velmora-alarm-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = AskSaveFileName(
        this, kSaveCaption, proposed, {LoadedText(kTextFilesFilter), LoadedText(kAllFilesFilter)},
        QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    // Rows are read after the question is answered, so the file holds the log as it stands then.
    // Each row ends in a newline: rows "A" and "B" give "A\nB\n", and an empty log gives an empty
    // file.
    const CColorListBox& log = *ui_->alarmLog;
    QString text;
    for (int row = 0; row < log.Count(); ++row) {
        text += log.Text(row);
        text += u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    const int error = AtomicFile::Replace(QFile::encodeName(path).toStdString(),
                                          std::string(bytes.constData(), bytes.size()));
    if (error != 0) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not
        // mistaken for the reason's place.
        ShowMessageText(this,
                        LoadedText(kSaveFailedText)
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromStdString(SystemErrorText(error))),
                        LoadedText(kErrorCaption), MessageIcon::Error);
        return;
    }
    ShowMessageText(this, LoadedText(kSavedText).arg(QDir::toNativeSeparators(path)),
                    LoadedText(kInformationCaption), MessageIcon::Information);
}

void Tabpage5::OnCopyLine() {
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
