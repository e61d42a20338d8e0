// The flight recorder in the console itself:
// - BM_ConsoleRecordingAtLineRate: the whole console process's CPU while reports of a searching
//   antenna arrive at the full 115200-baud rate (720 frames/s), with recording off and on by
//   turns in one run (VELMORA_BENCH_ROUNDS rounds, default 3, of VELMORA_BENCH_SECONDS each way,
//   default 10);
//   recording_points is the difference, in points of one core;
// - BM_ReplayOneHourAtFullSpeed: `velmora --replay FILE --speed max` of a one-hour line-rate
//   recording (2,592,000 blocks) in the console's window, from the start to the end of the replay
//   with the last reports shown.
// Every file goes to a private folder under $TMPDIR, removed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/window/CVelmoraDlg.h"
#include "bench/support/CpuTicks.h"
#include "bench/support/OneHourCapture.h"
#include "bench/support/SearchStream.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage5.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const bench::ScratchFolder& Scratch() {
    static const bench::ScratchFolder folder("velmora-console-recording-bench");
    return folder;
}

// Runs the GUI thread's event loop until `done` holds, looking every 10 ms.
void RunEventLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    look.start(10);
    loop.exec();
}

// The console process's CPU seconds while `seconds` of reports of a searching antenna arrive at 720
// frames/s on COM1, opened as the operator opens it, with the recording section `recording` ("on",
// "off"); the fake antenna's writer thread is not counted.
double ConsoleCpuAtLineRate(const std::string& recording, int seconds, std::uint64_t& recorded) {
    const std::string config = Scratch().path() + "/velmora-" + recording + ".conf";
    std::ofstream(config) << "[recording]\nenabled = " << recording << "\n";
    testing::PortsDirectory ports;
    testing::FakeAntennaPort antenna(ports, 1);
    double cpu = 0;
    {
        CVelmoraDlg window(config);
        window.show();
        QWidget* status = window.Page(PageIndex::Status);
        auto* portList = FindControl<QComboBox>(status, ctl::status::kPortList);
        portList->setCurrentIndex(portList->findText(QStringLiteral("COM1")));
        FindControl<QComboBox>(status, ctl::status::kProductList)->setCurrentIndex(1);
        FindControl<QPushButton>(status, str::kOpenPort)->click();
        if (!window.Link().IsOpen()) {
            return -1;
        }
        std::atomic<bool> finished{false};
        double writerCpu = 0;
        const double before = bench::ProcessCpuSeconds();
        std::thread writer([&] {
            // 16 bytes of 10 bits (start, 8 data, stop) each at 115200 baud.
            const auto framePeriod = std::chrono::nanoseconds(1'000'000'000LL * 160 / 115200);
            const double mine = bench::ThreadCpuSeconds();
            auto next = std::chrono::steady_clock::now();
            const auto end = next + std::chrono::seconds(seconds);
            for (std::size_t i = 0; next < end; ++i) {
                antenna.Write(bench::SearchFrame(static_cast<long>(i)));
                next += framePeriod;
                std::this_thread::sleep_until(next);
            }
            // The last frames get through meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            writerCpu = bench::ThreadCpuSeconds() - mine;
            finished = true;
        });
        RunEventLoopUntil([&] { return finished.load(); });
        writer.join();
        cpu = bench::ProcessCpuSeconds() - before - writerCpu;
        window.Link().Close();
        if (ConsoleRecording* recordingHookup = window.Recording();
            recordingHookup != nullptr && recordingHookup->recorder() != nullptr) {
            recordingHookup->recorder()->WaitUntilWritten();
            recorded = fs::file_size(recordingHookup->recorder()->currentFile());
        }
    }
    return cpu;
}

int NumberFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::max(1, std::atoi(text)) : fallback;
}

void BM_ConsoleRecordingAtLineRate(benchmark::State& state) {
    const int seconds = NumberFromEnvironment("VELMORA_BENCH_SECONDS", 10);
    const int rounds = NumberFromEnvironment("VELMORA_BENCH_ROUNDS", 3);
    ::setenv("XDG_STATE_HOME", (Scratch().path() + "/state").c_str(), 1);
    StringTable::Load(Language::Chinese);
    for (auto _ : state) {
        // By turns, so that a machine whose load changes meanwhile weighs on both alike.
        double off = 0;
        double on = 0;
        std::uint64_t recorded = 0;
        for (int round = 0; round < rounds; ++round) {
            const double roundOff = ConsoleCpuAtLineRate("off", seconds, recorded);
            const double roundOn = ConsoleCpuAtLineRate("on", seconds, recorded);
            if (roundOff < 0 || roundOn < 0) {
                state.SkipWithError("the pseudo-terminal did not open");
                return;
            }
            off += roundOff;
            on += roundOn;
        }
        const double total = static_cast<double>(seconds) * rounds;
        state.counters["core_percent_off"] = 100.0 * off / total;
        state.counters["core_percent_on"] = 100.0 * on / total;
        state.counters["recording_points"] = 100.0 * (on - off) / total;
        state.counters["recorded_bytes_per_round"] = static_cast<double>(recorded);
    }
}
BENCHMARK(BM_ConsoleRecordingAtLineRate)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ReplayOneHourAtFullSpeed(benchmark::State& state) {
    StringTable::Load(Language::Chinese);
    const bench::OneHourCapture capture(Scratch().path() + "/one-hour.pcapng");
    for (auto _ : state) {
        const double cpuBefore = bench::ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        CVelmoraDlg window(Scratch().path() + "/none.conf", nullptr,
                           ReplayRequest{capture.path(), *ReplaySpeed::Parse("max")});
        window.show();
        RunEventLoopUntil([&] { return window.Replay()->state() == ReplaySource::State::Ended; });
        window.Receiver().Flush();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_seconds"] = bench::ProcessCpuSeconds() - cpuBefore;
        state.counters["blocks"] = static_cast<double>(window.Replay()->blocksPlayed());
        state.counters["blocks_per_s"] =
            static_cast<double>(window.Replay()->blocksPlayed()) / wall;
        state.counters["log_lines"] = window.AlarmPage().AlarmLog().Count();
    }
}
BENCHMARK(BM_ReplayOneHourAtFullSpeed)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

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
