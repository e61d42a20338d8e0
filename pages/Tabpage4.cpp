#include "pages/Tabpage4.h"

#include <QSignalBlocker>

#include <optional>

#include "pages/CPasswdDlg.h"
#include "pages/CatalogueMessages.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/LeadingNumber.h"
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

constexpr int kStringErrorCaption = 3002;
constexpr int kStringInformationCaption = 3003;
constexpr int kStringInvalidOrbitPosition = 3020;
constexpr int kStringInvalidBeaconFrequency = 3021;
constexpr int kStringNewNameMissing = 3024;
constexpr int kStringSatelliteAdded = 3025;
constexpr int kStringSatelliteDeleted = 3026;
constexpr int kStringSatelliteModified = 3027;
constexpr int kStringAddFailed = 5200;
constexpr int kStringDeleteFailed = 5201;
constexpr int kStringModifyFailed = 5202;
constexpr int kStringRenameFailed = 5203;
constexpr int kStringAlreadyDeleted = 5204;
constexpr int kStringNothingToModify = 5205;
constexpr int kStringNoSatelliteToDelete = 5206;
constexpr int kStringNoSatelliteToModify = 5207;
constexpr int kStringOrbitHemisphere = 5208;

// The catalogue's keys as the editor writes them, and the circular frequencies that a new
// satellite is given.
constexpr char kPositionKey[] = "satpstn";
constexpr char kHorizontalKey[] = "hpol";
constexpr char kVerticalKey[] = "vpol";
constexpr char kLeftCircularKey[] = "lpol";
constexpr char kRightCircularKey[] = "rpol";
constexpr char kDefaultFrequency[] = "1000.000";
constexpr char kDefaultPosition[] = "105.50";
constexpr int kPositionDecimals = 2;
constexpr int kFrequencyDecimals = 3;
constexpr int kEastItem = 0;
constexpr int kWestItem = 1;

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

// The value of a number field read like atof (no trimming; nothing to read is 0) when it lies in
// [minimum, maximum]; the test is on that value, before any rounding.
std::optional<double> EditorValue(const QLineEdit& field, double minimum, double maximum) {
    const double value = LeadingNumber(field.text().toStdString());
    if (!(value >= minimum && value <= maximum)) {
        return std::nullopt;
    }
    // A pasted "-0" is zero and must be stored as such, not as "0-0.00".
    return value == 0.0 ? 0.0 : value;
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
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
    ui_->orbitHemisphere->addItem(LoadedText(kStringEast));
    ui_->orbitHemisphere->addItem(LoadedText(kStringWest));
    ui_->orbitHemisphere->setCurrentIndex(kEastItem);
    SetEditorDefaults();
    LoadSatelliteList();

    SetCaptions(this, {1403, 1404, 1405, 1407, 1408, 1409, 1410, 1411, 1412, 1413, 1414, 1415, 1416,
                       1417, 1170, 1406, 1400, 1401, 1402, 1418, 1419, 1420, 1421, 2006, 2007});
    ui_->longitudeHemisphere->setAccessibleName(LoadedText(kStringLongitudeHemisphere));
    ui_->latitudeHemisphere->setAccessibleName(LoadedText(kStringLatitudeHemisphere));
    ui_->compensationGroup->setAccessibleName(LoadedText(kStringCompensationAngles));
    ui_->orbitHemisphere->setAccessibleName(LoadedText(kStringOrbitHemisphere));
    SetAccessibleNames(this);

    connect(ui_->setLocationButton, &QPushButton::clicked, this, &Tabpage4::OnSetLocation);
    connect(ui_->systemCalibrationButton, &QPushButton::clicked, this,
            &Tabpage4::OnSystemCalibration);
    connect(ui_->calibrationStartButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalStart);
    connect(ui_->calibrationEndButton, &QPushButton::clicked, this, &Tabpage4::OnCompassCalEnd);
    connect(ui_->compassEnableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassEnable);
    connect(ui_->compassDisableButton, &QPushButton::clicked, this, &Tabpage4::OnCompassDisable);
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
    connect(ui_->satelliteList, &QComboBox::currentIndexChanged, this,
            &Tabpage4::OnSatelliteSelChange);
    connect(ui_->addSatelliteButton, &QPushButton::clicked, this, &Tabpage4::OnAddSatellite);
    connect(ui_->deleteSatelliteButton, &QPushButton::clicked, this, &Tabpage4::OnDeleteSatellite);
    connect(ui_->modifySatelliteButton, &QPushButton::clicked, this, &Tabpage4::OnModifySatellite);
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
    return GroundPosition{east ? *longitude : -*longitude, north ? *latitude : -*latitude};
}

void Tabpage4::OnSetLocation() {
    if (!host_.RequireOpenLink(this)) {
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
    SwitchCompass(kStringEnableCompass, CommandCode::CompassEnable);
}

void Tabpage4::OnCompassDisable() {
    SwitchCompass(kStringDisableCompass, CommandCode::CompassDisable);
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

void Tabpage4::SetEditorDefaults() {
    ui_->orbitField->setText(QString::fromLatin1(kDefaultPosition));
    ui_->horizontalFrequencyField->setText(QString::fromLatin1(kDefaultFrequency));
    ui_->verticalFrequencyField->setText(QString::fromLatin1(kDefaultFrequency));
}

void Tabpage4::LoadSatelliteList() {
    // Bound even while there is no file, so that the first Append starts the catalogue.
    catalogue_.BindForWriting(kCataloguePath);
    const int count = catalogue_.ListNames(satelliteNames_);
    {
        const QSignalBlocker quiet(ui_->satelliteList);
        ui_->satelliteList->clear();
        for (const std::string& name : satelliteNames_) {
            ui_->satelliteList->addItem(Text(name));
        }
    }
    if (count > 0) {
        SelectSatellite(0);
    }
}

void Tabpage4::OnSatelliteSelChange() {
    const std::string* name = SelectedSatellite();
    if (name == nullptr) {
        return;
    }
    QString position = Text(catalogue_.ReadValue(*name, kPositionKey));
    // Whatever does not start with E counts as west, an empty position too.
    const bool east = position.startsWith(u'E');
    const QChar letter = east ? u'E' : u'W';
    qsizetype letters = 0;
    while (letters < position.size() && position[letters] == letter) {
        ++letters;
    }
    position.remove(0, letters);
    ui_->orbitHemisphere->setCurrentIndex(east ? kEastItem : kWestItem);
    ui_->orbitField->setText(position);
    ui_->horizontalFrequencyField->setText(Text(catalogue_.ReadValue(*name, kHorizontalKey)));
    ui_->verticalFrequencyField->setText(Text(catalogue_.ReadValue(*name, kVerticalKey)));
}

bool Tabpage4::ValidateSatelliteParams() {
    const std::optional<double> position =
        EditorValue(*ui_->orbitField, 0.0, kMaximumOrbitPosition);
    if (!position) {
        ShowError(this, kStringInvalidOrbitPosition);
        return false;
    }
    ui_->orbitField->setText(
        Text(ZeroFilledNumber(*position, kPositionDecimals, kOrbitPositionDigits)));
    for (QLineEdit* field : {ui_->horizontalFrequencyField, ui_->verticalFrequencyField}) {
        const std::optional<double> frequency =
            EditorValue(*field, kMinimumBeaconFrequency, kMaximumBeaconFrequency);
        if (!frequency) {
            ShowError(this, kStringInvalidBeaconFrequency);
            return false;
        }
        field->setText(
            Text(ZeroFilledNumber(*frequency, kFrequencyDecimals, kBeaconFrequencyDigits)));
    }
    return true;
}

void Tabpage4::OnAddSatellite() {
    const QString typed = ui_->newNameField->text();
    if (typed.isEmpty()) {
        ShowError(this, kStringNewNameMissing);
        return;
    }
    if (!ValidateSatelliteParams()) {
        return;
    }
    const std::string name = typed.toStdString();
    const ChangeResult result = catalogue_.Apply({
        CatalogueStep::Write(name, kPositionKey, PositionToStore(), true),
        CatalogueStep::Write(name, kHorizontalKey,
                             ui_->horizontalFrequencyField->text().toStdString(), true),
        CatalogueStep::Write(name, kVerticalKey, ui_->verticalFrequencyField->text().toStdString(),
                             true),
        CatalogueStep::Write(name, kLeftCircularKey, kDefaultFrequency, true),
        CatalogueStep::Write(name, kRightCircularKey, kDefaultFrequency, true),
    });
    if (result.error != 0) {
        ShowChangeFailure(kStringAddFailed, {typed}, result.error);
        return;
    }
    // A name that existed keeps its place, so the last item may be another satellite.
    ShowCatalogueChange(-1);
    ui_->newNameField->clear();
    ShowInformation(this, kStringSatelliteAdded);
}

void Tabpage4::OnDeleteSatellite() {
    const std::string* selected = SelectedSatellite();
    if (selected == nullptr) {
        ShowError(this, kStringNoSatelliteToDelete);
        return;
    }
    const std::string name = *selected;
    const ChangeResult result = catalogue_.Apply({CatalogueStep::Delete(name)});
    if (result.error != 0) {
        ShowChangeFailure(kStringDeleteFailed, {Text(name)}, result.error);
        return;
    }
    if (result.changedSteps == 0) {
        // Another program removed it since the list was read: the lists catch up with the file.
        ShowCatalogueChange(-1);
        ShowMessageText(
            this, CatalogueMessage(kStringAlreadyDeleted, {Text(name), CatalogueFileForOperator()}),
            LoadedText(kStringInformationCaption), MessageIcon::Information, MessageButtons::Ok,
            kStringAlreadyDeleted);
        return;
    }
    ShowInformation(this, kStringSatelliteDeleted);
    ShowCatalogueChange(-1);
}

void Tabpage4::OnModifySatellite() {
    const std::string* selected = SelectedSatellite();
    if (selected == nullptr) {
        ShowError(this, kStringNoSatelliteToModify);
        return;
    }
    if (!ValidateSatelliteParams()) {
        return;
    }
    const int index = ui_->satelliteList->currentIndex();
    const std::string name = *selected;
    const QString typed = ui_->newNameField->text();
    const std::string position = PositionToStore();
    const std::string horizontal = ui_->horizontalFrequencyField->text().toStdString();
    const std::string vertical = ui_->verticalFrequencyField->text().toStdString();

    if (typed.isEmpty()) {
        // In place: only the keys the satellite has; lpol and rpol stay as they are.
        const ChangeResult result = catalogue_.Apply({
            CatalogueStep::Write(name, kPositionKey, position, false),
            CatalogueStep::Write(name, kHorizontalKey, horizontal, false),
            CatalogueStep::Write(name, kVerticalKey, vertical, false),
        });
        if (result.error != 0) {
            ShowChangeFailure(kStringModifyFailed, {Text(name)}, result.error);
            return;
        }
        if (result.changedSteps == 0) {
            ShowCatalogueChange(index);
            ShowMessageText(
                this,
                CatalogueMessage(kStringNothingToModify, {Text(name), CatalogueFileForOperator()}),
                LoadedText(kStringErrorCaption), MessageIcon::Error, MessageButtons::Ok,
                kStringNothingToModify);
            return;
        }
        ShowCatalogueChange(index);
        ShowInformation(this, kStringSatelliteModified);
        return;
    }

    // A rename is a removal and a new satellite at the end without lpol and rpol, made as one
    // change: a new name that cannot be stored leaves the old satellite where it was.
    const std::string newName = typed.toStdString();
    const ChangeResult result = catalogue_.Apply({
        CatalogueStep::Delete(name),
        CatalogueStep::Write(newName, kPositionKey, position, true),
        CatalogueStep::Write(newName, kHorizontalKey, horizontal, true),
        CatalogueStep::Write(newName, kVerticalKey, vertical, true),
    });
    if (result.error != 0) {
        ShowChangeFailure(kStringRenameFailed, {Text(name), typed}, result.error);
        return;
    }
    ShowCatalogueChange(-1);
    ui_->newNameField->clear();
    ShowInformation(this, kStringSatelliteModified);
}

const std::string* Tabpage4::SelectedSatellite() const {
    const int index = ui_->satelliteList->currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < satelliteNames_.size()
               ? &satelliteNames_[static_cast<std::size_t>(index)]
               : nullptr;
}

void Tabpage4::SelectSatellite(int index) {
    {
        const QSignalBlocker quiet(ui_->satelliteList);
        ui_->satelliteList->setCurrentIndex(index);
    }
    OnSatelliteSelChange();
}

std::string Tabpage4::PositionToStore() const {
    const char letter = ui_->orbitHemisphere->currentIndex() == kEastItem ? 'E' : 'W';
    return letter + ui_->orbitField->text().toStdString();
}

void Tabpage4::ShowCatalogueChange(int index) {
    // Synchronous: the Search page and SatelliteNames follow the file before this list does.
    host_.CatalogueChanged();
    LoadSatelliteList();
    const int count = ui_->satelliteList->count();
    if (count > 0) {
        SelectSatellite(index >= 0 && index < count ? index : count - 1);
    }
}

void Tabpage4::ShowChangeFailure(int textId, const QStringList& names, int error) {
    QStringList values = names;
    values << CatalogueFileForOperator() << CatalogueFailureReason(error);
    ShowMessageText(this, CatalogueMessage(textId, values), LoadedText(kStringErrorCaption),
                    MessageIcon::Error, MessageButtons::Ok, textId);
}

}  // namespace velmora
