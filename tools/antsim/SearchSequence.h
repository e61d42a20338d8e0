#pragma once

#include <optional>

#include "protocol/WorkingState.h"
#include "tools/antsim/AntennaModel.h"

namespace velmora::antsim {

// Where a search is to point, in degrees: azimuth, elevation and the polarization axis.
struct PointingGoal {
    double azimuth = 0.0;
    double elevation = 0.0;
    double polarization = 0.0;
};

enum class SearchOutcome { Running, Locked, NotFound };

// The search for a beacon as the controller runs it: raise the elevation to 45 degrees, turn
// polarization and elevation to the computed angles, sweep azimuth around the computed azimuth
// (raising and lowering the elevation a little when nothing is found), sweep elevation, then
// sweep both again slowly and narrowly around the peak. An indirect search then moves by the
// difference between the two satellites' computed angles, corrected by what the beacon search
// found. Each phase is one working state. Not thread-safe.
class SearchSequence {
public:
    static constexpr double kCoarseAzimuthSpan = 12.0;  // Degrees either side of the goal.
    static constexpr double kCoarseAzimuthRate = 4.0;   // Degrees per second.
    static constexpr double kCoarseElevationSpan = 4.0;
    static constexpr double kCoarseElevationRate = 2.0;
    static constexpr double kFineAzimuthSpan = 2.0;
    static constexpr double kFineAzimuthRate = 1.0;
    static constexpr double kFineElevationSpan = 1.5;
    static constexpr double kFineElevationRate = 0.75;
    // Elevation offsets tried, one after the other, when an azimuth sweep finds nothing.
    static constexpr double kElevationRetries[] = {2.5, -2.5};

    // Starts a search for the beacon at `beacon` (computed angles); with `indirect`, the antenna
    // then moves on to that goal.
    void Start(AntennaModel& antenna, const PointingGoal& beacon,
               std::optional<PointingGoal> indirect);
    // Ends the search at once; the antenna is left as it is.
    void Abort() { active_ = false; }
    WorkingState state() const { return state_; }

    // One step after the antenna has advanced; `level` is the signal (volts) where it now points.
    // Returns Locked or NotFound once, when the search ends; it is then no longer active.
    SearchOutcome Step(AntennaModel& antenna, double level);

private:
    void Enter(WorkingState state, AntennaModel& antenna);
    void BeginSweep(Axis axis);

    bool active_ = false;
    WorkingState state_ = WorkingState::Idle;
    PointingGoal beacon_;
    std::optional<PointingGoal> indirect_;
    std::size_t retries_ = 0;
    std::optional<Axis> sweeping_;
    double sweepBest_ = -1.0;
    double sweepBestPosition_ = 0.0;
    double bestAzimuth_ = 0.0;
    double bestElevation_ = 0.0;
};

}  // namespace velmora::antsim
