/*
 * Asks for a password and lets the host judge it. Each new showing empties the field and queues a
 * check whether a password is configured; OnOK hands the trimmed text to the host as UTF-8 and
 * acts on the verdict. Acceptance requests the calibration and closes the dialog, while a refusal
 * or a missing password shows a message and leaves it open. The host is held by reference and must
 * outlive the dialog.
 */
#include "pages/CPasswdDlg.h"

#include <string.h>

#include <QByteArray>
#include <QMetaObject>
#include <QShowEvent>

#include <string>

#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "ui_CPasswdDlg.h"

namespace velmora {
CPasswdDlg::CPasswdDlg(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::CPasswdDlg>()) {
    ui_->setupUi(this);
    SetCaptions(this, {str::kPasswordPrompt, str::kPasswordOk, str::kPasswordCancel});
    SetAccessibleNames(this);
    connect(ui_->okButton, &QPushButton::clicked, this, &CPasswdDlg::OnOK);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CPasswdDlg::~CPasswdDlg() = default;

void CPasswdDlg::OnOK() {
    const QString typed = ui_->passwordField->text().trimmed();
    QByteArray utf8 = typed.toUtf8();
    std::string word(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const PasswordVerdict verdict = host_.CheckMaintenancePassword(word);
    // Copies of the word made here do not outlive the check.
    explicit_bzero(word.data(), word.size());
    utf8.fill('\0');

    switch (verdict) {
        case PasswordVerdict::Accepted:
            // The request goes out before accept, while this dialog is still open.
            host_.RequestCalibration();
            accept();
            return;
        case PasswordVerdict::NotSet:
            ShowMessage(this, str::kNoMaintenancePassword, str::kErrorCaption, MessageIcon::Error);
            return;
        case PasswordVerdict::Refused:
            // Leaves the switch for the error message below it; the other two verdicts return on
            // their own.
            break;
    }
    ShowError(this, str::kPasswordError);
}

void CPasswdDlg::done(int result) {
    // Cleared before the base class hides the dialog and reports its result.
    ui_->passwordField->setText(QString());
    QDialog::done(result);
}

void CPasswdDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the window system is the same showing.
    if (event->spontaneous()) {
        return;
    }
    ui_->passwordField->setText(QString());
    ui_->passwordField->setFocus();
    // After the dialog is on the screen, so that the explanation stands in front of it.
    QMetaObject::invokeMethod(this, &CPasswdDlg::ExplainIfNotSet, Qt::QueuedConnection);
}

void CPasswdDlg::ExplainIfNotSet() {
    // The call was queued, so the dialog may have been closed before it runs.
    if (isVisible() && !host_.MaintenancePasswordSet()) {
        ShowMessage(this, str::kNoMaintenancePassword, str::kInformationCaption,
                    MessageIcon::Information);
    }
}

}  // namespace velmora
