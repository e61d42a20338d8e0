/*
 * Opens the line, publishes it and then alternates between advancing simulated time, writing
 * queued bytes and waiting in poll() for input, a stop signal or the next deadline. Frames from
 * the controller pass through the noise stage into one output queue, which is drained as the line
 * and the pacer allow. Bytes read go the other way, through the parser to the command log and the
 * controller, whose answers join the same queue. Two tick counters keep real time apart from
 * simulated time. The port must exist before the clock starts, since queueing asks it for a peer.
 */
#include "tools/antsim/Simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "resources/SystemErrorText.h"
#include "tools/antsim/AntennaController.h"
#include "tools/antsim/BytePacer.h"
#include "tools/antsim/CommandLog.h"
#include "tools/antsim/CommandParser.h"
#include "tools/antsim/LineNoise.h"
#include "tools/antsim/LinePort.h"
#include "tools/antsim/OutputQueue.h"
#include "tools/antsim/PortPublisher.h"
#include "tools/antsim/ReportScheduler.h"

namespace velmora::antsim {
namespace {

// Periodic reports stop being queued beyond half a second of line time; events wait up to this.
constexpr std::size_t kHardQueueLimit = 64 * 1024;
// A process that was stopped (a debugger, SIGSTOP) does not replay the missed time in a burst.
constexpr std::int64_t kMaxCatchUpTicks = 50;
// After a console opens the port it purges its queues; the start-up reports follow after this.
constexpr double kGreetingDelaySeconds = 1.0;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct Simulator::State {
    // The soft queue limit is a twentieth of the baud rate but at least 64 bytes: 9600 baud gives
    // 480, while 1200 would give 60 and is raised to 64.
    explicit State(SimulatorOptions&& given)
        : options(std::move(given)),
          controller(options.seed, options.faults, options.site),
          scheduler(options.rate, AntennaController::kTickSeconds),
          noise(options.garbage, options.seed ^ 0x9E3779B9u),
          queue(std::max<std::size_t>(64, static_cast<std::size_t>(options.baud / 20)),
                kHardQueueLimit) {}

    // Must stay the first member: members are initialized in declaration order, and the ones below
    // read their settings from here after `given` has been moved from.
    SimulatorOptions options;
    AntennaController controller;
    ReportScheduler scheduler;
    LineNoise noise;
    OutputQueue queue;
    CommandParser parser;
    CommandLog log;
    PortPublisher publisher;
    std::unique_ptr<LinePort> port;
    std::unique_ptr<BytePacer> pacer;
    std::int64_t simTicks = 0;
    std::int64_t realTicks = 0;
    double start = 0.0;
    bool writeBlocked = false;

    // The noise stage runs for every frame, even with no peer, so what it is fed does not depend
    // on whether a console is connected. Only the resulting bytes are dropped then.
    void Queue(const std::vector<StatusFrame>& frames, bool periodic) {
        for (const StatusFrame& frame : frames) {
            std::vector<std::uint8_t> bytes;
            noise.Append(frame, bytes);
            if (port->hasPeer()) {
                queue.Push(bytes, periodic);
            }
        }
    }

    // Runs the ticks that have come due since `start`. The count is derived from the total elapsed
    // time rather than added up per wake-up, so rounding and late wake-ups do not accumulate.
    void AdvanceClock(double now) {
        const auto due = static_cast<std::int64_t>((now - start) / AntennaController::kTickSeconds);
        // With 100 ticks done and 200 due, the count jumps to 150 and only 50 are run. `simTicks`
        // does not jump, so the scheduler still sees every tick number in turn and its modulo
        // tests miss none.
        if (due - realTicks > kMaxCatchUpTicks) {
            realTicks = due - kMaxCatchUpTicks;
        }
        std::vector<StatusFrame> periodic;
        for (; realTicks < due; ++realTicks) {
            for (int i = 0; i < options.speed; ++i) {
                controller.Tick();
                ++simTicks;
                // Events are taken after each simulated tick and queued ahead of that tick's
                // periodic reports.
                Queue(controller.TakeEvents(), false);
                periodic.clear();
                scheduler.Append(simTicks, controller, periodic);
                Queue(periodic, true);
            }
        }
    }

    double NextTickAt() const {
        return start + static_cast<double>(realTicks + 1) * AntennaController::kTickSeconds;
    }

    // Returns false when the line is gone for good.
    bool ReadLine(double now, std::string& error) {
        std::uint8_t buffer[512];
        // Reads until the descriptor has nothing more to give, so it has to be non-blocking for
        // the loop to end on a quiet line.
        for (;;) {
            const ssize_t got = read(port->fd(), buffer, sizeof buffer);
            if (got > 0) {
                for (ssize_t i = 0; i < got; ++i) {
                    if (auto frame = parser.Feed(buffer[i], now)) {
                        Received(*frame);
                    }
                }
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                return true;
            }
            if (got < 0 && errno == EIO && port->isPseudoTerminal()) {
                return true;  // No console on the line; the slave we hold keeps it from lasting.
            }
            error = got == 0 ? "the device was closed" : SystemErrorText(errno);
            return false;
        }
    }

    // Shared by frames completed in ReadLine and those the parser gives up on expiry. Events are
    // collected at once, so an answer need not wait for the next tick.
    void Received(const ReceivedFrame& frame) {
        log.Record(frame);
        controller.Handle(frame);
        Queue(controller.TakeEvents(), false);
    }

    // Makes at most one write of up to 1024 bytes, bounded by the queue and, if there is one, the
    // pacer. Returns false only for an error that ends the run; having nothing to send or a full
    // descriptor counts as success.
    bool WriteLine(double now, std::string& error) {
        std::size_t allowed = queue.size();
        if (pacer) {
            allowed = std::min(allowed, pacer->Available(now));
        }
        if (allowed == 0) {
            return true;
        }
        std::uint8_t buffer[1024];
        const std::size_t count = queue.Peek(buffer, std::min(allowed, sizeof buffer));
        const ssize_t written = write(port->fd(), buffer, count);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                writeBlocked = true;
                return true;
            }
            if (errno == EIO && port->isPseudoTerminal()) {
                // Nobody is there to read, so the backlog is discarded rather than retried.
                queue.Consume(queue.size());
                return true;
            }
            error = SystemErrorText(errno);
            return false;
        }
        // A short write means the descriptor is full. Bytes were only peeked, so consuming just
        // the written count keeps the rest at the head of the queue.
        writeBlocked = static_cast<std::size_t>(written) < count;
        queue.Consume(static_cast<std::size_t>(written));
        if (pacer) {
            pacer->Sent(static_cast<std::size_t>(written));
        }
        return true;
    }
};

Simulator::Simulator(SimulatorOptions options)
    : state_(std::make_unique<State>(std::move(options))) {}

Simulator::~Simulator() = default;

int Simulator::Run() {
    State& s = *state_;
    std::string error;
    s.port = s.options.device.empty()
                 ? LinePort::OpenPseudoTerminal(s.options.baud, error)
                 : LinePort::OpenDevice(s.options.device, s.options.baud, error);
    if (!s.port) {
        std::fprintf(stderr, "velmora-antsim: %s\n", error.c_str());
        return 1;
    }
    if (!s.options.logCommands.empty() && !s.log.Open(s.options.logCommands)) {
        std::fprintf(stderr, "velmora-antsim: cannot write %s: %s\n", s.options.logCommands.c_str(),
                     SystemErrorText(errno).c_str());
        return 1;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    const int signals = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signals < 0) {
        std::fprintf(stderr, "velmora-antsim: signalfd: %s\n", SystemErrorText(errno).c_str());
        return 1;
    }
    if (!s.publisher.Publish(s.options.portsDir, s.options.com, s.port->devicePath(), error)) {
        std::fprintf(stderr, "velmora-antsim: %s\n", error.c_str());
        close(signals);
        return 1;
    }
    std::printf("COM%u %s\n", s.options.com, s.port->devicePath().c_str());
    std::fflush(stdout);

    // Taken after the set-up above, so the time spent opening and publishing does not count as
    // ticks due.
    s.start = SteadySeconds();
    if (s.port->isPseudoTerminal()) {
        // A pseudo-terminal passes bytes on without any line rate, so the pacer has to impose the
        // chosen baud rate.
        s.pacer = std::make_unique<BytePacer>(s.options.baud, s.start);
    }
    int status = 0;
    for (;;) {
        double now = SteadySeconds();
        s.AdvanceClock(now);
        if (auto expired = s.parser.Expire(now)) {
            s.Received(*expired);
        }
        if (!s.queue.empty() && !s.writeBlocked && !s.WriteLine(now, error)) {
            std::fprintf(stderr, "velmora-antsim: writing %s: %s\n", s.port->devicePath().c_str(),
                         error.c_str());
            status = 1;
            break;
        }

        double wait = s.NextTickAt() - now;
        // While the line is blocked, POLLOUT ends the wait instead; using the pacer's deadline
        // then could wake the loop with nothing it may write.
        if (!s.queue.empty() && !s.writeBlocked && s.pacer) {
            wait = std::min(wait, s.pacer->WaitFor(now));
        }
        // The third entry is passed to poll() only if there is a watch descriptor. Otherwise its
        // `revents` keeps the zero set here, and the test below is false.
        pollfd fds[3] = {
            {signals, POLLIN, 0},
            {s.port->fd(), static_cast<short>(POLLIN | (s.writeBlocked ? POLLOUT : 0)), 0},
            {s.port->watchFd(), POLLIN, 0}};
        // Rounded up to whole milliseconds: a wait of 0.4 ms cut to 0 would make the loop spin
        // until the tick is due.
        const int timeout = static_cast<int>(std::ceil(std::max(wait, 0.0) * 1000.0));
        if (poll(fds, s.port->watchFd() >= 0 ? 3 : 2, timeout) < 0 && errno != EINTR) {
            std::fprintf(stderr, "velmora-antsim: poll: %s\n", SystemErrorText(errno).c_str());
            status = 1;
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        now = SteadySeconds();
        if ((fds[2].revents & POLLIN) != 0 && s.port->TakePeerChanges()) {
            const auto delay =
                std::llround(kGreetingDelaySeconds / AntennaController::kTickSeconds);
            // The scheduler counts simulated ticks, so the real delay is multiplied by `speed`: at
            // speed 10, one real second is ten simulated ones.
            s.scheduler.RequestHeartbeat(s.simTicks + delay * s.options.speed);
        }
        // Drops what was queued before the peer left, so that the next console does not receive
        // old reports.
        if (!s.port->hasPeer()) {
            s.queue.Consume(s.queue.size());
        }
        if ((fds[1].revents & POLLOUT) != 0) {
            s.writeBlocked = false;
        }
        // poll() reports hang-ups and errors without being asked, so they are passed to ReadLine
        // too, where read() tells whether the line is really lost.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !s.ReadLine(now, error)) {
            std::fprintf(stderr, "velmora-antsim: reading %s: %s\n", s.port->devicePath().c_str(),
                         error.c_str());
            status = 1;
            break;
        }
    }
    // Reached by a stop signal and by errors inside the loop alike, so both remove the published
    // entry.
    s.publisher.Withdraw();
    close(signals);
    return status;
}

}  // namespace velmora::antsim
