/*
 * Serves the links of all sites from a single poll loop. Run blocks the stop signals, reads the
 * broker password, builds and starts the links, then sleeps until a signal, a wake-up, a link's
 * reopen descriptor or the nearest deadline, and gives each link a turn. The links call Wake
 * through a callback, so the eventfd is shared between them and the loop and must outlive them.
 * After a stop signal each site is shut down in turn.
 */
#include "tools/gateway/Gateway.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "catalogue/FileDescriptor.h"
#include "serial/ComPorts.h"
#include "telemetry/BrokerSettings.h"

namespace velmora {
namespace {

// How long the last word of each site may wait for the broker at SIGTERM.
constexpr std::chrono::milliseconds kOfflineWait{2000};

}  // namespace

Gateway::Gateway(GatewayConfig config, const StringTable& strings)
    : config_(std::move(config)), strings_(strings) {
    wakeEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Gateway::~Gateway() {
    // The links hold callbacks that write to the eventfd, so they go before it is closed. Left to
    // member destruction, they would outlive the descriptor.
    sites_.clear();
    if (wakeEvent_ >= 0) {
        ::close(wakeEvent_);
    }
}

void Gateway::Wake() {
    // The eventfd adds up its writes, so several wake-ups before the loop reads it merge into one
    // pass.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeEvent_, &one, sizeof one);
}

int Gateway::Run() {
    // Blocked before any thread starts, so that every thread inherits the mask and the signals
    // reach only the signalfd.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A broker that hangs up must not end the process through a write to its socket.
    signal(SIGPIPE, SIG_IGN);
    const FileDescriptor signals(signalfd(-1, &stopSignals, SFD_CLOEXEC));
    if (signals.get() < 0 || wakeEvent_ < 0) {
        std::cerr << "velmora-gateway: cannot wait for signals: " << std::strerror(errno) << "\n";
        return kGatewayCannotStart;
    }

    MqttClient::Options broker;
    broker.broker = config_.broker;
    if (!config_.broker.passwordFile.empty()) {
        std::string error;
        const std::optional<std::string> password =
            ReadPasswordFile(config_.broker.passwordFile, error);
        if (!password) {
            std::cerr << "velmora-gateway: " << error << "\n";
            return kGatewayCannotStart;
        }
        broker.password = *password;
    }
    // The password is read before this, because each link is handed the same broker options when
    // it is built.
    for (const SiteConfig& site : config_.sites) {
        sites_.push_back(std::make_unique<SiteLink>(site, broker, strings_, [this] { Wake(); }));
    }
    for (const auto& site : sites_) {
        std::string error;
        if (!site->Start(error)) {
            std::cerr << "velmora-gateway: " << error << "\n";
            return kGatewayCannotStart;
        }
        std::cerr << "velmora-gateway: site " << site->Config().name << " on "
                  << ComPortName(site->Config().portNumber) << ", broker "
                  << config_.broker.Address() << (config_.broker.Tls() ? " (TLS)" : "") << "\n";
    }
    std::cerr << std::flush;

    std::vector<pollfd> waits;
    bool stopping = false;
    while (!stopping) {
        // Rebuilt on each pass, since a link may gain or lose its reopen descriptor in between.
        // The signal and wake entries must stay first: the checks after poll use indexes 0 and 1.
        waits.clear();
        waits.push_back({signals.get(), POLLIN, 0});
        waits.push_back({wakeEvent_, POLLIN, 0});
        std::optional<SiteLink::SteadyClock::time_point> deadline;
        for (const auto& site : sites_) {
            if (site->ReopenDescriptor() >= 0) {
                waits.push_back({site->ReopenDescriptor(), POLLIN, 0});
            }
            const auto next = site->NextDeadline();
            if (next && (!deadline || *next < *deadline)) {
                deadline = next;
            }
        }
        int timeout = -1;
        if (deadline) {
            // Rounded up, so that 0.4 ms left waits 1 ms; rounded down to 0, the loop would spin
            // until the deadline. A deadline already past gives 0, and none at all leaves -1, an
            // unlimited wait.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - SiteLink::SteadyClock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
            std::cerr << "velmora-gateway: poll failed: " << std::strerror(errno) << "\n";
            break;
        }
        if (waits[0].revents & POLLIN) {
            stopping = true;
        }
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading sets the counter back to 0; otherwise the next poll would return at once.
            [[maybe_unused]] const ssize_t taken = ::read(wakeEvent_, &count, sizeof count);
        }
        const auto now = SiteLink::SteadyClock::now();
        // Each link gets its turn whatever ended the wait, so the loop need not work out which one
        // a wake-up or deadline belongs to.
        for (const auto& site : sites_) {
            site->Service(now);
        }
    }

    std::cerr << "velmora-gateway: stopping; every site goes offline\n" << std::flush;
    // One site after another, so the waits add up: three sites that each use the full 2000 ms take
    // 6 seconds.
    for (const auto& site : sites_) {
        site->Shutdown(kOfflineWait);
    }
    return 0;
}

}  // namespace velmora
