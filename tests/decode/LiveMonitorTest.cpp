// Runs velmora-decode --port against a pseudo-terminal published as a COM port and checks that it
// prints the blocks written into it live, stops on request, and says when it cannot open.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "protocol/StatusFrame.h"
#include "tests/decode/SpawnDecodeTool.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ReportFrame.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test starts the tool as a child with both output streams on pipes, writes status blocks
// into a pseudo-terminal where needed, and compares exit code and text. Text read from a pipe is
// appended to the public strings, so a later check sees everything read since the start. A test
// that feeds or contests a port first waits for the "monitoring" message on standard error, which
// shows that the port is open, and only then writes, signals or starts a rival. This constant
// bounds each such wait and the wait for the child's end, so a hung tool fails the test instead of
// blocking the suite.
constexpr auto kGenerous = 20s;

using testing::ReportFrame;
using testing::SpawnDecodeTool;

// The tool as a child process whose standard output and error are read through pipes.
class Monitor {
public:
    explicit Monitor(const std::vector<std::string>& arguments) {
        int out[2];
        int err[2];
        // Close-on-exec keeps the original pipe descriptors out of the child. The copies that
        // adddup2 makes at 1 and 2 do not carry the flag, so these are the ones the tool writes
        // to.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The child gets only the variables listed here, so the ports directory has to be handed
        // on explicitly. LANG=C keeps the language of the machine running the tests out of the
        // messages.
        const std::string ports = std::string("VELMORA_PORTS_DIR=") + getenv("VELMORA_PORTS_DIR");
        pid_ = SpawnDecodeTool(arguments, {ports, "LANG=C"}, actions);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write ends. While it held them, the pipes would not reach
        // end of file after the child exits, and a read waiting for text from a dead child would
        // last until the limit.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Monitor() {
        // Only a child that was started and not yet reaped is killed. kill(-1) would signal every
        // process it may reach, and the id of a reaped child may already belong to another
        // process.
        if (pid_ > 0 && exitCode_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // Reads standard error until it holds `text`; false when the limit passes first.
    bool WaitForError(const std::string& text) { return ReadUntil(err_, err, text); }
    // Reads standard output until it holds `lines` line ends.
    bool WaitForLines(std::size_t lines) {
        // The deadline is fixed once, so however many reads it takes, they share one limit. Line
        // ends already in the string count too: the argument is the total since the start, not the
        // number of new lines.
        const auto deadline = Clock::now() + kGenerous;
        while (std::count(out.begin(), out.end(), '\n') < static_cast<long>(lines)) {
            if (!ReadSome(out_, out, deadline)) {
                return false;
            }
        }
        return true;
    }

    // Waits for the child to end and returns its exit code (-1 if it did not end in time).
    int Wait() {
        const auto deadline = Clock::now() + kGenerous;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A child ended by a signal is reported as a shell would do it, for instance 137
                // for SIGKILL (128 + 9), so it cannot pass for a normal exit with 0 or 1.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                // Output written just before the exit is still in the pipes. Reading it after the
                // child is reaped lets the tests compare the complete text.
                DrainAll();
                return exitCode_;
            }
            pollfd fds[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            // The short timeout makes the loop look at the child again at least about every 50 ms,
            // even if it prints nothing. Emptying the pipes in between keeps a talkative child
            // from blocking on a full pipe.
            poll(fds, 2, 50);
            DrainAll();
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

    std::string out;
    std::string err;

private:
    bool ReadUntil(int fd, std::string& into, const std::string& text) {
        const auto deadline = Clock::now() + kGenerous;
        while (into.find(text) == std::string::npos) {
            if (!ReadSome(fd, into, deadline)) {
                return false;
            }
        }
        return true;
    }

    // Makes one poll and at most one read, appending whatever has arrived; callers loop until
    // their condition holds. False means the time is up, the pipe has ended or a call failed, so a
    // child that dies early ends the wait at once.
    static bool ReadSome(int fd, std::string& into, Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    void DrainAll() {
        for (auto [fd, into] : {std::pair<int, std::string*>{out_, &out}, {err_, &err}}) {
            pollfd wait{fd, POLLIN, 0};
            // The zero timeout takes what is there without waiting. A closed pipe that still holds
            // data reports POLLIN along with the hang-up, so the rest is read; a hang-up alone
            // ends the loop.
            while (poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                into->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    // Stays -1 until Wait has reaped the child; the destructor relies on this to decide whether it
    // must still kill it.
    int exitCode_ = -1;
};

// Gives every test its own ports directory with COM7 as the one port these tests publish. The
// antenna is built from the directory, so it must be declared after it, and it is destroyed first.
class LiveMonitorTest : public ::testing::Test {
protected:
    testing::PortsDirectory ports;
    testing::FakeAntennaPort antenna{ports, 7};
};

TEST_F(LiveMonitorTest, PrintsBlocksAsTheyArriveAndStopsAfterFrames) {
    Monitor monitor({"--port", "COM7", "--json", "--frames", "2", "--lang", "en", "--clock",
                     "2024-03-05 14:07:09"});
    ASSERT_TRUE(monitor.WaitForError("monitoring COM7")) << monitor.err;

    // Two stray bytes come first and must leave no trace in the output. Three blocks follow
    // although the run is limited to two, so printing the third, type 20, would fail the
    // comparison.
    std::vector<std::uint8_t> stream = {'x', 'y'};
    for (const auto& frame :
         {ReportFrame(19, "  12.5"), ReportFrame(23, "\x03"), ReportFrame(20, " 45.0")}) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    antenna.Write(stream);

    ASSERT_EQ(monitor.Wait(), 0) << monitor.err;
    // In both expected blocks the last byte is the low byte of the sum of the fifteen before it:
    // the first sums to 872, or 0x368, and ends in 68. The type is the seventh byte, 13 in hex for
    // 19.
    EXPECT_EQ(monitor.out,
              "{\"block\":\"23746176697813202031322e35000068\",\"valid\":true,\"type\":19,"
              "\"actions\":[{\"field\":\"CurrentAzimuth\",\"text\":\"12.5\"}]}\n"
              "{\"block\":\"23746176697817030000000000000069\",\"valid\":true,\"type\":23,"
              "\"actions\":[{\"pane\":\"lock\",\"text\":\"Locked satellite\",\"colour\":\"blue\"}]}"
              "\n");
}

TEST_F(LiveMonitorTest, SigtermClosesThePortAndExitsZero) {
    Monitor monitor({"--port", "COM7"});
    ASSERT_TRUE(monitor.WaitForError("monitoring COM7")) << monitor.err;
    antenna.Write(ReportFrame(22, "1.15"));
    ASSERT_TRUE(monitor.WaitForLines(2)) << monitor.out;
    EXPECT_NE(monitor.out.find("signal bar = 114"), std::string::npos) << monitor.out;

    // This run has no frame limit, so the signal is what ends it. Exit code 0 shows that the tool
    // handled it; death by the default action would come back as 143 (128 + 15).
    kill(monitor.pid(), SIGTERM);
    EXPECT_EQ(monitor.Wait(), 0) << monitor.err;
    // The port was released: the console's exclusive open of it works again.
    Monitor again({"--port", "COM7", "--frames", "1"});
    // Nothing is written for this second run, so it does not reach its one frame and the
    // destructor kills it.
    EXPECT_TRUE(again.WaitForError("monitoring COM7")) << again.err;
}

TEST_F(LiveMonitorTest, PortThatCannotBeOpenedExitsOne) {
    Monitor missing({"--port", "COM9"});
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_NE(missing.err.find("cannot open COM9"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err, "velmora-decode: cannot open COM9 (" + (ports.path() / "COM9").string() +
                               "): the device does not exist\n");
    EXPECT_EQ(missing.out, "");
    Monitor inChinese({"--port", "COM9", "--lang", "zh"});
    EXPECT_EQ(inChinese.Wait(), 1);
    EXPECT_EQ(inChinese.err, "velmora-decode: 无法打开 COM9（" + (ports.path() / "COM9").string() +
                                 "）：设备不存在\n");

    // A port held by another monitor is in use.
    Monitor first({"--port", "COM7"});
    // The first monitor must hold the port before the second starts, or either of them could win
    // it. It stays alive until the end of the test.
    ASSERT_TRUE(first.WaitForError("monitoring COM7")) << first.err;
    Monitor second({"--port", "COM7"});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.err.find("cannot open COM7"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("another program holds the device"), std::string::npos) << second.err;
}

// The tests run as root; the operator runs the tool as a user who may lack the device's group.
TEST_F(LiveMonitorTest, APortThisUserMayNotOpenNamesTheGroupToJoin) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user";
    }
    const group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const std::string device = antenna.slaveName();
    // Root owns the device, the group is dialout and others get no access. The user nobody, with
    // its groups cleared, therefore fails on the device itself.
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    // The directory must stay open to other users. Otherwise the tool would be stopped on the way
    // to the port and could not tell which group the device belongs to.
    ASSERT_EQ(chmod(ports.path().c_str(), 0755), 0);
    const testing::ProgramResult result =
        testing::RunProgram("/usr/bin/setpriv",
                            {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                             VELMORA_DECODE_PATH, "--port", "COM7", "--lang", "en"},
                            {"VELMORA_PORTS_DIR=" + ports.path().string(), "LANG=C"}, "");
    EXPECT_EQ(result.exitCode(), 1);
    EXPECT_EQ(result.err, "velmora-decode: cannot open COM7 (" + (ports.path() / "COM7").string() +
                              "): no permission, the device belongs to the group \"dialout\"\n"
                              "velmora-decode: run sudo usermod -aG dialout $USER, then log out "
                              "and in again\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace velmora
