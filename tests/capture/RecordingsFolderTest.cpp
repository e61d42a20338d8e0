/*
 * Checks where recordings are kept, how they are named, which names count as recordings, and which
 * leftovers are removed. The path and name tests depend on the process environment, so
 * ScopedVariable sets a variable for a block and puts the old value back afterwards. The leftover
 * test works on real files in a temporary directory.
 */
#include "capture/RecordingsFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace velmora {
namespace {

// Sets or unsets an environment variable while it lives.
class ScopedVariable {
public:
    // No value unsets the variable, while an empty string sets it to empty. The name is kept as a
    // bare pointer, so it must outlive the object, as the string literals here do.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, since the text getenv points to may not survive the setenv below.
            saved_ = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    // Empty if the variable was not set, which makes the destructor unset it again.
    std::optional<std::string> saved_;
};

TEST(RecordingsFolder, DefaultPathFollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/var/lib/op/state", "/home/op", "/var/lib/op/state/velmora/recordings"},
        {std::nullopt, "/home/op", "/home/op/.local/state/velmora/recordings"},
        {"", "/home/op", "/home/op/.local/state/velmora/recordings"},
        // A relative path is invalid by the rules and ignored.
        {"relative/state", "/home/op", "/home/op/.local/state/velmora/recordings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.value_or("(unset)"));
        // Named objects live to the end of the pass, so each case starts from the original
        // environment.
        const ScopedVariable state("XDG_STATE_HOME", c.state);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(RecordingsFolder::DefaultPath(), c.expected);
    }
}

TEST(RecordingsFolder, FileNamesCarryThePortAndTheLocalStartTime) {
    // A fixed zone makes the expected local time the same on any machine; tzset makes the C
    // library take up the new TZ.
    const ScopedVariable zone("TZ", "Asia/Shanghai");
    ::tzset();
    const LinkTime start(std::chrono::seconds(1709618829));  // 06:07:09 UTC, 14:07:09 in Beijing
    EXPECT_EQ(RecordingsFolder::FileName("COM12", start, 1), "COM12_2024-03-05_14-07-09.pcapng");
    EXPECT_EQ(RecordingsFolder::FileName("COM12", start, 3), "COM12_2024-03-05_14-07-09_3.pcapng");
    // A name from outside cannot lead out of the folder nor hide the file.
    EXPECT_EQ(RecordingsFolder::FileName("../../etc/x", start, 1),
              "link.._.._etc_x_2024-03-05_14-07-09.pcapng");
    EXPECT_EQ(RecordingsFolder::FileName("", start, 1), "link_2024-03-05_14-07-09.pcapng");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(RecordingsFolder, OnlyFilesNamedAsRecordingsAreRecordings) {
    for (const char* name :
         {"COM1_2024-03-05_14-07-09.pcapng", "COM255_2024-03-05_14-07-09_12.pcapng",
          "link_2024-03-05_14-07-09.pcapng"}) {
        EXPECT_TRUE(RecordingsFolder::IsRecordingName(name)) << name;
    }
    // Refused in turn: no time stamp, the wrong ending, text after the ending, no port, an
    // underscore without a number, a space in the port, and a space before the time.
    for (const char* name :
         {"capture.pcapng", "COM1_2024-03-05_14-07-09.pcap", "COM1_2024-03-05_14-07-09.pcapng~",
          "_2024-03-05_14-07-09.pcapng", "COM1_2024-03-05_14-07-09_.pcapng",
          "COM 1_2024-03-05_14-07-09.pcapng", "COM1_2024-03-05 14-07-09.pcapng"}) {
        EXPECT_FALSE(RecordingsFolder::IsRecordingName(name)) << name;
    }
}

TEST(RecordingsFolder, LeftoverHeadersGoOnlyWhenOld) {
    // mkdtemp writes the final name over the X's, so this must be an array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/velmora-folder-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    for (const char* name : {".recording-old123", ".recording-new123", "notes"}) {
        std::ofstream(folder / name) << "x";
    }
    // Access and modification time, both 1000 seconds after the epoch; the new file keeps the time
    // of its writing.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / ".recording-old123").c_str(), old, 0), 0);
    // As old as the leftover but without its prefix: age alone must not remove a file.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "notes").c_str(), old, 0), 0);
    RecordingsFolder(folder.string()).RemoveLeftovers();
    EXPECT_FALSE(std::filesystem::exists(folder / ".recording-old123"));
    // Another process may be writing this one right now.
    EXPECT_TRUE(std::filesystem::exists(folder / ".recording-new123"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora
