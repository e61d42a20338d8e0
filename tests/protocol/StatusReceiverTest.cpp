/*
 * Drives a StatusReceiver from incoming blocks to the reports its consumer gets. Receive checks
 * and decodes a block at once; the reports then gather, next to log lines added directly, until
 * TakeReports hands them over or Deliver passes them to the listeners. The fixture supplies the
 * wake and show-now callbacks as counters and a clock that stands still, so notices and time
 * stamps can be compared exactly.
 */
#include "protocol/StatusReceiver.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "protocol/ReportCodes.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

StatusFrame Block(ReportType type, std::string_view data) {
    return BuildStatusFrame(static_cast<std::uint8_t>(type), data);
}

// The number travels as one raw byte, not as a digit, and the string is built by length so that
// satellite 0 keeps its zero byte.
StatusFrame SatelliteBlock(std::uint8_t number) {
    return Block(ReportType::SatelliteNumber, std::string(1, static_cast<char>(number)));
}

// What a listener was told, one delivery a list of report texts.
class RecordingListener : public ReportListener {
public:
    void OnReports(std::span<const Report> reports) override {
        std::vector<std::string>& delivery = deliveries.emplace_back();
        for (const Report& report : reports) {
            delivery.push_back(report.text);
        }
        // The hook runs after this delivery is recorded, so what it sets off cannot get in before
        // it.
        if (onReports) {
            onReports();
        }
    }

    std::vector<std::vector<std::string>> deliveries;
    std::function<void()> onReports;
};

class StatusReceiverTest : public ::testing::Test {
protected:
    // The string table is shared by the whole process, so the language is set anew before each
    // test.
    void SetUp() override { StringTable::Load(Language::English); }

    // The counters are declared ahead of the receiver whose callbacks use them, so they are made
    // first and outlive it.
    int wakes = 0;
    int showNows = 0;
    StatusReceiver receiver{{[this] { ++wakes; }, [this] { ++showNows; }},
                            [] { return std::string("2026-01-02 03:04:05"); }};
};

TEST_F(StatusReceiverTest, DropsInvalidBlocksAndWakesOnceForEachGathering) {
    StatusFrame badSum = Block(ReportType::CurrentAzimuth, "  12.5");
    badSum[15] ^= 0x01;
    receiver.Receive(badSum);
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(receiver.HasReports());

    receiver.Receive(Block(ReportType::CurrentAzimuth, "  12.5"));
    receiver.Receive(Block(ReportType::CurrentAzimuth, "  13.5"));
    // The second report joins one that is still waiting, so no second wake is due.
    EXPECT_EQ(wakes, 1);
    const std::vector<Report> reports = receiver.TakeReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].field, AntennaField::CurrentAzimuth);
    EXPECT_EQ(reports[0].text, "12.5");
    EXPECT_EQ(reports[1].text, "13.5");

    // Once taken, the next report wakes the consumer again.
    receiver.Receive(Block(ReportType::CurrentAzimuth, "  14.5"));
    EXPECT_EQ(wakes, 2);
    // The rejected block is counted here too: one bad and three good make 4.
    EXPECT_EQ(receiver.Received().blocks, 4u);
    EXPECT_EQ(receiver.Received().invalid, 1u);
}

TEST_F(StatusReceiverTest, DecodesWithTheNamesAsTheyAreWhenTheBlockComes) {
    receiver.Names().Replace({"AsiaSat 7", "ChinaSat 6B"});
    receiver.Receive(SatelliteBlock(1));
    receiver.Names().Replace({"Apstar 6C"});
    receiver.Receive(SatelliteBlock(0));
    receiver.Receive(SatelliteBlock(1));
    // The reports are taken after both lists have been set, so each text must have been fixed when
    // its block came in.
    const std::vector<Report> reports = receiver.TakeReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].text, "ChinaSat 6B");
    EXPECT_EQ(reports[1].text, "Apstar 6C");
    // A number beyond the list is no satellite of the catalogue.
    EXPECT_NE(reports[2].text, "ChinaSat 6B");
}

TEST_F(StatusReceiverTest, ANameChangeIsNoticedOnlyWhenTheListChanges) {
    int notices = 0;
    receiver.Names().SetChangeListener([&] { ++notices; });
    receiver.Names().Replace({"A", "B"});
    // The same list again is no change, while the same names in another order are: two notices for
    // three calls.
    receiver.Names().Replace({"A", "B"});
    receiver.Names().Replace({"B", "A"});
    EXPECT_EQ(notices, 2);
    const SatelliteNames::Snapshot held = receiver.Names().Current();
    receiver.Names().Replace({});
    // A snapshot taken before stays as it was.
    EXPECT_EQ(*held, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(receiver.Names().Name(0), nullptr);
}

TEST_F(StatusReceiverTest, LogLinesKeepTheirOrderAndTheRecordedTime) {
    const auto lostLink = Block(ReportType::InclinometerLink, std::string(1, '\x01'));
    receiver.AddLogLine("first", kRed);
    receiver.Receive(lostLink, "2020-05-06 07:08:09");
    // No time is given here, so the receiver's clock supplies the stamp.
    receiver.Receive(lostLink);
    receiver.AddLogLine("last", kGreen);
    std::vector<std::string> lines;
    for (const Report& report : receiver.TakeReports()) {
        if (report.kind == Report::Kind::LogLine) {
            lines.push_back(report.text);
        }
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1].substr(0, 19), "2020-05-06 07:08:09");
    EXPECT_EQ(lines[2].substr(0, 19), "2026-01-02 03:04:05");
    EXPECT_EQ(lines[3], "last");
}

TEST_F(StatusReceiverTest, AnInformationReportIsShownBeforeDecodingGoesOn) {
    receiver.Receive(Block(ReportType::CurrentAzimuth, "  12.5"));
    EXPECT_EQ(showNows, 0);
    receiver.Receive(Block(ReportType::CommandEvent,
                           std::string(1, static_cast<char>(EventCode::CompassCalibrationPrompt))));
    // The callback has run by the time Receive returns, without a TakeReports or Deliver in
    // between.
    EXPECT_EQ(showNows, 1);
}

TEST_F(StatusReceiverTest, ListenersAreToldInOrderAndNeverInsideADelivery) {
    RecordingListener first;
    RecordingListener second;
    receiver.AddListener(first);
    receiver.AddListener(second);
    EXPECT_FALSE(receiver.Deliver());

    receiver.AddLogLine("one", kBlue);
    receiver.AddLogLine("two", kBlue);
    // A delivery asked for from within a listener (a modal box's event loop) waits its turn, so
    // the second listener is not told the later lines before the earlier ones.
    first.onReports = [&] {
        // The line is queued, and the nested call returns false instead of delivering; "three"
        // reaches both listeners in the next round.
        receiver.AddLogLine("three", kBlue);
        EXPECT_FALSE(receiver.Deliver());
    };
    EXPECT_TRUE(receiver.Deliver());
    // Left in place, the hook would queue another "three" at the next delivery.
    first.onReports = nullptr;
    EXPECT_TRUE(receiver.Deliver());
    const std::vector<std::vector<std::string>> expected = {{"one", "two"}, {"three"}};
    EXPECT_EQ(first.deliveries, expected);
    EXPECT_EQ(second.deliveries, expected);

    receiver.RemoveListener(first);
    receiver.AddLogLine("four", kBlue);
    receiver.Deliver();
    EXPECT_EQ(first.deliveries.size(), 2u);
    EXPECT_EQ(second.deliveries.size(), 3u);
}

TEST_F(StatusReceiverTest, AStoppedReceiverDropsEveryBlock) {
    receiver.Stop();
    // The block is valid, so it is the stop that keeps it out.
    receiver.Receive(Block(ReportType::CurrentAzimuth, "  12.5"));
    EXPECT_FALSE(receiver.HasReports());
    EXPECT_EQ(wakes, 0);
}

}  // namespace
}  // namespace velmora
