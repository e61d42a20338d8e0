#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "capture/CaptureFormat.h"

namespace velmora {

// How fast a recording is replayed: `factor` recorded seconds a second, or as fast as the console
// takes the events.
struct ReplaySpeed {
    // The factors a replay takes; beyond the fastest, "max" says what is meant.
    static constexpr double kLeastFactor = 0.001;
    static constexpr double kMostFactor = 1e6;

    double factor = 1.0;
    bool asFastAsPossible = false;

    // "max", or a decimal number from kLeastFactor to kMostFactor ("1", "0.5", "10"); nothing
    // for any other text.
    static std::optional<ReplaySpeed> Parse(std::string_view text);
    // "max", or the factor as the shortest decimal that reads back as it: "0.5", "10".
    std::string Text() const;
};

// When each event of a recording is due in a replay: the recorded gaps between events, divided by
// the speed, on a steady clock, from the first event on. A gap that runs backwards (the system
// clock set back while recording) counts as none, and a gap longer than kLongestGap (a quiet link,
// the clock set forward) as kLongestGap, so that a replay never stalls for hours. A replay that
// has fallen behind by more than kMostLag (a modal box held the console, or the machine is too
// slow for the speed) goes on from where it is instead of rushing to catch up. While paused,
// the schedule stands still. Plain C++; not thread-safe.
class ReplayPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kLongestGap{60};
    static constexpr std::chrono::seconds kMostLag{1};

    explicit ReplayPacer(ReplaySpeed speed) : speed_(speed) {}

    // The time at which the event recorded at `recorded` is due, the events being asked for in
    // the order of the recording; the next event's gap counts from this one. Asking again for the
    // same event gives the same time, moved on by the pauses since. The first event is due at
    // `now`; at full speed every event is.
    Clock::time_point DueAt(CaptureTime recorded, Clock::time_point now);

    // Stops and restarts the schedule; each harmless when it is already so.
    void Pause(Clock::time_point now);
    void Resume(Clock::time_point now);
    bool paused() const { return paused_; }

private:
    ReplaySpeed speed_;
    bool started_ = false;
    CaptureTime lastRecorded_{};
    Clock::time_point lastDue_{};
    bool paused_ = false;
    Clock::time_point pausedAt_{};
};

}  // namespace velmora
