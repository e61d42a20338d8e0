#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/LineSettings.h"
#include "serial/LinkTransport.h"
#include "serial/RemotePorts.h"

namespace velmora {

// One attempt to connect to a remote port, on a thread of its own, so that the thread that opens
// the port never waits for a name lookup, a connect or a server's answers: it only waits for
// Finished, serving its own events meanwhile. Cancel ends the attempt at once for its caller.
class RemoteConnector {
public:
    // How long a server may take to accept the connection.
    static constexpr std::chrono::seconds kConnectTimeout{10};

    struct Outcome {
        std::unique_ptr<LinkTransport> transport;  // null when the attempt failed
        std::string step;                          // the failed step, as error reports name it
        int errorNumber = 0;
        std::string errorText;  // when not empty, the failure in words instead of errorNumber's
        std::vector<LinkNotice> notices;
    };

    // Starts connecting to `endpoint` and, for RFC 2217, setting its line to `line`. `wake` is
    // called on the connecting thread once the attempt has finished, unless it was cancelled.
    static std::shared_ptr<RemoteConnector> Start(const RemoteEndpoint& endpoint,
                                                  const LineSettings& line,
                                                  std::function<void()> wake);
    ~RemoteConnector();
    RemoteConnector(const RemoteConnector&) = delete;
    RemoteConnector& operator=(const RemoteConnector&) = delete;

    // Any thread, lock-free.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    // Ends the attempt: `wake` is not called any more, and whatever the thread still connects or
    // has connected is closed by it. Returns at once; a name lookup under way finishes on its own.
    void Cancel();

    // Once Finished, not cancelled: the outcome, taken once.
    Outcome Take();

private:
    RemoteConnector(const RemoteEndpoint& endpoint, const LineSettings& line,
                    std::function<void()> wake);
    void Run();

    RemoteEndpoint endpoint_;
    LineSettings line_;
    int cancelEvent_ = -1;
    std::mutex wakeLock_;
    std::function<void()> wake_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    Outcome outcome_;
    std::thread thread_;
};

}  // namespace velmora
