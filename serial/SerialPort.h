#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/StatusFrame.h"

namespace velmora {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// Port events that Open can ask to be woken for (the Win32 EV_* values).
inline constexpr std::uint32_t kEventRxChar = 0x0001;
inline constexpr std::uint32_t kEventCts = 0x0008;

// The window that owns a SerialPort. Received blocks and error reports reach it through here.
class SerialPortOwner {
public:
    virtual ~SerialPortOwner() = default;

    // Monitor thread: the block in SharedFrameBuffer() is complete. Returns only when the owner's
    // thread has validated and decoded it (the synchronous hand-off); the buffer does not change
    // until then.
    virtual void HandOffFrame() = 0;

    // Any thread: shows an error report to the operator and returns when it has been dismissed.
    virtual void ReportError(const std::string& text) = 0;

    // Owner's thread, from Close: keeps serving hand-offs (and the owner's other events) until
    // `finished()` is true. Must not spin: the monitor thread calls WakeOwner() when it ends.
    virtual void ServeUntil(const std::function<bool()>& finished) = 0;

    // Monitor thread, once, just after it has cleared its alive flag: wakes a waiting ServeUntil.
    virtual void WakeOwner() = 0;
};

// The last complete 16-byte block, shared by the monitor thread (writer) and the owner's thread
// (reader, during the hand-off). There is one for the whole process.
const StatusFrame& SharedFrameBuffer();

// The console's one link to the antenna controller, with its monitor thread.
// All operations but the monitor loop are called on the owner's thread.
class SerialPort {
public:
    SerialPort();
    virtual ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens COM<portNumber> exclusively with the given line settings. Timeouts are in seconds.
    // Returns false, with no error report, when the device cannot be opened. Configuration
    // failures are reported to the owner but do not make Open fail.
    bool Open(SerialPortOwner* owner, unsigned portNumber, unsigned baudRate, Parity parity,
              unsigned dataBits, StopBits stopBits, std::uint32_t eventMask,
              std::uint32_t writeBufferSize, unsigned readIntervalTimeout,
              unsigned readTotalMultiplier, unsigned readTotalConstant,
              unsigned writeTotalMultiplier, unsigned writeTotalConstant);

    // Starts the monitor thread; false when it cannot be started.
    bool StartMonitor();

    // Stops the monitor thread (serving hand-offs meanwhile) and closes the device. Harmless when
    // nothing is open or running.
    void Close();

    // True from a successful Open until the next Close.
    bool IsOpen() const;

    // Copies `length` bytes (at most the write-buffer size) as the one pending write request and
    // wakes the monitor thread, which purges the device and writes them. Returns at once.
    void WriteToPort(const std::uint8_t* bytes, std::size_t length);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace velmora
