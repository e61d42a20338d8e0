#pragma once

#include <QWidget>

#include <memory>
#include <optional>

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
// Group box 1407 is the SatelliteEditor; each of its changes has the host reload the Search page
// before the editor reloads its own list. GUI thread only.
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

    // The local position typed into fields 1147 and 1026 with the hemisphere lists, while
    // OnSetLocation would accept it; nothing otherwise. Sends nothing and shows no message.
    std::optional<GroundPosition> TypedLocation() const;

signals:
    // A location field or hemisphere list changed; TypedLocation may now give something else.
    void TypedLocationChanged();

private:
    void SendSimpleCommand(CommandCode code);
    void SwitchCompass(int warningId, CommandCode code);

    PageHost& host_;
    std::unique_ptr<Ui::Tabpage4> ui_;
    std::unique_ptr<CPasswdDlg> passwordDialog_;
};

}  // namespace velmora
