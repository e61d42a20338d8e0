/*
 * Runs encoded status frames through the real decoder into a SiteState and checks the snapshot and
 * the events that come out. Feed does one round: frames become reports, and Apply merges them into
 * state_, which keeps its contents between calls within a test. Clock and stamp are fixed, so
 * texts and times can be compared exactly. Each test runs once per language, which is why expected
 * texts come from strings_.
 */
#include "telemetry/SiteState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Report.h"
#include "protocol/StatusFrame.h"
#include "protocol/WorkingState.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

constexpr char kStamp[] = "2024-03-05 14:07:09";

// Decodes frames the way the receiver does and applies them to the state.
class SiteStateTest : public ::testing::TestWithParam<Language> {
protected:
    SiteStateTest() : strings_(GetParam()), state_(strings_) {}

    std::vector<SiteEvent> Feed(std::vector<StatusFrame> frames) {
        std::vector<Report> reports;
        ReportCollector collector(reports);
        for (const StatusFrame& frame : frames) {
            DecodeStatusFrame(
                frame, {"AsiaSat 7"}, strings_, [] { return std::string(kStamp); }, collector);
        }
        std::vector<SiteEvent> events;
        state_.Apply(reports, std::chrono::system_clock::time_point(std::chrono::seconds(1000)),
                     events);
        return events;
    }

    // kWorkingStateOffset counts from the same origin as kStatusDataOffset, so their difference is
    // the index within the data field. It has to be 0 or 1 to fit the two bytes made here.
    static StatusFrame WorkingState(int code) {
        std::string data(2, '\0');
        data[kWorkingStateOffset - kStatusDataOffset] = static_cast<char>(code);
        return BuildStatusFrame(41, data);
    }

    // Must stay declared before state_, which is constructed from it.
    StringTable strings_;
    SiteState state_;
};

TEST_P(SiteStateTest, EveryWorkingStateIsReadBackFromTheEventPaneAndOtherEventsLeaveIt) {
    for (int code = 0; code < kWorkingStateCount; ++code) {
        Feed({WorkingState(code)});
        const SiteSnapshot& snapshot = state_.Snapshot();
        ASSERT_EQ(snapshot.workingState, code);
        EXPECT_EQ(snapshot.workingStateText, strings_.Text(str::kStateIdle + code));
        // A working state has a blank between stamp and text; the acknowledgement checked below
        // has none of its own added.
        EXPECT_EQ(snapshot.lastEvent->text,
                  std::string(kStamp) + " " + strings_.Text(str::kStateIdle + code));
    }
    // A command acknowledgement replaces the event line, not the working state.
    Feed({BuildStatusFrame(39, std::string(1, '\x03'))});
    // Still the last code the loop fed.
    EXPECT_EQ(state_.Snapshot().workingState, kWorkingStateCount - 1);
    EXPECT_EQ(state_.Snapshot().lastEvent->text, kStamp + strings_.Text(str::kStopReceived));
    // A code without a text is no working state either.
    Feed({WorkingState(kWorkingStateCount)});
    EXPECT_EQ(state_.Snapshot().workingState, kWorkingStateCount - 1);
}

TEST_P(SiteStateTest, FieldsLockAndLogLinesAreWhatTheConsoleShows) {
    // Before any lock report the value is absent, which is distinct from false.
    EXPECT_FALSE(state_.Snapshot().locked.has_value());
    // All seven frames go into a single Apply, in this order, so a later report of the same type
    // replaces an earlier one.
    const std::vector<SiteEvent> events = Feed({
        BuildStatusFrame(19, "  12.5"),                // current azimuth, leading blanks
        BuildStatusFrame(22, "  5.12"),                // signal level
        BuildStatusFrame(10, std::string(1, '\0')),    // satellite 0
        BuildStatusFrame(10, std::string(1, '\x05')),  // no such satellite
        BuildStatusFrame(23, std::string(1, '\x03')),  // locked
        BuildStatusFrame(26, std::string(1, '\x01')),  // GPS unlocated: red, logged
        BuildStatusFrame(48, std::string(1, '\x02')),  // compass disabled
    });
    const SiteSnapshot& snapshot = state_.Snapshot();
    EXPECT_EQ(*snapshot.Field(AntennaField::CurrentAzimuth), "12.5");
    EXPECT_EQ(*snapshot.Field(AntennaField::SignalLevel), "5.12");
    // The bar is the level times one hundred: "5.12" gives 512.
    EXPECT_EQ(snapshot.signalBar, 512);
    // Index 5 lies outside the one-name list given to the decoder, and this later report replaced
    // the name from index 0.
    EXPECT_EQ(*snapshot.Field(AntennaField::SatelliteName), strings_.Text(str::kUnnamedSatellite));
    // No frame carried this field, so the lookup gives null.
    EXPECT_EQ(snapshot.Field(AntennaField::TargetAzimuth), nullptr);
    EXPECT_EQ(snapshot.locked, true);
    EXPECT_EQ(snapshot.lockPane, (ColouredLine{strings_.Text(str::kLocked), kBlue}));
    EXPECT_EQ(snapshot.compassEnabled, false);
    // Only the GPS report is logged; the lock and compass reports change the snapshot without
    // adding an event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, kStamp + strings_.Text(str::kGpsUnlocated));
    EXPECT_EQ(events[0].colour, kRed);
    EXPECT_EQ(snapshot.lastEvent, (ColouredLine{events[0].text, kRed}));
    // This is the time passed to Apply, not the stamp inside the event text.
    EXPECT_EQ(snapshot.reportTime,
              std::chrono::system_clock::time_point(std::chrono::seconds(1000)));

    Feed({BuildStatusFrame(23, std::string(1, '\x01'))});
    EXPECT_EQ(state_.Snapshot().locked, false);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SiteStateTest,
                         ::testing::Values(Language::English, Language::Chinese),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // these names.
                             return info.param == Language::English ? "English" : "Chinese";
                         });

}  // namespace
}  // namespace velmora
