#include "pages/Tabpage4.h"

#include <optional>

#include "pages/CPasswdDlg.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/LeadingNumber.h"
#include "serial/SerialPort.h"
#include "ui_Tabpage4.h"

namespace velmora {
namespace {

constexpr int kStringEast = 3016;
constexpr int kStringWest = 3017;
constexpr int kStringNorth = 3018;
constexpr int kStringSouth = 3019;
constexpr int kStringInvalidLongitude = 3022;
constexpr int kStringInvalidLatitude = 3023;
constexpr int kStringEnableCompass = 3028;
constexpr int kStringDisableCompass = 3029;
constexpr int kStringLongitudeHemisphere = 5101;
constexpr int kStringLatitudeHemisphere = 5102;
constexpr int kStringCompensationAngles = 5103;

// The value of a number field, or nothing when its trimmed text is empty or its value (read like
// atof) lies outside [minimum, maximum]. The test is on the typed value, before any rounding.
std::optional<double> ValueInRange(const QLineEdit& field, double minimum, double maximum) {
    const QString text = field.text().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const double value = LeadingNumber(text.toStdString());
    if (!(value >= minimum && value <= maximum)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Tabpage4::Tabpage4(PageHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      ui_(std::make_unique<Ui::Tabpage4>()),
      passwordDialog_(std::make_unique<CPasswdDlg>(host, this)) {
    ui_->setupUi(this);

    // Item 0 is east and north whatever the language; the letters sent depend on the index only.
    ui_->longitudeHemisphere->addItem(LoadedText(kStringEast));
    ui_->longitudeHemisphere->addItem(LoadedText(kStringWest));
    ui_->longitudeHemisphere->setCurrentIndex(0);
    ui_->latitudeHemisphere->addItem(LoadedText(kStringNorth));
    ui_->latitudeHemisphere->addItem(LoadedText(kStringSouth));
    ui_->latitudeHemisphere->setCurrentIndex(0);

    SetCaptions(this, {1403, 1404, 1405, 1407, 1408, 1409, 1410, 1411, 1412, 1413, 1414, 1415, 1416,
                       1417, 1170, 1406, 1400, 1401, 1402, 1418, 1419, 1420, 1421, 2006, 2007});
    ui_->longitudeHemisphere->setAccessibleName(LoadedText(kStringLongitudeHemisphere));
    ui_->latitudeHemisphere->setAccessibleName(LoadedText(kStringLatitudeHemisphere));
    ui_->compensationGroup->setAccessibleName(LoadedText(kStringCompensationAngles));
    SetAccessibleNames(this);

    connect(ui_->setLocationButton, &QPushButton::clicked, this, &Tabpage4::OnSetLocation);
    connect(ui_->systemCalibrationButton, &QPushButton::clicked, this,
            &Tabpage4::OnSystemCalibration);
    connect(ui_->calibrationStartButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalStart);
    connect(ui_->calibrationEndButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalEnd);
    connect(ui_->compassEnableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassEnable);
    connect(ui_->compassDisableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassDisable);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
}

Tabpage4::~Tabpage4() = default;

CPasswdDlg& Tabpage4::PasswordDialog() {
    return *passwordDialog_;
}

void Tabpage4::OnSetLocation() {
    if (!RequireOpenPort(host_, this)) {
        return;
    }
    const std::optional<double> longitude =
        ValueInRange(*ui_->longitudeField, kMinimumLocation, kMaximumLongitude);
    if (!longitude.has_value()) {
        ShowError(this, kStringInvalidLongitude);
        return;
    }
    const std::optional<double> latitude =
        ValueInRange(*ui_->latitudeField, kMinimumLocation, kMaximumLatitude);
    if (!latitude.has_value()) {
        ShowError(this, kStringInvalidLatitude);
        return;
    }
    const CommandFrame frame =
        BuildSetLocation(ui_->longitudeHemisphere->currentIndex() == 0, *longitude,
                         ui_->latitudeHemisphere->currentIndex() == 0, *latitude);
    host_.Serial().WriteToPort(frame.data(), frame.size());
    // The antenna acknowledges in the status bar; the operator watches it from the Status page.
    host_.ReturnToStatus();
}

void Tabpage4::OnSystemCalibration() {
    if (!RequireOpenPort(host_, this)) {
        return;
    }
    // The dialog's answer is not needed here: a right password asks the main window for the
    // calibration dialog itself.
    passwordDialog_->exec();
}

void Tabpage4::OnCompassCalStart() {
    SendSimpleCommand(CommandCode::CompassCalStart);
}

void Tabpage4::OnCompassCalEnd() {
    SendSimpleCommand(CommandCode::CompassCalEnd);
}

void Tabpage4::OnCompassEnable() {
    SwitchCompass(kStringEnableCompass, CommandCode::CompassEnable);
}

void Tabpage4::OnCompassDisable() {
    SwitchCompass(kStringDisableCompass, CommandCode::CompassDisable);
}

void Tabpage4::SendSimpleCommand(CommandCode code) {
    if (!RequireOpenPort(host_, this)) {
        return;
    }
    const CommandFrame frame = BuildSimpleCommand(code);
    host_.Serial().WriteToPort(frame.data(), frame.size());
}

void Tabpage4::SwitchCompass(int warningId, CommandCode code) {
    if (!RequireOpenPort(host_, this)) {
        return;
    }
    // The box only warns: however it is closed, the command follows. The port is asked again, as
    // it may have closed (a device lost) while the box was open.
    ShowWarning(this, warningId);
    SendSimpleCommand(code);
}

}  // namespace velmora
