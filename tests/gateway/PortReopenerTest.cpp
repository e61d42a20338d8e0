#include "tools/gateway/PortReopener.h"

#include <gtest/gtest.h>

#include <chrono>

#include "serial/RemotePorts.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A lost remote port is tried again after the console's backoff counted from the end of each
// failed attempt, so that a server that keeps every attempt waiting is not tried back to back.
TEST(PortReopenerTest, ARemotePortWaitsItsBackoffFromTheEndOfEachAttempt) {
    RemotePorts ports;
    ports.Add(9, *ParseRemoteUrl("rfc2217://127.0.0.1:4001"));
    InstallRemotePorts(ports);
    PortReopener reopener;
    const PortReopener::Clock::time_point lost = PortReopener::Clock::now();
    reopener.Wait(9, lost);
    EXPECT_EQ(reopener.Descriptor(), -1);
    EXPECT_EQ(reopener.NextTry(), lost + 1s);
    EXPECT_FALSE(reopener.ShouldTry(lost + 999ms));
    EXPECT_TRUE(reopener.ShouldTry(lost + 1s));
    // The server held the attempt for 3 s before it failed.
    reopener.TryFailed(lost + 4s);
    EXPECT_EQ(reopener.NextTry(), lost + 6s);
    EXPECT_FALSE(reopener.ShouldTry(lost + 5s));
    EXPECT_TRUE(reopener.ShouldTry(lost + 6s));
    reopener.TryFailed(lost + 9s);
    EXPECT_EQ(reopener.NextTry(), lost + 13s);
    reopener.Stop();
    EXPECT_FALSE(reopener.NextTry());
    InstallRemotePorts({});
}

}  // namespace
}  // namespace velmora
