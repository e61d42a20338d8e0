/*
 * Parses replay speeds and works out when recorded events are due. Unless the speed is "max",
 * DueAt chains each due time to the previous one, adding the recorded gap divided by the factor,
 * so small delays of the caller do not add up. Pause and Resume shift that chain by the length of
 * the pause.
 */
#include "capture/ReplayPacer.h"

#include <charconv>
#include <cmath>

namespace velmora {

std::optional<ReplaySpeed> ReplaySpeed::Parse(std::string_view text) {
    if (text == "max") {
        return ReplaySpeed{1.0, true};
    }
    // Digits with at most one point, nothing else: no sign, exponent, "inf" or "nan".
    bool point = false;
    bool digit = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    double factor = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, factor);
    // The digit test rejects a lone "."; "1.2.3" already failed at its second point.
    if (!digit || read.ec != std::errc() || read.ptr != end || factor < kLeastFactor ||
        factor > kMostFactor) {
        return std::nullopt;
    }
    return ReplaySpeed{factor, false};
}

std::string ReplaySpeed::Text() const {
    if (asFastAsPossible) {
        return "max";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

ReplayPacer::Clock::time_point ReplayPacer::DueAt(CaptureTime recorded, Clock::time_point now) {
    if (speed_.asFastAsPossible) {
        return now;
    }
    if (!started_) {
        started_ = true;
        lastRecorded_ = recorded;
        lastDue_ = now;
        return now;
    }
    CaptureTime::duration gap = recorded - lastRecorded_;
    // Recorded time can step backwards; such an event is due together with the one before it.
    if (gap < CaptureTime::duration::zero()) {
        gap = CaptureTime::duration::zero();
    } else if (gap > kLongestGap) {
        gap = kLongestGap;
    }
    // At factor 2, a gap of 3 s puts the event 1.5 s after the previous due time.
    Clock::time_point due = lastDue_ + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(gap) / speed_.factor);
    // Too far behind, the schedule restarts from now instead of rushing through the backlog.
    if (now - due > kMostLag) {
        due = now;
    }
    lastRecorded_ = recorded;
    lastDue_ = due;
    return due;
}

void ReplayPacer::Pause(Clock::time_point now) {
    if (paused_) {
        return;
    }
    paused_ = true;
    pausedAt_ = now;
}

void ReplayPacer::Resume(Clock::time_point now) {
    if (!paused_) {
        return;
    }
    paused_ = false;
    if (started_) {
        // A due time of 10 s with a pause from 12 s to 20 s becomes 18 s.
        lastDue_ += now - pausedAt_;
    }
}

}  // namespace velmora
