#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/LookAngles.h"

class QWidget;

namespace velmora {

class SerialPort;
class SerialPortOwner;
class SatelliteCatalogue;

// The answer to a typed maintenance password.
enum class PasswordVerdict {
    Accepted,
    Refused,
    NotSet,  // no usable password is configured on this computer: no word can be right
};

// What the pages need from the window that hosts them: its serial link, its satellite names and
// catalogue, and the page switching. The main window implements it; page tests use a double.
// Every call is made on the GUI thread.
class PageHost {
public:
    virtual ~PageHost() = default;

    // The one serial link; the pages check RequireOpenPort before every command and write through
    // it.
    virtual SerialPort& Serial() = 0;

    // The owner that the serial link reports to (received blocks, error reports); the Status page
    // passes it to Open.
    virtual SerialPortOwner& SerialOwner() = 0;

    // The catalogue's satellite names in file order; a name's index is its number on the link.
    // Only the Search page refills it.
    virtual std::vector<std::string>& SatelliteNames() = 0;

    // The main window's catalogue accessor, used by the Search page.
    virtual SatelliteCatalogue& Catalogue() = 0;

    // Shows the Status page, hides the Search, Manual, Settings and Alarm log pages, selects tab 0.
    virtual void ReturnToStatus() = 0;

    // The Status page's stop command, shared by the Manual page's Stop button; messages are shown
    // over `messageOwner`.
    virtual void SendStop(QWidget* messageOwner) = 0;

    // The satellite editor changed the catalogue: the Search page reloads its lists (and with them
    // SatelliteNames) before this returns.
    virtual void CatalogueChanged() = 0;

    // The password was accepted: the calibration dialog runs once the caller's own handling is
    // over (the request is queued, not run at once).
    virtual void RequestCalibration() = 0;

    // Whether a maintenance password is configured that typed words can be checked against.
    virtual bool MaintenancePasswordSet() = 0;
    // Checks a typed maintenance password, already trimmed; UTF-8.
    virtual PasswordVerdict CheckMaintenancePassword(const std::string& typed) = 0;

    // The antenna's position as far as it is known: the one the antenna reports (its longitude and
    // latitude reports, while both are positions), else the one typed on the Settings page while it
    // is valid there; nothing otherwise. The Search page is told when it changes.
    virtual std::optional<GroundPosition> KnownPosition() = 0;

    // Shows the antenna view, or brings it to the front.
    virtual void OpenAntennaView() = 0;
};

}  // namespace velmora
