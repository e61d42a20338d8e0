#include "pages/CSysCalibration.h"

#include <QShowEvent>

#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/LeadingNumber.h"
#include "resources/StringIds.h"
#include "ui_CSysCalibration.h"

namespace velmora {
CSysCalibration::CSysCalibration(PageHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::CSysCalibration>()) {
    ui_->setupUi(this);
    ui_->azimuthRadio->setChecked(true);
    SetCaptions(this, {str::kCalibrationAxis, str::kCalibrationAzimuth, str::kCalibrationElevation,
                       str::kCalibrationPolarization, str::kCalibrationAngle, str::kCalibrationOk,
                       str::kCalibrationCancel});
    SetAccessibleNames(this);
    connect(ui_->okButton, &QPushButton::clicked, this, &CSysCalibration::OnOK);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CSysCalibration::~CSysCalibration() = default;

void CSysCalibration::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the window system is the same showing.
    if (event->spontaneous()) {
        return;
    }
    ui_->azimuthRadio->setChecked(true);
    ui_->angleField->setText(QString());
    ui_->angleField->setFocus();
    sent_ = false;
}

void CSysCalibration::OnOK() {
    if (sent_) {
        return;
    }
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    // The range test is on the typed value; the frame rounds it to two decimals.
    const double angle = LeadingNumber(ui_->angleField->text().trimmed().toStdString());
    if (!(angle >= kMinimumAngle && angle <= kMaximumAngle)) {
        ShowError(this, str::kInvalidCompensationAngle);
        return;
    }
    if (ShowMessage(this, str::kConfirmCalibration, str::kWarningCaption, MessageIcon::Warning,
                    MessageButtons::OkCancel) != MessageAnswer::Ok) {
        reject();
        return;
    }
    // The port may have closed (a device lost) while the warning was open: then the open-port
    // error, nothing is sent and the dialog stays.
    if (!host_.SendCommand(BuildCompensation(SelectedAxis(), angle), this)) {
        return;
    }
    sent_ = true;
    accept();
}

// Azimuth is the result whenever neither of the other two buttons is checked.
CommandCode CSysCalibration::SelectedAxis() const {
    if (ui_->elevationRadio->isChecked()) {
        return CommandCode::SetElevationOffset;
    }
    if (ui_->polarizationRadio->isChecked()) {
        return CommandCode::SetPolarizationOffset;
    }
    return CommandCode::SetAzimuthOffset;
}

}  // namespace velmora
