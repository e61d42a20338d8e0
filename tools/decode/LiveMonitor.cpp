#include "tools/decode/LiveMonitor.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "capture/Recorder.h"
#include "catalogue/FileDescriptor.h"
#include "resources/SystemErrorText.h"
#include "resources/Version.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/PortProbe.h"
#include "serial/RemotePorts.h"
#include "serial/SerialPort.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

// Owns the port in place of the console's main window. Blocks are printed on the monitor thread
// inside the hand-off, which holds up reception until each is printed, exactly as in the console.
class MonitorOwner : public SerialPortOwner {
public:
    MonitorOwner(BlockPrinter& printer, std::optional<unsigned long> frames, int doneEvent)
        : printer_(printer),
          frames_(frames),
          doneEvent_(doneEvent),
          wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    bool Usable() const { return wake_.get() >= 0; }

    // While `connecting` holds, a stop signal waiting on `signals` runs `stop` from ServeUntil, so
    // SIGINT ends a connection attempt to a remote port at once. The signal is left waiting.
    void StopWhileConnecting(int signals, std::function<bool()> connecting,
                             std::function<void()> stop) {
        signals_ = signals;
        connecting_ = std::move(connecting);
        stop_ = std::move(stop);
    }

    void HandOffFrame(StatusFrame block) override {
        if (frames_ && printed_ >= *frames_) {
            return;
        }
        printer_.PrintBlock(block);
        if (frames_ && ++printed_ == *frames_) {
            const std::uint64_t one = 1;
            // The main thread stops the monitor; only it may close the port.
            [[maybe_unused]] const ssize_t written = ::write(doneEvent_, &one, sizeof one);
        }
    }

    void ReportError(const std::string& text) override { std::cerr << text << std::flush; }

    void ServeUntil(const std::function<bool()>& finished) override {
        // A wake-up stays in the eventfd until taken, so one that comes before the wait is kept.
        while (!finished()) {
            const bool stoppable = connecting_ && connecting_();
            pollfd waits[] = {{wake_.get(), POLLIN, 0}, {stoppable ? signals_ : -1, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                continue;
            }
            if (waits[0].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t taken = ::read(wake_.get(), &count, sizeof count);
            }
            if (waits[1].revents != 0) {
                stop_();
            }
        }
    }

    void WakeOwner() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    }

private:
    BlockPrinter& printer_;
    std::optional<unsigned long> frames_;
    unsigned long printed_ = 0;
    int doneEvent_;
    const FileDescriptor wake_;
    int signals_ = -1;
    std::function<bool()> connecting_;
    std::function<void()> stop_;
};

bool SignalWaiting(int signals) {
    pollfd entry{signals, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// The recorder of --record. Its one failure goes straight to standard error: it comes on the
// recorder's own thread, while the monitor thread may be printing.
std::unique_ptr<Recorder> MakeRecorder(const std::string& file) {
    RecorderSettings settings;
    settings.file = file;
    settings.application = std::string("velmora-decode ") + kVersion;
    return std::make_unique<Recorder>(settings, [](const RecordingFailure& failure) {
        const std::string line = "velmora-decode: recording stopped: " + failure.Text() + "\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    });
}

}  // namespace

int RunLiveMonitor(const DecodeOptions& options, BlockPrinter& printer) {
    const unsigned port = *options.port;
    // Blocked before the monitor thread starts, so that the thread inherits the mask and the
    // signals reach only the signalfd below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const FileDescriptor signals(signalfd(-1, &stopSignals, SFD_CLOEXEC));
    const FileDescriptor done(eventfd(0, EFD_CLOEXEC));
    if (signals.get() < 0 || done.get() < 0) {
        std::cerr << "velmora-decode: cannot wait for signals: " << SystemErrorText(errno) << "\n";
        return kLiveMonitorCannotOpen;
    }

    MonitorOwner owner(printer, options.frames, done.get());
    if (!owner.Usable()) {
        std::cerr << "velmora-decode: cannot wait for the port: " << SystemErrorText(errno) << "\n";
        return kLiveMonitorCannotOpen;
    }
    // Declared before the port, which tells it everything up to its last Close.
    std::unique_ptr<Recorder> recorder;
    if (options.recordFile) {
        recorder = MakeRecorder(*options.recordFile);
    }
    SerialPort serial;
    serial.SetTap(recorder.get());
    owner.StopWhileConnecting(
        signals.get(), [&serial] { return serial.IsConnecting(); }, [&serial] { serial.Close(); });
    // Without --baud, the rate of the product the console selects at start.
    const LineSettings line =
        ConsoleLineSettings(options.baudRate.value_or(kProducts.front().baudRate));
    std::string name;
    std::string device;
    bool opened = false;
    if (options.remote) {
        name = options.remote->Url();
        device = "a remote port";
        opened = serial.OpenRemote(&owner, *options.remote, line);
    } else {
        // A COM name maps to a remote port the same way as in the console.
        LoadRemotePorts(options.configPath.value_or(ConfigFile::PathFromEnvironment()),
                        "velmora-decode");
        name = ComPortName(port);
        const std::optional<RemoteEndpoint> remote = InstalledRemotePort(port);
        device = remote ? remote->Url() : ComPortDevice(port).value_or("no device");
        opened = serial.Open(&owner, port, line);
    }
    if (!opened && SignalWaiting(signals.get())) {
        std::cerr << "velmora-decode: stopped while connecting to " << name << "\n";
        return 0;
    }
    if (!opened && (options.remote || InstalledRemotePort(port))) {
        // The report above has said what the server did.
        std::cerr << "velmora-decode: cannot open " << name << " (" << device
                  << "): the server cannot be reached or does not answer\n";
        return kLiveMonitorCannotOpen;
    }
    if (!opened) {
        // The port does not say why; the same probe as the console's port list does, from the
        // error of opening the device.
        const PortProbe probe = ProbeComPort(port);
        const StringTable texts(options.language);
        std::cerr << "velmora-decode: " << PortCannotOpenText(name, probe, texts) << "\n";
        if (const std::string remedy = PortProbeRemedy(probe, texts); !remedy.empty()) {
            std::cerr << "velmora-decode: " << remedy << "\n";
        }
        return kLiveMonitorCannotOpen;
    }
    if (!serial.StartMonitor()) {
        std::cerr << "velmora-decode: cannot start the monitor thread of " << name << "\n";
        serial.Close();
        return kLiveMonitorCannotOpen;
    }
    // A file that cannot even be created ends the run before anything is printed.
    if (recorder) {
        recorder->WaitUntilWritten();
        if (recorder->failed()) {
            serial.Close();
            return kRecordingFailed;
        }
    }
    std::cerr << "velmora-decode: monitoring " << name << " (" << device << ")";
    if (options.recordFile) {
        std::cerr << ", recording into " << *options.recordFile;
    }
    std::cerr << "\n" << std::flush;

    pollfd waits[] = {{signals.get(), POLLIN, 0}, {done.get(), POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
    }
    serial.Close();
    if (recorder) {
        recorder->WaitUntilWritten();
        if (recorder->failed()) {
            return kRecordingFailed;
        }
    }
    return 0;
}

}  // namespace velmora
