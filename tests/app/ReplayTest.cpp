// velmora --replay: a recording shown as the live link showed it, with its times, paced or at full
// speed, paused with the space bar, never sending anything, and every kind of bad capture told in
// an error box that names the file and the offset.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/PcapngWriter.h"
#include "capture/Recorder.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/RecordingFixture.h"
#include "tests/capture/CaptureBytes.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ReplayTest = RecordingFixture;

// 2024-03-05 06:07:09 UTC
const CaptureTime kStart = CaptureTime(std::chrono::seconds(1709618829));

// A recording as the recorder writes it: opened, the blocks `gap` apart, closed.
std::string Recording(const std::vector<std::vector<std::uint8_t>>& blocks,
                      std::chrono::microseconds gap) {
    // The section and the interface come first, because pcapng packets refer to an interface
    // described before them. With 20 blocks and a gap of 100 ms, the opening is at 0 s, the blocks
    // are at 0.1 s to 2.0 s and the closing is at 2.1 s, so the recording spans 21 gaps.
    std::vector<std::uint8_t> out;
    AppendPcapngSection(out, "velmora test");
    AppendPcapngInterface(out, "COM1", "COM1 on /dev/pts/3, 115200 8N1");
    // Views the status text as bytes without copying it, so the text must outlive the append call
    // that uses the span.
    const auto text = [](std::string_view status) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(status.data()),
                                             status.size());
    };
    AppendPcapngPacket(out, kStart, RtacEvent::StatusChange, kLineRts, text(kStatusOpened));
    CaptureTime at = kStart;
    for (const std::vector<std::uint8_t>& block : blocks) {
        at += gap;
        AppendPcapngPacket(out, at, RtacEvent::DataReceived, kLineRts, block);
    }
    // The closing event carries line state 0: RTS is no longer set once the port is closed.
    AppendPcapngPacket(out, at + gap, RtacEvent::StatusChange, 0, text(kStatusClosed));
    return std::string(out.begin(), out.end());
}

std::time_t StampSeconds(const std::string& stamp) {
    std::tm local{};
    strptime(stamp.c_str(), "%Y-%m-%d %H:%M:%S", &local);
    // Lets mktime work out whether daylight saving time applies; the 0 from the initialiser would
    // read a summer stamp as standard time.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The reports of a live session and of its replay are the same; the time stamps of the lines are
// the recorded ones, which the recorder took a moment before the live decoder took its own.
void ExpectSameReports(const std::vector<Report>& live, const std::vector<Report>& replayed) {
    // Group 1 is the time stamp and group 2 the rest of the line, which must be identical in both
    // sessions. Text without a stamp is compared whole.
    static const std::regex kStamped("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)(.*)$");
    // Must stop here on a mismatch, since the loop indexes both lists with the live size.
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        const Report& a = live[i];
        const Report& b = replayed[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.field, b.field);
        EXPECT_EQ(a.pane, b.pane);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.caption, b.caption);
        std::smatch liveStamp;
        std::smatch replayStamp;
        if (std::regex_match(a.text, liveStamp, kStamped)) {
            ASSERT_TRUE(std::regex_match(b.text, replayStamp, kStamped)) << b.text;
            EXPECT_EQ(liveStamp[2].str(), replayStamp[2].str());
            // Recorded at 12:00:00.999 and decoded at 12:00:01.000, a line differs by 1. A
            // negative value would mean that the replay shows a later time than the live session
            // did.
            const std::time_t delay = StampSeconds(liveStamp[1]) - StampSeconds(replayStamp[1]);
            EXPECT_TRUE(delay == 0 || delay == 1) << a.text << " / " << b.text;
        } else {
            EXPECT_EQ(a.text, b.text);
        }
    }
}

// Runs a live session that is recorded, replays its file in a second window and compares the two
// report logs, the message boxes and the final azimuth.
TEST_F(ReplayTest, AtFullSpeedItShowsWhatTheLiveLinkShowed) {
    StartConsole(Language::English);
    ReportLog live;
    // Added before the port is opened, so the log holds the session from its first report.
    window->Receiver().AddListener(live);
    ASSERT_TRUE(OpenPort("COM1"));
    const std::vector<std::vector<std::uint8_t>> reports = {
        ReportFrame(19, "  12.5"),
        ReportFrame(20, "  45.0"),
        ReportFrame(22, "  2.50"),
        ReportFrame(23, std::string(1, '\x03')),
        ReportFrame(41, std::string("\0\x0c", 2)),
        ReportFrame(24, std::string(1, '\0')),
        ReportFrame(39, std::string(1, '\x03')),
        ReportFrame(11, "E105.50"),
        ReportFrame(13, "1000.000"),
        ReportFrame(14, "E116.40"),
        ReportFrame(15, "N39.90"),
        // An event whose information box holds up decoding until it is closed.
        ReportFrame(39, std::string(1, '\x15')),
        ReportFrame(23, std::string(1, '\x02')),
    };
    std::vector<std::uint8_t> damaged = ReportFrame(19, "  99.0");
    // Flipping one bit of the last byte spoils the frame. Its 99.0 is sent in both sessions' data,
    // so both have to treat it alike.
    damaged.back() ^= 0x01;
    for (int round = 0; round < 3; ++round) {
        for (const auto& report : reports) {
            com1->Write(report);
        }
        com1->Write({'\r', '\n'});
        com1->Write(damaged);
    }
    // This value occurs nowhere else and the bytes arrive in order, so once the field shows 77.5
    // everything written before it has been decoded.
    com1->Write(ReportFrame(19, "  77.5"));
    auto* azimuth =
        qobject_cast<QLineEdit*>(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField));
    ASSERT_TRUE(WaitFor([&] { return azimuth->text() == QStringLiteral("77.5"); }));
    Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    // Delivers the reports still gathered in the receiver while the log is listening; removing the
    // log first would lose them.
    window->Receiver().Flush();
    window->Receiver().RemoveListener(live);
    Recorder& recorder = *window->Recording()->recorder();
    // The recorder is reached through the window, so the file must be complete and its name copied
    // before the window is destroyed below.
    recorder.WaitUntilWritten();
    const std::string file = recorder.currentFile();
    const std::size_t liveMessages = messages.size();
    // One information box for each round, from the report whose data is \x15.
    EXPECT_EQ(liveMessages, 3u);
    window.reset();

    window = std::make_unique<CVelmoraDlg>(ConfigPath(), nullptr,
                                           ReplayRequest{file, *ReplaySpeed::Parse("max")});
    ReportLog replayed;
    window->Receiver().AddListener(replayed);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->Replay()->state() == ReplaySource::State::Ended; }));
    window->Receiver().Flush();
    window->Receiver().RemoveListener(replayed);
    // Each round counts 13 report frames and one more block for the two writes after them, and the
    // 77.5 frame comes last: 3 * 14 + 1 = 43.
    EXPECT_EQ(window->Replay()->blocksPlayed(), 3 * (reports.size() + 1) + 1);
    ExpectSameReports(live.reports, replayed.reports);
    // The list was not cleared in between, so it holds the three live boxes and the same three
    // from the replay.
    EXPECT_EQ(messages.size(), 2 * liveMessages);
    // The earlier pointer belonged to the destroyed window, so the field is looked up again.
    azimuth =
        qobject_cast<QLineEdit*>(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField));
    EXPECT_EQ(azimuth->text(), QStringLiteral("77.5"));
    // A replay records nothing: the live session's file is the only one.
    EXPECT_EQ(window->Recording(), nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(Recordings()), fs::directory_iterator()), 1);
}

// Clicks every listed command button on a window that has a replay and checks that the answer is a
// box and that the port stays silent.
TEST_F(ReplayTest, NothingIsSentAndEveryCommandSaysSo) {
    StartConsole(Language::Chinese);
    const fs::path file = dir / "session.pcapng";
    std::ofstream(file, std::ios::binary) << Recording({ReportFrame(19, "  12.5")}, 1ms);
    window = std::make_unique<CVelmoraDlg>(ConfigPath(), nullptr,
                                           ReplayRequest{file.string(), ReplaySpeed{}});
    window->show();
    // The commands are tried after the end of the recording, so the refusal must not depend on
    // blocks still being played.
    ASSERT_TRUE(WaitFor([&] { return window->Replay()->state() == ReplaySource::State::Ended; }));

    const struct {
        PageIndex page;
        int button;
    } commands[] = {
        {PageIndex::Status, str::kAutoPoint},
        {PageIndex::Status, str::kStop},
        {PageIndex::Status, str::kStow},
        {PageIndex::Search, str::kSaveAndSearch},
        {PageIndex::Manual, str::kManualStop},
        {PageIndex::Settings, str::kSetLocation},
        {PageIndex::Settings, str::kStartCalibration},
        {PageIndex::Settings, str::kSystemCalibration},
    };
    for (const auto& [page, button] : commands) {
        // Cleared for each button, so the single message checked below is the one its click
        // raised, with the button's own page as parent.
        messages.clear();
        Control<QPushButton>(page, button)->click();
        ASSERT_EQ(messages.size(), 1u) << "button " << button;
        EXPECT_EQ(messages[0].textId, str::kReplaySendsNothing);
        EXPECT_EQ(messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(messages[0].parent, window->Page(page));
    }
    messages.clear();
    // Opening a port is refused with a text of its own, and the Open button stays enabled.
    EXPECT_FALSE(OpenPort("COM1"));
    ASSERT_EQ(TextIds(), std::vector<int>{str::kReplayOpensNoPort});
    EXPECT_TRUE(Control(PageIndex::Status, str::kOpenPort)->isEnabled());
    // Covers all the clicks above as well as the attempt to open the port.
    EXPECT_TRUE(com1->NothingWritten());
    EXPECT_FALSE(fs::exists(Recordings()));
}

TEST_F(ReplayTest, TheTitleTellsTheReplayAndTheSpaceBarPausesAndResumes) {
    StartConsole(Language::English);
    const fs::path file = dir / "COM1_2024-03-05_06-07-09.pcapng";
    std::vector<std::vector<std::uint8_t>> blocks;
    for (int i = 0; i < 20; ++i) {
        // The values run from 10.5 to 29.5, so each text keeps the six characters of the other
        // azimuth frames.
        blocks.push_back(ReportFrame(19, "  " + std::to_string(10 + i) + ".5"));
    }
    // Two recorded seconds, replayed at twice the speed.
    std::ofstream(file, std::ios::binary) << Recording(blocks, 100ms);
    window = std::make_unique<CVelmoraDlg>(ConfigPath(), nullptr,
                                           ReplayRequest{file.string(), *ReplaySpeed::Parse("2")});
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString playing = QStringLiteral(
        "Velmora C&M Software — replay of COM1_2024-03-05_06-07-09.pcapng (speed 2)");
    EXPECT_EQ(window->windowTitle(), playing);
    ReplaySource& replay = *window->Replay();
    // At speed 2 the blocks are 50 ms apart. Waiting for two puts the pause early in the
    // recording, with most of the 20 still to come.
    ASSERT_TRUE(WaitFor([&] { return replay.blocksPlayed() >= 2; }));

    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_EQ(replay.state(), ReplaySource::State::Paused);
    EXPECT_EQ(window->windowTitle(), playing + QStringLiteral(" — paused, Space resumes"));
    const std::uint64_t played = replay.blocksPlayed();
    // While paused the clock stands at the recorded time of the last block played. With 2 played
    // that is 0.2 s after the start, which leaves 1.9 s, or (21 - 2) * 100 ms, until the closing
    // event; the last clock check counts on this.
    const auto clock = replay.Now();
    // Long enough to tell: at speed 2, 400 ms would cover 800 recorded milliseconds, or eight
    // blocks, if the pause did not hold.
    QTest::qWait(400);
    EXPECT_EQ(replay.blocksPlayed(), played);
    EXPECT_EQ(replay.Now(), clock);

    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(replay.state(), ReplaySource::State::Playing);
    EXPECT_EQ(window->windowTitle(), playing);
    ASSERT_TRUE(WaitFor([&] { return replay.state() == ReplaySource::State::Ended; }));
    // The opening and closing events are not counted, only blocks of received data.
    EXPECT_EQ(replay.blocksPlayed(), 20u);
    EXPECT_EQ(window->windowTitle(), playing + QStringLiteral(" — replay ended"));
    // The charts' clock went with the recorded times, up to the close 100 ms after the last block.
    EXPECT_EQ(replay.Now() - clock, std::chrono::milliseconds(100) * (21 - played));
    EXPECT_TRUE(messages.empty());
}

// Each case opens a capture that fails at a known place, and expects a single error box with the
// path and the cause, a replay that has ended, and only the blocks before the damage played.
TEST_F(ReplayTest, ABadCaptureIsAnErrorBoxNamingTheFileAndTheOffset) {
    StartConsole(Language::English);
    const bool le = false;
    const std::string header = PcapngSection(le) + PcapngInterface(le, 250);
    // The vector from ReportFrame lives until the end of this whole expression, so its bytes are
    // copied into the string before it is destroyed.
    const std::string good = PcapngPacket(
        le, 0, 1709618829000000ull,
        RtacPacket(1709618829, 0, RtacEvent::DataReceived, kLineRts,
                   std::string(reinterpret_cast<const char*>(ReportFrame(19, "  12.5").data()),
                               kStatusFrameSize)));
    // A block head with a length far beyond the 64 bytes that follow it. The length is divisible
    // by four, as pcapng demands, so only its size can be the reason for refusal. The error names
    // the length field, four bytes into the block, hence the + 4 below.
    ByteWriter absurd(le);
    absurd.U32(6).U32(0x7FFFFFF0);
    // A capture cut after 10 bytes fails at its end, offset 10. In a pcap header the link type is
    // at offset 20, and 1 stands for Ethernet there.
    const struct {
        std::string name;
        std::optional<std::string> bytes;  // nothing: no such file
        std::string says;
        // Blocks played before the error: the good packet ahead of the absurd one is still shown.
        std::uint64_t blocks;
    } cases[] = {
        {"missing.pcapng", std::nullopt, "No such file or directory", 0},
        {"folder.pcapng", std::nullopt, "not a file", 0},
        {"notes.pcapng", "these are notes, not a capture", "offset 0", 0},
        {"cut.pcapng", header.substr(0, 10), "offset 10", 0},
        {"ethernet.pcap", PcapHeader(le, false, 1), "offset 20", 0},
        {"absurd.pcapng", header + good + absurd.bytes() + std::string(64, '\0'),
         "offset " + std::to_string(header.size() + good.size() + 4), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        // Two cases have no bytes: for one a directory is made under the name, for the other
        // nothing is created.
        if (c.bytes) {
            std::ofstream(file, std::ios::binary) << *c.bytes;
        } else if (c.name == "folder.pcapng") {
            fs::create_directory(file);
        }
        // Has to come before the window is built, so that a box raised at any point from then on
        // is kept.
        messages.clear();
        window = std::make_unique<CVelmoraDlg>(
            ConfigPath(), nullptr, ReplayRequest{file.string(), *ReplaySpeed::Parse("max")});
        window->show();
        ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].textId, str::kReplayFailed);
        EXPECT_EQ(messages[0].icon, MessageIcon::Error);
        const std::string text = messages[0].text.toStdString();
        EXPECT_TRUE(text.starts_with("The recording cannot be replayed:\n'" + file.string() + "'"))
            << text;
        // The cause is searched for anywhere in the text, so the wording around the offset is left
        // open.
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(window->Replay()->state(), ReplaySource::State::Ended);
        EXPECT_EQ(window->Replay()->blocksPlayed(), c.blocks);
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" — replay ended")));
        // The window goes before the next case, so no box from this replay can slip into the next
        // one's list.
        window.reset();
    }
}

}  // namespace
}  // namespace velmora::testing
