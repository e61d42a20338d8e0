// Benchmarks of the console as an operator runs it:
// - the link at line rate (BM_LinkAtLineRate): the console's CPU, measured from outside as `top`
//   does, while a searching antenna's reports arrive back to back at 115200 baud, beside CuteCom
//   (a Qt serial terminal) showing the same stream and `cat` reading it, all three in the same run;
//   on Qt's offscreen platform and on X11 (Xvfb), without and with the accessibility bridge of a
//   screen reader; then the idle ticks with the port open; again with the antenna view open;
// - the time to append a line to the alarm log and select it, with 10 and with 1,000,000 lines.
//
// The console runs in a child process of this program (`app_bench --console`), which builds the
// real main window, opens COM1 on a pseudo-terminal and shows what arrives until its input ends.

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/window/CVelmoraDlg.h"
#include "bench/app/DesktopSession.h"
#include "bench/support/BenchProcess.h"
#include "bench/support/SearchStream.h"
#include "pages/CColorListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage5.h"
#include "protocol/StatusFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/FakeAntennaPort.h"

#ifndef VELMORA_MODEM_LINES_SHIM
#define VELMORA_MODEM_LINES_SHIM ""
#endif

namespace velmora {
namespace {

using namespace std::chrono_literals;
using bench::SearchFrame;
using bench::Shown;

// ---------------------------------------------------------------------------------------------
// The stream.

// Writes the search stream to every port at the full 115200-baud rate for `seconds`, on a thread
// of its own: the same frame to each port at the same moment.
class LineRateWriter {
public:
    LineRateWriter(std::vector<testing::FakeAntennaPort*> ports, int seconds,
                   std::function<void()> finished) {
        thread_ =
            std::thread([this, ports = std::move(ports), seconds, finished = std::move(finished)] {
                // 16 bytes of 10 bits (start, 8 data, stop) each at 115200 baud.
                const auto framePeriod = std::chrono::nanoseconds(1'000'000'000LL * 160 / 115200);
                auto next = std::chrono::steady_clock::now();
                const auto end = next + std::chrono::seconds(seconds);
                Shown shown;
                for (long i = 0; next < end; ++i) {
                    const std::vector<std::uint8_t> frame = SearchFrame(i, shown);
                    for (testing::FakeAntennaPort* port : ports) {
                        port->Write(frame);
                    }
                    ++frames_;
                    next += framePeriod;
                    std::this_thread::sleep_until(next);
                }
                {
                    std::lock_guard guard(lock_);
                    shown_ = shown;
                }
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
    Shown shown() const {
        std::lock_guard guard(lock_);
        return shown_;
    }

private:
    std::atomic<long> frames_{0};
    mutable std::mutex lock_;
    Shown shown_;
    std::thread thread_;
};

// Runs this process's event loop (which takes the accessibility events) for `duration`.
void RunEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs this process's event loop until `start`'s quit is called from any thread.
void RunEventLoopUntil(const std::function<void(std::function<void()>)>& start) {
    QEventLoop loop;
    start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
}

int SecondsFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::max(1, std::atoi(text)) : fallback;
}

// ---------------------------------------------------------------------------------------------
// The console in its own process.

constexpr char kConsoleOption[] = "--console";

// The reply to "report": what the console has received and shows, one tab-separated line.
std::string ConsoleReport(CVelmoraDlg& window) {
    QWidget* status = window.Page(PageIndex::Status);
    const auto text = [status](int id) {
        auto* edit = FindControl<QLineEdit>(status, id);
        return edit != nullptr ? edit->text().toStdString() : std::string();
    };
    std::ostringstream line;
    line << "report\tbytes=" << window.Link().Counters().bytesRead
         << "\twakeups=" << window.Link().Counters().wakeUps
         << "\tlines=" << window.AlarmPage().AlarmLog().Count()
         << "\tbridge=" << (QAccessible::isActive() ? 1 : 0)
         << "\tazimuth=" << text(ctl::status::kCurrentAzimuthField)
         << "\tsignal=" << text(ctl::status::kSignalField)
         << "\tlock=" << window.PaneLabel(Pane::Lock).text().toStdString();
    return line.str();
}

// `app_bench --console`: the main window with COM1 open at 115200 baud, shown until the standard
// input ends; "report" on it is answered on the standard output. VELMORA_BENCH_VIEW=1 opens the
// antenna view too.
int RunConsole(int argc, char** argv) {
    QApplication application(argc, argv);
    StringTable::Load(Language::Chinese);
    SetMessageInterceptor([](const MessageRequest&) { return MessageAnswer::Ok; });
    CVelmoraDlg window;
    window.show();
    if (qEnvironmentVariable("VELMORA_BENCH_VIEW") == QLatin1String("1")) {
        window.OpenAntennaView();
    }
    QWidget* status = window.Page(PageIndex::Status);
    auto* portList = FindControl<QComboBox>(status, ctl::status::kPortList);
    portList->setCurrentIndex(portList->findText(QStringLiteral("COM1")));
    FindControl<QComboBox>(status, ctl::status::kProductList)->setCurrentIndex(1);
    FindControl<QPushButton>(status, str::kOpenPort)->click();
    std::cout << "ready\topen=" << (window.Link().IsOpen() ? 1 : 0) << std::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            if (pending.substr(0, end) == "report") {
                std::cout << ConsoleReport(window) << std::endl;
            }
            pending.erase(0, end + 1);
        }
    });
    const int result = application.exec();
    window.Link().Close();
    return result;
}

// ---------------------------------------------------------------------------------------------
// The run of the bench.

// A folder of its own, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The X server every run on X11 shares, started once.
bench::XServer& SharedXServer() {
    static bench::XServer server;
    return server;
}

std::map<std::string, std::string> ParseReport(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) {
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos) {
            fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return fields;
}

std::map<std::string, std::string> AskConsole(bench::BenchProcess& console) {
    console.WriteLine("report");
    const std::optional<std::string> line = console.ReadLine(10s);
    return line ? ParseReport(*line) : std::map<std::string, std::string>{};
}

// True when process `pid` holds `device` open.
bool HoldsOpen(pid_t pid, const std::string& device) {
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == device) {
            return true;
        }
    }
    return false;
}

// CuteCom with a session of its own that names `device` at 115200 8N1, read-only, on `display`;
// the Open button pressed (Alt+O) as an operator would. Empty when CuteCom is not installed or did
// not open the device.
std::unique_ptr<bench::BenchProcess> StartCuteCom(const std::filesystem::path& home,
                                                  const std::string& device,
                                                  std::map<std::string, std::string> environment,
                                                  const std::string& display) {
    if (!bench::ProgramInstalled("cutecom") || display.empty()) {
        return nullptr;
    }
    // CuteCom 0.51 keeps its sessions in ~/.config/CuteCom/CuteCom5.conf (QSettings): the session
    // chosen with -s, and per session its connection settings; OpenMode 1 is read-only.
    std::filesystem::create_directories(home / ".config/CuteCom");
    std::ofstream settings(home / ".config/CuteCom/CuteCom5.conf");
    settings << "[CuteCom]\nsession=bench\n\n[sessions]\n"
             << "1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=" << device << "\n"
             << "1\\FlowControl=0\n1\\OpenMode=1\n1\\Parity=0\n1\\StopBits=1\n"
             << "1\\autoReconnect=false\n1\\name=bench\n1\\showCtrlCharacters=false\n"
             << "1\\showTimestamp=false\nsize=1\n";
    settings.close();
    environment["QT_QPA_PLATFORM"] = "xcb";
    environment["DISPLAY"] = display;
    environment["LD_PRELOAD"] = VELMORA_MODEM_LINES_SHIM;
    auto cutecom =
        std::make_unique<bench::BenchProcess>(std::vector<std::string>{"cutecom", "-s", "bench"},
                                              bench::EnvironmentWith(environment), false);
    if (!bench::ProgramInstalled("xdotool")) {
        return nullptr;
    }
    const std::string pid = std::to_string(cutecom->pid());
    const std::vector<std::string> xdotool = {
        "xdotool",     "search", "--sync", "--onlyvisible",    "--pid", pid, "--name", "CuteCom",
        "windowfocus", "--sync", "key",    "--clearmodifiers", "alt+o"};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!HoldsOpen(cutecom->pid(), device) && std::chrono::steady_clock::now() < deadline) {
        bench::BenchProcess press(xdotool, bench::EnvironmentWith({{"DISPLAY", display}}), false);
        for (int i = 0; i < 20 && !HoldsOpen(cutecom->pid(), device); ++i) {
            std::this_thread::sleep_for(100ms);
        }
    }
    if (!HoldsOpen(cutecom->pid(), device)) {
        return nullptr;
    }
    return cutecom;
}

double Percent(long ticks, double seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

// `perf record` of process `pid` into VELMORA_BENCH_PERF_DIR/NAME.data while it lives; nothing
// when the variable is not set.
std::unique_ptr<bench::BenchProcess> StartProfile(pid_t pid, const std::string& name) {
    const char* folder = std::getenv("VELMORA_BENCH_PERF_DIR");
    if (folder == nullptr || !bench::ProgramInstalled("perf")) {
        return nullptr;
    }
    auto perf = std::make_unique<bench::BenchProcess>(
        std::vector<std::string>{"perf", "record", "-q", "-F", "999", "--call-graph", "dwarf,16384",
                                 "-p", std::to_string(pid), "-o",
                                 std::string(folder) + "/" + name + ".data"},
        bench::EnvironmentWith({}), false);
    std::this_thread::sleep_for(500ms);
    return perf;
}

struct LegOptions {
    bool x11 = false;
    bool bridge = false;
    bool view = false;
};

std::string LegName(const LegOptions& leg) {
    return std::string(leg.x11 ? "x11" : "offscreen") + (leg.bridge ? "-bridge" : "") +
           (leg.view ? "-view" : "");
}

// One run, side by side on the same stream:
// - console_cpu_percent: the whole console process (GUI thread, monitor thread, everything) while
//   the stream arrives at 720 frames/s for VELMORA_BENCH_SECONDS (60), in percent of one core;
// - cutecom_cpu_percent: CuteCom showing the same stream (on X11 always: it is opened by its Open
//   button), -1 when it is not installed; cat_cpu_percent: `cat` reading it, the floor;
// - console_per_cutecom and console_per_cat: the ratios;
// - idle_ticks: clock ticks of the whole console process with the port open and nothing arriving,
//   for VELMORA_BENCH_IDLE_SECONDS (10); idle_wakeups counts its monitor thread's;
// - shown_latest: 1 when the console shows the last azimuth, signal and lock state written;
//   frames_lost: frames written that the console did not read; log_lines: alarm-log lines;
// - with the bridge: bridge_active (Qt's accessibility is active in the console), bridge_apps (the
//   applications registered on the accessibility desktop: the console and CuteCom),
//   console_events_per_s and cutecom_events_per_s (accessibility events each sent to the screen
//   reader this process plays).
void RunLinkBenchmark(benchmark::State& state, const LegOptions& leg) {
    const int seconds = SecondsFromEnvironment("VELMORA_BENCH_SECONDS", 60);
    const int idleSeconds = SecondsFromEnvironment("VELMORA_BENCH_IDLE_SECONDS", 10);
    const std::string display = SharedXServer().Display();
    if (leg.x11 && display.empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }

    TemporaryFolder folder;
    const std::filesystem::path home = folder.path() / "home";
    const std::filesystem::path runtime = folder.path() / "run";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    testing::PortsDirectory ports;
    testing::FakeAntennaPort consolePort(ports, 1);
    testing::FakeAntennaPort cutecomPort(ports, 2);
    testing::FakeAntennaPort catPort(ports, 3);

    std::unique_ptr<bench::AccessibilitySession> accessibility;
    std::map<std::string, std::string> desktop = {
        {"HOME", home.string()},    {"XDG_RUNTIME_DIR", runtime.string()},
        {"XDG_CONFIG_HOME", ""},    {"DBUS_SESSION_BUS_ADDRESS", ""},
        {"QT_ACCESSIBILITY", ""},   {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", ""},
        {"AT_SPI_BUS_ADDRESS", ""},
    };
    if (leg.bridge) {
        accessibility = std::make_unique<bench::AccessibilitySession>(runtime.string());
        if (!accessibility->Ready()) {
            state.SkipWithError(accessibility->Failure().c_str());
            return;
        }
        desktop["DBUS_SESSION_BUS_ADDRESS"] = accessibility->SessionBusAddress();
        desktop["QT_ACCESSIBILITY"] = "1";
    }

    std::map<std::string, std::string> consoleEnvironment = desktop;
    consoleEnvironment["QT_QPA_PLATFORM"] = leg.x11 ? "xcb" : "offscreen";
    consoleEnvironment["DISPLAY"] = leg.x11 ? display : "";
    consoleEnvironment["VELMORA_BENCH_VIEW"] = leg.view ? "1" : "";
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    bench::BenchProcess console({self, kConsoleOption}, bench::EnvironmentWith(consoleEnvironment));
    const std::optional<std::string> ready = console.ReadLine(30s);
    if (!ready || ParseReport(*ready)["open"] != "1") {
        state.SkipWithError("the console did not open COM1");
        return;
    }
    std::unique_ptr<bench::BenchProcess> cutecom =
        StartCuteCom(home, cutecomPort.slaveName(), desktop, display);
    bench::BenchProcess cat({"cat", catPort.slaveName()}, bench::EnvironmentWith({}), false);
    std::vector<testing::FakeAntennaPort*> streamPorts = {&consolePort, &catPort};
    if (cutecom) {
        streamPorts.push_back(&cutecomPort);
    }
    // Start-up is not measured.
    RunEventLoopFor(2s);

    for (auto _ : state) {
        const std::uint64_t bytesBefore = std::stoull(AskConsole(console)["bytes"]);
        const long consoleEventsBefore =
            accessibility ? accessibility->EventsFrom(console.pid()) : 0;
        const long cutecomEventsBefore =
            accessibility && cutecom ? accessibility->EventsFrom(cutecom->pid()) : 0;
        std::unique_ptr<bench::BenchProcess> profile = StartProfile(console.pid(), LegName(leg));
        const long consoleBefore = console.Ticks();
        const long cutecomBefore = cutecom ? cutecom->Ticks() : 0;
        const long catBefore = cat.Ticks();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<LineRateWriter> writer;
        RunEventLoopUntil([&](std::function<void()> quit) {
            writer = std::make_unique<LineRateWriter>(streamPorts, seconds, quit);
        });
        writer->Join();
        // The last frames through before the clocks stop.
        RunEventLoopFor(300ms);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long consoleTicks = console.Ticks() - consoleBefore;
        const long cutecomTicks = cutecom ? cutecom->Ticks() - cutecomBefore : 0;
        const long catTicks = cat.Ticks() - catBefore;
        if (profile) {
            ::kill(profile->pid(), SIGINT);
            profile->Stop(30s);
        }

        // What the console shows now must be what was written last.
        const Shown expected = writer->shown();
        const std::string lockText =
            StringTable::Loaded().Text(expected.locked ? str::kLocked : str::kUnlocked);
        std::map<std::string, std::string> report = AskConsole(console);
        const bool shownLatest = report["azimuth"] == expected.azimuth &&
                                 report["signal"] == expected.signal && report["lock"] == lockText;
        const long frames = writer->frames();
        const std::uint64_t bytes = std::stoull(report["bytes"]) - bytesBefore;
        const double consoleEvents =
            accessibility ? static_cast<double>(accessibility->EventsFrom(console.pid()) -
                                                consoleEventsBefore)
                          : 0.0;
        const double cutecomEvents =
            accessibility && cutecom
                ? static_cast<double>(accessibility->EventsFrom(cutecom->pid()) -
                                      cutecomEventsBefore)
                : 0.0;

        // Idle with the port open: the console's GUI thread waits in its event loop, its monitor
        // thread in its poll.
        const long idleBefore = console.Ticks();
        const long cutecomIdleBefore = cutecom ? cutecom->Ticks() : 0;
        const std::uint64_t wakeUpsBefore = std::stoull(AskConsole(console)["wakeups"]);
        RunEventLoopFor(std::chrono::seconds(idleSeconds));
        const long idleTicks = console.Ticks() - idleBefore;
        const long cutecomIdleTicks = cutecom ? cutecom->Ticks() - cutecomIdleBefore : -1;
        // Asking costs ticks itself: only after they were read.
        const std::map<std::string, std::string> idleReport = AskConsole(console);
        const std::uint64_t idleWakeUps = std::stoull(idleReport.at("wakeups")) - wakeUpsBefore;

        const double consoleCpu = Percent(consoleTicks, wall);
        const double cutecomCpu = cutecom ? Percent(cutecomTicks, wall) : -1;
        const double catCpu = Percent(catTicks, wall);
        state.counters["console_cpu_percent"] = consoleCpu;
        state.counters["cutecom_cpu_percent"] = cutecomCpu;
        state.counters["cat_cpu_percent"] = catCpu;
        state.counters["console_per_cutecom"] = cutecomCpu > 0 ? consoleCpu / cutecomCpu : -1;
        state.counters["console_per_cat"] = catCpu > 0 ? consoleCpu / catCpu : -1;
        state.counters["idle_ticks"] = static_cast<double>(idleTicks);
        state.counters["idle_wakeups"] = static_cast<double>(idleWakeUps);
        state.counters["cutecom_idle_ticks"] = static_cast<double>(cutecomIdleTicks);
        state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
        state.counters["frames_lost"] =
            static_cast<double>(frames) - static_cast<double>(bytes) / kStatusFrameSize;
        state.counters["log_lines"] = std::stod(report["lines"]);
        state.counters["shown_latest"] = shownLatest ? 1 : 0;
        if (accessibility) {
            const std::map<pid_t, std::string> applications = accessibility->Applications();
            state.counters["bridge_active"] = std::stod(report["bridge"]);
            state.counters["bridge_apps"] =
                static_cast<double>(applications.count(console.pid()) +
                                    (cutecom ? applications.count(cutecom->pid()) : 0));
            state.counters["console_events_per_s"] = consoleEvents / wall;
            state.counters["cutecom_events_per_s"] = cutecomEvents / wall;
        }
    }
    if (cutecom) {
        cutecom->Stop();
    }
    console.Stop(10s);
    cat.Stop();
}

void BM_LinkAtLineRate(benchmark::State& state) {
    RunLinkBenchmark(state, {state.range(0) != 0, state.range(1) != 0, false});
}
BENCHMARK(BM_LinkAtLineRate)
    ->ArgNames({"x11", "bridge"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same with the antenna view open.
void BM_LinkAtLineRateWithAntennaView(benchmark::State& state) {
    RunLinkBenchmark(state, {state.range(0) != 0, false, true});
}
BENCHMARK(BM_LinkAtLineRateWithAntennaView)
    ->ArgNames({"x11"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
    if (argc > 1 && std::string(argv[1]) == velmora::kConsoleOption) {
        return velmora::RunConsole(argc, argv);
    }
    // This process only writes the stream and measures; the console runs in a child.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    velmora::StringTable::Load(velmora::Language::Chinese);
    velmora::SetMessageInterceptor(
        [](const velmora::MessageRequest&) { return velmora::MessageAnswer::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
