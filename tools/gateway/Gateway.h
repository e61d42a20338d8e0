#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resources/StringTable.h"
#include "tools/gateway/GatewayConfig.h"
#include "tools/gateway/SiteLink.h"

namespace velmora {

// Exit status when the configuration or the broker's credentials cannot be used.
inline constexpr int kGatewayCannotStart = 1;

// The gateway's loop: one SiteLink a site, all served from one thread that sleeps in poll until a
// link, the broker or a signal has something for it, or a state is due. Runs until SIGTERM or
// SIGINT, then publishes "offline" for every site and ends.
class Gateway {
public:
    Gateway(GatewayConfig config, const StringTable& strings);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Call from the main thread before any other thread exists: it blocks SIGINT and SIGTERM for
    // the whole process to receive them itself. Returns the exit status.
    int Run();

private:
    void Wake();

    GatewayConfig config_;
    const StringTable& strings_;
    int wakeEvent_ = -1;
    std::vector<std::unique_ptr<SiteLink>> sites_;
};

}  // namespace velmora
