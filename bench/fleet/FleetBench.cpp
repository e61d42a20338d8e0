// Benchmarks of the gateway and the fleet window as they are run:
// - BM_GatewayAtLineRate: side by side in one run, the console's CPU (the main window with the
//   port open, as app_bench's BM_LinkAtLineRate measures it) and then the gateway process's while
//   one port brings the same reports of a searching antenna back to back at 115200 baud (720
//   frames/s), with the states the gateway published a second (bounded by the site's rate) and the
//   events;
// - BM_TwentySites: 20 sites at 10 reports a second each through one gateway, Mosquitto and the
//   fleet window: the gateway's CPU and the fleet window's (this process, less the antennas'
//   writer), the sites online at the end and whether every row shows its antenna's last report a
//   second later.
// VELMORA_BENCH_SECONDS sets each measurement's length (default 20). Offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/fleet/FleetWindow.h"
#include "app/window/CVelmoraDlg.h"
#include "bench/support/CpuTicks.h"
#include "bench/support/SearchStream.h"
#include "pages/PageSupport.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "telemetry/Topics.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"
#include "tests/support/SpawnedProgram.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::MosquittoBroker;
using testing::MqttProbe;
using testing::PortsDirectory;
using testing::SpawnedProgram;

int SecondsFromEnvironment() {
    const char* text = std::getenv("VELMORA_BENCH_SECONDS");
    return text != nullptr ? std::max(1, std::atoi(text)) : 20;
}

// Writes the reports of a searching antenna round the ports, each port `perPort` frames a second,
// for `seconds`, on a thread of its own whose CPU is counted apart.
class Writer {
public:
    Writer(std::vector<FakeAntennaPort*> ports, double perPort, int seconds)
        : shown_(ports.size()), thread_([this, ports = std::move(ports), perPort, seconds] {
              const double mine = bench::ThreadCpuSeconds();
              const auto period = std::chrono::nanoseconds(
                  static_cast<long long>(1e9 / (perPort * static_cast<double>(ports.size()))));
              auto next = std::chrono::steady_clock::now();
              const auto end = next + std::chrono::seconds(seconds);
              for (std::size_t i = 0; next < end; ++i) {
                  ports[i % ports.size()]->Write(bench::SearchFrame(
                      static_cast<long>(i / ports.size()), shown_[i % ports.size()]));
                  ++frames_;
                  next += period;
                  std::this_thread::sleep_until(next);
              }
              cpuSeconds_ = bench::ThreadCpuSeconds() - mine;
              done_ = true;
          }) {}
    ~Writer() { thread_.join(); }
    bool Done() const { return done_; }
    long Frames() const { return frames_; }
    double CpuSeconds() const { return cpuSeconds_; }
    // What the last frames written to each port make a site show, once Done().
    const std::vector<bench::Shown>& Shown() const { return shown_; }

private:
    std::vector<bench::Shown> shown_;
    std::atomic<long> frames_{0};
    std::atomic<bool> done_{false};
    double cpuSeconds_ = 0;
    std::thread thread_;
};

// The gateway for `sites` ports COM1..COMn of `ports`, at `baud`.
std::unique_ptr<SpawnedProgram> StartGateway(const PortsDirectory& ports,
                                             const MosquittoBroker& broker, int sites,
                                             unsigned baud) {
    const std::string config = (ports.path() / "gateway.conf").string();
    std::ofstream file(config);
    file << "[broker]\nhost = 127.0.0.1\nport = " << broker.port() << "\n";
    for (int i = 1; i <= sites; ++i) {
        file << "[site site" << i << "]\nport = COM" << i << "\nbaud = " << baud << "\n";
    }
    file.close();
    return std::make_unique<SpawnedProgram>(
        VELMORA_GATEWAY_PATH, std::vector<std::string>{"--config", config},
        std::vector<std::string>{"VELMORA_PORTS_DIR=" + ports.path().string(), "LANG=C.UTF-8"},
        (ports.path() / "gateway.out").string());
}

// Runs the GUI event loop until `done` holds, checking every 50 ms.
void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(50);
    loop.exec();
}

std::size_t Count(const MqttProbe& probe, const char* kind) {
    std::size_t count = 0;
    for (const auto& message : probe.Messages()) {
        count += message.topic.ends_with(kind) ? 1 : 0;
    }
    return count;
}

// The console's CPU (this process, less the writer) with the main window's port open on COM2 of
// `ports` at 115200 baud while the reports of a searching antenna arrive at the full rate for
// `seconds`.
double ConsoleCpuPercent(const PortsDirectory& ports, int seconds) {
    StringTable::Load(Language::Chinese);
    FakeAntennaPort antenna(ports, 2);
    CVelmoraDlg window;
    window.show();
    QWidget* status = window.Page(PageIndex::Status);
    auto* portList = FindControl<QComboBox>(status, ctl::status::kPortList);
    portList->setCurrentIndex(portList->findText(QStringLiteral("COM2")));
    FindControl<QComboBox>(status, ctl::status::kProductList)->setCurrentIndex(1);
    FindControl<QPushButton>(status, str::kOpenPort)->click();
    if (!window.Link().IsOpen()) {
        return -1;
    }
    const double before = bench::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double writerCpu = 0;
    {
        Writer writer({&antenna}, 115200.0 / 160.0, seconds);
        RunUntil([&] { return writer.Done(); });
        writerCpu = writer.CpuSeconds();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = bench::ProcessCpuSeconds() - before - writerCpu;
    window.Link().Close();
    return 100.0 * cpu / wall;
}

void BM_GatewayAtLineRate(benchmark::State& state) {
    const int seconds = SecondsFromEnvironment();
    PortsDirectory ports;
    // First the console alone, with nothing else of this benchmark running.
    const double console = ConsoleCpuPercent(ports, seconds);
    MosquittoBroker broker;
    FakeAntennaPort antenna(ports, 1);
    std::unique_ptr<SpawnedProgram> gateway = StartGateway(ports, broker, 1, 115200);
    MqttProbe probe(broker.port(), {"velmora/#"});
    if (!probe.WaitFor("velmora/site1/availability", "online")) {
        state.SkipWithError("the gateway did not come online");
        return;
    }
    const std::string task = "/proc/" + std::to_string(gateway->pid());
    for (auto _ : state) {
        state.counters["console_cpu_percent"] = console;
        const std::size_t statesBefore = Count(probe, "/state");
        const std::size_t eventsBefore = Count(probe, "/event");
        const long ticks = bench::CpuTicks(task);
        const auto start = std::chrono::steady_clock::now();
        long frames = 0;
        {
            // 16 bytes of 10 bits each at 115200 baud.
            Writer writer({&antenna}, 115200.0 / 160.0, seconds);
            while (!writer.Done()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            frames = writer.Frames();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["gateway_cpu_percent"] =
            100.0 * bench::TicksToSeconds(bench::CpuTicks(task) - ticks) / wall;
        state.counters["frames_per_s"] = static_cast<double>(frames) / wall;
        state.counters["states_per_s"] =
            static_cast<double>(Count(probe, "/state") - statesBefore) / wall;
        state.counters["events_per_s"] =
            static_cast<double>(Count(probe, "/event") - eventsBefore) / wall;
    }
}
BENCHMARK(BM_GatewayAtLineRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

std::size_t SitesOnline(const FleetWindow& window) {
    const FleetModel& model = window.Model();
    const auto now = FleetModel::SteadyClock::now();
    std::size_t online = 0;
    for (const FleetModel::Site* site : model.Rows(now)) {
        online += model.StatusOf(*site, now) == FleetModel::Status::Online ? 1 : 0;
    }
    return online;
}

// True when the row of every site siteN shows the azimuth and lock last written to port N.
bool ShowsLatest(FleetWindow& window, const std::vector<bench::Shown>& written) {
    QTableWidget& table = window.Table();
    std::size_t matched = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* name = table.item(row, FleetWindow::kSite);
        const QTableWidgetItem* azimuth = table.item(row, FleetWindow::kAzimuth);
        const QTableWidgetItem* lock = table.item(row, FleetWindow::kLock);
        if (name == nullptr || azimuth == nullptr || lock == nullptr ||
            !name->text().startsWith(QStringLiteral("site"))) {
            return false;
        }
        const std::size_t index = name->text().mid(4).toULong() - 1;
        if (index >= written.size()) {
            return false;
        }
        const bench::Shown& last = written[index];
        const QString azimuthText = QString::fromStdString(last.azimuth) + QStringLiteral(" / ");
        const QString lockText = LoadedText(last.locked ? str::kFleetLocked : str::kFleetUnlocked);
        if (!azimuth->text().startsWith(azimuthText) || lock->text() != lockText) {
            return false;
        }
        ++matched;
    }
    return matched == written.size();
}

void BM_TwentySites(benchmark::State& state) {
    constexpr int kSites = 20;
    const int seconds = SecondsFromEnvironment();
    StringTable::Load(Language::English);
    MosquittoBroker broker;
    PortsDirectory ports;
    std::vector<std::unique_ptr<FakeAntennaPort>> antennas;
    std::vector<FakeAntennaPort*> writerPorts;
    for (int i = 1; i <= kSites; ++i) {
        antennas.push_back(std::make_unique<FakeAntennaPort>(ports, i));
        writerPorts.push_back(antennas.back().get());
    }
    std::unique_ptr<SpawnedProgram> gateway = StartGateway(ports, broker, kSites, 9600);
    BrokerSettings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.port();
    FleetWindow window(settings, {}, {});
    window.show();
    RunUntil([&] { return window.Model().SiteCount() == kSites; });
    const std::string task = "/proc/" + std::to_string(gateway->pid());
    for (auto _ : state) {
        const long gatewayTicks = bench::CpuTicks(task);
        const long selfTicks = bench::CpuTicks("/proc/self");
        const auto start = std::chrono::steady_clock::now();
        double writerCpu = 0;
        std::vector<bench::Shown> written;
        {
            // The writer's thread stands for the antennas: its CPU is not the fleet window's.
            Writer writer(writerPorts, 10.0, seconds);
            RunUntil([&] { return writer.Done(); });
            writerCpu = writer.CpuSeconds();
            written = writer.Shown();
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["gateway_cpu_percent"] =
            100.0 * bench::TicksToSeconds(bench::CpuTicks(task) - gatewayTicks) / wall;
        state.counters["fleet_window_cpu_percent"] =
            100.0 * (bench::TicksToSeconds(bench::CpuTicks("/proc/self") - selfTicks) - writerCpu) /
            wall;
        // Read while every site still reports within its stale period; whether a site is locked
        // is the stream's own flip, not the window's health, so it does not count here.
        state.counters["sites_online"] = static_cast<double>(SitesOnline(window));
        // A second after the last report, every row shows its site's last azimuth and lock.
        RunUntil([start = std::chrono::steady_clock::now()] {
            return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1);
        });
        state.counters["shown_latest"] = ShowsLatest(window, written) ? 1 : 0;
    }
}
BENCHMARK(BM_TwentySites)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb with DISPLAY measures on X11).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
