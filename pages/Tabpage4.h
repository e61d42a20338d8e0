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
// (behind the maintenance password), the compensation angles, heading and roll that the main
// window writes from the antenna's reports, and the electronic compass's calibration and
// switching (the enable and disable buttons, whose enabled state the main window sets from the
// reports). Every command button answers str::kOpenPortFirst while the port is closed and sends
// nothing.
//
// The satellite editor's group box is a SatelliteEditor; each of its changes has the host reload
// the Search page before the editor reloads its own list. GUI thread only.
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

    // OK of the location: checks the port, then the longitude (str::kInvalidLongitude) and the
    // latitude (str::kInvalidLatitude), sends SetLocation and shows the Status page; the typed
    // values stay in their fields.
    void OnSetLocation();
    // System calibration: the password dialog, modally.
    void OnSystemCalibration();
    // Start and end of the compass calibration: their commands, at once.
    void OnCompassCalStart();
    void OnCompassCalEnd();
    // Enable and disable the compass: the warning str::kEnableCompassWarning or
    // str::kDisableCompassWarning (OK only), then the command.
    void OnCompassEnable();
    void OnCompassDisable();

    // The password dialog that System calibration shows.
    CPasswdDlg& PasswordDialog();

    // The local position typed into the longitude and latitude fields with the hemisphere lists,
    // while OnSetLocation would accept it; nothing otherwise. Sends nothing and shows no message.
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
