#pragma once

#include <QGroupBox>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/MessageBoxes.h"

namespace Ui {
class SatelliteEditor;
}

namespace velmora {

// The satellite editor, a group box of the System settings page: the one place where satinfo.ini
// is changed. It needs no port. It keeps an accessor of its own and the name array: the name list
// holds the same names in the same order, and every operation takes its satellite from the array
// by the list's selected index. After every change that reached the file it emits
// CatalogueChanged, then reloads its own list. Each change reaches the file whole or not at all; a
// failure is an error box that says what failed and why, and the file stays as it was. GUI thread
// only.
class SatelliteEditor : public QGroupBox {
    Q_OBJECT

public:
    // Orbital position 0 to 180 degrees; beacon frequencies 950 to 2150 MHz; both limits valid.
    static constexpr double kMaximumOrbitPosition = 180.0;
    static constexpr double kMinimumBeaconFrequency = 950.0;
    static constexpr double kMaximumBeaconFrequency = 2150.0;

    // Sets the captions, the proposals (SetEditorDefaults) and the list of ./satinfo.ini.
    explicit SatelliteEditor(QWidget* parent = nullptr);
    ~SatelliteEditor() override;

    // The proposals before any satellite is shown: 105.50 east, 1000.000 MHz twice.
    void SetEditorDefaults();
    // Reads the names of ./satinfo.ini into the name array and the name list and shows the first
    // satellite. Without satellites the list is empty and the fields keep what they showed. A
    // missing file lists nothing; the first Append creates it.
    void LoadSatelliteList();
    // Selection change of the name list: shows the selected satellite's position (its leading E or
    // W letters taken off, the hemisphere list set from the first letter) and frequencies, as
    // stored.
    void OnSatelliteSelChange();
    // Checks the position (str::kInvalidOrbitPosition) and the two frequencies
    // (str::kInvalidBeaconFrequency) in that order, stopping at the first refusal, and rewrites
    // each field that passes in its stored form (DDD.DD, DDDD.DDD). The range test is on the typed
    // value, read like atof.
    bool ValidateSatelliteParams();
    // Append: adds the satellite named in the new-name field, or rewrites all five keys of the
    // satellite of that name in its place; str::kNewNameMissing when the name is empty.
    void OnAddSatellite();
    // Delete: deletes the selected satellite, without a question.
    void OnDeleteSatellite();
    // Modify: with the new-name field empty, changes the selected satellite's position and
    // frequencies where it has those keys; otherwise renames it to the new name, which moves it
    // to the end of the catalogue without its circular frequencies.
    void OnModifySatellite();

signals:
    // A change reached the file (or the file was found changed by another program). Emitted
    // before the editor reloads its own list: a direct connection lets the host reload the
    // Search page and the satellite names first.
    void CatalogueChanged();

private:
    // The name of the name list's selected item in the name array; nullptr when nothing is
    // selected.
    const std::string* SelectedSatellite() const;
    // Selects item `index` of the name list and shows that satellite.
    void SelectSatellite(int index);
    // What the fields say, as the catalogue stores it: the position with E or W from the
    // hemisphere list.
    SatelliteParameters ParametersToStore() const;
    // After a change: CatalogueChanged, then this list, and item `index` is selected (-1: the
    // last).
    void ShowCatalogueChange(int index);
    // The error box of a failed change. `textId` holds the satellite as %1 and, for a rename, the
    // new name as %2; the file and the reason follow as the next two.
    void ShowChangeFailure(int textId, const QStringList& names, int error);
    // A box with one OK button whose text holds the satellite as %1 and the file as %2; its
    // caption follows the icon, as every operator message's does.
    void ShowCatalogueNotice(int textId, const std::string& name, MessageIcon icon);

    std::unique_ptr<Ui::SatelliteEditor> ui_;
    SatelliteCatalogue catalogue_;
    std::vector<std::string> satelliteNames_;
};

}  // namespace velmora
