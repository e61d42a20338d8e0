// Benchmarks of the console as an operator runs it:
// - the CPU the console uses while mixed reports arrive back to back at 115200 baud (the fastest
//   product), for VELMORA_BENCH_SECONDS seconds (default 60);
// - the time to append a line to the alarm log and select it, with 10 and with 1,000,000 lines.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/CVelmoraDlg.h"
#include "pages/MessageBoxes.h"
#include "pages/CColorListBox.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage5.h"
#include "protocol/StatusFrame.h"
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

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_ConsoleCpuAtFullLinkRate(benchmark::State& state) {
    const char* secondsText = std::getenv("VELMORA_BENCH_SECONDS");
    const int seconds = secondsText != nullptr ? std::max(1, std::atoi(secondsText)) : 60;
    // 16 bytes of 10 bits (start, 8 data, stop) each at 115200 baud.
    const auto framePeriod = std::chrono::nanoseconds(1'000'000'000LL * 160 / 115200);

    StringTable::Load(Language::Chinese);
    testing::PortsDirectory ports;
    testing::FakeAntennaPort antenna(ports, 1);
    CVelmoraDlg window;
    window.show();
    FindControl<QComboBox>(window.Page(PageIndex::Status), 1022)->setCurrentIndex(1);
    FindControl<QPushButton>(window.Page(PageIndex::Status), 1123)->click();
    if (!window.Serial().IsOpen()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    const auto reports = MixedReports();
    CColorListBox& log = window.AlarmPage().AlarmLog();

    for (auto _ : state) {
        QEventLoop loop;
        std::atomic<long> framesSent{0};
        double writerCpu = 0;
        const double cpuBefore = ProcessCpuSeconds();
        const double guiBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] {
            const double mine = ThreadCpuSeconds();
            auto next = std::chrono::steady_clock::now();
            const auto end = next + std::chrono::seconds(seconds);
            for (std::size_t i = 0; next < end; ++i) {
                antenna.Write(reports[i % reports.size()]);
                ++framesSent;
                next += framePeriod;
                std::this_thread::sleep_until(next);
            }
            writerCpu = ThreadCpuSeconds() - mine;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // The GUI thread sleeps in its event loop as the console's own does.
        loop.exec();
        writer.join();
        // Let the last frames through before the clock stops.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double consoleCpu = ProcessCpuSeconds() - cpuBefore - writerCpu;
        state.counters["cpu_percent"] = 100.0 * consoleCpu / wall;
        // The part of it spent on the GUI thread (validation, decoding, drawing); the rest is the
        // monitor thread.
        state.counters["gui_cpu_percent"] = 100.0 * (ThreadCpuSeconds() - guiBefore) / wall;
        state.counters["frames_per_s"] = static_cast<double>(framesSent.load()) / wall;
        state.counters["log_lines"] = log.Count();
    }
    window.Serial().Close();
}
BENCHMARK(BM_ConsoleCpuAtFullLinkRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
