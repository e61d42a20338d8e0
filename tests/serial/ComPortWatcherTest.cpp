#include "serial/ComPortWatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::PortsDirectory;

// True when the watcher's descriptor becomes readable within a generous bound.
bool Signalled(const ComPortWatcher& watcher, int milliseconds = 10000) {
    pollfd entry{watcher.Descriptor(), POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0 && (entry.revents & POLLIN) != 0;
}

TEST(ComPortWatcherTest, TellsWhenTheWatchedNameComesBackAndOnlyThen) {
    PortsDirectory ports;
    ComPortWatcher watcher;
    EXPECT_FALSE(watcher.Watch(0));
    EXPECT_EQ(watcher.Descriptor(), -1);
    EXPECT_FALSE(watcher.TakeEvents());

    ASSERT_TRUE(watcher.Watch(3));
    // Nothing changes: nothing to wake for.
    EXPECT_FALSE(Signalled(watcher, 0));

    // Another name, and a file whose name only begins like the watched one.
    FakeAntennaPort other(ports, 4);
    { std::ofstream(ports.path() / "COM30"); }
    ASSERT_TRUE(Signalled(watcher));
    EXPECT_FALSE(watcher.TakeEvents());
    EXPECT_FALSE(Signalled(watcher, 0));

    // The watched name is created (a symlink to a fresh device), then its rights change.
    auto watched = std::make_unique<FakeAntennaPort>(ports, 3);
    ASSERT_TRUE(Signalled(watcher));
    EXPECT_TRUE(watcher.TakeEvents());
    // A change of the entry's attributes, as when udev gives a new node its rights.
    ASSERT_EQ(utimensat(AT_FDCWD, (ports.path() / "COM3").c_str(), nullptr, AT_SYMLINK_NOFOLLOW),
              0);
    ASSERT_TRUE(Signalled(watcher));
    EXPECT_TRUE(watcher.TakeEvents());
    watched.reset();

    watcher.Stop();
    EXPECT_EQ(watcher.Descriptor(), -1);
    EXPECT_FALSE(watcher.TakeEvents());
}

TEST(ComPortWatcherTest, AWatchOnADirectoryThatDoesNotExistFails) {
    PortsDirectory ports;
    setenv("VELMORA_PORTS_DIR", (ports.path() / "missing").c_str(), 1);
    ComPortWatcher watcher;
    EXPECT_FALSE(watcher.Watch(1));
    EXPECT_EQ(watcher.Descriptor(), -1);
}

}  // namespace
}  // namespace velmora
