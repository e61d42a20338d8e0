// Receive throughput of the real SerialPort from a pseudo-terminal, the idle cost of its monitor
// thread, and the time to probe every COM name.

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuTicks.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/SerialPort.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ReportFrame.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::PortsDirectory;

// The most 16-byte frames that 115200 baud with 8N1 (10 bits a byte) can carry in a second.
constexpr double kLineFramesPerSecond = 115200.0 / 10.0 / 16.0;

// An owner whose own thread takes every block, as the main window's GUI thread does through a
// blocking queued call: the monitor thread waits for each hand-off to be served.
class ThreadedOwner : public SerialPortOwner {
public:
    ThreadedOwner() : thread_([this] { Run(); }) {}
    ~ThreadedOwner() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void HandOffFrame(StatusFrame block) override {
        std::unique_lock lock(mutex_);
        block_ = block;
        const std::uint64_t ticket = ++requested_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return served_ >= ticket; });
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

    bool WaitForServed(std::uint64_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return served_ >= count; });
    }
    int errors() const { return errors_.load(); }
    std::uint64_t checksumHits() const { return checksumHits_; }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || served_ < requested_; });
            if (stopping_) {
                return;
            }
            // Stands in for validation: the block is read whole while the monitor waits.
            std::uint8_t sum = 0;
            for (std::size_t i = 0; i + 1 < block_.size(); ++i) {
                sum = static_cast<std::uint8_t>(sum + block_[i]);
            }
            checksumHits_ += sum == block_[kStatusChecksumOffset] ? 1 : 0;
            ++served_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t requested_ = 0;
    std::uint64_t served_ = 0;
    std::uint64_t checksumHits_ = 0;
    // The block of the hand-off in progress.
    StatusFrame block_{};
    bool stopping_ = false;
    std::atomic<int> errors_{0};
    std::thread thread_;
};

// `count` current-azimuth reports whose last digit counts up.
std::vector<std::uint8_t> Frames(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t n = 0; n < count; ++n) {
        const std::vector<std::uint8_t> frame =
            testing::ReportFrame(19, "123.45" + std::string(1, static_cast<char>('0' + n % 10)));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// The monitor thread's task, found by the name it gives itself.
std::optional<std::string> MonitorTask() {
    std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
    if (!tasks) {
        return std::nullopt;
    }
    while (const dirent* entry = readdir(tasks.get())) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "velmora-serial") {
            return task;
        }
    }
    return std::nullopt;
}

std::optional<std::string> WaitForMonitorTask() {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (std::optional<std::string> task = MonitorTask()) {
            return task;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

// Nanoseconds the task has spent on a CPU.
long long CpuNanoseconds(const std::string& task) {
    std::ifstream schedstat(task + "/schedstat");
    long long nanoseconds = -1;
    schedstat >> nanoseconds;
    return nanoseconds;
}

// The console's end of a pseudo-terminal published as COM1, with the antenna's end to write into.
struct ConsoleLink {
    PortsDirectory ports;
    FakeAntennaPort antenna{ports, 1};
    ThreadedOwner owner;
    SerialPort port;

    // Opens COM1 the way the Status page does at 115200 baud and starts the monitor thread; false
    // when either fails.
    bool Start() {
        return port.Open(&owner, 1, ConsoleLineSettings(115200)) && port.StartMonitor();
    }
};

void BM_ReceiveFramesFromPseudoTerminal(benchmark::State& state) {
    const std::size_t framesPerBatch = static_cast<std::size_t>(state.range(0));
    ConsoleLink link;
    if (!link.Start()) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const std::optional<std::string> task = WaitForMonitorTask();
    const long long cpuBefore = task ? CpuNanoseconds(*task) : 0;
    const std::vector<std::uint8_t> batch = Frames(framesPerBatch);
    std::uint64_t delivered = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        link.antenna.Write(batch);
        delivered += framesPerBatch;
        if (!link.owner.WaitForServed(delivered)) {
            state.SkipWithError("frames were lost");
            break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long cpuAfter = task ? CpuNanoseconds(*task) : 0;
    link.port.Close();
    if (link.owner.errors() != 0 || link.owner.checksumHits() != delivered) {
        state.SkipWithError("error reports or damaged frames");
    }
    const double framesPerSecond = static_cast<double>(delivered) / seconds;
    state.SetItemsProcessed(static_cast<std::int64_t>(delivered));
    state.counters["frames_per_s"] = framesPerSecond;
    state.counters["line_margin"] = framesPerSecond / kLineFramesPerSecond;
    // The monitor thread's own work per frame: what the rate would allow on an idle machine.
    state.counters["monitor_cpu_us_per_frame"] =
        static_cast<double>(cpuAfter - cpuBefore) / 1000.0 / static_cast<double>(delivered);
}
BENCHMARK(BM_ReceiveFramesFromPseudoTerminal)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdleMonitorThreadCpu(benchmark::State& state) {
    ConsoleLink link;
    if (!link.Start()) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const std::optional<std::string> task = WaitForMonitorTask();
    if (!task) {
        state.SkipWithError("monitor thread not found");
        return;
    }
    long ticks = 0;
    long long nanoseconds = 0;
    std::uint64_t wakeUps = 0;
    for (auto _ : state) {
        const long ticksBefore = bench::CpuTicks(*task);
        const long long nanosecondsBefore = CpuNanoseconds(*task);
        const std::uint64_t wakeUpsBefore = link.port.Counters().wakeUps;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ticks += bench::CpuTicks(*task) - ticksBefore;
        nanoseconds += CpuNanoseconds(*task) - nanosecondsBefore;
        wakeUps += link.port.Counters().wakeUps - wakeUpsBefore;
    }
    link.port.Close();
    state.counters["idle_ticks"] = static_cast<double>(ticks);
    state.counters["idle_cpu_ns"] = static_cast<double>(nanoseconds);
    state.counters["idle_wakeups"] = static_cast<double>(wakeUps);
    if (ticks != 0 || wakeUps != 0) {
        state.SkipWithError("the idle monitor thread used CPU");
    }
}
BENCHMARK(BM_IdleMonitorThreadCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ProbeComPorts(benchmark::State& state) {
    PortsDirectory ports;
    std::vector<std::unique_ptr<FakeAntennaPort>> antennas;
    for (unsigned number = 1; number <= 8; ++number) {
        antennas.push_back(std::make_unique<FakeAntennaPort>(ports, number * 10));
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = ProbeComPorts().size();
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ProbeComPorts)->Unit(benchmark::kMillisecond);

void BM_ProbeComPortsOfThisMachine(benchmark::State& state) {
    unsetenv("VELMORA_PORTS_DIR");
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = ProbeComPorts().size();
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ProbeComPortsOfThisMachine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
