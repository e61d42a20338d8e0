#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::antsim {

enum class FaultKind {
    Inclinometer,     // Inclinometer link fails (report 24).
    BeaconReceiver,   // Beacon receiver link fails (report 25); the signal is lost.
    Gps,              // No GPS fix (report 26).
    Compass,          // Compass link fails (report 27); heading, roll and pitch stop.
    BeaconFrequency,  // The beacon receiver refuses its frequency (report 31, code 1).
    SearchFailure,    // Searches find nothing (report 23, code 2).
    HardwareError,    // A search ends in a hardware error (report 23, code 4).
    OutOfRange,       // A search leaves the azimuth range; turn clockwise (event 16).
    OutOfRangeCcw,    // As OutOfRange, turn counter-clockwise (event 17).
};

// A fault and the simulated time from which it holds. Link faults and SearchFailure hold from
// then on; the others strike once: the search running at that time, or else the next one.
struct Fault {
    FaultKind kind = FaultKind::Inclinometer;
    double at = 0.0;  // Seconds of simulated time after start, 0 or more.
};

// The faults given with --fault NAME[@SECONDS].
class FaultPlan {
public:
    // Parses "NAME" or "NAME@SECONDS"; on failure returns nothing and sets `error`.
    static std::optional<Fault> Parse(std::string_view text, std::string& error);
    // The option's names, in the order of FaultKind.
    static std::vector<std::string> Names();

    void Add(const Fault& fault) { faults_.push_back(fault); }
    // True when a fault of `kind` has come due by `now`.
    bool IsActive(FaultKind kind, double now) const;
    // Takes one due, not yet taken fault of `kind`; true when there was one.
    bool Take(FaultKind kind, double now);

private:
    std::vector<Fault> faults_;
    std::vector<std::size_t> taken_;  // Indices into faults_ of the one-shot faults used up.
};

}  // namespace velmora::antsim
