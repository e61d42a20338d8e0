#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/Recorder.h"
#include "protocol/StatusDecoder.h"

namespace velmora {

// The console's flight recorder: unless section [recording] of the configuration file switches it
// off, every session of the link is kept in the recordings folder (RecordingsFolder::DefaultPath)
// within the size cap. What goes wrong (a setting that cannot be, an unreadable configuration
// file, an unwritable folder, a full disk) becomes one time-stamped line for the alarm log in the
// loaded language; after a failure recording stops, and the link goes on as before.
class ConsoleRecording {
public:
    // Adds a line to the alarm log; called on the GUI thread while the object is created, and on
    // the recorder's writer thread for a failure.
    using LogLine = std::function<void(std::string line, Rgb colour)>;

    ConsoleRecording(const std::string& configPath, LogLine log);
    ~ConsoleRecording();
    ConsoleRecording(const ConsoleRecording&) = delete;
    ConsoleRecording& operator=(const ConsoleRecording&) = delete;

    // What the link tells the recorder (SerialPort::SetTap); nullptr while recording is off.
    LinkTap* Tap();
    // The recorder itself, for tests; nullptr while recording is off.
    Recorder* recorder() { return recorder_.get(); }

private:
    void Log(int textId, const std::vector<std::string>& arguments, Rgb colour);

    LogLine log_;
    std::unique_ptr<Recorder> recorder_;
};

}  // namespace velmora
