#include "serial/SerialPort.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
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
#include "serial/TerminalDevice.h"

namespace velmora {

namespace {

// The names of the failed steps as the operator sees them in error reports.
constexpr std::string_view kStepTimeouts = "SetCommTimeouts()";
constexpr std::string_view kStepEventMask = "SetCommMask()";
constexpr std::string_view kStepLineSettings = "GetCommState()";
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

std::optional<speed_t> TermiosSpeed(unsigned baudRate) {
    struct Rate {
        unsigned bitsPerSecond;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& rate : kRates) {
        if (rate.bitsPerSecond == baudRate) {
            return rate.speed;
        }
    }
    return std::nullopt;
}

std::optional<tcflag_t> CharacterSize(unsigned dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

// A request that neither finds room in the driver nor leaves it for this long is given up.
constexpr std::chrono::seconds kStalledOutput(2);

// Errors after which the device will never answer again on this descriptor.
bool MeansDeviceGone(int errorNumber) {
    return errorNumber == EIO || errorNumber == ENXIO || errorNumber == ENODEV ||
           errorNumber == EBADF;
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
    int device = -1;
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
    termios lineSettings{};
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

    // Timeouts, event mask and line settings, with the port lock held. Returns the report of the
    // first failed step, if any; the later steps of the group are then skipped.
    std::optional<std::string> Configure(const LineSettings& line) {
        // Received characters are watched whatever becomes of the steps below; hang-ups and errors
        // of the device are seen in any case.
        portEvents = (line.eventMask & kEventRxChar) != 0 ? POLLIN : 0;
        termios settings{};
        // Reads only take bytes already queued and the descriptor never blocks, so the terminal is
        // told never to wait.
        if (tcgetattr(device, &settings) != 0) {
            return Compose(kStepTimeouts, errno);
        }
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        if (tcsetattr(device, TCSANOW, &settings) != 0) {
            return Compose(kStepTimeouts, errno);
        }
        if ((line.eventMask & ~kEventAll) != 0) {
            return Compose(kStepEventMask, EINVAL);
        }
        if (tcgetattr(device, &lineSettings) != 0) {
            return Compose(kStepLineSettings, errno);
        }
        ApplyLineSettings(line);
        // As with the driver's own settings call, the outcome is not examined: a rate or size the
        // device refuses leaves the one it had.
        tcsetattr(device, TCSANOW, &lineSettings);
        // RTS stays asserted while the port is open. Pseudo-terminals have no modem lines and
        // refuse this, which is no fault.
        const int rts = TIOCM_RTS;
        ioctl(device, TIOCMBIS, &rts);
        return std::nullopt;
    }

    void ApplyLineSettings(const LineSettings& line) {
        termios& s = lineSettings;
        cfmakeraw(&s);
        // Modem lines must not hang the port up, and RTS is ours to hold, not the flow control's.
        s.c_cflag |= CLOCAL | CREAD;
        s.c_cflag &= ~CRTSCTS;
        s.c_cc[VMIN] = 0;
        s.c_cc[VTIME] = 0;
        if (const std::optional<speed_t> speed = TermiosSpeed(line.baudRate)) {
            cfsetispeed(&s, *speed);
            cfsetospeed(&s, *speed);
        }
        if (const std::optional<tcflag_t> size = CharacterSize(line.dataBits)) {
            s.c_cflag = (s.c_cflag & ~CSIZE) | *size;
        }
        s.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        switch (line.parity) {
            case Parity::None:
                break;
            case Parity::Odd:
                s.c_cflag |= PARENB | PARODD;
                break;
            case Parity::Even:
                s.c_cflag |= PARENB;
                break;
            case Parity::Mark:
                s.c_cflag |= PARENB | CMSPAR | PARODD;
                break;
            case Parity::Space:
                s.c_cflag |= PARENB | CMSPAR;
                break;
        }
        // Termios has no one and a half stop bits; the UART sends that for two with 5 data bits.
        if (line.stopBits == StopBits::One) {
            s.c_cflag &= ~CSTOPB;
        } else {
            s.c_cflag |= CSTOPB;
        }
    }

    void MonitorLoop() {
        pthread_setname_np(pthread_self(), "velmora-serial");
        deviceLost = false;
        writing = false;
        blockReadWhileWriting = false;
        wakeUpList[kShutdown] = {shutdownEvent, POLLIN, 0};
        wakeUpList[kWriteRequest] = {writeRequestEvent, POLLIN, 0};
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
                const int errorNumber = (events & POLLNVAL) != 0 ? EBADF : EIO;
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
        Report(step, errorNumber);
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
        tap->LinkOpened(now, LinkDescription{ComPortName(portNumber), device,
                                             LineSettingsText(line), kLineRts});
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
        if (newlyLost) {
            TellLost();
        }
        Report(step, errorNumber);
        if (newlyLost) {
            owner->DeviceLost();
        }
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
        tcflush(device, TCIFLUSH);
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
            const ssize_t count =
                write(device, transfer.data() + written, transfer.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
                lastProgress = now;
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && errno == EAGAIN) {
                break;
            }
            writing = false;
            FailWrite(kStepWrite, count < 0 ? errno : EIO);
            return;
        }
        int queued = 0;
        if (written == transfer.size() && (ioctl(device, TIOCOUTQ, &queued) != 0 || queued == 0)) {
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
            tcflush(device, TCOFLUSH);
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
                got = read(device, received.data(), received.size());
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
            // With no byte waiting, a terminal that never blocks answers an end of file or
            // EAGAIN. A device that has hung up is seen by the wait as a hang-up.
            if (got == 0 || readError == EAGAIN) {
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
        int queued = 0;
        std::lock_guard lock(portLock);
        return ioctl(device, FIONREAD, &queued) == 0 && queued == 0;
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

bool SerialPort::Open(SerialPortOwner* owner, unsigned portNumber, const LineSettings& line) {
    Impl& port = *impl_;
    if (owner == nullptr) {
        return false;
    }
    port.StopMonitor();

    if (!CreateEvent(port.writeRequestEvent) || !CreateEvent(port.shutdownEvent)) {
        return false;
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

        if (port.device >= 0) {
            CloseTerminal(port.device);
            port.device = -1;
        }
        const std::optional<std::string> path = ComPortDevice(portNumber);
        if (!path) {
            return false;
        }
        // The kernel's queues have fixed sizes, so there is nothing to size; the test that the
        // device is a terminal at all, which stands in its place, is part of opening it.
        port.device = OpenTerminalExclusively(*path, true);
        if (port.device < 0) {
            return false;
        }
        report = port.Configure(line);
        tcflush(port.device, TCIFLUSH);
        device = *path;
    }
    port.TellOpened(device);
    // Shown without the lock: the owner's box runs its own event loop, from which a page may call
    // WriteToPort.
    if (report) {
        owner->ReportError(*report);
    }
    return true;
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
    tcflush(port.device, TCIFLUSH);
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
    port.StopMonitor();
    bool wasOpen = false;
    {
        std::lock_guard lock(port.portLock);
        if (port.device >= 0) {
            CloseTerminal(port.device);
            port.device = -1;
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
    return impl_->device >= 0;
}

void SerialPort::WriteToPort(const std::uint8_t* bytes, std::size_t length) {
    Impl& port = *impl_;
    {
        std::lock_guard lock(port.portLock);
        if (port.device < 0 || length > port.writeBuffer.size() ||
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
