// The pace of a replay: the recorded gaps divided by the speed, full speed, pauses, and the gaps a
// replay must not take as recorded (backwards, very long, or a replay fallen behind).

#include "capture/ReplayPacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = ReplayPacer::Clock;

const CaptureTime kRecorded = CaptureTime(std::chrono::seconds(1709618829));
const Clock::time_point kNow = Clock::time_point(1000s);

TEST(ReplaySpeed, ParsesPositiveNumbersAndMaxOnly) {
    struct Case {
        std::string text;
        bool valid;
        double factor;
        bool max;
    };
    const Case cases[] = {
        {"1", true, 1.0, false},       {"2", true, 2.0, false},     {"0.5", true, 0.5, false},
        {"10.25", true, 10.25, false}, {".5", true, 0.5, false},    {"1000000", true, 1e6, false},
        {"max", true, 1.0, true},      {"0", false, 0, false},      {"0.0", false, 0, false},
        {"-1", false, 0, false},       {"+2", false, 0, false},     {"1e3", false, 0, false},
        {"inf", false, 0, false},      {"nan", false, 0, false},    {"1000001", false, 0, false},
        {"0.001", true, 0.001, false}, {"0.0009", false, 0, false}, {"", false, 0, false},
        {".", false, 0, false},        {"1.2.3", false, 0, false},  {" 2", false, 0, false},
        {"MAX", false, 0, false},
    };
    for (const Case& c : cases) {
        const std::optional<ReplaySpeed> speed = ReplaySpeed::Parse(c.text);
        ASSERT_EQ(speed.has_value(), c.valid) << "'" << c.text << "'";
        if (c.valid) {
            EXPECT_EQ(speed->asFastAsPossible, c.max) << c.text;
            if (!c.max) {
                EXPECT_DOUBLE_EQ(speed->factor, c.factor) << c.text;
                EXPECT_EQ(ReplaySpeed::Parse(speed->Text())->factor, speed->factor) << c.text;
            }
        }
    }
    EXPECT_EQ(ReplaySpeed::Parse("max")->Text(), "max");
    EXPECT_EQ(ReplaySpeed::Parse("0.5")->Text(), "0.5");
    EXPECT_EQ(ReplaySpeed::Parse("1000000")->Text(), "1000000");
}

TEST(ReplayPacer, KeepsTheRecordedGapsDividedByTheSpeed) {
    for (const double factor : {1.0, 2.0, 0.5}) {
        ReplayPacer pacer(ReplaySpeed{factor, false});
        EXPECT_EQ(pacer.DueAt(kRecorded, kNow), kNow);
        // Asked on time, and asked late but within the allowed lag: the schedule stays.
        const Clock::time_point second = pacer.DueAt(kRecorded + 200ms, kNow);
        EXPECT_EQ(second, kNow + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(0.2 / factor)));
        EXPECT_EQ(pacer.DueAt(kRecorded + 200ms, second), second) << "asked again";
        const Clock::time_point third = pacer.DueAt(kRecorded + 1200ms, second + 300ms);
        EXPECT_EQ(third, kNow + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.2 / factor)));
    }
}

TEST(ReplayPacer, FullSpeedMakesEveryEventDueAtOnce) {
    ReplayPacer pacer(*ReplaySpeed::Parse("max"));
    EXPECT_EQ(pacer.DueAt(kRecorded, kNow), kNow);
    EXPECT_EQ(pacer.DueAt(kRecorded + 1h, kNow + 1ms), kNow + 1ms);
    EXPECT_EQ(pacer.DueAt(kRecorded - 1h, kNow + 2ms), kNow + 2ms);
}

TEST(ReplayPacer, BackwardsLongAndLateGapsDoNotStallOrRush) {
    ReplayPacer pacer(ReplaySpeed{});
    pacer.DueAt(kRecorded, kNow);
    // The clock was set back while recording: the next event comes right after.
    EXPECT_EQ(pacer.DueAt(kRecorded - 10min, kNow), kNow);
    // And forward by a day: a minute at most; later gaps count from there.
    EXPECT_EQ(pacer.DueAt(kRecorded + 24h, kNow), kNow + ReplayPacer::kLongestGap);
    EXPECT_EQ(pacer.DueAt(kRecorded + 24h + 1s, kNow), kNow + ReplayPacer::kLongestGap + 1s);
    // A modal box held the replay for ten minutes: it goes on from now, not in a burst.
    const Clock::time_point late = kNow + 10min;
    EXPECT_EQ(pacer.DueAt(kRecorded + 24h + 2s, late), late);
    EXPECT_EQ(pacer.DueAt(kRecorded + 24h + 3s, late), late + 1s);
}

TEST(ReplayPacer, APauseMovesTheScheduleOnByItsLength) {
    ReplayPacer pacer(ReplaySpeed{2.0, false});
    pacer.DueAt(kRecorded, kNow);
    const Clock::time_point due = pacer.DueAt(kRecorded + 10s, kNow);
    EXPECT_EQ(due, kNow + 5s);
    pacer.Pause(kNow + 1s);
    pacer.Pause(kNow + 2s);
    EXPECT_TRUE(pacer.paused());
    pacer.Resume(kNow + 31s);
    pacer.Resume(kNow + 40s);
    EXPECT_FALSE(pacer.paused());
    EXPECT_EQ(pacer.DueAt(kRecorded + 10s, kNow + 31s), due + 30s);
    EXPECT_EQ(pacer.DueAt(kRecorded + 12s, kNow + 31s), due + 31s);
}

}  // namespace
}  // namespace velmora
