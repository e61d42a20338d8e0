#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SatelliteCatalogue.h"
#include "geometry/LookAngles.h"
#include "protocol/CommandFrame.h"

namespace Ui {
class Tabpage4;
}

namespace velmora {

class CPasswdDlg;
class PageHost;

// The System settings page: the antenna's local position, the way to the system calibration
// (behind the maintenance password), the compensation angles and compass readings that the main
// window writes into fields 1034, 1035, 1037, 1425 and 1036, and the electronic compass's
// calibration and switching (buttons 2006 and 2007, whose enabled state the main window sets from
// the antenna's reports). Every command button answers 3005 while the port is closed and sends
// nothing.
//
// Group box 1407 holds the satellite editor, the one place where satinfo.ini is changed; it needs
// no port. It keeps an accessor of its own and the name array: list 1032 holds the same names in
// the same order, and every operation takes its satellite from the array by the list's selected
// index. After every change it has the host reload the Search page, then reloads its own list.
// Each change reaches the file whole or not at all; a failure is an error box that says what
// failed and why, and the file stays as it was. GUI thread only.
class Tabpage4 : public QWidget {
    Q_OBJECT

public:
    // Longitude 0.1 to 180 degrees, latitude 0.1 to 90, tested on the typed value.
    static constexpr double kMinimumLocation = 0.1;
    static constexpr double kMaximumLongitude = 180.0;
    static constexpr double kMaximumLatitude = 90.0;

    // Fills the hemisphere lists (east and north selected) and sets the captions.
    explicit Tabpage4(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage4() override;

    // Button 1406: checks the port, then the longitude (3022) and the latitude (3023), sends
    // SetLocation and shows the Status page; the typed values stay in their fields.
    void OnSetLocation();
    // Button 1421: the password dialog, modally.
    void OnSystemCalibration();
    // Buttons 1401 and 1402: the compass calibration commands, at once.
    void OnCompassCalStart();
    void OnCompassCalEnd();
    // Buttons 2006 and 2007: the warning 3028 or 3029 (OK only), then the command.
    void OnCompassEnable();
    void OnCompassDisable();

    // The password dialog that button 1421 shows.
    CPasswdDlg& PasswordDialog();

    // Orbital position 0 to 180 degrees; beacon frequencies 950 to 2150 MHz; both limits valid.
    static constexpr double kMaximumOrbitPosition = 180.0;
    static constexpr double kMinimumBeaconFrequency = 950.0;
    static constexpr double kMaximumBeaconFrequency = 2150.0;

    // The editor's proposals before any satellite is shown: 105.50 east, 1000.000 MHz twice.
    void SetEditorDefaults();
    // Reads the names of ./satinfo.ini into the name array and list 1032 and shows the first
    // satellite. Without satellites the list is empty and the fields keep what they showed. A
    // missing file lists nothing; the first Append creates it.
    void LoadSatelliteList();
    // Selection change of list 1032: shows the selected satellite's position (its leading E or W
    // letters taken off, list 1424 set from the first letter) and frequencies, as stored.
    void OnSatelliteSelChange();
    // Checks the position (3020) and the two frequencies (3021) in that order, stopping at the
    // first refusal, and rewrites each field that passes in its stored form (DDD.DD, DDDD.DDD).
    // The range test is on the typed value, read like atof.
    bool ValidateSatelliteParams();
    // Button 1418: adds the satellite named in field 1423, or rewrites all five keys of the
    // satellite of that name in its place; 3024 when the name is empty.
    void OnAddSatellite();
    // Button 1419: deletes the selected satellite, without a question.
    void OnDeleteSatellite();
    // Button 1420: with field 1423 empty, changes the selected satellite's position and
    // frequencies where it has those keys; otherwise renames it to the new name, which moves it
    // to the end of the catalogue without its circular frequencies.
    void OnModifySatellite();

    // The local position typed into fields 1147 and 1026 with the hemisphere lists, while
    // OnSetLocation would accept it; nothing otherwise. Sends nothing and shows no message.
    std::optional<GroundPosition> TypedLocation() const;

signals:
    // A location field or hemisphere list changed; TypedLocation may now give something else.
    void TypedLocationChanged();

private:
    void SendSimpleCommand(CommandCode code);
    void SwitchCompass(int warningId, CommandCode code);

    // The name of list 1032's selected item in the name array; nullptr when nothing is selected.
    const std::string* SelectedSatellite() const;
    // Selects item `index` of list 1032 and shows that satellite.
    void SelectSatellite(int index);
    // The position as the catalogue stores it: E or W from list 1424, then field 1027's text.
    std::string PositionToStore() const;
    // After a change reached the file: the Search page reloads first, then this list, and item
    // `index` is selected (-1: the last).
    void ShowCatalogueChange(int index);
    // The error box of a failed change. `textId` holds the satellite as %1 and, for a rename, the
    // new name as %2; the file and the reason follow as the next two.
    void ShowChangeFailure(int textId, const QStringList& names, int error);

    PageHost& host_;
    std::unique_ptr<Ui::Tabpage4> ui_;
    std::unique_ptr<CPasswdDlg> passwordDialog_;
    SatelliteCatalogue catalogue_;
    std::vector<std::string> satelliteNames_;
};

}  // namespace velmora
