#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/view/TimeRing.h"
#include "geometry/LookAngles.h"
#include "protocol/ReportListener.h"
#include "protocol/StatusDecoder.h"

namespace velmora {

// What the antenna view shows, kept from the decoded reports: the current and target pointing,
// the trail of the current pointing over the last minutes, the signal level and the lock state
// over the last ten minutes, the event pane's lines as ticks, the satellite the antenna reports,
// and the position it reports. It listens to the console's receiver beside the window's widgets,
// so it sees exactly what the pages show, every report in order. Every history is a TimeRing:
// memory stays bounded however fast reports arrive. Plain C++; GUI thread only (the decoder's
// thread).
class AntennaViewModel : public StatusSink, public ReportListener {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    // The time of a report; steady, so a clock change of the system does not tear the charts.
    using ClockSource = std::function<TimePoint()>;

    // The trail of the current pointing covers this span, one point per kTrailStep at most.
    static constexpr std::chrono::minutes kTrailSpan{5};
    static constexpr std::chrono::milliseconds kTrailStep{100};
    // The signal level, the lock state and the event ticks cover this span; the signal is kept as
    // its lowest, highest and last level in each kSignalStep.
    static constexpr std::chrono::minutes kHistorySpan{10};
    static constexpr std::chrono::seconds kSignalStep{1};
    // Upper bounds for the histories that are not sampled: lock changes and event lines. Past
    // them, a flood of changes keeps only its newest part.
    static constexpr std::size_t kMaxLockChanges = 1024;
    static constexpr std::size_t kMaxEventTicks = 2000;

    // What a report changed, as bits of the mask given to the change listener.
    static constexpr unsigned kPointingChanged = 1u << 0;  // current or target pointing, trail
    static constexpr unsigned kSignalChanged = 1u << 1;
    static constexpr unsigned kLockChanged = 1u << 2;
    static constexpr unsigned kEventsChanged = 1u << 3;
    static constexpr unsigned kSatelliteChanged = 1u << 4;
    static constexpr unsigned kPositionChanged = 1u << 5;  // see ReportedPosition
    using ChangeListener = std::function<void(unsigned changes)>;

    struct Pointing {
        double azimuth = 0.0;    // Degrees as reported.
        double elevation = 0.0;  // Degrees as reported.
    };
    struct TrailPoint {
        TimePoint at;
        Pointing pointing;
        // The highest signal level reported while the antenna pointed there; nothing before a
        // signal report.
        std::optional<double> signal;
    };
    struct SignalSample {
        TimePoint at;  // The first report of its kSignalStep.
        double lowest = 0.0;
        double highest = 0.0;
        double last = 0.0;
    };
    enum class LockState { Unknown, Locked, Unlocked };
    struct LockChange {
        TimePoint at;
        bool locked = false;
    };
    // The lock state from `from` to `to`.
    struct LockSpan {
        TimePoint from;
        TimePoint to;
        bool locked = false;
    };
    struct EventTick {
        TimePoint at;
        std::string line;  // As the event pane shows it, time stamp included.
        Rgb colour;
    };

    // `lockedText` is the lock pane's text for a locked satellite in the loaded language; every
    // other text the lock pane gets means not locked. An empty `clock` means Clock::now.
    explicit AntennaViewModel(std::string lockedText, ClockSource clock = {});

    // Called after every report that changed something, with the Change bits; at most once per
    // sink call, and once for all the reports of a delivery. Keep it cheap.
    void SetChangeListener(ChangeListener listener);

    // ReportListener: every report in order, then one change notice.
    void OnReports(std::span<const Report> reports) override;

    // StatusSink.
    void SetField(AntennaField field, const std::string& text) override;
    void SetSignalBar(int position) override;
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override;
    void AddLogLine(const std::string& text, Rgb colour) override;
    void SetCompassEnabled(bool enabled) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;

    // The time now, from the model's clock.
    TimePoint Now() const;

    // The last reported pointing; nothing until both angles have been reported as numbers, or
    // after either was reported as a text that is not a number.
    std::optional<Pointing> Current() const;
    std::optional<Pointing> Target() const;
    // The current pointing over the last kTrailSpan, oldest first.
    const TimeRing<TrailPoint>& Trail() const { return trail_; }

    // The signal level in volts (the signal bar's position / 100) over the last kHistorySpan,
    // oldest first; nothing before the first report.
    const TimeRing<SignalSample>& Signal() const { return signal_; }
    std::optional<double> SignalLevel() const;

    LockState Lock() const;
    // The lock state over [now - kHistorySpan, now]: one span per reported state, from the report
    // that set it to the next change (or `now`). The time before the first report is not covered.
    std::vector<LockSpan> LockSpans(TimePoint now) const;

    // The event pane's lines over the last kHistorySpan, oldest first.
    const TimeRing<EventTick>& Events() const { return events_; }

    // The satellite name of the last satellite report; empty before the first.
    const std::string& SatelliteName() const { return satelliteName_; }

    // The position from the last longitude and latitude reports, when both texts are positions.
    std::optional<GroundPosition> ReportedPosition() const;

private:
    // Sets an optional angle from a report's text; true when it changed.
    static bool Assign(std::optional<double>& angle, const std::string& text);
    void RecordTrail(TimePoint now);
    void Notify(unsigned changes);

    std::string lockedText_;
    ClockSource clock_;
    ChangeListener listener_;
    // While a delivery is replayed, the changes are gathered for one notice.
    bool batching_ = false;
    unsigned batchChanges_ = 0;

    std::optional<double> currentAzimuth_;
    std::optional<double> currentElevation_;
    std::optional<double> targetAzimuth_;
    std::optional<double> targetElevation_;
    std::optional<double> reportedLongitude_;
    std::optional<double> reportedLatitude_;
    std::optional<double> signalLevel_;
    std::string satelliteName_;

    TimeRing<TrailPoint> trail_;
    TimeRing<SignalSample> signal_;
    TimeRing<LockChange> lock_;
    TimeRing<EventTick> events_;
};

}  // namespace velmora
