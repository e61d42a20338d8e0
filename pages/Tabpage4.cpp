#include "pages/Tabpage4.h"

#include <optional>

#include "pages/CPasswdDlg.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "pages/SatelliteEditor.h"
#include "protocol/LeadingNumber.h"
#include "resources/StringIds.h"
#include "ui_Tabpage4.h"

namespace velmora {
namespace {

// The value of a number field, or nothing when its trimmed text is empty or its value (read like
// atof) lies outside [minimum, maximum]. The test is on the typed value, before any rounding.
std::optional<double> ValueInRange(const QLineEdit& field, double minimum, double maximum) {
    const QString text = field.text().trimmed();
    // Refused here because an empty text would otherwise be read as 0 and judged like a typed
    // number.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const double value = LeadingNumber(text.toStdString());
    // Written as a negated "inside" test so that a NaN, for which every comparison is false, is
    // refused as well.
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
    ui_->longitudeHemisphere->addItem(LoadedText(str::kEast));
    ui_->longitudeHemisphere->addItem(LoadedText(str::kWest));
    ui_->longitudeHemisphere->setCurrentIndex(0);
    ui_->latitudeHemisphere->addItem(LoadedText(str::kNorth));
    ui_->latitudeHemisphere->addItem(LoadedText(str::kSouth));
    ui_->latitudeHemisphere->setCurrentIndex(0);

    SetCaptions(this, {str::kLocationInput, str::kLocationLongitude, str::kLocationLatitude,
                       str::kAzimuthCompensation, str::kElevationCompensation,
                       str::kPolarizationCompensation, str::kCompassCalibration, str::kHeading,
                       str::kRoll, str::kSetLocation, str::kSettingsReturn, str::kStartCalibration,
                       str::kEndCalibration, str::kSystemCalibration, str::kEnableCompass,
                       str::kDisableCompass});
    ui_->longitudeHemisphere->setAccessibleName(LoadedText(str::kLongitudeHemisphereName));
    ui_->latitudeHemisphere->setAccessibleName(LoadedText(str::kLatitudeHemisphereName));
    ui_->compensationGroup->setAccessibleName(LoadedText(str::kCompensationAnglesName));
    SetAccessibleNames(this);

    connect(ui_->setLocationButton, &QPushButton::clicked, this, &Tabpage4::OnSetLocation);
    connect(ui_->systemCalibrationButton, &QPushButton::clicked, this,
            &Tabpage4::OnSystemCalibration);
    connect(ui_->calibrationStartButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalStart);
    connect(ui_->calibrationEndButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalEnd);
    connect(ui_->compassEnableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassEnable);
    connect(ui_->compassDisableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassDisable);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
    // Direct, so the Search page has read the file again before the editor reloads its list.
    connect(ui_->editorGroup, &SatelliteEditor::CatalogueChanged, this,
            [this] { host_.CatalogueChanged(); });
    for (QLineEdit* field : {ui_->longitudeField, ui_->latitudeField}) {
        connect(field, &QLineEdit::textChanged, this, &Tabpage4::TypedLocationChanged);
    }
    for (QComboBox* list : {ui_->longitudeHemisphere, ui_->latitudeHemisphere}) {
        connect(list, &QComboBox::currentIndexChanged, this, &Tabpage4::TypedLocationChanged);
    }
}

Tabpage4::~Tabpage4() = default;

CPasswdDlg& Tabpage4::PasswordDialog() {
    return *passwordDialog_;
}

// Applies the same limits as OnSetLocation but shows no box, so it can be asked while the operator
// is still typing; one bad field is enough to return nothing.
std::optional<GroundPosition> Tabpage4::TypedLocation() const {
    const std::optional<double> longitude =
        ValueInRange(*ui_->longitudeField, kMinimumLocation, kMaximumLongitude);
    const std::optional<double> latitude =
        ValueInRange(*ui_->latitudeField, kMinimumLocation, kMaximumLatitude);
    if (!longitude || !latitude) {
        return std::nullopt;
    }
    // Item 0 is east and north, as OnSetLocation sends them.
    const bool east = ui_->longitudeHemisphere->currentIndex() == 0;
    const bool north = ui_->latitudeHemisphere->currentIndex() == 0;
    // The hemisphere becomes the sign: 70.5 marked west and 33.0 marked south give longitude -70.5
    // and latitude -33.0.
    return GroundPosition{east ? *longitude : -*longitude, north ? *latitude : -*latitude};
}

void Tabpage4::OnSetLocation() {
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    const std::optional<double> longitude =
        ValueInRange(*ui_->longitudeField, kMinimumLocation, kMaximumLongitude);
    if (!longitude.has_value()) {
        ShowError(this, str::kInvalidLongitude);
        return;
    }
    const std::optional<double> latitude =
        ValueInRange(*ui_->latitudeField, kMinimumLocation, kMaximumLatitude);
    if (!latitude.has_value()) {
        ShowError(this, str::kInvalidLatitude);
        return;
    }
    const CommandFrame frame =
        BuildSetLocation(ui_->longitudeHemisphere->currentIndex() == 0, *longitude,
                         ui_->latitudeHemisphere->currentIndex() == 0, *latitude);
    // The antenna acknowledges in the status bar; the operator watches it from the Status page.
    if (host_.SendCommand(frame, this)) {
        host_.ReturnToStatus();
    }
}

void Tabpage4::OnSystemCalibration() {
    if (!host_.RequireOpenLink(this)) {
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
    SwitchCompass(str::kEnableCompassWarning, CommandCode::CompassEnable);
}

void Tabpage4::OnCompassDisable() {
    SwitchCompass(str::kDisableCompassWarning, CommandCode::CompassDisable);
}

void Tabpage4::SendSimpleCommand(CommandCode code) {
    host_.SendCommand(BuildSimpleCommand(code), this);
}

void Tabpage4::SwitchCompass(int warningId, CommandCode code) {
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    // The box only warns: however it is closed, the command follows. The port is asked again, as
    // it may have closed (a device lost) while the box was open.
    ShowWarning(this, warningId);
    SendSimpleCommand(code);
}

}  // namespace velmora
