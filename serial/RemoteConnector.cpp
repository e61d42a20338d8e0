#include "serial/RemoteConnector.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "serial/Rfc2217Transport.h"
#include "serial/TcpConnect.h"

namespace velmora {

std::shared_ptr<RemoteConnector> RemoteConnector::Start(const RemoteEndpoint& endpoint,
                                                        const LineSettings& line,
                                                        std::function<void()> wake) {
    std::shared_ptr<RemoteConnector> connector(
        new RemoteConnector(endpoint, line, std::move(wake)));
    if (connector->cancelEvent_ < 0) {
        connector->outcome_.step = "eventfd()";
        connector->outcome_.errorNumber = errno;
        connector->finished_.store(true, std::memory_order_release);
        return connector;
    }
    try {
        // The thread keeps the attempt alive, so that a cancelled one can finish on its own.
        connector->thread_ = std::thread([keep = connector] { keep->Run(); });
    } catch (const std::system_error& error) {
        connector->outcome_.step = "pthread_create()";
        connector->outcome_.errorNumber = error.code().value();
        connector->finished_.store(true, std::memory_order_release);
    }
    return connector;
}

RemoteConnector::RemoteConnector(const RemoteEndpoint& endpoint, const LineSettings& line,
                                 std::function<void()> wake)
    : endpoint_(endpoint),
      line_(line),
      cancelEvent_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      wake_(std::move(wake)) {}

RemoteConnector::~RemoteConnector() {
    // The last owner is the thread itself after a Cancel, which cannot join itself.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    if (cancelEvent_ >= 0) {
        close(cancelEvent_);
    }
}

void RemoteConnector::Cancel() {
    {
        std::lock_guard lock(wakeLock_);
        wake_ = nullptr;
    }
    // Nobody waits for a cancelled attempt: a name lookup under way ends on its own, later.
    if (thread_.joinable()) {
        thread_.detach();
    }
    cancelled_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(cancelEvent_, &one, sizeof one);
}

RemoteConnector::Outcome RemoteConnector::Take() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return std::move(outcome_);
}

void RemoteConnector::Run() {
    pthread_setname_np(pthread_self(), "velmora-connect");
    Outcome outcome;
    const TcpConnection connection = ConnectTcp(endpoint_, cancelEvent_, kConnectTimeout);
    if (connection.fd < 0) {
        outcome.step = std::string(connection.step) + " to " + endpoint_.Server();
        outcome.errorNumber = connection.errorNumber;
        if (connection.errorText != nullptr) {
            outcome.errorText = connection.errorText;
        }
    } else if (endpoint_.protocol == RemoteProtocol::Raw) {
        outcome.transport = std::make_unique<SocketTransport>(connection.fd);
    } else {
        auto session = std::make_unique<Rfc2217Transport>(connection.fd, endpoint_.Url());
        if (const auto failure = session->Negotiate(line_, cancelEvent_)) {
            // Read as "WARNING:  RFC 2217 with HOST:PORT (the server refused ...) Failed ...".
            outcome.step =
                "RFC 2217 with " + endpoint_.Server() + " (the server " + failure->what + ")";
            outcome.errorNumber = failure->errorNumber;
        } else {
            outcome.notices = session->Notices();
            outcome.transport = std::move(session);
        }
    }
    // A cancelled attempt is nobody's: what it connected is closed here, with the attempt.
    if (cancelled_.load()) {
        return;
    }
    outcome_ = std::move(outcome);
    finished_.store(true, std::memory_order_release);
    std::lock_guard lock(wakeLock_);
    if (wake_) {
        wake_();
    }
}

}  // namespace velmora
