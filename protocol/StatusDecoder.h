#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/StatusFrame.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {

// The displayed antenna values that a report writes as text. The main window maps each field to
// the control or controls that show it.
enum class AntennaField {
    SatelliteName,
    OrbitPosition,
    PolarizationMode,
    BeaconFrequency,
    Longitude,
    Latitude,
    TargetAzimuth,
    TargetElevation,
    TargetPolarization,
    CurrentAzimuth,
    CurrentElevation,
    CurrentPolarization,
    SignalLevel,
    CompassRoll,
    AzimuthCompensation,
    ElevationCompensation,
    PolarizationCompensation,
    CompassHeading,
};

// The field's name as written above ("CurrentAzimuth").
const char* AntennaFieldName(AntennaField field);

// The two status-bar panes, by their ids, which are also the ids of their blank start texts.
enum class Pane { Lock = str::kLockPane, Event = str::kEventPane };

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // The Win32 COLORREF layout: red in the lowest byte, then green, then blue.
    constexpr std::uint32_t ToColorRef() const {
        return red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
    }
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};

// What a decoded report tells the console to show. Every text is valid UTF-8. The calls come in
// the order in which the console must perform them.
class StatusSink {
public:
    virtual ~StatusSink() = default;

    // Writes the field's text into each control that shows it.
    virtual void SetField(AntennaField field, const std::string& text) = 0;
    // Sets the signal bar (range 0 to 1000) to `position`; it may lie outside the range.
    virtual void SetSignalBar(int position) = 0;
    // Replaces the coloured text of a pane; the pane's last drawn text becomes `text`.
    virtual void ShowPaneText(Pane pane, const std::string& text, Rgb colour) = 0;
    // Appends a line to the alarm log and selects the newest line.
    virtual void AddLogLine(const std::string& text, Rgb colour) = 0;
    // Compass reported enabled (only "disable" can be pressed) or disabled (only "enable").
    virtual void SetCompassEnabled(bool enabled) = 0;
    // A modal information box; decoding goes on when it has been closed.
    virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
};

// Gives the time stamp of a line, "%Y-%m-%d %H:%M:%S".
using TimeStampSource = std::function<std::string()>;

// The local time now, "%Y-%m-%d %H:%M:%S". Safe on any thread.
std::string LocalTimeStamp();

// Decodes one valid frame and reports what it shows to `sink`. `satelliteNames` are the catalogue's
// names in file order, already UTF-8; `strings` is the table of the loaded language. Text fields
// of the frame are read in the console's code page (GBK), so every text given to the sink is
// UTF-8. The clock is read at most once per frame, and only when a line is time-stamped; an empty
// `timeStamp` means LocalTimeStamp. The signal bar gets the leading number of the signal text times
// 100 truncated toward zero, held to the range of int. Unknown report types, codes and letters
// report nothing. Keeps no state between frames; the sink is called on the calling thread, and any
// thread may decode as long as the sink and the names are not changed meanwhile.
void DecodeStatusFrame(const StatusFrame& frame, const std::vector<std::string>& satelliteNames,
                       const StringTable& strings, const TimeStampSource& timeStamp,
                       StatusSink& sink);

}  // namespace velmora
