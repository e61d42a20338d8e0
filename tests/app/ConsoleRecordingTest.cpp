// The console records every session of its link: through the real SerialPort on a
// pseudo-terminal, as the configuration's [recording] section says, and a folder or disk that
// fails costs one alarm line and never the link.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/CaptureFormat.h"
#include "capture/Recorder.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/RecordingFixture.h"
#include "tests/capture/RecordingFile.h"
#include "tests/support/FileSizeLimit.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

using ConsoleRecordingTest = RecordingFixture;

// Spelled out as bytes, so the comparison does not depend on the code that builds commands.
const std::vector<std::uint8_t> kStopFrame = {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x82, 0xAA, 0x2E};

// A folder that does not exist gives an empty list instead of an exception, which the case with
// recording switched off relies on. The names come in no particular order.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The alarm line's text after its time stamp.
std::string AfterStamp(const QString& line) {
    // The stamp, as in "2024-03-05 14:07:09", is 19 characters long. The space after it is kept,
    // so the expected texts start with a space.
    return line.mid(19).toStdString();
}

// The widget passed in must be a QLineEdit.
QString FieldText(QWidget* field) {
    return qobject_cast<QLineEdit*>(field)->text();
}

TEST_F(ConsoleRecordingTest, ASessionOfTheLinkIsRecordedFromOpenToClose) {
    StartConsole(Language::English);
    ASSERT_NE(window->Recording()->recorder(), nullptr);
    ASSERT_TRUE(OpenPort("COM1"));
    const std::vector<std::uint8_t> azimuth = ReportFrame(19, "  12.5");
    const std::vector<std::uint8_t> latitude = ReportFrame(15, "N39.90");
    // Two bytes of noise ahead of the first block: the page must still show the azimuth, and the
    // recording must still hold the noise.
    com1->Write({'x', 'y'});
    com1->Write(azimuth);
    com1->Write(latitude);
    QWidget* azimuthField = Control(PageIndex::Status, ctl::status::kCurrentAzimuthField);
    ASSERT_TRUE(WaitFor([&] { return FieldText(azimuthField) == QStringLiteral("12.5"); }));
    Control<QPushButton>(PageIndex::Status, str::kStop)->click();
    // Reading the command at the device's end before the port is closed makes sure that it has
    // really left the console.
    ASSERT_EQ(com1->Read(kStopFrame.size()), kStopFrame);
    Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    // The file is read back below, so the recorder must first have written everything it was
    // given.
    window->Recording()->recorder()->WaitUntilWritten();

    const std::vector<std::string> files = FilesIn(Recordings());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(RecordingsFolder::IsRecordingName(files[0])) << files[0];
    EXPECT_TRUE(files[0].starts_with("COM1_")) << files[0];
    const RecordingContents contents = ReadRecording(Recordings() / files[0]);
    EXPECT_EQ(contents.error, "");
    EXPECT_EQ(contents.description, "COM1 on " + (ports.path() / "COM1").string() + ", 9600 8N1");
    // The least there can be: the opening mark, one packet of received bytes, the command and the
    // closing mark.
    ASSERT_GE(contents.packets.size(), 4u);
    EXPECT_EQ(contents.packets.front().bytes, "opened");
    EXPECT_EQ(contents.packets.back().bytes, "closed");
    // The noise and the blocks as received (in as many packets as the reads cut them), then the
    // command, all with RTS on.
    std::string received;
    std::vector<std::string> sent;
    // Leaves out the first and last packets, the marks checked above. Received bytes are joined
    // because the number of reads is not fixed, while each sent command must be a packet of its
    // own.
    for (std::size_t i = 1; i + 1 < contents.packets.size(); ++i) {
        const RecordedPacket& packet = contents.packets[i];
        EXPECT_EQ(packet.lines, kLineRts) << i;
        if (packet.event == static_cast<int>(RtacEvent::DataReceived)) {
            EXPECT_TRUE(sent.empty()) << "received after the command: " << i;
            received += packet.bytes;
        } else {
            EXPECT_EQ(packet.event, static_cast<int>(RtacEvent::DataSent)) << i;
            sent.push_back(packet.bytes);
        }
    }
    EXPECT_EQ(received, "xy" + Bytes(azimuth) + Bytes(latitude));
    EXPECT_EQ(sent, std::vector<std::string>{Bytes(kStopFrame)});
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ConsoleRecordingTest, TheRecordingSectionSwitchesItOffAndBadSettingsAreToldOnce) {
    StartConsole(Language::English);
    // The console from the fixture is closed here, since each case builds its own window after
    // writing its configuration.
    window.reset();
    const std::string file = ConfigPath();
    const struct {
        std::string config;
        bool recording;
        std::vector<std::string> lines;
    } cases[] = {
        {"[recording]\nenabled = off\n", false, {}},
        {"[recording]\nenabled = on\nsize_cap_mib = 50\n", true, {}},
        {"[maintenance]\nMaintenancePassword = x\n[recording]\nenabled = maybe\n"
         "size_cap_mib = big\nfolder = /tmp\nenabled = off\n",
         true,
         {" Configuration file " + file +
              ", line 4: [recording] enabled cannot be \"maybe\"; the default on is used",
          " Configuration file " + file +
              ", line 5: [recording] size_cap_mib cannot be \"big\"; the default 200 is used",
          " Configuration file " + file +
              ", line 6: [recording] has no setting folder; it is "
              "ignored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // Recordings of the case before would otherwise be counted in this one.
        fs::remove_all(Recordings());
        WriteConfig(c.config);
        window = std::make_unique<CVelmoraDlg>(ConfigPath());
        // With recording switched off there is no recorder at all, which is why the wait further
        // down is made only when the case records.
        ASSERT_EQ(window->Recording()->recorder() != nullptr, c.recording);
        ASSERT_TRUE(OpenPort("COM1"));
        Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
        if (c.recording) {
            window->Recording()->recorder()->WaitUntilWritten();
        }
        EXPECT_EQ(FilesIn(Recordings()).size(), c.recording ? 1u : 0u);
        std::vector<std::string> lines;
        for (const auto& [text, colour] : LogLines()) {
            lines.push_back(AfterStamp(text));
            EXPECT_EQ(colour, kRed.ToColorRef());
        }
        EXPECT_EQ(lines, c.lines);
        window.reset();
    }
}

TEST_F(ConsoleRecordingTest, AFullDiskStopsRecordingWithOneAlarmLineAndTheLinkGoesOn) {
    StartConsole(Language::English);
    ASSERT_TRUE(OpenPort("COM1"));
    Recorder& recorder = *window->Recording()->recorder();
    // The opening mark must be on the disk before the file's size is taken, or the limit set below
    // would be too low.
    recorder.WaitUntilWritten();
    // The name is taken while the recording still runs, because the alarm line is compared with it
    // after the recording has stopped.
    const std::string file = recorder.currentFile();
    QWidget* azimuthField = Control(PageIndex::Status, ctl::status::kCurrentAzimuthField);
    {
        // The file may grow by 100 bytes. The twenty reports carry six characters of value each,
        // 120 bytes without any framing, so a write must fail with EFBIG, the error behind "File
        // too large".
        FileSizeLimit limit(static_cast<rlim_t>(fs::file_size(file)) + 100);
        for (int i = 0; i < 20; ++i) {
            com1->Write(ReportFrame(19, "  " + std::to_string(10 + i) + ".5"));
        }
        // The last report has i = 19 and so shows 29.5. Seeing it means the link went on reading
        // while the recording failed.
        ASSERT_TRUE(WaitFor([&] { return FieldText(azimuthField) == QStringLiteral("29.5"); }));
        // Waiting inside the block makes the pending writes meet the limit before it goes out of
        // scope.
        recorder.WaitUntilWritten();
    }
    EXPECT_TRUE(recorder.failed());
    com1->Write(ReportFrame(19, "  77.0"));
    EXPECT_TRUE(WaitFor([&] { return FieldText(azimuthField) == QStringLiteral("77.0"); }));
    const auto lines = LogLines();
    // The failed write gives one line, and the report sent after it adds no other.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0].first),
              " Recording stopped: cannot write " + file + ": File too large");
    EXPECT_EQ(lines[0].second, kRed.ToColorRef());
    // What made it to the disk is whole blocks.
    const RecordingContents contents = ReadRecording(file);
    EXPECT_EQ(contents.error, "");
    EXPECT_FALSE(contents.cutAt);
}

TEST_F(ConsoleRecordingTest, AnUnwritableFolderStopsRecordingWithOneAlarmLineAndTheLinkGoesOn) {
    // A file where a folder of the path should be: refused for root too.
    std::ofstream(dir / "state") << "not a folder";
    StartConsole(Language::Chinese);
    // The second round opens the port again with the folder still unusable; the log must still
    // hold one line after both.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(OpenPort("COM1"));
        // Gives the recorder time to try the folder, so the report below arrives after the
        // attempt.
        window->Recording()->recorder()->WaitUntilWritten();
        com1->Write(ReportFrame(19, "  12.5"));
        QWidget* azimuthField = Control(PageIndex::Status, ctl::status::kCurrentAzimuthField);
        EXPECT_TRUE(WaitFor([&] { return FieldText(azimuthField) == QStringLiteral("12.5"); }));
        Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    }
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0].first), " 录制已停止：无法创建 " + Recordings().string() + "：" +
                                              std::string(std::strerror(ENOTDIR)));
    EXPECT_EQ(lines[0].second, kRed.ToColorRef());
}

}  // namespace
}  // namespace velmora::testing
