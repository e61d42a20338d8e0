// Benchmarks of the console as an operator runs it:
// - the link at line rate (BM_LinkAtLineRate): the console's CPU while mixed reports arrive back to
//   back at 115200 baud (the fastest product), beside `cat` reading the same stream, and the idle
//   ticks with the port open; again with the antenna view open;
// - the time to append a line to the alarm log and select it, with 10 and with 1,000,000 lines.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/window/CVelmoraDlg.h"
#include "bench/support/CpuTicks.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage5.h"
#include "protocol/StatusFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ReportFrame.h"

namespace velmora {
namespace {

using testing::ReportFrame;

// One cycle of what a searching antenna reports: angles, signal, lock state, working states,
// link reports that are logged, and an acknowledged command.
std::vector<std::vector<std::uint8_t>> MixedReports() {
    return {ReportFrame(19, "  12.5"),
            ReportFrame(20, "  45.0"),
            ReportFrame(21, " -3.25"),
            ReportFrame(22, "  2.50"),
            ReportFrame(16, " 120.0"),
            ReportFrame(17, "  38.2"),
            ReportFrame(18, "  10.0"),
            ReportFrame(23, std::string(1, '\x03')),
            ReportFrame(41, std::string("\0\x0c", 2)),
            ReportFrame(24, std::string(1, '\0')),
            ReportFrame(26, std::string(1, '\0')),
            ReportFrame(39, std::string(1, '\x03')),
            ReportFrame(10, std::string(1, '\0')),
            ReportFrame(11, "E105.50"),
            ReportFrame(13, "1000.000"),
            ReportFrame(29, "   1.5")};
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int SecondsFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::max(1, std::atoi(text)) : fallback;
}

// Writes the mixed reports into `antenna` back to back at the full 115200-baud rate for
// `seconds`, on a thread of its own. Its CPU is not the console's and is counted apart.
class LineRateWriter {
public:
    LineRateWriter(testing::FakeAntennaPort& antenna, int seconds, std::function<void()> finished) {
        thread_ = std::thread([this, &antenna, seconds, finished = std::move(finished)] {
            // 16 bytes of 10 bits (start, 8 data, stop) each at 115200 baud.
            const auto framePeriod = std::chrono::nanoseconds(1'000'000'000LL * 160 / 115200);
            const auto reports = MixedReports();
            const double mine = ThreadCpuSeconds();
            auto next = std::chrono::steady_clock::now();
            const auto end = next + std::chrono::seconds(seconds);
            for (std::size_t i = 0; next < end; ++i) {
                antenna.Write(reports[i % reports.size()]);
                ++frames_;
                next += framePeriod;
                std::this_thread::sleep_until(next);
            }
            cpuSeconds_ = ThreadCpuSeconds() - mine;
            finished();
        });
    }
    ~LineRateWriter() { Join(); }

    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long frames() const { return frames_.load(); }
    // Valid after Join.
    double cpuSeconds() const { return cpuSeconds_; }

private:
    std::atomic<long> frames_{0};
    double cpuSeconds_ = 0;
    std::thread thread_;
};

// Runs the GUI thread's event loop, as the console's own does, until `quit` is called from any
// thread.
void RunEventLoopUntil(const std::function<void(std::function<void()>)>& start) {
    QEventLoop loop;
    start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
}

// The floor: `cat` reading the same stream from the same kind of device. Returns its CPU seconds.
double CatCpuSeconds(testing::FakeAntennaPort& antenna, int seconds) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string device = antenna.slaveName();
    char cat[] = "cat";
    char* arguments[] = {cat, device.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "cat", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    // cat's first read may come after the first frames; the device queues them meanwhile.
    {
        LineRateWriter writer(antenna, seconds, [] {});
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return -1;
    }
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The console's link as an operator sees it, in one run, side by side:
// - cpu_percent: the whole console process (GUI thread, monitor thread, everything but the fake
//   antenna's writer) while mixed reports arrive at 720 frames/s for VELMORA_BENCH_SECONDS (60);
// - cat_cpu_percent: `cat` reading the same stream from a pseudo-terminal for as long, the floor;
// - idle_ticks: clock ticks of the whole console process with the port open and nothing
//   arriving, for VELMORA_BENCH_IDLE_SECONDS (10); idle_wakeups counts the monitor thread's.
// `prepare` may set the window up further (open views) before the port is opened.
void RunLinkBenchmark(benchmark::State& state, const std::function<void(CVelmoraDlg&)>& prepare) {
    const int seconds = SecondsFromEnvironment("VELMORA_BENCH_SECONDS", 60);
    const int idleSeconds = SecondsFromEnvironment("VELMORA_BENCH_IDLE_SECONDS", 10);

    StringTable::Load(Language::Chinese);
    testing::PortsDirectory ports;
    testing::FakeAntennaPort antenna(ports, 1);
    testing::FakeAntennaPort floorPort(ports, 2);
    CVelmoraDlg window;
    window.show();
    prepare(window);
    QWidget* status = window.Page(PageIndex::Status);
    auto* portList = FindControl<QComboBox>(status, ctl::status::kPortList);
    portList->setCurrentIndex(portList->findText(QStringLiteral("COM1")));
    FindControl<QComboBox>(status, ctl::status::kProductList)->setCurrentIndex(1);
    FindControl<QPushButton>(status, str::kOpenPort)->click();
    if (!window.Link().IsOpen()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    CColorListBox& log = window.AlarmPage().AlarmLog();

    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        const double guiBefore = ThreadCpuSeconds();
        const std::uint64_t bytesBefore = window.Link().Counters().bytesRead;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<LineRateWriter> writer;
        RunEventLoopUntil([&](std::function<void()> quit) {
            writer = std::make_unique<LineRateWriter>(antenna, seconds, quit);
        });
        writer->Join();
        // Let the last frames through before the clock stops.
        RunEventLoopUntil([](std::function<void()> quit) {
            std::thread([quit] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                quit();
            }).detach();
        });
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double consoleCpu = ProcessCpuSeconds() - cpuBefore - writer->cpuSeconds();
        const long frames = writer->frames();
        const std::uint64_t bytes = window.Link().Counters().bytesRead - bytesBefore;

        // Idle with the port open: the GUI thread waits in its event loop, the monitor thread in
        // its poll; a sleeping helper thread ends the wait.
        const long ticksBefore = bench::CpuTicks("/proc/self");
        const std::uint64_t wakeUpsBefore = window.Link().Counters().wakeUps;
        RunEventLoopUntil([idleSeconds](std::function<void()> quit) {
            std::thread([quit, idleSeconds] {
                std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
                quit();
            }).detach();
        });
        const long idleTicks = bench::CpuTicks("/proc/self") - ticksBefore;
        const std::uint64_t idleWakeUps = window.Link().Counters().wakeUps - wakeUpsBefore;

        const double catCpu = CatCpuSeconds(floorPort, seconds);

        state.counters["cpu_percent"] = 100.0 * consoleCpu / wall;
        state.counters["cat_cpu_percent"] = catCpu < 0 ? -1 : 100.0 * catCpu / seconds;
        state.counters["idle_ticks"] = static_cast<double>(idleTicks);
        state.counters["idle_wakeups"] = static_cast<double>(idleWakeUps);
        // The part spent on the GUI thread (validation, decoding, drawing); the rest is mostly the
        // monitor thread.
        state.counters["gui_cpu_percent"] = 100.0 * (ThreadCpuSeconds() - guiBefore) / wall;
        state.counters["frames_per_s"] = static_cast<double>(frames) / wall;
        state.counters["frames_lost"] =
            static_cast<double>(frames) - static_cast<double>(bytes) / kStatusFrameSize;
        state.counters["log_lines"] = log.Count();
    }
    window.Link().Close();
}

void BM_LinkAtLineRate(benchmark::State& state) {
    RunLinkBenchmark(state, [](CVelmoraDlg&) {});
}
BENCHMARK(BM_LinkAtLineRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same with the antenna view open: it repaints at most once a display frame.
void BM_LinkAtLineRateWithAntennaView(benchmark::State& state) {
    RunLinkBenchmark(state, [](CVelmoraDlg& window) { window.OpenAntennaView(); });
}
BENCHMARK(BM_LinkAtLineRateWithAntennaView)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_AlarmLogAppendAndSelect(benchmark::State& state) {
    CColorListBox list;
    list.resize(540, 520);
    list.show();
    const QString line = QStringLiteral("2024-03-05 14:07:09  精确寻星: 方位面精确寻星");
    for (int i = 0; i < state.range(0); ++i) {
        list.AddColoredString(line, 0x0000FF);
    }
    list.SelectRow(list.Count() - 1);
    QCoreApplication::processEvents();
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        list.AddColoredString(line, 0xFF0000);
        list.SelectRow(list.Count() - 1);
        if (paint) {
            // The repaint that the operator then sees.
            list.viewport()->repaint();
        }
    }
    state.counters["lines"] = list.Count();
}
// Arguments: lines already in the log; 1 to include the repaint of the list.
BENCHMARK(BM_AlarmLogAppendAndSelect)
    ->ArgNames({"lines", "paint"})
    ->ArgsProduct({{10, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    velmora::SetMessageInterceptor(
        [](const velmora::MessageRequest&) { return velmora::MessageAnswer::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
