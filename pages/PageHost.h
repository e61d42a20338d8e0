#pragma once

#include <optional>
#include <string>

#include "geometry/LookAngles.h"

class QWidget;

namespace velmora {

class CommandFrame;
class SatelliteCatalogue;
class SatelliteNames;

// The answer to a typed maintenance password.
enum class PasswordVerdict {
    Accepted,
    Refused,
    NotSet,  // no usable password is configured on this computer: no word can be right
};

// How an attempt to open the link ended.
enum class LinkOpening {
    Opened,         // open and monitored
    PortFailed,     // the port could not be opened (missing, in use, not a serial device)
    MonitorFailed,  // opened, but its monitor could not start: the port is closed again
    Cancelled,      // closed by hand while it was connecting to a remote port: nothing to say
    Refused,        // not tried: the host has told the operator why (a replay opens no port)
};

// What the pages ask of the window that hosts them: operations on the one link to the antenna, its
// satellite names and catalogue, and the page switching. The pages never hold the link itself. The
// main window implements it; page tests use a double. Every call is made on the GUI thread.
class PageHost {
public:
    virtual ~PageHost() = default;

    // Before every command: true when the link is open; otherwise shows the error
    // str::kOpenPortFirst ("open the port first") over `messageOwner`, or str::kReplaySendsNothing
    // while the host replays a recording, and returns false, and the caller sends nothing.
    bool RequireOpenLink(QWidget* messageOwner);

    // Sends `frame` to the antenna when the link is open and returns true; otherwise shows
    // RequireOpenLink's error over `messageOwner`, sends nothing and returns false. Returns at
    // once: the antenna's answer, if any, comes later as a report. A page that validates its inputs
    // first asks RequireOpenLink before it validates and still sends through here, so that a link
    // lost meanwhile (while a message box was open) is reported instead of written to.
    bool SendCommand(const CommandFrame& frame, QWidget* messageOwner);

    // Opens COM<portNumber> with the console's line at `baudRate` and starts monitoring it; a link
    // already open is closed first. The operator chose it: a lost link is no longer waited for.
    virtual LinkOpening OpenLink(unsigned portNumber, unsigned baudRate) = 0;
    // Closes the link (waiting for its monitor); harmless when it is closed. The operator chose it:
    // a lost link is no longer waited for.
    virtual void CloseLink() = 0;
    // The COM number of the open link; nothing while it is closed.
    virtual std::optional<unsigned> OpenPortNumber() const = 0;

    // The catalogue's satellite names in file order, one list for the whole console; a name's index
    // is its number on the link. The Search page refills it from the catalogue.
    virtual SatelliteNames& Names() = 0;

    // The main window's catalogue accessor, used by the Search page.
    virtual SatelliteCatalogue& Catalogue() = 0;

    // Shows the Status page, hides the Search, Manual, Settings and Alarm log pages, selects tab 0.
    virtual void ReturnToStatus() = 0;

    // The satellite editor changed the catalogue: the Search page reloads its lists (and with them
    // the satellite names) before this returns.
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

protected:
    // Whether the link is open now.
    virtual bool IsLinkOpen() const = 0;
    // Hands `frame` to the open link, which writes it on its own thread.
    virtual void WriteFrame(const CommandFrame& frame) = 0;
    // True while the host shows a recording instead of a link: nothing may be sent.
    virtual bool IsReplaying() const { return false; }
};

}  // namespace velmora
