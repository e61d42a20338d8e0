// Recordings at the full line rate of 115200 baud (720 blocks a second): velmora-decode on a
// one-hour capture in blocks per second (the program itself, its output thrown away), the reader
// and the framing alone, and what recording costs the process at that rate.
//
// The capture is written once per run into a private folder under $TMPDIR (default /tmp), about
// 160 MB, and removed at the end. VELMORA_BENCH_SECONDS sets how long the recorder runs at the line
// rate (default 20).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuTicks.h"
#include "bench/support/OneHourCapture.h"
#include "capture/CaptureBlockSource.h"
#include "capture/CaptureReader.h"
#include "capture/Recorder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kBlocksPerSecond = bench::OneHourCapture::kBlocksPerSecond;

// A private folder for the files of this run, removed at its end.
const bench::ScratchFolder& Scratch() {
    static const bench::ScratchFolder folder("velmora-capture-bench");
    return folder;
}

const bench::OneHourCapture& Capture() {
    static const bench::OneHourCapture capture(Scratch().path() + "/one-hour.pcapng");
    return capture;
}

// velmora-decode on the capture, its standard output to /dev/null: wall time per run, and its CPU
// time.
void BM_DecodeToolOnOneHourCapture(benchmark::State& state) {
    const std::string& path = Capture().path();
    const bool json = state.range(0) != 0;
    std::vector<std::string> arguments = {VELMORA_DECODE_PATH, "--lang", "en", path};
    if (json) {
        arguments.insert(arguments.begin() + 1, "--json");
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string zone = "TZ=UTC";
    char* environment[] = {zone.data(), nullptr};
    double cpuSeconds = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, VELMORA_DECODE_PATH, &actions, nullptr, argv.data(), environment) !=
            0) {
            state.SkipWithError("cannot start velmora-decode");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("velmora-decode failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * bench::OneHourCapture::blocks());
    // On a busy machine the wall time counts the waits for a core too; this does not.
    state.counters["blocks_per_cpu_second"] =
        static_cast<double>(state.iterations() * bench::OneHourCapture::blocks()) / cpuSeconds;
    state.SetLabel(json ? "--json" : "readable");
}
BENCHMARK(BM_DecodeToolOnOneHourCapture)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reader and the framing alone over the same file: blocks per second.
void BM_ReadOneHourCapture(benchmark::State& state) {
    const std::string& path = Capture().path();
    long blocks = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        CaptureReader reader(path, [fd](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            return count < 0 ? -errno : count;
        });
        CaptureBlockSource source(reader);
        CapturedEvent event;
        while (source.Next(event)) {
            blocks += event.kind == CapturedEvent::Kind::Block ? 1 : 0;
            benchmark::DoNotOptimize(event.block);
        }
        ::close(fd);
    }
    state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_ReadOneHourCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

// Blocks at the line rate, one every 1/720 s, for `seconds`, to the recorder or to nothing: the
// process's CPU seconds.
double FeedAtLineRate(Recorder* recorder, long seconds) {
    const StatusFrame block = BuildStatusFrame(19, "  12.5");
    const double cpu = bench::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < seconds * kBlocksPerSecond; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(i * 1000000 / kBlocksPerSecond));
        if (recorder != nullptr) {
            recorder->BlockReceived(LinkClock::now(), block);
        }
    }
    return bench::ProcessCpuSeconds() - cpu;
}

// What recording costs: the process's CPU with the recorder on and off, in one run, as a share of
// one core at 720 blocks a second (its writer thread and its disk writes included).
void BM_RecorderAtLineRate(benchmark::State& state) {
    const char* text = std::getenv("VELMORA_BENCH_SECONDS");
    const long seconds = text != nullptr && *text != '\0' ? std::atol(text) : 20;
    const fs::path folder = Scratch().path() + "/recordings";
    for (auto _ : state) {
        const double off = FeedAtLineRate(nullptr, seconds);
        double on = 0;
        {
            RecorderSettings settings;
            settings.folder = folder.string();
            settings.application = "velmora bench";
            Recorder recorder(settings, [&state](const RecordingFailure& failure) {
                state.SkipWithError(failure.Text().c_str());
            });
            recorder.LinkOpened(LinkClock::now(), {"COM1", "/dev/ttyUSB0", "115200 8N1", kLineRts});
            on = FeedAtLineRate(&recorder, seconds);
            recorder.LinkChanged(LinkClock::now(), LinkChange::Closed);
        }
        state.counters["core_percent_off"] = 100.0 * off / static_cast<double>(seconds);
        state.counters["core_percent_on"] = 100.0 * on / static_cast<double>(seconds);
        state.counters["recording_points"] = 100.0 * (on - off) / static_cast<double>(seconds);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RecorderAtLineRate)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace velmora
