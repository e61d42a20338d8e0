#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "protocol/StatusDecoder.h"

namespace velmora {

// A coloured line as the console shows it in a pane or the alarm log.
struct ColouredLine {
    std::string text;
    Rgb colour;
    friend bool operator==(const ColouredLine&, const ColouredLine&) = default;
};

// One site's antenna as the console shows it, in the form velmora/<site>/state carries it. Every
// text is exactly what the console's pages show for the same reports; what has not been reported
// yet is absent. Plain data.
struct SiteSnapshot {
    using TimePoint = std::chrono::system_clock::time_point;

    // The displayed fields by their names ("CurrentAzimuth"), each with the last text written.
    // Looked up by name without making a key: a report rewrites its field in place.
    std::map<std::string, std::string, std::less<>> fields;
    std::optional<int> signalBar;  // the signal bar's position (volts times 100)
    std::optional<bool> locked;
    std::optional<ColouredLine> lockPane;  // the lock pane's text and colour
    // The working state of the last report 41 with a known code, and its text.
    std::optional<int> workingState;
    std::optional<std::string> workingStateText;
    std::optional<bool> compassEnabled;
    std::optional<ColouredLine> lastEvent;  // the event pane's last line
    std::optional<TimePoint> reportTime;    // when the last report was taken, UTC
    double rate = 0.0;                      // states the site publishes per second at most
    std::uint64_t eventsDropped = 0;        // event lines the broker could not be sent

    // The text of a field; nullptr before its first report.
    const std::string* Field(AntennaField field) const;

    friend bool operator==(const SiteSnapshot&, const SiteSnapshot&) = default;
};

// One alarm-log line of a site: velmora/<site>/event.
struct SiteEvent {
    std::string text;  // the line as the alarm log shows it, its local time stamp included
    Rgb colour;
    SiteSnapshot::TimePoint time;  // when it was taken, UTC
    friend bool operator==(const SiteEvent&, const SiteEvent&) = default;
};

}  // namespace velmora
