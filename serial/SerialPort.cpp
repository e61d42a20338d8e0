#include "serial/SerialPort.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "protocol/FrameAssembler.h"
#include "serial/ComPorts.h"
#include "serial/ErrorReport.h"
#include "serial/RemoteConnector.h"
#include "serial/RemotePorts.h"
#include "serial/TerminalTransport.h"

namespace velmora {

namespace {

// The names of the failed steps as the operator sees them in error reports.
constexpr std::string_view kStepEventMask = "SetCommMask()";
constexpr std::string_view kStepWaitEvent = "WaitCommEvent()";
constexpr std::string_view kStepRead = "ReadFile()";
constexpr std::string_view kStepWrite = "WriteFile()";
constexpr std::string_view kStepWriteCompletion = "GetOverlappedResults() in WriteFile()";

// The events of the monitor loop are eventfds: signalled while readable, reset by reading.
bool CreateEvent(int& event) {
    if (event < 0) {
        event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    return event >= 0;
}

void SignalEvent(int event) {
    const std::uint64_t one = 1;
    // The counter cannot overflow from single increments, so the write cannot fail.
    [[maybe_unused]] const ssize_t written = write(event, &one, sizeof one);
}

void ResetEvent(int event) {
    if (event < 0) {
        return;
    }
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = read(event, &count, sizeof count);
}

// A request that neither finds room in the driver nor leaves it for this long is given up.
constexpr std::chrono::seconds kStalledOutput(2);

// Errors after which the device, or the connection to it, will never answer again.
bool MeansDeviceGone(int errorNumber) {
    switch (errorNumber) {
        case EIO:
        case ENXIO:
        case ENODEV:
        case EBADF:
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ENETDOWN:
        case EPROTO:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct SerialPort::Impl {
    // The wake-up list positions; when several are ready the lowest wins.
    enum WakeUp : std::size_t { kShutdown = 0, kWriteRequest = 1, kPortEvent = 2 };

    std::thread monitorThread;
    mutable std::mutex portLock;
    std::atomic<bool> monitorAlive{false};
    int shutdownEvent = -1;
    // Mirrors the shutdown event for the test between two bytes, which costs no system call.
    std::atomic<bool> shutdownSignalled{false};
    // The open device or connection; null when closed.
    std::unique_ptr<LinkTransport> transport;
    // What transport leads to, as recordings name it: the device path or the URL.
    std::string transportName;
    // A remote port's connection attempt of an Open in progress; null otherwise. What to connect
    // to and whether to report a failure, for finishing it.
    std::shared_ptr<RemoteConnector> connecting;
    RemoteEndpoint connectingTo;
    ConnectFailures connectFailures = ConnectFailures::Reported;
    int writeRequestEvent = -1;
    std::array<pollfd, 3> wakeUpList{};
    // The port event is the device becoming readable or reporting a hang-up. Once the device has
    // gone it is left out of the wait until the port is closed.
    short portEvents = 0;
    // Written by the monitor thread, read by the owner's thread (IsDeviceLost).
    std::atomic<bool> deviceLost{false};
    // The monitor thread's copy of the request it is writing, so that the port lock is not held
    // while a slow device drains it, and how far the writing has come. Monitor thread only.
    std::vector<std::uint8_t> transfer;
    bool writing = false;
    std::size_t written = 0;
    // The driver's output queue at the last look once the whole request was handed to it.
    int queuedBefore = -1;
    std::chrono::steady_clock::time_point lastProgress;
    // The block being assembled has bytes that were read while a request was being written.
    bool blockReadWhileWriting = false;
    // What one read takes from the driver: its whole input queue.
    std::array<std::uint8_t, 4096> received{};
    // The line as Open was asked for it, for the time the driver needs to send a request.
    LineSettings line;
    SerialPortOwner* owner = nullptr;
    std::uint32_t portNumber = 0;
    std::vector<std::uint8_t> writeBuffer;
    int pendingWriteLength = 1;

    // Told everything that goes over the link; the session state is the owner's thread's, but for
    // the loss, which the monitor thread marks while the owner waits for neither.
    LinkTap* tap = nullptr;
    enum class Session { None, Open, Lost };
    std::atomic<Session> session{Session::None};
    unsigned sessionPort = 0;

    std::atomic<std::uint64_t> wakeUps{0};
    std::atomic<std::uint64_t> writesServed{0};
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> bytesWritten{0};

    // The receive framing. It is never reset, so a block cut by a close is completed by the first
    // bytes after the next open. Only the monitor thread touches it, and one monitor thread ends
    // (joined by Close) before the next starts.
    FrameAssembler assembler;

    ~Impl() {
        if (shutdownEvent >= 0) {
            close(shutdownEvent);
        }
        if (writeRequestEvent >= 0) {
            close(writeRequestEvent);
        }
    }

    std::string Compose(std::string_view step, int errorNumber) const {
        return ComposeErrorReport(step, SystemErrorText(errorNumber), portNumber);
    }

    void Report(std::string_view step, int errorNumber) const {
        owner->ReportError(Compose(step, errorNumber));
    }

    void StopMonitor() {
        if (monitorAlive.load()) {
            shutdownSignalled.store(true);
            SignalEvent(shutdownEvent);
            owner->ServeUntil([this] { return !monitorAlive.load(); });
        }
        if (monitorThread.joinable()) {
            monitorThread.join();
        }
    }

    // With `wait` false, a remote port's Open returns Connecting once its attempt has started.
    OpenProgress Open(SerialPortOwner* owner, unsigned portNumber,
                      const std::optional<RemoteEndpoint>& remote, const LineSettings& line,
                      ConnectFailures failures, bool wait);

    // Ends the connection attempt of an Open in progress (on this thread, below in the stack),
    // which then returns false, or of a BeginOpen, whose FinishOpen then gives Failed.
    void CancelConnect() {
        if (connecting) {
            connecting->Cancel();
            connecting = nullptr;
        }
    }

    // Starts connecting to the remote port `endpoint` on a thread of its own, which wakes the
    // owner when the attempt has ended; a Close or Open meanwhile ends it at once.
    void StartConnect(const RemoteEndpoint& endpoint, ConnectFailures failures) {
        SerialPortOwner* const waiter = owner;
        connectingTo = endpoint;
        connectFailures = failures;
        connecting = RemoteConnector::Start(endpoint, line, [waiter] { waiter->WakeOwner(); });
    }

    // Opens the remote port `endpoint`, the owner serving its events meanwhile, so an unreachable
    // server never holds the owner's thread up.
    bool OpenRemote(const RemoteEndpoint& endpoint, ConnectFailures failures) {
        StartConnect(endpoint, failures);
        const std::shared_ptr<RemoteConnector> attempt = connecting;
        owner->ServeUntil([&] { return attempt->Finished() || connecting != attempt; });
        if (connecting != attempt) {
            return false;
        }
        return FinishConnect();
    }

    // The attempt in `connecting` has finished: the port is open on its connection, or the
    // failure is reported as asked.
    bool FinishConnect() {
        const std::shared_ptr<RemoteConnector> attempt = std::move(connecting);
        connecting = nullptr;
        const ConnectFailures failures = connectFailures;
        RemoteConnector::Outcome outcome = attempt->Take();
        if (!outcome.transport) {
            if (failures == ConnectFailures::Reported && !outcome.errorText.empty()) {
                owner->ReportError(ComposeErrorReport(outcome.step, outcome.errorText, portNumber));
            } else if (failures == ConnectFailures::Reported) {
                Report(outcome.step, outcome.errorNumber);
            }
            return false;
        }
        portEvents = (line.eventMask & kEventRxChar) != 0 ? POLLIN : 0;
        {
            std::lock_guard lock(portLock);
            transport = std::move(outcome.transport);
            transportName = connectingTo.Url();
            transport->PurgeInput(LinkTransport::Purge::Ours);
        }
        // A new connection never sees bytes of the old one, not even a block it left unfinished.
        assembler = FrameAssembler();
        TellOpened(transportName);
        const bool badMask = (line.eventMask & ~kEventAll) != 0;
        if (badMask) {
            Report(kStepEventMask, EINVAL);
        }
        if (failures == ConnectFailures::Reported) {
            for (const LinkNotice& notice : outcome.notices) {
                owner->Notice(notice);
            }
        }
        return true;
    }

    void MonitorLoop() {
        pthread_setname_np(pthread_self(), "velmora-serial");
        deviceLost = false;
        writing = false;
        blockReadWhileWriting = false;
        wakeUpList[kShutdown] = {shutdownEvent, POLLIN, 0};
        wakeUpList[kWriteRequest] = {writeRequestEvent, POLLIN, 0};
        const int device = transport->Descriptor();
        wakeUpList[kPortEvent] = {device, portEvents, 0};
        for (;;) {
            // One request at a time: the next is taken once this one has left the driver or has
            // been given up. Meanwhile the device is watched for room as well as for input.
            wakeUpList[kWriteRequest].fd = writing ? -1 : writeRequestEvent;
            wakeUpList[kPortEvent].fd = deviceLost ? -1 : device;
            wakeUpList[kPortEvent].events = static_cast<short>(
                portEvents | (writing && written < transfer.size() ? POLLOUT : 0));
            const int ready = poll(wakeUpList.data(), wakeUpList.size(), WriteWaitMilliseconds());
            wakeUps.fetch_add(1, std::memory_order_relaxed);
            if (ready < 0) {
                if (errno != EINTR) {
                    Report(kStepWaitEvent, errno);
                }
                continue;
            }
            if (wakeUpList[kShutdown].revents != 0) {
                break;
            }
            if (wakeUpList[kWriteRequest].revents != 0) {
                TakeWrite();
                continue;
            }
            const short events = wakeUpList[kPortEvent].revents;
            if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                const int errorNumber = transport->ErrorOf(events);
                if (writing) {
                    writing = false;
                    FailWrite(kStepWriteCompletion, errorNumber);
                } else {
                    LoseDevice(kStepWaitEvent, errorNumber);
                }
                continue;
            }
            if ((events & POLLIN) != 0) {
                Drain();
            }
            if (writing && !shutdownSignalled.load()) {
                ContinueWrite();
            }
        }
        monitorAlive.store(false);
        owner->WakeOwner();
    }

    // A device that has gone (adapter pulled, other end of a pseudo-terminal closed) stays in the
    // error state until the port is closed. It is reported once and then left out of the wait, so
    // that neither a stream of reports nor a busy loop follows; once the report has been
    // dismissed, the owner is told, so that it can close the port.
    void LoseDevice(std::string_view step, int errorNumber) {
        if (deviceLost) {
            return;
        }
        deviceLost = true;
        TellLost();
        // The one report of the loss stands for a request that was being written as well.
        writing = false;
        owner->ReportLoss(Compose(step, errorNumber));
        owner->DeviceLost();
    }

    void TellLost() {
        Session open = Session::Open;
        if (tap != nullptr && session.compare_exchange_strong(open, Session::Lost)) {
            tap->LinkChanged(LinkClock::now(), LinkChange::Lost);
        }
    }

    // Owner's thread, the monitor not running: the session a successful Open begins or continues.
    void TellOpened(const std::string& device) {
        if (tap == nullptr) {
            return;
        }
        const LinkTime now = LinkClock::now();
        if (session == Session::Lost && sessionPort == portNumber) {
            session = Session::Open;
            tap->LinkChanged(now, LinkChange::Restored);
            return;
        }
        TellClosed();
        // A remote port opened by its URL alone is named by it.
        const std::string name = portNumber != 0 ? ComPortName(portNumber) : device;
        tap->LinkOpened(now, LinkDescription{name, device, LineSettingsText(line), kLineRts});
        session = Session::Open;
        sessionPort = portNumber;
    }

    // Owner's thread, the monitor not running.
    void TellClosed() {
        if (tap != nullptr && session != Session::None) {
            tap->LinkChanged(LinkClock::now(), LinkChange::Closed);
        }
        session = Session::None;
    }

    // A write carries the operator's command, so its failure is always reported. A device found
    // gone on the way is then left out of the wait as LoseDevice does, so no second report follows.
    void FailWrite(std::string_view step, int errorNumber) {
        const bool newlyLost = MeansDeviceGone(errorNumber) && !deviceLost.exchange(true);
        if (!newlyLost) {
            Report(step, errorNumber);
            return;
        }
        TellLost();
        owner->ReportLoss(Compose(step, errorNumber));
        owner->DeviceLost();
    }

    // Takes the pending request and starts writing it. Only bytes received but not yet read are
    // discarded first. Output still queued belongs to the previous command, which must reach the
    // antenna whole: a cut frame would make it take the head of this one as its tail.
    void TakeWrite() {
        {
            std::lock_guard lock(portLock);
            ResetEvent(writeRequestEvent);
            const std::size_t length = static_cast<std::size_t>(pendingWriteLength);
            transfer.assign(writeBuffer.begin(),
                            writeBuffer.begin() + std::min(length, writeBuffer.size()));
        }
        writesServed.fetch_add(1, std::memory_order_relaxed);
        transport->PurgeInput(LinkTransport::Purge::Everywhere);
        // Bytes read while the previous request was written would have waited in the driver had
        // the thread not read them, so a block they began and have not completed goes with the
        // purge as well.
        if (blockReadWhileWriting) {
            assembler = FrameAssembler();
            blockReadWhileWriting = false;
        }
        writing = true;
        written = 0;
        queuedBefore = -1;
        lastProgress = std::chrono::steady_clock::now();
        ContinueWrite();
    }

    // Hands the driver as much of the request as it takes, then looks whether what it holds has
    // left. A request that makes no progress for kStalledOutput is given up with one report: the
    // line is wedged, so what it holds of the request is discarded, and the next request and the
    // reports are served again.
    void ContinueWrite() {
        const auto now = std::chrono::steady_clock::now();
        while (written < transfer.size()) {
            const ssize_t count = transport->Write(std::span(transfer).subspan(written));
            if (count > 0) {
                written += static_cast<std::size_t>(count);
                lastProgress = now;
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count == 0) {
                break;
            }
            writing = false;
            FailWrite(kStepWrite, errno);
            return;
        }
        int queued = 0;
        if (written == transfer.size() && (queued = transport->OutputQueued()) == 0) {
            writing = false;
            bytesWritten.fetch_add(transfer.size(), std::memory_order_relaxed);
            if (tap != nullptr) {
                tap->FrameSent(LinkClock::now(), transfer);
            }
            return;
        }
        if (written == transfer.size() && queued != queuedBefore) {
            queuedBefore = queued;
            lastProgress = now;
        }
        if (now - lastProgress >= kStalledOutput) {
            writing = false;
            transport->DiscardOutput();
            Report(kStepWriteCompletion, ETIMEDOUT);
        }
    }

    // How long the wait may last while a request is being written: until the line may have sent
    // what the driver holds (a few wake-ups for a 36-byte command), at most until the request
    // counts as stalled. No limit while nothing is being written.
    int WriteWaitMilliseconds() const {
        if (!writing) {
            return -1;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            lastProgress + kStalledOutput - std::chrono::steady_clock::now());
        int wait = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        if (written == transfer.size()) {
            wait = std::min(wait, LineMilliseconds(std::max(queuedBefore, 1)));
        }
        return wait;
    }

    // The time the line needs for `bytes` characters, in whole milliseconds, at least 1 and at
    // most 100 so that a stalled queue is looked at again soon.
    int LineMilliseconds(int bytes) const {
        const long bitsPerCharacter = 1 + static_cast<long>(line.dataBits) +
                                      (line.parity == Parity::None ? 0 : 1) +
                                      (line.stopBits == StopBits::One ? 1 : 2);
        const long baud = line.baudRate > 0 ? static_cast<long>(line.baudRate) : 9600;
        const long milliseconds = (bytes * bitsPerCharacter * 1000 + baud - 1) / baud;
        return static_cast<int>(std::clamp(milliseconds, 1L, 100L));
    }

    // Reads every byte the driver holds and feeds them to the framing one at a time. One read
    // takes all the driver has, up to the buffer's size; a read that leaves the buffer short has
    // emptied the driver, and bytes that come later wake the wait again. Bytes read ahead of a
    // hand-off are still fed in order; a shutdown between two bytes drops the rest, as the purge of
    // the next Open would.
    void Drain() {
        for (bool first = true;; first = false) {
            if (shutdownSignalled.load()) {
                return;
            }
            ssize_t got = 0;
            int readError = 0;
            {
                std::lock_guard lock(portLock);
                got = transport->Read(received);
                readError = got < 0 ? errno : 0;
            }
            if (got > 0) {
                Feed(static_cast<std::size_t>(got));
                if (static_cast<std::size_t>(got) < received.size()) {
                    return;
                }
                continue;
            }
            if (readError == EINTR) {
                continue;
            }
            // A device that has hung up is seen by the wait as a hang-up.
            if (got == 0) {
                if (first && !QueueAnswers()) {
                    LoseDevice(kStepRead, EIO);
                }
                return;
            }
            if (MeansDeviceGone(readError)) {
                LoseDevice(kStepRead, readError);
                return;
            }
            Report(kStepRead, readError);
            return;
        }
    }

    // Woken for input that a read then does not find: true when the driver's input queue is empty
    // indeed. A queue that cannot be asked for, or that holds bytes a read cannot take, means the
    // device has hung up; the wait would otherwise wake again at once.
    bool QueueAnswers() {
        std::lock_guard lock(portLock);
        return transport->NothingWaits();
    }

    // Feeds the first `count` bytes of `received` to the framing, handing off each block as it is
    // completed. The tap is told each block before its hand-off, and the bytes the framing drops
    // while it waits for "#" in runs, in order with the blocks.
    void Feed(std::size_t count) {
        std::size_t counted = 0;
        std::size_t next = 0;
        // The run of dropped bytes not yet told. Runs are parted only by blocks: once a "#" has
        // come, nothing is dropped until its block is complete.
        std::size_t noiseBegin = 0;
        std::size_t noiseEnd = 0;
        const auto tellNoise = [&] {
            if (tap != nullptr && noiseEnd > noiseBegin) {
                tap->NoiseReceived(LinkClock::now(),
                                   std::span(received).subspan(noiseBegin, noiseEnd - noiseBegin));
            }
            noiseBegin = noiseEnd;
        };
        while (next < count && !shutdownSignalled.load()) {
            const std::uint8_t byte = received[next];
            if (assembler.position() == 0 && byte != kStatusFrameStart) {
                if (noiseEnd != next) {
                    noiseBegin = next;
                }
                noiseEnd = next + 1;
            }
            ++next;
            if (assembler.Feed(byte)) {
                blockReadWhileWriting = false;
                bytesRead.fetch_add(next - counted, std::memory_order_relaxed);
                counted = next;
                if (tap != nullptr) {
                    tellNoise();
                    tap->BlockReceived(LinkClock::now(), assembler.block());
                }
                // The port lock is not held here: the owner may call WriteToPort while it decodes.
                owner->HandOffFrame(assembler.block());
            } else {
                blockReadWhileWriting =
                    assembler.position() != 0 && (blockReadWhileWriting || writing);
            }
        }
        tellNoise();
        bytesRead.fetch_add(next - counted, std::memory_order_relaxed);
    }
};

SerialPort::SerialPort() : impl_(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(SerialPortOwner* owner, unsigned portNumber, const LineSettings& line,
                      ConnectFailures failures) {
    return impl_->Open(owner, portNumber, InstalledRemotePort(portNumber), line, failures, true) ==
           OpenProgress::Open;
}

bool SerialPort::OpenRemote(SerialPortOwner* owner, const RemoteEndpoint& endpoint,
                            const LineSettings& line, ConnectFailures failures) {
    return impl_->Open(owner, 0, endpoint, line, failures, true) == OpenProgress::Open;
}

OpenProgress SerialPort::BeginOpen(SerialPortOwner* owner, unsigned portNumber,
                                   const LineSettings& line, ConnectFailures failures) {
    return impl_->Open(owner, portNumber, InstalledRemotePort(portNumber), line, failures, false);
}

OpenProgress SerialPort::FinishOpen() {
    Impl& port = *impl_;
    if (!port.connecting) {
        return OpenProgress::Failed;
    }
    if (!port.connecting->Finished()) {
        return OpenProgress::Connecting;
    }
    return port.FinishConnect() ? OpenProgress::Open : OpenProgress::Failed;
}

// The parameters share the members' names; the members are reached through `port`.
OpenProgress SerialPort::Impl::Open(SerialPortOwner* owner, unsigned portNumber,
                                    const std::optional<RemoteEndpoint>& remote,
                                    const LineSettings& line, ConnectFailures failures, bool wait) {
    constexpr OpenProgress kFailed = OpenProgress::Failed;
    Impl& port = *this;
    if (owner == nullptr) {
        return kFailed;
    }
    port.CancelConnect();
    port.StopMonitor();

    if (!CreateEvent(port.writeRequestEvent) || !CreateEvent(port.shutdownEvent)) {
        return kFailed;
    }
    ResetEvent(port.writeRequestEvent);
    ResetEvent(port.shutdownEvent);
    port.shutdownSignalled.store(false);
    port.deviceLost.store(false);

    port.owner = owner;
    std::optional<std::string> report;
    std::string device;
    {
        std::lock_guard lock(port.portLock);
        port.writeBuffer.assign(line.writeBufferSize, 0);
        port.portNumber = portNumber;
        port.line = line;
        port.transport.reset();
        if (!remote) {
            const std::optional<std::string> path = ComPortDevice(portNumber);
            if (!path) {
                return kFailed;
            }
            std::unique_ptr<TerminalTransport> terminal = TerminalTransport::Open(*path);
            if (!terminal) {
                return kFailed;
            }
            // Received characters are watched whatever becomes of the configuration; hang-ups and
            // errors of the device are seen in any case.
            port.portEvents = (line.eventMask & kEventRxChar) != 0 ? POLLIN : 0;
            if (const auto failure = terminal->Configure(line)) {
                report = port.Compose(failure->step, failure->errorNumber);
            }
            terminal->PurgeInput(LinkTransport::Purge::Ours);
            port.transport = std::move(terminal);
            port.transportName = *path;
            device = *path;
        }
    }
    if (remote && !wait) {
        port.StartConnect(*remote, failures);
        return OpenProgress::Connecting;
    }
    if (remote) {
        return port.OpenRemote(*remote, failures) ? OpenProgress::Open : kFailed;
    }
    port.TellOpened(device);
    // Shown without the lock: the owner's box runs its own event loop, from which a page may call
    // WriteToPort.
    if (report) {
        owner->ReportError(*report);
    }
    return OpenProgress::Open;
}

bool SerialPort::StartMonitor() {
    Impl& port = *impl_;
    if (port.monitorThread.joinable()) {
        return true;
    }
    if (!IsOpen()) {
        return false;
    }
    // The monitor starts from an empty device. Purging here rather than on the new thread means
    // that every byte received after StartMonitor returns is read.
    port.transport->PurgeInput(LinkTransport::Purge::Ours);
    port.wakeUps.store(0);
    port.writesServed.store(0);
    port.bytesRead.store(0);
    port.bytesWritten.store(0);
    port.monitorAlive.store(true);
    try {
        port.monitorThread = std::thread([&port] { port.MonitorLoop(); });
    } catch (const std::system_error&) {
        port.monitorAlive.store(false);
        return false;
    }
    return true;
}

void SerialPort::Close() {
    Impl& port = *impl_;
    port.CancelConnect();
    port.StopMonitor();
    bool wasOpen = false;
    {
        std::lock_guard lock(port.portLock);
        if (port.transport) {
            port.transport.reset();
            wasOpen = true;
        }
    }
    // A port closed because its device went keeps the session for the device's return.
    if (!(wasOpen && port.session == Impl::Session::Lost)) {
        port.TellClosed();
    }
    port.deviceLost.store(false);
    ResetEvent(port.shutdownEvent);
    port.shutdownSignalled.store(false);
    ResetEvent(port.writeRequestEvent);
}

bool SerialPort::IsOpen() const {
    std::lock_guard lock(impl_->portLock);
    return impl_->transport != nullptr;
}

void SerialPort::WriteToPort(const std::uint8_t* bytes, std::size_t length) {
    Impl& port = *impl_;
    {
        std::lock_guard lock(port.portLock);
        if (!port.transport || length > port.writeBuffer.size() ||
            (bytes == nullptr && length > 0)) {
            return;
        }
        if (length > 0) {
            std::memcpy(port.writeBuffer.data(), bytes, length);
        }
        port.pendingWriteLength = static_cast<int>(length);
        // Signalled under the lock: the monitor thread resets the event and takes the buffer under
        // the same lock, so it never finds the event set for a request it has already written.
        SignalEvent(port.writeRequestEvent);
    }
}

bool SerialPort::IsConnecting() const {
    return impl_->connecting != nullptr;
}

bool SerialPort::IsDeviceLost() const {
    // A stop in progress ends the loss with the port; the loss is no longer the owner's to act on.
    return impl_->deviceLost.load() && !impl_->shutdownSignalled.load() && IsOpen();
}

unsigned SerialPort::PortNumber() const {
    std::lock_guard lock(impl_->portLock);
    return impl_->portNumber;
}

LineSettings SerialPort::Line() const {
    std::lock_guard lock(impl_->portLock);
    return impl_->line;
}

void SerialPort::SetTap(LinkTap* tap) {
    impl_->tap = tap;
}

SerialPortCounters SerialPort::Counters() const {
    return {impl_->wakeUps.load(), impl_->writesServed.load(), impl_->bytesRead.load(),
            impl_->bytesWritten.load()};
}

}  // namespace velmora
