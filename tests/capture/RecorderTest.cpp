// The recorder on a real folder: what a session's file holds, when it reaches the disk, the size
// cap, an unwritable folder, a full disk, a full queue, and a recording process killed at random
// moments.

#include "capture/Recorder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/RecordingsFolder.h"
#include "tests/capture/RecordingFile.h"
#include "tests/support/FileSizeLimit.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadRecording;
using testing::RecordingContents;

// 2024-03-05 06:07:09.5 UTC
const LinkTime kStart = LinkTime(std::chrono::seconds(1709618829)) + 500ms;

const LinkDescription kLink = {"COM1", "/dev/pts/3", "115200 8N1", kLineRts};

std::int64_t Micros(LinkTime at) {
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

std::span<const std::uint8_t> Span(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Text(const StatusFrame& block) {
    return std::string(block.begin(), block.end());
}

// A block whose data count `number`, so that a recording shows which blocks it holds.
StatusFrame NumberedBlock(unsigned long number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lu", number % 100000000);
    return BuildStatusFrame(22, digits);
}

unsigned long BlockNumber(const std::string& bytes) {
    return std::strtoul(bytes.substr(kStatusDataOffset, kStatusDataSize).c_str(), nullptr, 10);
}

// Failures the recorder reports, from its writer thread.
class FailureLog {
public:
    Recorder::FailureHandler Handler() {
        return [this](const RecordingFailure& failure) {
            std::lock_guard lock(mutex_);
            failures_.push_back(failure);
        };
    }
    std::vector<RecordingFailure> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordingFailure> failures_;
};

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // File names carry the local time.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        char pattern[] = "/tmp/velmora-recorder-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        folder_ = dir_ / "state" / "velmora" / "recordings";
    }
    void TearDown() override { fs::remove_all(dir_); }

    RecorderSettings Settings() const {
        RecorderSettings settings;
        settings.folder = folder_.string();
        settings.application = "velmora test";
        return settings;
    }

    std::vector<std::string> Files(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void MakeFile(const fs::path& path, std::size_t size, std::time_t modified) {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    fs::path dir_;
    fs::path folder_;
};

TEST_F(RecorderTest, ASessionIsOneFileNamedByItsPortAndStartTime) {
    FailureLog failures;
    const StatusFrame first = BuildStatusFrame(19, "  12.5");
    const StatusFrame second = BuildStatusFrame(41, "\x00\x1d");
    const std::string command = "$tavix\x02\x82\xaa\x2c";
    {
        Recorder recorder(Settings(), failures.Handler());
        // Nothing is recorded outside a session.
        recorder.BlockReceived(kStart - 1s, first);
        recorder.LinkOpened(kStart, kLink);
        recorder.NoiseReceived(kStart + 1ms, Span("\r\nxx"));
        recorder.BlockReceived(kStart + 2ms, first);
        recorder.FrameSent(kStart + 3ms, Span(command));
        recorder.LinkChanged(kStart + 4ms, LinkChange::Lost);
        recorder.LinkChanged(kStart + 5s, LinkChange::Restored);
        recorder.BlockReceived(kStart + 6s, second);
        recorder.LinkChanged(kStart + 7s, LinkChange::Closed);
        recorder.BlockReceived(kStart + 8s, first);
        recorder.LinkChanged(kStart + 9s, LinkChange::Closed);
        // A second session begun in the same second gets a name of its own.
        recorder.LinkOpened(kStart + 100ms, kLink);
        recorder.WaitUntilWritten();
        EXPECT_EQ(recorder.currentFile(), (folder_ / "COM1_2024-03-05_06-07-09_2.pcapng").string());
    }
    EXPECT_TRUE(failures.failures().empty());
    EXPECT_EQ(Files(folder_), (std::vector<std::string>{"COM1_2024-03-05_06-07-09.pcapng",
                                                        "COM1_2024-03-05_06-07-09_2.pcapng"}));
    // For the user only: the site's position is in there.
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder_ / "COM1_2024-03-05_06-07-09.pcapng").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    const RecordingContents session = ReadRecording(folder_ / "COM1_2024-03-05_06-07-09.pcapng");
    EXPECT_EQ(session.error, "");
    EXPECT_FALSE(session.cutAt);
    EXPECT_EQ(session.name, "COM1");
    EXPECT_EQ(session.description, "COM1 on /dev/pts/3, 115200 8N1");
    struct Expected {
        LinkTime at;
        RtacEvent event;
        std::uint8_t lines;
        std::string bytes;
    };
    const std::vector<Expected> expected = {
        {kStart, RtacEvent::StatusChange, kLineRts, "opened"},
        {kStart + 1ms, RtacEvent::DataReceived, kLineRts, "\r\nxx"},
        {kStart + 2ms, RtacEvent::DataReceived, kLineRts, Text(first)},
        {kStart + 3ms, RtacEvent::DataSent, kLineRts, command},
        {kStart + 4ms, RtacEvent::StatusChange, 0, "link lost"},
        {kStart + 5s, RtacEvent::StatusChange, kLineRts, "link restored"},
        {kStart + 6s, RtacEvent::DataReceived, kLineRts, Text(second)},
        {kStart + 7s, RtacEvent::StatusChange, 0, "closed"},
    };
    ASSERT_EQ(session.packets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(session.packets[i].micros, Micros(expected[i].at));
        EXPECT_EQ(session.packets[i].event, static_cast<int>(expected[i].event));
        EXPECT_EQ(session.packets[i].lines, expected[i].lines);
        EXPECT_EQ(session.packets[i].bytes, expected[i].bytes);
    }
}

TEST_F(RecorderTest, EventsReachTheFileWithoutAClose) {
    Recorder recorder(Settings(), {});
    recorder.LinkOpened(LinkClock::now(), kLink);
    for (unsigned long i = 0; i < 100; ++i) {
        recorder.BlockReceived(LinkClock::now(), NumberedBlock(i));
    }
    // No close, no wait for the writer: the file fills by itself within the flush interval.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    RecordingContents contents;
    do {
        std::this_thread::sleep_for(20ms);
        const std::string file = recorder.currentFile();
        contents = file.empty() ? RecordingContents{} : ReadRecording(file);
    } while (contents.packets.size() < 101 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(contents.error, "");
    ASSERT_EQ(contents.packets.size(), 101u);
    EXPECT_EQ(BlockNumber(contents.packets.back().bytes), 99u);
}

TEST_F(RecorderTest, TheSizeCapRemovesTheOldestRecordingsFirstAndNothingElse) {
    fs::create_directories(folder_);
    constexpr std::size_t kKiB = 1024;
    MakeFile(folder_ / "COM2_2020-01-01_00-00-00.pcapng", 100 * kKiB, 1577836800);
    MakeFile(folder_ / "COM2_2020-01-02_00-00-00.pcapng", 100 * kKiB, 1577923200);
    // Not recordings by their names: never touched, never counted.
    MakeFile(folder_ / "notes.txt", 300 * kKiB, 1000);
    MakeFile(folder_ / "capture.pcapng", 300 * kKiB, 1000);
    // The header of a recording whose process was killed while it wrote it, long ago.
    MakeFile(folder_ / ".recording-x1Y2z3", 100, 1000);

    RecorderSettings settings = Settings();
    settings.sizeCap = 256 * kKiB;
    Recorder recorder(settings, {});
    const auto recordingsSize = [this] {
        std::uint64_t total = 0;
        for (const auto& recording : RecordingsFolder(folder_.string()).List()) {
            total += recording.size;
        }
        return total;
    };
    recorder.LinkOpened(kStart, kLink);
    unsigned long next = 0;
    const auto feed = [&](std::size_t bytes) {
        for (const unsigned long end = next + bytes / 60; next < end; ++next) {
            recorder.BlockReceived(kStart + std::chrono::milliseconds(next), NumberedBlock(next));
        }
        recorder.WaitUntilWritten();
    };

    // 200 KiB of old recordings and 80 KiB of this session: the oldest goes, the other stays.
    feed(80 * kKiB);
    EXPECT_FALSE(fs::exists(folder_ / "COM2_2020-01-01_00-00-00.pcapng"));
    EXPECT_TRUE(fs::exists(folder_ / "COM2_2020-01-02_00-00-00.pcapng"));
    EXPECT_LE(recordingsSize(), settings.sizeCap);

    // Much more than the cap: the session goes on in new files, its own oldest ones go too, and
    // the cap holds the latest of it.
    feed(600 * kKiB);
    EXPECT_FALSE(fs::exists(folder_ / "COM2_2020-01-02_00-00-00.pcapng"));
    EXPECT_LE(recordingsSize(), settings.sizeCap);
    EXPECT_GT(recordingsSize(), settings.sizeCap / 2);
    const std::vector<RecordingsFolder::Recording> left = RecordingsFolder(folder_.string()).List();
    ASSERT_GE(left.size(), 2u);
    unsigned long expected = BlockNumber(ReadRecording(left.front().path).packets.front().bytes);
    for (const RecordingsFolder::Recording& recording : left) {
        const RecordingContents contents = ReadRecording(recording.path);
        EXPECT_EQ(contents.error, "");
        EXPECT_EQ(contents.description, "COM1 on /dev/pts/3, 115200 8N1");
        for (const testing::RecordedPacket& packet : contents.packets) {
            ASSERT_EQ(BlockNumber(packet.bytes), expected) << recording.path;
            ++expected;
        }
    }
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder_ / "capture.pcapng"));
    EXPECT_FALSE(fs::exists(folder_ / ".recording-x1Y2z3"));
}

TEST_F(RecorderTest, AnUnwritableFolderIsReportedOnceAndRecordingStops) {
    // A file where a folder of the path should be: refused for root too.
    std::ofstream(dir_ / "state") << "not a folder";
    FailureLog failures;
    Recorder recorder(Settings(), failures.Handler());
    recorder.LinkOpened(kStart, kLink);
    recorder.BlockReceived(kStart, BuildStatusFrame(19, "  12.5"));
    recorder.WaitUntilWritten();
    recorder.LinkChanged(kStart + 1s, LinkChange::Closed);
    recorder.LinkOpened(kStart + 2s, kLink);
    recorder.BlockReceived(kStart + 2s, BuildStatusFrame(19, "  12.5"));
    recorder.WaitUntilWritten();

    EXPECT_TRUE(recorder.failed());
    const std::vector<RecordingFailure> reported = failures.failures();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].step, RecordingFailure::Step::CreateFolder);
    EXPECT_EQ(reported[0].Text(),
              "cannot create the recordings folder '" + folder_.string() + "': Not a directory");
}

TEST_F(RecorderTest, AFullDiskIsReportedOnceAndLeavesAReadableFile) {
    FailureLog failures;
    Recorder recorder(Settings(), failures.Handler());
    recorder.LinkOpened(kStart, kLink);
    recorder.WaitUntilWritten();
    const std::string file = recorder.currentFile();
    {
        // A disk with 4 KiB left: writes stop in the middle of a block.
        testing::FileSizeLimit limit(static_cast<rlim_t>(fs::file_size(file)) + 4096 + 30);
        for (unsigned long i = 0; i < 200; ++i) {
            recorder.BlockReceived(kStart + std::chrono::milliseconds(i), NumberedBlock(i));
        }
        recorder.WaitUntilWritten();
    }
    recorder.BlockReceived(kStart + 1s, NumberedBlock(200));
    recorder.WaitUntilWritten();

    const std::vector<RecordingFailure> reported = failures.failures();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].step, RecordingFailure::Step::Write);
    EXPECT_EQ(reported[0].error, EFBIG);
    EXPECT_EQ(reported[0].path, file);
    // Cut back to whole blocks: no reader finds a cut packet.
    const RecordingContents contents = ReadRecording(file);
    EXPECT_EQ(contents.error, "");
    EXPECT_FALSE(contents.cutAt);
    ASSERT_EQ(contents.packets.size(), 1u + 4096 / 60);
    EXPECT_EQ(BlockNumber(contents.packets.back().bytes), 4096 / 60 - 1);
}

// A file the user names (velmora-decode --record): emptied first, every session in it in a
// section of its own, nothing else created beside it, and a file that cannot be made reported.
TEST_F(RecorderTest, OneNamedFileTakesEverySessionInASectionOfItsOwn) {
    const fs::path file = dir_ / "monitor.pcapng";
    std::ofstream(file) << std::string(5000, 'x');
    FailureLog failures;
    {
        RecorderSettings settings = Settings();
        settings.file = file.string();
        Recorder recorder(settings, failures.Handler());
        recorder.LinkOpened(kStart, kLink);
        recorder.BlockReceived(kStart + 1ms, NumberedBlock(1));
        recorder.LinkChanged(kStart + 2ms, LinkChange::Closed);
        recorder.LinkOpened(kStart + 1s, {"COM2", "/dev/pts/4", "9600 8N1", kLineRts});
        recorder.BlockReceived(kStart + 1s + 1ms, NumberedBlock(2));
        recorder.WaitUntilWritten();
        EXPECT_EQ(recorder.currentFile(), file.string());
    }
    EXPECT_TRUE(failures.failures().empty());
    EXPECT_EQ(Files(dir_), std::vector<std::string>{"monitor.pcapng"});
    const fs::path created = dir_ / "created.pcapng";
    {
        RecorderSettings settings = Settings();
        settings.file = created.string();
        Recorder recorder(settings, failures.Handler());
        recorder.LinkOpened(kStart, kLink);
    }
    EXPECT_EQ(fs::status(created).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(created);
    const RecordingContents contents = ReadRecording(file);
    EXPECT_EQ(contents.error, "");
    ASSERT_EQ(contents.packets.size(), 5u);
    EXPECT_EQ(contents.packets[0].bytes, "opened");
    EXPECT_EQ(BlockNumber(contents.packets[1].bytes), 1u);
    EXPECT_EQ(contents.packets[2].bytes, "closed");
    EXPECT_EQ(contents.packets[3].bytes, "opened");
    EXPECT_EQ(BlockNumber(contents.packets[4].bytes), 2u);
    // The interface of the last packet's section.
    EXPECT_EQ(contents.description, "COM2 on /dev/pts/4, 9600 8N1");

    RecorderSettings settings = Settings();
    settings.file = (dir_ / "missing" / "monitor.pcapng").string();
    Recorder recorder(settings, failures.Handler());
    recorder.LinkOpened(kStart, kLink);
    recorder.WaitUntilWritten();
    ASSERT_EQ(failures.failures().size(), 1u);
    EXPECT_EQ(failures.failures()[0].Text(),
              "cannot create the recording '" + settings.file + "': No such file or directory");
}

TEST_F(RecorderTest, AFullQueueDropsEventsAndSaysHowMany) {
    RecorderSettings settings = Settings();
    settings.queueCapacity = 2048;
    settings.flushInterval = 10s;
    Recorder recorder(settings, {});
    recorder.LinkOpened(kStart, kLink);
    constexpr unsigned long kBlocks = 5000;
    for (unsigned long i = 0; i < kBlocks; ++i) {
        recorder.BlockReceived(kStart + std::chrono::milliseconds(i), NumberedBlock(i));
    }
    recorder.WaitUntilWritten();
    // The count of the last drops goes into the file with the next event that finds room.
    recorder.BlockReceived(kStart + 10s, NumberedBlock(kBlocks));
    recorder.WaitUntilWritten();

    const RecordingContents contents = ReadRecording(recorder.currentFile());
    unsigned long blocks = 0;
    unsigned long lost = 0;
    for (const testing::RecordedPacket& packet : contents.packets) {
        if (packet.event == static_cast<int>(RtacEvent::DataLost)) {
            EXPECT_TRUE(packet.bytes.ends_with(" events not recorded")) << packet.bytes;
            lost += std::strtoul(packet.bytes.c_str(), nullptr, 10);
        } else if (packet.event == static_cast<int>(RtacEvent::DataReceived)) {
            ++blocks;
        }
    }
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(lost, recorder.droppedEvents());
    EXPECT_EQ(blocks + lost, kBlocks + 1);
    EXPECT_EQ(BlockNumber(contents.packets.back().bytes), kBlocks);
}

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

// A child records blocks one a millisecond, numbered, and is killed with SIGKILL at a random
// moment. Every file it leaves opens with our reader and capinfos, holds the blocks in order from
// the first, and misses at most the last second before the kill.
TEST_F(RecorderTest, AKilledRecordingOpensAndMissesAtMostTheLastSecond) {
    const unsigned long kills = EnvironmentNumber("VELMORA_RECORDING_KILLS", 8);
    const unsigned long seed = EnvironmentNumber("VELMORA_CRASH_SEED", std::random_device{}());
    std::cout << "VELMORA_RECORDING_KILLS=" << kills << " VELMORA_CRASH_SEED=" << seed << "\n";
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

    for (unsigned long kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        const fs::path folder = folder_ / std::to_string(kill);
        const LinkTime forked = LinkClock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RecorderSettings settings = Settings();
            settings.folder = folder.string();
            Recorder recorder(settings, [](const RecordingFailure&) { ::_exit(3); });
            recorder.LinkOpened(LinkClock::now(), kLink);
            for (unsigned long i = 0;; ++i) {
                recorder.BlockReceived(LinkClock::now(), NumberedBlock(i));
                std::this_thread::sleep_for(1ms);
            }
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 2000)(random)));
        const LinkTime killed = LinkClock::now();
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the recording child ended with status " << status;

        // One recording at most; besides it only a header that was still being written.
        const std::vector<RecordingsFolder::Recording> recordings =
            RecordingsFolder(folder.string()).List();
        ASSERT_LE(recordings.size(), 1u);
        if (fs::exists(folder)) {
            for (const std::string& name : Files(folder)) {
                EXPECT_TRUE(RecordingsFolder::IsRecordingName(name) ||
                            name.starts_with(".recording-"))
                    << name;
            }
        }
        if (recordings.empty()) {
            EXPECT_LT(killed - forked, 1s) << "nothing recorded in more than a second";
            continue;
        }
        const std::string path = recordings.front().path;
        const RecordingContents contents = ReadRecording(path);
        EXPECT_EQ(contents.error, "");
        ASSERT_FALSE(contents.packets.empty());
        EXPECT_EQ(contents.packets.front().bytes, "opened");
        for (std::size_t i = 1; i < contents.packets.size(); ++i) {
            ASSERT_EQ(BlockNumber(contents.packets[i].bytes), i - 1);
        }
        // The child records without pause from its start: whatever the last packet, nothing
        // older than a second before the kill may be missing.
        EXPECT_GE(contents.packets.back().micros, Micros(killed - 1s))
            << "more than the last second before the kill is missing";

        // Wireshark's capinfos counts the same packets; it reports a cut last packet, which a
        // kill in the middle of a write can leave and our reader ignores.
        const std::string command =
            "capinfos -c -M '" + path + "' 2>/dev/null | sed -n 's/^Number of packets: *//p'";
        FILE* capinfos = ::popen(command.c_str(), "r");
        ASSERT_NE(capinfos, nullptr);
        char line[64] = {};
        const bool answered = std::fgets(line, sizeof line, capinfos) != nullptr;
        ::pclose(capinfos);
        ASSERT_TRUE(answered) << "capinfos cannot read " << path;
        EXPECT_EQ(std::strtoul(line, nullptr, 10), contents.packets.size());
    }
}

}  // namespace
}  // namespace velmora
