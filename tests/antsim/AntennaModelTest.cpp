/*
 * Exercises the antenna simulation in three layers: the axes alone, the signal level as a function
 * of pointing, and the search that joins the two. Time is simulated in steps of 0.02 seconds, so
 * the results don't depend on how fast the tests run. In the search tests each tick moves the
 * axes, computes the level at the new position and hands it to the search, whose commands shape
 * the next tick. Expected values are built from the models' own constants where possible, so a
 * changed slew rate or beamwidth carries through.
 */
#include "tools/antsim/AntennaModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "tools/antsim/SearchSequence.h"
#include "tools/antsim/SignalModel.h"

namespace velmora::antsim {
namespace {

// Advances in whole steps of 0.02 seconds. The 1e-9 margin keeps rounding in the summed time from
// adding a step: 1.0 second gives 50 steps, not 51. A duration that is no multiple of 0.02 is
// rounded up to the next step.
void RunFor(AntennaModel& antenna, double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += 0.02) {
        antenna.Advance(0.02);
    }
}

TEST(AntennaModelTest, AxesMoveAtTheirSlewRateAndStopAtTheCommand) {
    AntennaModel antenna;
    ASSERT_TRUE(antenna.IsStowed());
    antenna.MoveTo(Axis::Elevation, 45.0);
    antenna.MoveTo(Axis::Polarization, -30.0);
    RunFor(antenna, 1.0);
    // After one second the distance travelled equals the rate in degrees per second. This holds
    // only while both targets are more than one second's travel away.
    EXPECT_NEAR(antenna.Position(Axis::Elevation), AntennaModel::kElevation.slewRate, 1e-9);
    EXPECT_NEAR(antenna.Position(Axis::Polarization), -AntennaModel::kPolarization.slewRate, 1e-9);
    EXPECT_TRUE(antenna.IsMoving());
    RunFor(antenna, 20.0);
    // The comparison is exact because an axis has to end on the command itself, not within a step
    // of it.
    EXPECT_EQ(antenna.Position(Axis::Elevation), 45.0);
    EXPECT_EQ(antenna.Position(Axis::Polarization), -30.0);
    EXPECT_FALSE(antenna.IsMoving());

    // A slower sweep rate is honoured, a faster one is capped.
    antenna.MoveTo(Axis::Elevation, 50.0, 1.0);
    // One second at the requested 1 degree per second takes the axis from 45 to 46, and the next
    // check builds on that position.
    RunFor(antenna, 1.0);
    EXPECT_NEAR(antenna.Position(Axis::Elevation), 46.0, 1e-9);
    antenna.MoveTo(Axis::Elevation, 80.0, 1000.0);
    RunFor(antenna, 1.0);
    EXPECT_NEAR(antenna.Position(Axis::Elevation), 46.0 + AntennaModel::kElevation.slewRate, 1e-9);
}

TEST(AntennaModelTest, EndStopsClampCommandsAndSteps) {
    AntennaModel antenna;
    antenna.MoveTo(Axis::Elevation, 120.0);
    EXPECT_EQ(antenna.Commanded(Axis::Elevation), AntennaModel::kElevation.maximum);
    // Relative steps are clamped like absolute moves: 200 degrees downwards ends at the minimum
    // instead of being refused.
    antenna.Step(Axis::Polarization, -200.0);
    EXPECT_EQ(antenna.Commanded(Axis::Polarization), AntennaModel::kPolarization.minimum);
    antenna.Step(Axis::Elevation, -5.0);  // From the stow position, already at the lower stop.
    EXPECT_EQ(antenna.Commanded(Axis::Elevation), AntennaModel::kElevation.minimum);
    RunFor(antenna, 60.0);
    EXPECT_GE(antenna.Position(Axis::Polarization), AntennaModel::kPolarization.minimum);
}

// Azimuth has no end stops. Commands are brought into one turn, and the direction of travel is the
// shorter arc.
TEST(AntennaModelTest, AzimuthTakesTheShorterWayThroughNorth) {
    const double rate = AntennaModel::kAzimuth.slewRate;
    AntennaModel antenna;
    antenna.MoveTo(Axis::Azimuth, 350.0);
    RunFor(antenna, 10.0 / rate);  // 10 degrees counter-clockwise from 0, not 350 clockwise.
    ASSERT_NEAR(antenna.Position(Axis::Azimuth), 350.0, 1e-6);
    antenna.MoveTo(Axis::Azimuth, 370.0);  // Wraps to 10.
    EXPECT_EQ(antenna.Commanded(Axis::Azimuth), 10.0);
    RunFor(antenna, 10.0 / rate);
    // Halfway from 350 to 10 the axis stands at north, where rounding may leave it just below 360
    // instead of at 0. AzimuthDifference treats both as equal, while a plain comparison with 0
    // would fail at 359.9999999.
    EXPECT_NEAR(AntennaModel::AzimuthDifference(antenna.Position(Axis::Azimuth), 0.0), 0.0, 1e-6);
    RunFor(antenna, 10.0 / rate);
    EXPECT_NEAR(antenna.Position(Axis::Azimuth), 10.0, 1e-6);
    // From 10 a step of -15 gives -5, which wraps to 355.
    antenna.Step(Axis::Azimuth, -15.0);
    EXPECT_NEAR(antenna.Commanded(Axis::Azimuth), 355.0, 1e-9);
}

TEST(AntennaModelTest, StopHaltsEveryAxisAndStowReturns) {
    AntennaModel antenna;
    antenna.MoveTo(Axis::Azimuth, 90.0);
    antenna.MoveTo(Axis::Elevation, 60.0);
    RunFor(antenna, 1.0);
    antenna.Stop();
    // The positions are taken after Stop and compared exactly later, so even one further step of
    // movement would fail the test.
    const double azimuth = antenna.Position(Axis::Azimuth);
    const double elevation = antenna.Position(Axis::Elevation);
    RunFor(antenna, 2.0);
    EXPECT_FALSE(antenna.IsMoving());
    EXPECT_EQ(antenna.Position(Axis::Azimuth), azimuth);
    EXPECT_EQ(antenna.Position(Axis::Elevation), elevation);
    EXPECT_FALSE(antenna.IsStowed());
    antenna.Stow();
    RunFor(antenna, 30.0);
    EXPECT_TRUE(antenna.IsStowed());
}

TEST(SignalModelTest, PeaksOnTheBeaconAndFallsOffItsAxis) {
    // The values are azimuth, elevation and polarization in degrees, then the flags linear and
    // present.
    const BeaconDirection beacon{200.0, 40.0, 10.0, true, true};
    const double peak = SignalModel::Level(200.0, 40.0, 10.0, beacon);
    EXPECT_NEAR(peak, SignalModel::kPeakVolts, 1e-9);
    // Half power at half the beamwidth is 3 dB down on a 30 dB scale.
    const double halfPower =
        SignalModel::Level(200.0, 40.0 + SignalModel::kBeamwidth / 2.0, 10.0, beacon);
    // Between noise floor and peak the level is linear in decibels. Halving the power costs 10 *
    // log10(2) = 3.0103 dB, so the level drops by about a tenth of the span between the two.
    EXPECT_NEAR(halfPower,
                SignalModel::kPeakVolts -
                    (SignalModel::kPeakVolts - SignalModel::kNoiseFloorVolts) * 3.0103 / 30.0,
                1e-3);
    // Thirty degrees off in azimuth the level rests on the noise floor and doesn't go below it.
    EXPECT_NEAR(SignalModel::Level(230.0, 40.0, 10.0, beacon), SignalModel::kNoiseFloorVolts, 1e-9);
    // A crossed polarization plane loses most of the signal; circular beacons do not care.
    EXPECT_LT(SignalModel::Level(200.0, 40.0, 100.0, beacon), SignalModel::kDetectionVolts);
    // The polarization of 100 is 90 degrees from the beacon's 10, the worst case for a linear
    // beacon. The copy changes one flag at a time, so each check differs from the one before in a
    // single property.
    BeaconDirection circular = beacon;
    circular.linear = false;
    EXPECT_NEAR(SignalModel::Level(200.0, 40.0, 100.0, circular), peak, 1e-9);
    circular.present = false;
    EXPECT_EQ(SignalModel::Level(200.0, 40.0, 10.0, circular), SignalModel::kNoiseFloorVolts);
}

// Runs a search against a beacon until it ends; returns the outcome and the states passed.
SearchOutcome RunSearch(AntennaModel& antenna, const PointingGoal& goal,
                        const BeaconDirection& beacon, std::vector<WorkingState>& states) {
    SearchSequence search;
    search.Start(antenna, goal, std::nullopt);
    // The state set by Start is recorded here because the loop adds only changes. It also makes
    // sure that states.back() has an element to read.
    states.push_back(search.state());
    // The bound is 100000 * 0.02 = 2000 simulated seconds. A search that never ends then returns
    // Running and fails the caller's check instead of hanging.
    for (int tick = 0; tick < 100000; ++tick) {
        // The axes move before the level is computed, so the search gets a level that belongs to
        // the position it reads from the antenna.
        antenna.Advance(0.02);
        const double level =
            SignalModel::Level(antenna.Position(Axis::Azimuth), antenna.Position(Axis::Elevation),
                               antenna.Position(Axis::Polarization), beacon);
        const SearchOutcome outcome = search.Step(antenna, level);
        // Repeats of the same state are folded into one entry, and the last state is added before
        // the outcome is returned. A state entered and left within one Step isn't seen.
        if (states.back() != search.state()) {
            states.push_back(search.state());
        }
        if (outcome != SearchOutcome::Running) {
            return outcome;
        }
    }
    return SearchOutcome::Running;
}

TEST(SearchSequenceTest, FindsABeaconOffTheComputedAngles) {
    AntennaModel antenna;
    // The beacon lies 1.2 degrees in azimuth and 0.7 in elevation from the goal. Both exceed the
    // tolerance of 0.3 below, so an antenna left at the computed angles would fail.
    const PointingGoal goal{196.7, 42.5, 12.7};
    const BeaconDirection beacon{197.9, 41.8, 12.7, true, true};
    std::vector<WorkingState> states;
    ASSERT_EQ(RunSearch(antenna, goal, beacon, states), SearchOutcome::Locked);
    EXPECT_NEAR(antenna.Position(Axis::Azimuth), beacon.azimuth, 0.3);
    EXPECT_NEAR(antenna.Position(Axis::Elevation), beacon.elevation, 0.3);
    // No sweep state exists for polarization in the expected path: the axis goes to the computed
    // angle and stays there.
    EXPECT_NEAR(antenna.Position(Axis::Polarization), 12.7, 1e-9);
    const std::vector<WorkingState> expected = {
        WorkingState::ElevationTo45,       WorkingState::PolarizationToTheory,
        WorkingState::ElevationToTheory,   WorkingState::CoarseAzimuthInit,
        WorkingState::CoarseAzimuthSearch, WorkingState::CoarseAzimuthDone,
        WorkingState::CoarseElevationInit, WorkingState::CoarseElevationSearch,
        WorkingState::CoarseElevationDone, WorkingState::FineAzimuthInit,
        WorkingState::FineAzimuthSearch,   WorkingState::FineAzimuthDone,
        WorkingState::FineElevationInit,   WorkingState::FineElevationSearch,
        WorkingState::FineElevationDone,   WorkingState::Locked,
    };
    EXPECT_EQ(states, expected);
}

TEST(SearchSequenceTest, RetriesOtherElevationsThenGivesUp) {
    AntennaModel antenna;
    // With the last flag false the level stays at the noise floor everywhere, so each azimuth
    // sweep ends without a find.
    BeaconDirection absent{196.7, 42.5, 0.0, true, false};
    std::vector<WorkingState> states;
    EXPECT_EQ(RunSearch(antenna, {196.7, 42.5, 0.0}, absent, states), SearchOutcome::NotFound);
    // One sweep runs at the computed elevation and one for each retry. They can be counted
    // although repeated states are folded, because CoarseAdjustElevation stands between them.
    EXPECT_EQ(std::count(states.begin(), states.end(), WorkingState::CoarseAzimuthSearch),
              1 + static_cast<long>(std::size(SearchSequence::kElevationRetries)));
    EXPECT_EQ(std::count(states.begin(), states.end(), WorkingState::CoarseAdjustElevation),
              static_cast<long>(std::size(SearchSequence::kElevationRetries)));
    EXPECT_EQ(states.back(), WorkingState::Idle);

    // A beacon 3.5 degrees above the computed elevation is out of the first sweep's beam and is
    // found on the first retry.
    AntennaModel second;
    // The beacon is not linear, which leaves the elevation error as the only reason for the first
    // sweep to miss it.
    const BeaconDirection high{196.7, 46.0, 0.0, false, true};
    // RunSearch appends to the vector, so the states of the failed search have to go before the
    // next count.
    states.clear();
    EXPECT_EQ(RunSearch(second, {196.7, 42.5, 0.0}, high, states), SearchOutcome::Locked);
    EXPECT_EQ(std::count(states.begin(), states.end(), WorkingState::CoarseAdjustElevation), 1);
    EXPECT_NEAR(second.Position(Axis::Elevation), 46.0, 0.3);
}

}  // namespace
}  // namespace velmora::antsim
