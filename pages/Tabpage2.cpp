#include "pages/Tabpage2.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueKeys.h"
#include "catalogue/SatelliteCatalogue.h"
#include "geometry/AngleText.h"
#include "geometry/LookAngles.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/CommandFrame.h"
#include "protocol/Polarization.h"
#include "protocol/SatelliteNames.h"
#include "resources/StringIds.h"
#include "resources/SystemErrorText.h"
#include "ui_Tabpage2.h"

namespace velmora {
namespace {

// The link carries a satellite number in one byte, so only the first 256 satellites of the
// catalogue can be addressed without being mistaken for another one.
constexpr int kLinkSatelliteCount = 256;

bool IsLinearItem(int item) {
    return item >= 0 && item < kPolarizationCount && IsLinear(Polarization{item});
}

bool IsCircularItem(int item) {
    return item >= 0 && item < kPolarizationCount && !IsLinear(Polarization{item});
}

// The polarization of a list item. The lists keep a selection whenever they hold items; an empty
// list only occurs before any satellite was listed, when the texts are empty and no frame is built.
Polarization PolarizationOfItem(int item) {
    return item >= 0 && item < kPolarizationCount ? Polarization{item} : Polarization::Horizontal;
}

void FillPolarizations(QComboBox* list) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (int item = 0; item < kPolarizationCount; ++item) {
        list->addItem(LoadedText(PolarizationStringId(Polarization{item})));
    }
    list->setCurrentIndex(0);
}

std::string TrimmedText(const QLineEdit* field) {
    return field->text().trimmed().toStdString();
}

// An angle with one decimal; a value that rounds to zero shows no minus sign.
QString OneDecimal(double degrees) {
    const double rounded = std::round(degrees * 10.0) / 10.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 1);
}

}  // namespace

Tabpage2::Tabpage2(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage2>()) {
    ui_->setupUi(this);
    ReloadLists();
    SetCaptions(this, {str::kSearchMode, str::kDirectSearch, str::kIndirectSearch,
                       str::kSourceSatellite, str::kSourceSatelliteName, str::kSourceSatelliteOrbit,
                       str::kSourceSatellitePolarization, str::kBeaconFrequency,
                       str::kTargetSatellite, str::kTargetSatelliteName, str::kTargetSatelliteOrbit,
                       str::kTargetSatellitePolarization, str::kSaveAndSearch, str::kSearchReturn,
                       str::kLookAzimuth, str::kLookElevation, str::kPolarizationSkew,
                       str::kBelowHorizon, str::kLookAngles});
    SetAccessibleNames(this);

    // The note is red and takes its room even while hidden, so the fields do not move.
    QPalette red = ui_->belowHorizonNote->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    ui_->belowHorizonNote->setPalette(red);
    QSizePolicy keepRoom = ui_->belowHorizonNote->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    ui_->belowHorizonNote->setSizePolicy(keepRoom);

    // The look-angle fields are as wide as the fields above them.
    for (QLineEdit* field : {ui_->lookAzimuthField, ui_->lookElevationField, ui_->skewField}) {
        field->setMinimumWidth(ui_->sourceSatelliteList->sizeHint().width());
    }

    // The fields of all three groups start on one common column, whichever language is loaded.
    const QList<QLabel*> captions = {ui_->sourceNameLabel,         ui_->sourceOrbitLabel,
                                     ui_->sourcePolarizationLabel, ui_->frequencyLabel,
                                     ui_->targetNameLabel,         ui_->targetOrbitLabel,
                                     ui_->targetPolarizationLabel, ui_->lookAzimuthLabel,
                                     ui_->lookElevationLabel,      ui_->skewLabel};
    int captionWidth = 0;
    for (const QLabel* caption : captions) {
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
    }
    for (QLabel* caption : captions) {
        caption->setMinimumWidth(captionWidth);
    }

    connect(ui_->sourceSatelliteList, &QComboBox::currentIndexChanged, this,
            [this] { OnSourceSatelliteChange(); });
    connect(ui_->sourcePolarizationList, &QComboBox::currentIndexChanged, this,
            [this] { OnSourcePolarizationChange(); });
    connect(ui_->targetSatelliteList, &QComboBox::currentIndexChanged, this,
            [this] { OnTargetSatelliteChange(); });
    connect(ui_->saveAndSearchButton, &QPushButton::clicked, this, [this] { OnSaveAndSearch(); });
    connect(ui_->returnButton, &QPushButton::clicked, this, [this] { host_.ReturnToStatus(); });
    // Whatever shows another source position (a reload, a new source satellite) moves the look
    // angles with it.
    connect(ui_->sourcePositionField, &QLineEdit::textChanged, this, [this] { ShowLookAngles(); });
    ShowLookAngles();
}

Tabpage2::~Tabpage2() = default;

void Tabpage2::ReloadLists() {
    ui_->directRadio->setChecked(true);
    ui_->indirectRadio->setChecked(false);

    SatelliteCatalogue& catalogue = host_.Catalogue();
    std::vector<std::string> names;
    // A missing file leaves the accessor as it was; unbound, it lists no satellites.
    catalogue.Bind(kCataloguePath);
    const int count = catalogue.ListNames(names);
    host_.Names().Replace(names);

    // The lists are filled and selected here as a whole; the operator's selection handlers must
    // not run on half-filled lists.
    const QSignalBlocker quietSource(ui_->sourceSatelliteList);
    const QSignalBlocker quietTarget(ui_->targetSatelliteList);
    ui_->sourceSatelliteList->clear();
    ui_->targetSatelliteList->clear();
    if (count <= 0) {
        return;
    }
    for (const std::string& name : names) {
        ui_->sourceSatelliteList->addItem(QString::fromStdString(name));
        ui_->targetSatelliteList->addItem(QString::fromStdString(name));
    }

    const std::string& first = names.front();
    ui_->sourceSatelliteList->setCurrentIndex(0);
    ui_->sourcePositionField->setText(CatalogueText(first, kPositionKey));
    FillPolarizations(ui_->sourcePolarizationList);
    ui_->frequencyField->setText(CatalogueText(first, BeaconFrequencyKey(Polarization::Horizontal)));
    ui_->targetSatelliteList->setCurrentIndex(0);
    ui_->targetPositionField->setText(CatalogueText(first, kPositionKey));
    FillPolarizations(ui_->targetPolarizationList);
}

const std::string* Tabpage2::SatelliteName(int item) const {
    return host_.Names().Name(item);
}

QString Tabpage2::CatalogueText(const std::string& name, const char* key) const {
    return QString::fromStdString(host_.Catalogue().ReadValue(name, key));
}

void Tabpage2::OnKnownPositionChange() {
    ShowLookAngles();
}

void Tabpage2::ShowLookAngles() {
    const std::optional<GroundPosition> site = host_.KnownPosition();
    const std::optional<double> longitude =
        ParseLongitudeText(ui_->sourcePositionField->text().toStdString());
    if (!site || !longitude) {
        ui_->lookAzimuthField->clear();
        ui_->lookElevationField->clear();
        ui_->skewField->clear();
        ui_->belowHorizonNote->hide();
        return;
    }
    const LookAngles angles = ComputeLookAngles(*site, *longitude);
    // 359.96 reads as 0.0, not as 360.0.
    ui_->lookAzimuthField->setText(OneDecimal(angles.azimuth >= 359.95 ? 0.0 : angles.azimuth));
    ui_->lookElevationField->setText(OneDecimal(angles.elevation));
    ui_->skewField->setText(OneDecimal(angles.polarizationSkew));
    ui_->belowHorizonNote->setVisible(angles.elevation < 0.0);
}

void Tabpage2::OnSourceSatelliteChange() {
    const std::string* name = SatelliteName(ui_->sourceSatelliteList->currentIndex());
    if (name == nullptr) {
        return;
    }
    ui_->sourcePositionField->setText(CatalogueText(*name, kPositionKey));
    {
        const QSignalBlocker quiet(ui_->sourcePolarizationList);
        ui_->sourcePolarizationList->setCurrentIndex(0);
    }
    ui_->frequencyField->setText(CatalogueText(*name, BeaconFrequencyKey(Polarization::Horizontal)));
}

void Tabpage2::OnSourcePolarizationChange() {
    const std::string* name = SatelliteName(ui_->sourceSatelliteList->currentIndex());
    const int polarization = ui_->sourcePolarizationList->currentIndex();
    if (name == nullptr || polarization < 0 || polarization >= kPolarizationCount) {
        return;
    }
    ui_->frequencyField->setText(CatalogueText(*name, BeaconFrequencyKey(Polarization{polarization})));
}

void Tabpage2::OnTargetSatelliteChange() {
    const std::string* name = SatelliteName(ui_->targetSatelliteList->currentIndex());
    if (name == nullptr) {
        return;
    }
    ui_->targetPositionField->setText(CatalogueText(*name, kPositionKey));
    const QSignalBlocker quiet(ui_->targetPolarizationList);
    ui_->targetPolarizationList->setCurrentIndex(0);
}

void Tabpage2::OnSaveAndSearch() {
    if (!host_.RequireOpenLink(this)) {
        return;
    }
    const SearchMode mode =
        ui_->directRadio->isChecked() ? SearchMode::Direct : SearchMode::Indirect;
    const int source = ui_->sourceSatelliteList->currentIndex();
    const int target = ui_->targetSatelliteList->currentIndex();
    const int sourcePolarization = ui_->sourcePolarizationList->currentIndex();
    const int targetPolarization = ui_->targetPolarizationList->currentIndex();

    if (mode == SearchMode::Indirect) {
        if (IsLinearItem(sourcePolarization) && !IsLinearItem(targetPolarization)) {
            ShowError(this, str::kPolarizationMismatch);
            return;
        }
        if (IsCircularItem(sourcePolarization) && !IsCircularItem(targetPolarization)) {
            ShowError(this, str::kPolarizationMismatch);
            return;
        }
        if (source == target && sourcePolarization == targetPolarization) {
            ShowError(this, str::kInvalidTarget);
            return;
        }
    }
    // Only the low 8 bits of a number travel, so satellite 256 would be taken for satellite 0.
    if (source >= kLinkSatelliteCount || target >= kLinkSatelliteCount) {
        ShowError(this, str::kBeyondLinkNumbers);
        return;
    }

    SearchRequest request;
    request.sourceIndex = source;
    request.sourcePosition = TrimmedText(ui_->sourcePositionField);
    request.sourcePolarization = PolarizationOfItem(sourcePolarization);
    request.beaconFrequency = TrimmedText(ui_->frequencyField);
    request.mode = mode;
    request.targetIndex = target;
    request.targetPosition = TrimmedText(ui_->targetPositionField);
    request.targetPolarization = PolarizationOfItem(targetPolarization);

    const std::optional<CommandFrame> frame = BuildSearchTarget(request);
    if (!frame) {
        // A catalogue text too short for its field (a key missing from the catalogue) would send
        // digits the operator never chose; the command is abandoned and the page stays.
        ShowMessageText(this, QString::fromStdString(SystemErrorText(EINVAL)),
                        LoadedText(str::kErrorCaption), MessageIcon::Error);
        return;
    }
    if (host_.SendCommand(*frame, this)) {
        host_.ReturnToStatus();
    }
}

}  // namespace velmora
