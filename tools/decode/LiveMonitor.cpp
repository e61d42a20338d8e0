#include "tools/decode/LiveMonitor.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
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
#include "serial/SerialPort.h"

namespace velmora {
namespace {

// Owns the port in place of the console's main window. Blocks are printed on the monitor thread
// inside the hand-off, which holds up reception until each is printed, exactly as in the console.
class MonitorOwner : public SerialPortOwner {
public:
    MonitorOwner(BlockPrinter& printer, std::optional<unsigned long> frames, int doneEvent)
        : printer_(printer), frames_(frames), doneEvent_(doneEvent) {}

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
        std::unique_lock lock(mutex_);
        ended_.wait(lock, finished);
    }

    void WakeOwner() override {
        // Taking the lock orders the wake-up after ServeUntil's last test of finished().
        std::lock_guard lock(mutex_);
        ended_.notify_all();
    }

private:
    BlockPrinter& printer_;
    std::optional<unsigned long> frames_;
    unsigned long printed_ = 0;
    int doneEvent_;
    std::mutex mutex_;
    std::condition_variable ended_;
};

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
    // Declared before the port, which tells it everything up to its last Close.
    std::unique_ptr<Recorder> recorder;
    if (options.recordFile) {
        recorder = MakeRecorder(*options.recordFile);
    }
    SerialPort serial;
    serial.SetTap(recorder.get());
    const std::string name = ComPortName(port);
    const std::string device = ComPortDevice(port).value_or("no device");
    // Without --baud, the rate of the product the console selects at start.
    const unsigned baudRate = options.baudRate.value_or(kProducts.front().baudRate);
    if (!serial.Open(&owner, port, ConsoleLineSettings(baudRate))) {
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
