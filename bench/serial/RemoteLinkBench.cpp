// The link through ser2net against the same link on a pseudo-terminal, in one run each:
// - BM_LineRateThroughSer2net: the process's CPU while reports of a searching antenna arrive at
//   720 frames/s (the full 115200-baud line) for VELMORA_BENCH_SECONDS (default 20), direct and
//   through ser2net's RFC 2217 port on loopback; ser2net's own CPU beside them, and the monitor's
//   wake-ups in the 3 s of silence after the stream (none);
// - BM_AcknowledgementRoundTrip: a command written with WriteToPort until the antenna's answer is
//   handed off, 300 times each way; median and 90th percentile.
// Both need Debian's ser2net; run without `nice`, on a machine that is not busy.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuTicks.h"
#include "bench/support/SearchStream.h"
#include "protocol/CommandFrame.h"
#include "serial/RemotePorts.h"
#include "serial/SerialPort.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ReportFrame.h"
#include "tests/support/Ser2netServer.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using testing::FakeAntennaPort;
using testing::PortsDirectory;
using testing::ReportFrame;
using testing::Ser2netServer;

constexpr double kFramesPerSecond = 720.0;
constexpr unsigned kAntenna = 40;
constexpr unsigned kRemote = 41;
constexpr std::uint8_t kCommandEvent = 39;

int SecondsFromEnvironment(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : otherwise;
}

// Takes every block on the monitor thread and notes when the last acknowledgement came.
class BenchOwner : public SerialPortOwner {
public:
    void HandOffFrame(StatusFrame block) override {
        std::lock_guard lock(mutex_);
        ++frames_;
        if (block[6] == kCommandEvent) {
            ++acknowledgements_;
            lastAcknowledgement_ = Clock::now();
        }
        changed_.notify_all();
    }
    void ReportError(const std::string&) override { errors_.fetch_add(1); }
    void ServeUntil(const std::function<bool()>& finished) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished(); });
    }
    void WakeOwner() override {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // Waits for acknowledgement `count`; its time, or nothing after 10 s.
    std::optional<Clock::time_point> WaitForAcknowledgement(std::uint64_t count) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10),
                               [&] { return acknowledgements_ >= count; })) {
            return std::nullopt;
        }
        return lastAcknowledgement_;
    }
    std::uint64_t frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    int errors() const { return errors_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t frames_ = 0;
    std::uint64_t acknowledgements_ = 0;
    Clock::time_point lastAcknowledgement_;
    std::atomic<int> errors_{0};
};

// One way to the antenna: its pseudo-terminal as COM<kAntenna>, or ser2net's RFC 2217 port in
// front of it as COM<kRemote>.
struct Link {
    PortsDirectory ports;
    FakeAntennaPort antenna{ports, kAntenna};
    std::unique_ptr<Ser2netServer> server;
    BenchOwner owner;
    SerialPort port;

    explicit Link(bool throughSer2net) {
        unsigned number = kAntenna;
        if (throughSer2net) {
            server = std::make_unique<Ser2netServer>(antenna.slaveName(),
                                                     Ser2netServer::Accepter::Rfc2217);
            RemotePorts remote;
            remote.Add(kRemote, *ParseRemoteUrl(server->Url()));
            InstallRemotePorts(remote);
            number = kRemote;
        }
        opened = port.Open(&owner, number, ConsoleLineSettings(115200)) && port.StartMonitor();
    }
    ~Link() {
        port.Close();
        InstallRemotePorts({});
    }
    bool opened = false;
};

struct LineRun {
    double cpuPercent = 0;
    double serverCpuPercent = -1;
    double framesPerSecond = 0;
    double framesLost = 0;
    double idleWakeUps = -1;
};

LineRun RunAtLineRate(bool throughSer2net, int seconds) {
    LineRun run;
    Link link(throughSer2net);
    if (!link.opened) {
        return run;
    }
    const std::string serverTask =
        link.server ? "/proc/" + std::to_string(link.server->Pid()) : std::string();
    const std::uint64_t framesBefore = link.owner.frames();
    const long serverBefore = link.server ? bench::CpuTicks(serverTask) : 0;
    const double cpuBefore = bench::ProcessCpuSeconds();
    const auto start = Clock::now();
    double writerCpu = 0;
    long written = 0;
    std::thread writer([&] {
        const double writerBefore = bench::ThreadCpuSeconds();
        const auto period = std::chrono::duration<double>(1.0 / kFramesPerSecond);
        const auto end = start + std::chrono::seconds(seconds);
        for (auto next = start; next < end;
             next += std::chrono::duration_cast<Clock::duration>(period)) {
            std::this_thread::sleep_until(next);
            link.antenna.Write(bench::SearchFrame(written));
            ++written;
        }
        writerCpu = bench::ThreadCpuSeconds() - writerBefore;
    });
    writer.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuPercent = 100.0 * (bench::ProcessCpuSeconds() - cpuBefore - writerCpu) / wall;
    if (link.server) {
        run.serverCpuPercent = 100.0 *
                               static_cast<double>(bench::CpuTicks(serverTask) - serverBefore) /
                               static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    }
    const double frames = static_cast<double>(link.owner.frames() - framesBefore);
    run.framesPerSecond = frames / wall;
    run.framesLost = static_cast<double>(written) - frames;
    // Then nothing arrives for a while: the monitor must not wake at all.
    const std::uint64_t wakeUps = link.port.Counters().wakeUps;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    run.idleWakeUps = static_cast<double>(link.port.Counters().wakeUps - wakeUps);
    return run;
}

void BM_LineRateThroughSer2net(benchmark::State& state) {
    const int seconds = SecondsFromEnvironment("VELMORA_BENCH_SECONDS", 20);
    for (auto _ : state) {
        const LineRun direct = RunAtLineRate(false, seconds);
        const LineRun remote = RunAtLineRate(true, seconds);
        if (direct.framesPerSecond == 0 || remote.framesPerSecond == 0) {
            state.SkipWithError("a link did not open (is ser2net installed?)");
            return;
        }
        state.counters["direct_cpu_percent"] = direct.cpuPercent;
        state.counters["ser2net_cpu_percent"] = remote.cpuPercent;
        state.counters["difference_points"] = remote.cpuPercent - direct.cpuPercent;
        state.counters["ser2net_own_cpu_percent"] = remote.serverCpuPercent;
        state.counters["direct_frames_per_s"] = direct.framesPerSecond;
        state.counters["ser2net_frames_per_s"] = remote.framesPerSecond;
        state.counters["direct_frames_lost"] = direct.framesLost;
        state.counters["ser2net_frames_lost"] = remote.framesLost;
        state.counters["ser2net_idle_wakeups"] = remote.idleWakeUps;
    }
}
BENCHMARK(BM_LineRateThroughSer2net)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The round trips of `count` commands, each answered by the antenna as soon as it has read it,
// in milliseconds, sorted.
std::vector<double> RoundTrips(bool throughSer2net, int count) {
    Link link(throughSer2net);
    std::vector<double> trips;
    if (!link.opened) {
        return trips;
    }
    const CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
    const std::vector<std::uint8_t> answer = ReportFrame(kCommandEvent, "\x02");
    std::atomic<bool> done{false};
    std::thread antenna([&] {
        while (!done.load()) {
            if (link.antenna.Read(stop.size(), std::chrono::milliseconds(100)).size() ==
                stop.size()) {
                link.antenna.Write(answer);
            }
        }
    });
    for (int i = 1; i <= count; ++i) {
        const auto sent = Clock::now();
        link.port.WriteToPort(stop.data(), stop.size());
        const std::optional<Clock::time_point> answered =
            link.owner.WaitForAcknowledgement(static_cast<std::uint64_t>(i));
        if (!answered) {
            break;
        }
        trips.push_back(std::chrono::duration<double, std::milli>(*answered - sent).count());
        // The next command waits until this one has surely left, as an operator's would.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done.store(true);
    antenna.join();
    std::sort(trips.begin(), trips.end());
    return trips;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    return sorted.empty() ? -1 : sorted[static_cast<std::size_t>(fraction * (sorted.size() - 1))];
}

void BM_AcknowledgementRoundTrip(benchmark::State& state) {
    constexpr int kCommands = 300;
    for (auto _ : state) {
        const std::vector<double> direct = RoundTrips(false, kCommands);
        const std::vector<double> remote = RoundTrips(true, kCommands);
        if (direct.size() != kCommands || remote.size() != kCommands) {
            state.SkipWithError("commands went unanswered (is ser2net installed?)");
            return;
        }
        state.counters["direct_median_ms"] = Percentile(direct, 0.5);
        state.counters["ser2net_median_ms"] = Percentile(remote, 0.5);
        state.counters["difference_median_ms"] = Percentile(remote, 0.5) - Percentile(direct, 0.5);
        state.counters["direct_p90_ms"] = Percentile(direct, 0.9);
        state.counters["ser2net_p90_ms"] = Percentile(remote, 0.9);
    }
}
BENCHMARK(BM_AcknowledgementRoundTrip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace velmora
