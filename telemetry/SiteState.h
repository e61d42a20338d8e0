#pragma once

#include <span>
#include <vector>

#include "protocol/Report.h"
#include "resources/StringTable.h"
#include "telemetry/SiteSnapshot.h"

namespace velmora {

// A site's state kept from the receiver's reports, the way the console's widgets keep them: each
// field holds the last text written, the panes their last line. The lock and the working state
// are read back from the pane texts with the string table the decoder used. Not thread-safe.
class SiteState : private StatusSink {
public:
    // `strings` is the table the reports were decoded with; it must outlive the state.
    explicit SiteState(const StringTable& strings);

    // Applies `reports` in order, taken at `now`. The alarm-log lines among them are appended to
    // `events`. Returns true when anything was reported (the report time changes then too).
    bool Apply(std::span<const Report> reports, SiteSnapshot::TimePoint now,
               std::vector<SiteEvent>& events);

    const SiteSnapshot& Snapshot() const { return snapshot_; }
    SiteSnapshot& Snapshot() { return snapshot_; }

private:
    void SetField(AntennaField field, const std::string& text) override;
    void SetSignalBar(int position) override;
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override;
    void AddLogLine(const std::string& text, Rgb colour) override;
    void SetCompassEnabled(bool enabled) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;

    const StringTable& strings_;
    SiteSnapshot snapshot_;
    // While Apply runs: where log lines go and their time.
    std::vector<SiteEvent>* events_ = nullptr;
    SiteSnapshot::TimePoint now_{};
};

}  // namespace velmora
