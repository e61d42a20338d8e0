/*
 * Turns decoded antenna reports into the current state and the histories a view draws from. Each
 * sink call works out a mask of change bits and hands it to Notify, which calls the listener at
 * once or, during OnReports, gathers the bits for a single call at the end. Pointing and signal
 * meet in the trail: a pointing change adds or moves its newest point, and a later signal level is
 * written onto that point, so the order of reports matters.
 */
#include "app/view/AntennaViewModel.h"

#include <algorithm>
#include <utility>

#include "geometry/AngleText.h"

namespace velmora {
namespace {

// The trail holds one point per step over its span, the signal one sample per step over the
// history, each with one to spare for the entry that is just ageing out.
constexpr std::size_t kTrailCapacity =
    AntennaViewModel::kTrailSpan / AntennaViewModel::kTrailStep + 1;
// One sample a second over ten minutes gives 600 + 1 = 601 entries; the trail's 100 ms steps over
// five minutes give 3000 + 1 = 3001.
constexpr std::size_t kSignalCapacity =
    AntennaViewModel::kHistorySpan / AntennaViewModel::kSignalStep + 1;

}  // namespace

// An empty clock is replaced here by the steady clock, so Now can call clock_ without a check.
AntennaViewModel::AntennaViewModel(std::string lockedText, ClockSource clock)
    : lockedText_(std::move(lockedText)),
      clock_(clock ? std::move(clock) : ClockSource(&Clock::now)),
      trail_(kTrailCapacity),
      signal_(kSignalCapacity),
      lock_(kMaxLockChanges),
      events_(kMaxEventTicks) {}

void AntennaViewModel::SetChangeListener(ChangeListener listener) {
    listener_ = std::move(listener);
}

AntennaViewModel::TimePoint AntennaViewModel::Now() const {
    return clock_();
}

// A text that gives no number yields an empty value, which differs from a held angle and so counts
// as a change: a bad report clears the angle instead of leaving a stale one.
bool AntennaViewModel::Assign(std::optional<double>& angle, const std::string& text) {
    const std::optional<double> value = ParseAngleText(text);
    if (value == angle) {
        return false;
    }
    angle = value;
    return true;
}

void AntennaViewModel::SetField(AntennaField field, const std::string& text) {
    unsigned changes = 0;
    switch (field) {
        case AntennaField::CurrentAzimuth:
        case AntennaField::CurrentElevation: {
            std::optional<double>& angle =
                field == AntennaField::CurrentAzimuth ? currentAzimuth_ : currentElevation_;
            // A repeated angle records nothing, so an antenna standing still adds no points and
            // its newest point keeps its old time.
            if (Assign(angle, text)) {
                RecordTrail(Now());
                changes = kPointingChanged;
            }
            break;
        }
        case AntennaField::TargetAzimuth:
            changes = Assign(targetAzimuth_, text) ? kPointingChanged : 0u;
            break;
        case AntennaField::TargetElevation:
            changes = Assign(targetElevation_, text) ? kPointingChanged : 0u;
            break;
        case AntennaField::Longitude:
        case AntennaField::Latitude: {
            std::optional<double>& coordinate =
                field == AntennaField::Longitude ? reportedLongitude_ : reportedLatitude_;
            const std::optional<double> value = field == AntennaField::Longitude
                                                    ? ParseLongitudeText(text)
                                                    : ParseLatitudeText(text);
            // Parsed values are compared, not texts, so two texts for the same coordinate cause no
            // notice.
            if (value != coordinate) {
                coordinate = value;
                changes = kPositionChanged;
            }
            break;
        }
        case AntennaField::SatelliteName:
            if (text != satelliteName_) {
                satelliteName_ = text;
                changes = kSatelliteChanged;
            }
            break;
        default:
            break;
    }
    Notify(changes);
}

void AntennaViewModel::RecordTrail(TimePoint now) {
    if (!currentAzimuth_ || !currentElevation_) {
        return;
    }
    const Pointing pointing{*currentAzimuth_, *currentElevation_};
    // Azimuth and elevation arrive in reports of their own, and at the full line rate far faster
    // than a trail can show: within one step the newest point is moved instead of adding one.
    if (!trail_.empty() && now - trail_.back().at < kTrailStep) {
        // The point keeps the time at which it was added, so steady reports cannot hold one step
        // open for good. After a point at 0 ms, reports at 40 and 90 ms move it and one at 120 ms
        // adds the next.
        trail_.back().pointing = pointing;
        return;
    }
    // Old points leave only when a new one is added. After a long standstill the trail can still
    // hold points older than kTrailSpan, so readers have to check the age themselves.
    trail_.DropBefore(now - kTrailSpan);
    trail_.Push({now, pointing, std::nullopt});
}

void AntennaViewModel::SetSignalBar(int position) {
    const double level = position / 100.0;
    const TimePoint now = Now();
    if (!signal_.empty() && now - signal_.back().at < kSignalStep) {
        // Levels of 4.2, 4.5 and 4.1 within one second end as lowest 4.1, highest 4.5 and last
        // 4.1, so a short spike survives the sampling.
        SignalSample& sample = signal_.back();
        sample.lowest = std::min(sample.lowest, level);
        sample.highest = std::max(sample.highest, level);
        sample.last = level;
    } else {
        signal_.DropBefore(now - kHistorySpan);
        signal_.Push({now, level, level, level});
    }
    signalLevel_ = level;
    // The level belongs to where the antenna points now: the trail's newest point, which moves
    // with every change of the current pointing.
    unsigned changes = kSignalChanged;
    // The angles are tested too because the trail keeps its points when an angle becomes
    // unreadable; the level must not be credited to that earlier place.
    if (!trail_.empty() && currentAzimuth_ && currentElevation_) {
        std::optional<double>& signal = trail_.back().signal;
        if (!signal || level > *signal) {
            signal = level;
            changes |= kPointingChanged;
        }
    }
    Notify(changes);
}

void AntennaViewModel::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    const TimePoint now = Now();
    if (pane == Pane::Event) {
        // Event lines are not compared with the one before: the same text twice makes two ticks.
        events_.DropBefore(now - kHistorySpan);
        events_.Push({now, text, colour});
        Notify(kEventsChanged);
        return;
    }
    const bool locked = text == lockedText_;
    // A repeated state is dropped, so the stored time stays that of the real change.
    if (!lock_.empty() && lock_.back().locked == locked) {
        return;
    }
    // The oldest change is kept while it still sets the state at the start of the history.
    while (lock_.size() > 1 && lock_[1].at <= now - kHistorySpan) {
        // With changes at minutes 1, 4 and 15 and now at 20, the history starts at 10: the change
        // at 1 goes, while the one at 4 stays because it still holds at minute 10.
        lock_.PopFront();
    }
    lock_.Push({now, locked});
    Notify(kLockChanged);
}

void AntennaViewModel::AddLogLine(const std::string&, Rgb) {}

void AntennaViewModel::SetCompassEnabled(bool) {}

void AntennaViewModel::ShowInformation(const std::string&, const std::string&) {}

std::optional<AntennaViewModel::Pointing> AntennaViewModel::Current() const {
    if (!currentAzimuth_ || !currentElevation_) {
        return std::nullopt;
    }
    return Pointing{*currentAzimuth_, *currentElevation_};
}

std::optional<AntennaViewModel::Pointing> AntennaViewModel::Target() const {
    if (!targetAzimuth_ || !targetElevation_) {
        return std::nullopt;
    }
    return Pointing{*targetAzimuth_, *targetElevation_};
}

std::optional<double> AntennaViewModel::SignalLevel() const {
    return signalLevel_;
}

AntennaViewModel::LockState AntennaViewModel::Lock() const {
    if (lock_.empty()) {
        return LockState::Unknown;
    }
    return lock_.back().locked ? LockState::Locked : LockState::Unlocked;
}

std::vector<AntennaViewModel::LockSpan> AntennaViewModel::LockSpans(TimePoint now) const {
    const TimePoint start = now - kHistorySpan;
    std::vector<LockSpan> spans;
    for (std::size_t i = 0; i < lock_.size(); ++i) {
        // Each change lasts until the next one, clipped to the history. With now at minute 20,
        // locked at 4 and unlocked at 15, the spans are 10 to 15 locked and 15 to 20 unlocked. A
        // state that ended before the start comes out with from >= to and is skipped.
        const TimePoint from = std::max(lock_[i].at, start);
        const TimePoint to = i + 1 < lock_.size() ? std::min(lock_[i + 1].at, now) : now;
        if (from < to) {
            spans.push_back({from, to, lock_[i].locked});
        }
    }
    return spans;
}

std::optional<GroundPosition> AntennaViewModel::ReportedPosition() const {
    if (!reportedLongitude_ || !reportedLatitude_) {
        return std::nullopt;
    }
    return GroundPosition{*reportedLongitude_, *reportedLatitude_};
}

void AntennaViewModel::OnReports(std::span<const Report> reports) {
    // One notice for the whole delivery: the view redraws once, not once a report.
    batching_ = true;
    batchChanges_ = 0;
    ReplayReports(reports, *this);
    batching_ = false;
    // batching_ must be false by now, or Notify would only gather the bits again. The exchange
    // empties the mask before the listener runs.
    Notify(std::exchange(batchChanges_, 0u));
}

void AntennaViewModel::Notify(unsigned changes) {
    if (batching_) {
        batchChanges_ |= changes;
        return;
    }
    if (changes != 0 && listener_) {
        listener_(changes);
    }
}

}  // namespace velmora
