/*
 * Reads fault options and answers whether a fault is due at a given simulated time. Parse and
 * Names share one name table. IsActive can be asked again and again with the same answer, while
 * Take uses up one entry per success; IsActive ignores what Take has used.
 */
#include "tools/antsim/FaultPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::antsim {
namespace {

struct FaultName {
    FaultKind kind;
    const char* name;
};

// Names lists the entries in this order, and a kind without an entry here cannot be parsed.
constexpr FaultName kFaultNames[] = {
    {FaultKind::Inclinometer, "inclinometer"},
    {FaultKind::BeaconReceiver, "beacon-receiver"},
    {FaultKind::Gps, "gps"},
    {FaultKind::Compass, "compass"},
    {FaultKind::BeaconFrequency, "beacon-frequency"},
    {FaultKind::SearchFailure, "search-failure"},
    {FaultKind::HardwareError, "hardware-error"},
    {FaultKind::OutOfRange, "out-of-range"},
    {FaultKind::OutOfRangeCcw, "out-of-range-ccw"},
};

}  // namespace

std::vector<std::string> FaultPlan::Names() {
    std::vector<std::string> names;
    for (const FaultName& entry : kFaultNames) {
        names.emplace_back(entry.name);
    }
    return names;
}

std::optional<Fault> FaultPlan::Parse(std::string_view text, std::string& error) {
    const std::size_t at = text.find('@');
    // Without an "@" the position is npos, and substr returns the whole text.
    const std::string_view name = text.substr(0, at);
    const auto found = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                    [name](const FaultName& entry) { return name == entry.name; });
    if (found == std::end(kFaultNames)) {
        error = "unknown fault '" + std::string(name) + "'";
        return std::nullopt;
    }
    Fault fault;
    fault.kind = found->kind;
    if (at != std::string_view::npos) {
        const std::string_view seconds = text.substr(at + 1);
        double value = 0.0;
        const auto [end, status] =
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
        // The end check refuses trailing text such as "12x". The finite check is needed because
        // from_chars accepts "inf" and "nan".
        if (status != std::errc() || end != seconds.data() + seconds.size() ||
            !std::isfinite(value) || value < 0.0) {
            error =
                "fault time '" + std::string(seconds) + "' is not a number of seconds (0 or more)";
            return std::nullopt;
        }
        fault.at = value;
    }
    return fault;
}

bool FaultPlan::IsActive(FaultKind kind, double now) const {
    return std::any_of(faults_.begin(), faults_.end(), [kind, now](const Fault& fault) {
        return fault.kind == kind && fault.at <= now;
    });
}

bool FaultPlan::Take(FaultKind kind, double now) {
    for (std::size_t i = 0; i < faults_.size(); ++i) {
        // Used faults are remembered by index, not by kind, so the same fault given for 10 s and
        // 20 s can be taken twice at 25 s, but not a third time. The indices stay right because
        // faults are only ever appended.
        if (faults_[i].kind == kind && faults_[i].at <= now &&
            std::find(taken_.begin(), taken_.end(), i) == taken_.end()) {
            taken_.push_back(i);
            return true;
        }
    }
    return false;
}

}  // namespace velmora::antsim
