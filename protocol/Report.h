#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/StatusDecoder.h"

namespace velmora {

// One thing the console is told to show, as a StatusSink call kept for later: decoded reports are
// gathered on the thread that decodes them and shown on another, in the order they were made.
struct Report {
    enum class Kind : std::uint8_t { Field, SignalBar, PaneText, LogLine, Compass, Information };

    Kind kind = Kind::Field;
    AntennaField field = AntennaField::SatelliteName;  // Field
    Pane pane = Pane::Lock;                            // PaneText
    Rgb colour;                                        // PaneText, LogLine
    int value = 0;        // SignalBar: the bar's position; Compass: 1 enabled, 0 disabled
    std::string text;     // Field, PaneText, LogLine, Information
    std::string caption;  // Information
};

// A StatusSink that appends every call to `reports` as a Report.
class ReportCollector : public StatusSink {
public:
    explicit ReportCollector(std::vector<Report>& reports) : reports_(reports) {}

    void SetField(AntennaField field, const std::string& text) override;
    void SetSignalBar(int position) override;
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override;
    void AddLogLine(const std::string& text, Rgb colour) override;
    void SetCompassEnabled(bool enabled) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;

private:
    std::vector<Report>& reports_;
};

// Makes the StatusSink calls that `reports` stand for, in order.
void ReplayReports(std::span<const Report> reports, StatusSink& sink);

}  // namespace velmora
