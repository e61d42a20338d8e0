/*
 * Runs the beacon search as a chain of states, each of which starts one antenna move. Enter sets
 * the state and orders its move; Step waits for the move to end and then picks the next state.
 * During a sweep, Step also records where the level was highest, and the following states steer by
 * that peak. The caller must keep advancing the antenna between steps, because Step itself moves
 * no time.
 */
#include "tools/antsim/SearchSequence.h"

#include <iterator>

#include "tools/antsim/SignalModel.h"

namespace velmora::antsim {
namespace {

constexpr double kSearchStartElevation = 45.0;

}  // namespace

// Until a sweep finds the beacon, the best pointing is the computed one. A second call during a
// search restarts it from the first phase, with the retries counted afresh.
void SearchSequence::Start(AntennaModel& antenna, const PointingGoal& beacon,
                           std::optional<PointingGoal> indirect) {
    active_ = true;
    beacon_ = beacon;
    indirect_ = indirect;
    retries_ = 0;
    bestAzimuth_ = beacon.azimuth;
    bestElevation_ = beacon.elevation;
    Enter(WorkingState::ElevationTo45, antenna);
}

void SearchSequence::BeginSweep(Axis axis) {
    sweeping_ = axis;
    // Lower than any level SignalModel::Level gives, so the first sample of a sweep is taken and
    // sweepBestPosition_ cannot keep the previous sweep's peak.
    sweepBest_ = -1.0;
}

void SearchSequence::Enter(WorkingState state, AntennaModel& antenna) {
    state_ = state;
    // Moves between sweeps must not count as samples, so recording stops here and only the search
    // states turn it on again.
    sweeping_.reset();
    switch (state) {
        case WorkingState::ElevationTo45:
            antenna.MoveTo(Axis::Elevation, kSearchStartElevation);
            break;
        case WorkingState::PolarizationToTheory:
            antenna.MoveTo(Axis::Polarization, beacon_.polarization);
            break;
        case WorkingState::ElevationToTheory:
            antenna.MoveTo(Axis::Elevation, beacon_.elevation);
            break;
        case WorkingState::CoarseAzimuthInit:
            // The sweep starts at its low end: for a beacon at 180 degrees, first to 168, then
            // slowly to 192, about six seconds at 4 degrees per second.
            antenna.MoveTo(Axis::Azimuth, beacon_.azimuth - kCoarseAzimuthSpan);
            break;
        case WorkingState::CoarseAzimuthSearch:
            BeginSweep(Axis::Azimuth);
            antenna.MoveTo(Axis::Azimuth, beacon_.azimuth + kCoarseAzimuthSpan, kCoarseAzimuthRate);
            break;
        case WorkingState::CoarseAdjustElevation:
            // The offsets apply to the computed elevation, not to the last one tried: 30 degrees
            // gives 32.5 and then 27.5. Step checks retries_ before entering this state, which
            // keeps the index inside the array.
            antenna.MoveTo(Axis::Elevation, beacon_.elevation + kElevationRetries[retries_++]);
            break;
        case WorkingState::CoarseAzimuthDone:
        case WorkingState::FineAzimuthDone:
            antenna.MoveTo(Axis::Azimuth, bestAzimuth_);
            break;
        case WorkingState::CoarseElevationInit:
            antenna.MoveTo(Axis::Elevation, bestElevation_ - kCoarseElevationSpan);
            break;
        case WorkingState::CoarseElevationSearch:
            BeginSweep(Axis::Elevation);
            antenna.MoveTo(Axis::Elevation, bestElevation_ + kCoarseElevationSpan,
                           kCoarseElevationRate);
            break;
        case WorkingState::CoarseElevationDone:
        case WorkingState::FineElevationDone:
            antenna.MoveTo(Axis::Elevation, bestElevation_);
            break;
        case WorkingState::FineAzimuthInit:
            antenna.MoveTo(Axis::Azimuth, bestAzimuth_ - kFineAzimuthSpan);
            break;
        case WorkingState::FineAzimuthSearch:
            BeginSweep(Axis::Azimuth);
            antenna.MoveTo(Axis::Azimuth, bestAzimuth_ + kFineAzimuthSpan, kFineAzimuthRate);
            break;
        case WorkingState::FineElevationInit:
            antenna.MoveTo(Axis::Elevation, bestElevation_ - kFineElevationSpan);
            break;
        case WorkingState::FineElevationSearch:
            BeginSweep(Axis::Elevation);
            antenna.MoveTo(Axis::Elevation, bestElevation_ + kFineElevationSpan,
                           kFineElevationRate);
            break;
        case WorkingState::IndirectAzimuth:
            // The beacon search measured how far the computed angles are off; the same error
            // applies to the neighbouring satellite.
            antenna.MoveTo(Axis::Azimuth, indirect_->azimuth + AntennaModel::AzimuthDifference(
                                                                   beacon_.azimuth, bestAzimuth_));
            break;
        case WorkingState::IndirectElevation:
            // With a beacon computed at 30 degrees and found at 30.8, a goal of 35 becomes 35.8.
            antenna.MoveTo(Axis::Elevation,
                           indirect_->elevation + (bestElevation_ - beacon_.elevation));
            break;
        case WorkingState::IndirectPolarization:
            antenna.MoveTo(Axis::Polarization, indirect_->polarization);
            break;
        default:
            break;
    }
}

SearchOutcome SearchSequence::Step(AntennaModel& antenna, double level) {
    if (!active_) {
        return SearchOutcome::Running;
    }
    // Sampling comes before the test for movement so that the end point of a sweep counts too. On
    // equal levels the first position stays.
    if (sweeping_ && level > sweepBest_) {
        sweepBest_ = level;
        sweepBestPosition_ = antenna.Position(*sweeping_);
    }
    if (antenna.IsMoving()) {
        return SearchOutcome::Running;
    }
    switch (state_) {
        case WorkingState::ElevationTo45:
            Enter(WorkingState::PolarizationToTheory, antenna);
            break;
        case WorkingState::PolarizationToTheory:
            Enter(WorkingState::ElevationToTheory, antenna);
            break;
        case WorkingState::ElevationToTheory:
        case WorkingState::CoarseAdjustElevation:
            Enter(WorkingState::CoarseAzimuthInit, antenna);
            break;
        case WorkingState::CoarseAzimuthInit:
            Enter(WorkingState::CoarseAzimuthSearch, antenna);
            break;
        case WorkingState::CoarseAzimuthSearch:
            // Only this sweep is tested against the detection level; the later ones start from a
            // pointing where the beacon was already seen.
            if (sweepBest_ >= SignalModel::kDetectionVolts) {
                bestAzimuth_ = sweepBestPosition_;
                // The elevation may include a retry offset. If the beacon showed up at 32.5
                // instead of 30, the elevation sweep runs from 28.5 to 36.5.
                bestElevation_ = antenna.Position(Axis::Elevation);
                Enter(WorkingState::CoarseAzimuthDone, antenna);
            } else if (retries_ < std::size(kElevationRetries)) {
                Enter(WorkingState::CoarseAdjustElevation, antenna);
            } else {
                // The computed elevation and both offsets have been swept without success.
                active_ = false;
                state_ = WorkingState::Idle;
                return SearchOutcome::NotFound;
            }
            break;
        case WorkingState::CoarseAzimuthDone:
            Enter(WorkingState::CoarseElevationInit, antenna);
            break;
        case WorkingState::CoarseElevationInit:
            Enter(WorkingState::CoarseElevationSearch, antenna);
            break;
        case WorkingState::CoarseElevationSearch:
            bestElevation_ = sweepBestPosition_;
            Enter(WorkingState::CoarseElevationDone, antenna);
            break;
        case WorkingState::CoarseElevationDone:
            Enter(WorkingState::FineAzimuthInit, antenna);
            break;
        case WorkingState::FineAzimuthInit:
            Enter(WorkingState::FineAzimuthSearch, antenna);
            break;
        case WorkingState::FineAzimuthSearch:
            bestAzimuth_ = sweepBestPosition_;
            Enter(WorkingState::FineAzimuthDone, antenna);
            break;
        case WorkingState::FineAzimuthDone:
            Enter(WorkingState::FineElevationInit, antenna);
            break;
        case WorkingState::FineElevationInit:
            Enter(WorkingState::FineElevationSearch, antenna);
            break;
        case WorkingState::FineElevationSearch:
            bestElevation_ = sweepBestPosition_;
            Enter(WorkingState::FineElevationDone, antenna);
            break;
        case WorkingState::FineElevationDone:
            // A direct search ends here and shares the locked result with the last indirect move,
            // whose pointing is computed and not swept again.
            if (indirect_) {
                Enter(WorkingState::IndirectAzimuth, antenna);
                break;
            }
            [[fallthrough]];
        case WorkingState::IndirectPolarization:
            active_ = false;
            state_ = WorkingState::Locked;
            return SearchOutcome::Locked;
        case WorkingState::IndirectAzimuth:
            Enter(WorkingState::IndirectElevation, antenna);
            break;
        case WorkingState::IndirectElevation:
            Enter(WorkingState::IndirectPolarization, antenna);
            break;
        default:
            // A state outside the chain ends the search rather than leaving it active for good.
            active_ = false;
            state_ = WorkingState::Idle;
            return SearchOutcome::NotFound;
    }
    return SearchOutcome::Running;
}

}  // namespace velmora::antsim
