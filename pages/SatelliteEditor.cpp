/*
 * Edits the satellite catalogue through one list and a few fields: choosing a name loads its
 * stored values, and the buttons add, delete, modify or rename an entry. Where values are stored,
 * validation comes first because it rewrites the fields in storage form, and ParametersToStore
 * then reads those fields. After a change the list is read again from the catalogue and an entry
 * selected. satelliteNames_ runs parallel to the rows of the list, so a row number is an index
 * into both.
 */
#include "pages/SatelliteEditor.h"

#include <QSignalBlocker>

#include <optional>

#include "pages/CatalogueMessages.h"
#include "pages/PageSupport.h"
#include "protocol/CommandFrame.h"
#include "protocol/LeadingNumber.h"
#include "resources/StringIds.h"
#include "ui_SatelliteEditor.h"

namespace velmora {
namespace {

constexpr char kDefaultPosition[] = "105.50";
constexpr char kDefaultFrequency[] = "1000.000";
constexpr int kPositionDecimals = 2;
constexpr int kFrequencyDecimals = 3;
// The hemisphere list: item 0 is east whatever the language; the letter stored depends on the
// index only.
constexpr int kEastItem = 0;
constexpr int kWestItem = 1;

// The value of a number field read like atof (no trimming; nothing to read is 0) when it lies in
// [minimum, maximum]; the test is on that value, before any rounding.
std::optional<double> EditorValue(const QLineEdit& field, double minimum, double maximum) {
    const double value = LeadingNumber(field.text().toStdString());
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // as well.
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

SatelliteEditor::SatelliteEditor(QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::SatelliteEditor>()) {
    ui_->setupUi(this);

    ui_->orbitHemisphere->addItem(LoadedText(str::kEast));
    ui_->orbitHemisphere->addItem(LoadedText(str::kWest));
    ui_->orbitHemisphere->setCurrentIndex(kEastItem);
    // Set before the list is loaded: the first satellite's values replace the defaults, which stay
    // visible only when the catalogue has no names.
    SetEditorDefaults();
    LoadSatelliteList();

    // The group box is this widget itself, which the captions of its controls do not reach.
    setTitle(LoadedText(str::kSatelliteEditor));
    SetCaptions(this, {str::kOriginalSatelliteName, str::kNewSatelliteName, str::kEditorOrbit,
                       str::kHorizontalFrequency, str::kVerticalFrequency, str::kAddSatellite,
                       str::kDeleteSatellite, str::kModifySatellite});
    // Set before SetAccessibleNames, which leaves a control that already has a name alone.
    ui_->orbitHemisphere->setAccessibleName(LoadedText(str::kOrbitHemisphereName));
    SetAccessibleNames(this);

    connect(ui_->satelliteList, &QComboBox::currentIndexChanged, this,
            &SatelliteEditor::OnSatelliteSelChange);
    connect(ui_->addSatelliteButton, &QPushButton::clicked, this, &SatelliteEditor::OnAddSatellite);
    connect(ui_->deleteSatelliteButton, &QPushButton::clicked, this,
            &SatelliteEditor::OnDeleteSatellite);
    connect(ui_->modifySatelliteButton, &QPushButton::clicked, this,
            &SatelliteEditor::OnModifySatellite);
}

SatelliteEditor::~SatelliteEditor() = default;

void SatelliteEditor::SetEditorDefaults() {
    ui_->orbitField->setText(QString::fromLatin1(kDefaultPosition));
    ui_->horizontalFrequencyField->setText(QString::fromLatin1(kDefaultFrequency));
    ui_->verticalFrequencyField->setText(QString::fromLatin1(kDefaultFrequency));
}

void SatelliteEditor::LoadSatelliteList() {
    // Bound even while there is no file, so that the first Append starts the catalogue.
    catalogue_.BindForWriting(kCataloguePath);
    const int count = catalogue_.ListNames(satelliteNames_);
    {
        // Clearing and refilling would otherwise emit index changes while the list is incomplete,
        // each one reading values from the catalogue.
        const QSignalBlocker quiet(ui_->satelliteList);
        ui_->satelliteList->clear();
        for (const std::string& name : satelliteNames_) {
            ui_->satelliteList->addItem(Text(name));
        }
    }
    // With no names the fields keep what they held.
    if (count > 0) {
        SelectSatellite(0);
    }
}

void SatelliteEditor::OnSatelliteSelChange() {
    const std::string* name = SelectedSatellite();
    if (name == nullptr) {
        return;
    }
    QString position = Text(catalogue_.ReadValue(*name, kPositionKey));
    // Whatever does not start with E counts as west, an empty position too.
    const bool east = position.startsWith(u'E');
    const QChar letter = east ? u'E' : u'W';
    // Strips every leading repetition of the hemisphere letter: "EE105.50" gives east and
    // "105.50", "W30.00" gives west and "30.00". A position without a letter, such as "30.00",
    // counts as west and stays whole.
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

// Checks the fields in turn and stops at the first bad one with its error. Each field that passes
// is rewritten with a fixed number of decimals, so after a failure the earlier fields may already
// be reformatted while the rejected one still shows what was typed.
bool SatelliteEditor::ValidateSatelliteParams() {
    const std::optional<double> position =
        EditorValue(*ui_->orbitField, 0.0, kMaximumOrbitPosition);
    if (!position) {
        ShowError(this, str::kInvalidOrbitPosition);
        return false;
    }
    ui_->orbitField->setText(
        Text(ZeroFilledNumber(*position, kPositionDecimals, kOrbitPositionDigits)));
    for (QLineEdit* field : {ui_->horizontalFrequencyField, ui_->verticalFrequencyField}) {
        const std::optional<double> frequency =
            EditorValue(*field, kMinimumBeaconFrequency, kMaximumBeaconFrequency);
        if (!frequency) {
            ShowError(this, str::kInvalidBeaconFrequency);
            return false;
        }
        field->setText(
            Text(ZeroFilledNumber(*frequency, kFrequencyDecimals, kBeaconFrequencyDigits)));
    }
    return true;
}

void SatelliteEditor::OnAddSatellite() {
    const QString typed = ui_->newNameField->text();
    // Only a completely empty field is caught here; a name of blanks goes on to the catalogue.
    if (typed.isEmpty()) {
        ShowError(this, str::kNewNameMissing);
        return;
    }
    if (!ValidateSatelliteParams()) {
        return;
    }
    const ChangeResult result =
        catalogue_.AppendSatellite(typed.toStdString(), ParametersToStore());
    // On failure the typed name stays in its field, ready to be corrected and tried again.
    if (result.error != 0) {
        ShowChangeFailure(str::kAddFailed, {typed}, result.error);
        return;
    }
    // A name that existed keeps its place, so the last item may be another satellite.
    ShowCatalogueChange(-1);
    ui_->newNameField->clear();
    ShowInformation(this, str::kSatelliteAdded);
}

void SatelliteEditor::OnDeleteSatellite() {
    const std::string* selected = SelectedSatellite();
    if (selected == nullptr) {
        ShowError(this, str::kNoSatelliteToDelete);
        return;
    }
    // Copied because the pointer leads into satelliteNames_, which ShowCatalogueChange refills
    // before the name is used in the notice.
    const std::string name = *selected;
    const ChangeResult result = catalogue_.RemoveSatellite(name);
    if (result.error != 0) {
        ShowChangeFailure(str::kDeleteFailed, {Text(name)}, result.error);
        return;
    }
    if (result.changedSteps == 0) {
        // Another program removed it since the list was read: the lists catch up with the file.
        ShowCatalogueChange(-1);
        ShowCatalogueNotice(str::kAlreadyDeleted, name, MessageIcon::Information);
        return;
    }
    ShowInformation(this, str::kSatelliteDeleted);
    ShowCatalogueChange(-1);
}

void SatelliteEditor::OnModifySatellite() {
    const std::string* selected = SelectedSatellite();
    if (selected == nullptr) {
        ShowError(this, str::kNoSatelliteToModify);
        return;
    }
    if (!ValidateSatelliteParams()) {
        return;
    }
    // Remembered before the change, since reloading the list moves the selection to the first
    // entry.
    const int index = ui_->satelliteList->currentIndex();
    const std::string name = *selected;
    const QString typed = ui_->newNameField->text();

    // An empty new name means that the values are changed under the present name; any other text
    // means a rename.
    if (typed.isEmpty()) {
        const ChangeResult result = catalogue_.ModifySatellite(name, ParametersToStore());
        if (result.error != 0) {
            ShowChangeFailure(str::kModifyFailed, {Text(name)}, result.error);
            return;
        }
        // The name stays the same, so the selection returns to its row. This also happens when
        // nothing was changed, so the list shows the file's present state before the notice
        // appears.
        ShowCatalogueChange(index);
        if (result.changedSteps == 0) {
            ShowCatalogueNotice(str::kNothingToModify, name, MessageIcon::Error);
            return;
        }
        ShowInformation(this, str::kSatelliteModified);
        return;
    }

    // Made as one change: a new name that cannot be stored leaves the old satellite where it was.
    const ChangeResult result =
        catalogue_.RenameSatellite(name, typed.toStdString(), ParametersToStore());
    if (result.error != 0) {
        ShowChangeFailure(str::kRenameFailed, {Text(name), typed}, result.error);
        return;
    }
    // The row is not carried over after a rename; -1 selects the last entry.
    ShowCatalogueChange(-1);
    ui_->newNameField->clear();
    ShowInformation(this, str::kSatelliteModified);
}

const std::string* SatelliteEditor::SelectedSatellite() const {
    const int index = ui_->satelliteList->currentIndex();
    // A combo box without a selection has index -1. The returned pointer is valid only until the
    // list is loaded again.
    return index >= 0 && static_cast<std::size_t>(index) < satelliteNames_.size()
               ? &satelliteNames_[static_cast<std::size_t>(index)]
               : nullptr;
}

void SatelliteEditor::SelectSatellite(int index) {
    {
        // The fields are loaded by the direct call below, not by the signal, because Qt emits none
        // when the index stays the same. After a reload row 0 is already current, so
        // SelectSatellite(0) would otherwise load nothing; with the signal blocked, the values are
        // read exactly once in either case.
        const QSignalBlocker quiet(ui_->satelliteList);
        ui_->satelliteList->setCurrentIndex(index);
    }
    OnSatelliteSelChange();
}

SatelliteParameters SatelliteEditor::ParametersToStore() const {
    // The reverse of the split in OnSatelliteSelChange: east with "105.50" is stored as "E105.50".
    // The texts are taken unchecked, so ValidateSatelliteParams must have succeeded before.
    const char letter = ui_->orbitHemisphere->currentIndex() == kEastItem ? 'E' : 'W';
    return {letter + ui_->orbitField->text().toStdString(),
            ui_->horizontalFrequencyField->text().toStdString(),
            ui_->verticalFrequencyField->text().toStdString()};
}

void SatelliteEditor::ShowCatalogueChange(int index) {
    // Synchronous: the Search page and the satellite names follow the file before this list does.
    emit CatalogueChanged();
    LoadSatelliteList();
    const int count = ui_->satelliteList->count();
    if (count > 0) {
        // An index outside the reloaded list falls back to the last row: with 5 entries, 2 selects
        // row 2, while -1 and 7 both select row 4. An empty list selects nothing and leaves the
        // fields as they are.
        SelectSatellite(index >= 0 && index < count ? index : count - 1);
    }
}

void SatelliteEditor::ShowChangeFailure(int textId, const QStringList& names, int error) {
    QStringList values = names;
    // The order fixes the placeholder numbers: with one name the file is %2 and the reason %3; a
    // rename passes two names, which makes them %3 and %4.
    values << CatalogueFileForOperator() << CatalogueFailureReason(error);
    ShowMessageText(this, CatalogueMessage(textId, values), LoadedText(str::kErrorCaption),
                    MessageIcon::Error, MessageButtons::Ok, textId);
}

void SatelliteEditor::ShowCatalogueNotice(int textId, const std::string& name, MessageIcon icon) {
    // Any icon other than Error gets the information caption. In the text, %1 is the satellite and
    // %2 the catalogue file.
    const int captionId =
        icon == MessageIcon::Error ? str::kErrorCaption : str::kInformationCaption;
    ShowMessageText(this, CatalogueMessage(textId, {Text(name), CatalogueFileForOperator()}),
                    LoadedText(captionId), icon, MessageButtons::Ok, textId);
}

}  // namespace velmora
