#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/view/AntennaViewModel.h"
#include "protocol/StatusDecoder.h"
#include "protocol/StatusFrame.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using TimePoint = AntennaViewModel::TimePoint;

// The model fed the way the console feeds it, through the decoder, on a clock the test moves.
class AntennaViewModelTest : public ::testing::Test {
protected:
    AntennaViewModelTest()
        : model_(StringTable::Text(str::kLocked, Language::English), [this] { return now_; }) {
        model_.SetChangeListener([this](unsigned changes) { changes_.push_back(changes); });
    }

    void Report(std::uint8_t type, std::string_view data) {
        DecodeStatusFrame(
            BuildStatusFrame(type, data), names_, StringTable(Language::English),
            [] { return std::string("2024-03-05 14:07:09"); }, model_);
    }
    void Pointing(double azimuth, double elevation) {
        Report(19, Angle(azimuth));
        Report(20, Angle(elevation));
    }
    // A value as the antenna writes it: six characters, right-aligned.
    static std::string Value(double value, int decimals) {
        char text[16];
        std::snprintf(text, sizeof text, "%6.*f", decimals, value);
        return text;
    }
    static std::string Angle(double value) { return Value(value, 1); }
    void Lock(std::uint8_t code) { Report(23, std::string(1, static_cast<char>(code))); }

    TimePoint now_ = TimePoint(1000h);
    std::vector<std::string> names_ = {"AsiaSat 7", "ChinaSat 6A"};
    AntennaViewModel model_;
    std::vector<unsigned> changes_;
};

TEST_F(AntennaViewModelTest, TrailKeepsTheLastMinutesAtMostOnePointPerStep) {
    // A sweep reported four times a second for ten minutes: only the last five minutes stay.
    for (int i = 0; i < 10 * 60 * 4; ++i) {
        Pointing(i % 3600 / 10.0, 30.0);
        now_ += 250ms;
    }
    const auto& trail = model_.Trail();
    const TimePoint last = trail.back().at;
    EXPECT_GE(trail[0].at, last - AntennaViewModel::kTrailSpan);
    EXPECT_NEAR(static_cast<double>(trail.size()), 5 * 60 * 4, 2.0);
    EXPECT_NEAR(trail.back().pointing.azimuth, 239.9, 1e-9);

    // At the full line rate, reports within one step move the newest point instead of adding.
    const std::size_t before = trail.size();
    for (int i = 0; i < 50; ++i) {
        Pointing(90.0 + i, 10.0);
        now_ += 1ms;
    }
    EXPECT_LE(trail.size(), before + 1);
    EXPECT_EQ(trail.back().pointing.azimuth, 139.0);
    EXPECT_LE(trail.size(), trail.capacity());
}

TEST_F(AntennaViewModelTest, PointingNeedsBothAnglesAsNumbers) {
    Report(19, "  12.5");
    EXPECT_FALSE(model_.Current());
    EXPECT_TRUE(model_.Trail().empty());
    Report(20, "  45.0");
    ASSERT_TRUE(model_.Current());
    EXPECT_EQ(model_.Current()->azimuth, 12.5);
    EXPECT_EQ(model_.Current()->elevation, 45.0);
    // A text that is not an angle makes the pointing unknown rather than keeping an old one.
    Report(20, "  --.-");
    EXPECT_FALSE(model_.Current());
    Report(16, " 196.7");
    Report(17, "  42.5");
    ASSERT_TRUE(model_.Target());
    EXPECT_EQ(model_.Target()->azimuth, 196.7);
}

TEST_F(AntennaViewModelTest, SignalCoversTenMinutesInOneSecondSamples) {
    // Ten signal reports a second for fifteen minutes, 0.0 to 0.9 V in every second.
    for (int i = 0; i < 15 * 60 * 10; ++i) {
        Report(22, Value((i % 10) / 10.0, 2));
        now_ += 100ms;
    }
    const auto& signal = model_.Signal();
    ASSERT_FALSE(signal.empty());
    const TimePoint newest = signal.back().at;
    EXPECT_GE(signal[0].at, newest - AntennaViewModel::kHistorySpan);
    EXPECT_NEAR(static_cast<double>(signal.size()), 10 * 60, 2.0);
    // Each second held the levels 0.0 to 0.9: its lowest, highest and last.
    EXPECT_EQ(signal[5].lowest, 0.0);
    EXPECT_EQ(signal[5].highest, 0.9);
    EXPECT_EQ(signal.back().last, 0.9);
    EXPECT_EQ(model_.SignalLevel(), 0.9);
}

TEST_F(AntennaViewModelTest, LockBandFollowsTheLockPaneOverTenMinutes) {
    const TimePoint start = now_;
    Lock(1);  // not locked
    now_ = start + 12min;
    Lock(3);  // locked
    now_ += 30s;
    Lock(3);  // the same state again adds nothing
    now_ = start + 14min;
    Lock(2);  // search failed: not locked
    now_ = start + 15min;
    Lock(4);  // hardware error: still not locked

    const std::vector<AntennaViewModel::LockSpan> spans = model_.LockSpans(now_);
    ASSERT_EQ(spans.size(), 3u);
    // The first span is cut at the start of the ten minutes.
    EXPECT_EQ(spans[0].from, start + 5min);
    EXPECT_EQ(spans[0].to, start + 12min);
    EXPECT_FALSE(spans[0].locked);
    EXPECT_EQ(spans[1].from, start + 12min);
    EXPECT_EQ(spans[1].to, start + 14min);
    EXPECT_TRUE(spans[1].locked);
    EXPECT_EQ(spans[2].from, start + 14min);
    EXPECT_EQ(spans[2].to, now_);
    EXPECT_FALSE(spans[2].locked);
    EXPECT_EQ(model_.Lock(), AntennaViewModel::LockState::Unlocked);
}

TEST_F(AntennaViewModelTest, EventTicksAreTheEventPaneLinesOfTheLastTenMinutes) {
    Report(41, std::string("\0\x05", 2));  // working state 5
    now_ += 11min;
    Report(39, std::string(1, '\x03'));  // stop received
    Report(24, std::string(1, '\x01'));  // inclinometer failure: pane and log, red
    Report(24, std::string(1, '\x00'));  // inclinometer normal: log only, no tick
    const auto& events = model_.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].line, "2024-03-05 14:07:09 Antenna received command: Stop");
    EXPECT_EQ(events[0].colour, kBlue);
    EXPECT_EQ(events[1].colour, kRed);
}

TEST_F(AntennaViewModelTest, ReportedPositionIsReadTolerantlyAndOtherwiseUnknown) {
    Report(14, "E116.40");
    EXPECT_FALSE(model_.ReportedPosition());
    Report(15, "N39.90 ");
    ASSERT_TRUE(model_.ReportedPosition());
    EXPECT_EQ(*model_.ReportedPosition(), (GroundPosition{116.40, 39.90}));
    EXPECT_TRUE(changes_.back() & AntennaViewModel::kPositionChanged);

    // The same texts again change nothing and say nothing.
    changes_.clear();
    Report(14, "E116.40");
    EXPECT_TRUE(changes_.empty());

    Report(14, "W074.00");
    Report(15, "S33.90");
    EXPECT_EQ(*model_.ReportedPosition(), (GroundPosition{-74.0, -33.90}));
    // A text that is not a position leaves the position unknown.
    Report(15, "??.??");
    EXPECT_FALSE(model_.ReportedPosition());
    EXPECT_TRUE(changes_.back() & AntennaViewModel::kPositionChanged);
}

TEST_F(AntennaViewModelTest, SatelliteNameAndThePeakSignalOnTheTrail) {
    Report(10, std::string(1, '\x01'));
    EXPECT_EQ(model_.SatelliteName(), "ChinaSat 6A");
    Report(10, std::string(1, '\x07'));
    EXPECT_EQ(model_.SatelliteName(), "Unnamed satellite");

    Pointing(100.0, 30.0);
    Report(22, "  2.00");
    Report(22, "  3.50");
    Report(22, "  1.00");
    now_ += 1s;
    Pointing(101.0, 30.0);
    Report(22, "  0.50");
    const auto& trail = model_.Trail();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].signal, 3.5);
    EXPECT_EQ(trail[1].signal, 0.5);
}

}  // namespace
}  // namespace velmora
