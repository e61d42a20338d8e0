#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/StatusFrame.h"
#include "serial/LineSettings.h"
#include "serial/LinkTap.h"
#include "serial/LinkTransport.h"
#include "serial/RemotePorts.h"

namespace velmora {

// The window that owns a SerialPort. Received blocks and error reports reach it through here.
//
// Threads: the owner's thread is the one that calls Open, StartMonitor, Close, IsOpen,
// WriteToPort and the destructor; the monitor thread is the one StartMonitor starts.
class SerialPortOwner {
public:
    virtual ~SerialPortOwner() = default;

    // Monitor thread: `block` is the next complete 16-byte block. Returns only when the owner has
    // validated and decoded it, on this thread or its own (the synchronous hand-off): the monitor
    // thread reads no further byte until then. Must not call Close or Open of the SerialPort that
    // hands it off.
    virtual void HandOffFrame(StatusFrame block) = 0;

    // Any thread: shows an error report to the operator and returns when it has been dismissed.
    // The monitor thread calls it for receive, write and device failures; the owner's thread calls
    // it from Open. The port lock is never held during the call.
    virtual void ReportError(const std::string& text) = 0;

    // Monitor thread: the one error report of a device or connection that has gone. It need not
    // wait for the operator: nothing more comes from the link until Close, and the owner may close
    // and reopen the port while the report is still shown, so an unattended console gets its link
    // back. By default it is ReportError.
    virtual void ReportLoss(const std::string& text) { ReportError(text); }

    // Owner's thread, from Close, Open and the destructor: keeps serving hand-offs and error
    // reports of the monitor thread (and the owner's other events) until `finished()` is true.
    // Must not spin: the monitor thread calls WakeOwner() when it ends. `finished()` is cheap and
    // may be called any number of times; test it before every wait, because WakeOwner() may come
    // before ServeUntil starts to wait.
    virtual void ServeUntil(const std::function<bool()>& finished) = 0;

    // Monitor thread, once, just after it has cleared its alive flag: wakes a waiting ServeUntil.
    // Also the connecting thread of a remote port, once its connection attempt has ended, for the
    // ServeUntil in which Open waits for it, or for the owner's loop after BeginOpen.
    virtual void WakeOwner() = 0;

    // Owner's thread, from a successful Open of a remote port: something the server did that is
    // worth the operator's note but does not fail the open (the console logs it). By default
    // nothing is done.
    virtual void Notice(const LinkNotice& /*notice*/) {}

    // Monitor thread, at most once per open, after the error report of a device that has gone
    // (adapter pulled, other end hung up) has returned from ReportLoss. The port stays open, and
    // quiet, until Close. Must not call Close or Open itself; an owner that closes the port in
    // answer does so later on its own thread, after checking IsDeviceLost. By default nothing is
    // done.
    virtual void DeviceLost() {}
};

// What the monitor thread has done since the last StartMonitor, for diagnostics and tests.
struct SerialPortCounters {
    std::uint64_t wakeUps = 0;       // returns from the wait on shutdown, write request and device
    std::uint64_t writesServed = 0;  // write requests taken from the write buffer
    std::uint64_t bytesRead = 0;     // bytes read from the device and fed to the framing
    std::uint64_t bytesWritten = 0;  // bytes of served requests that have left the driver
};

// Whether Open reports a remote port's failure to connect, and its notices. A reconnection after
// a loss tries quietly, so that an unreachable server is not a box every few seconds, and what the
// first open noted is not noted again.
enum class ConnectFailures { Reported, Quiet };

// Where an open that does not wait for a remote port's connection stands.
enum class OpenProgress { Failed, Open, Connecting };

// The console's one link to the antenna controller, with its monitor thread, over one of three
// transports: the terminal device of a COM name, or, for a name mapped in RemotePorts, a raw TCP
// or an RFC 2217 connection to a serial device server.
// All operations but the monitor loop are called on the owner's thread. Each SerialPort keeps its
// own receive framing, which Close and Open leave as it is: a block cut by a close is completed by
// the first bytes after the next open. Several SerialPort objects may monitor at the same time.
class SerialPort {
public:
    SerialPort();
    // Stops the monitor thread and closes the device as Close does (so the owner must still be
    // able to serve ServeUntil), then releases the events.
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens COM<portNumber> (see ComPortDevice) exclusively: a port that this or another process
    // has open fails. Stops a running monitor first. `owner` must not be null and must outlive the
    // open port. `line` sets the line (ConsoleLineSettings gives the console's); reads and writes
    // never time out, and RTS is held on while the port is open. Returns false, with no error
    // report, when the device cannot be opened (missing, in use, not a terminal, no right).
    // Configuration failures are reported to the owner but do not make Open fail.
    //
    // A name mapped to a remote port connects to its server instead: the name lookup, the connect
    // (at most 10 s) and, for RFC 2217, the line settings (answered within 3 s) run on a thread of
    // their own while Open waits in the owner's ServeUntil, so the owner's events go on. A Close
    // or another Open made from there ends the attempt at once, and this Open returns false. A
    // failure to connect is reported, naming the server, unless `failures` is Quiet; Open then
    // returns false. A new connection starts with empty buffers and a fresh framing.
    bool Open(SerialPortOwner* owner, unsigned portNumber, const LineSettings& line,
              ConnectFailures failures = ConnectFailures::Reported);

    // Opens as Open does, but without waiting for a remote port's connection: once its attempt
    // has started, returns Connecting, and the connecting thread calls the owner's WakeOwner when
    // it has ended; FinishOpen then completes the open. For an owner whose own loop serves other
    // things meanwhile (the gateway's other sites), so that one server that does not answer holds
    // nothing else up. Other names give Open or Failed at once, as Open would.
    OpenProgress BeginOpen(SerialPortOwner* owner, unsigned portNumber, const LineSettings& line,
                           ConnectFailures failures = ConnectFailures::Reported);

    // Owner's thread, after BeginOpen returned Connecting: Connecting while the attempt goes on;
    // then, once, Open or Failed, with the reports and notices Open would have made. Failed also
    // when a Close or another Open has ended the attempt, and when there is none.
    OpenProgress FinishOpen();

    // Starts the monitor thread; false when the port is not open or the thread cannot be started.
    // True at once when the monitor already runs. Once it returns true, Close waits for the thread.
    bool StartMonitor();

    // Stops the monitor thread (serving hand-offs meanwhile through the owner's ServeUntil) and
    // closes the device. Harmless when nothing is open or running. Must not be called from within
    // the owner's handling of HandOffFrame.
    void Close();

    // Opens the remote port `endpoint`, which no COM name maps to, as Open does a mapped name
    // (velmora-decode --port URL). PortNumber() is then 0, and so is the port in error reports.
    bool OpenRemote(SerialPortOwner* owner, const RemoteEndpoint& endpoint,
                    const LineSettings& line, ConnectFailures failures = ConnectFailures::Reported);

    // True from a successful Open until the next Close.
    bool IsOpen() const;

    // Owner's thread: true while an Open waits for a remote port's connection, and from a
    // BeginOpen that returned Connecting to the FinishOpen that ends it.
    bool IsConnecting() const;

    // Copies `length` bytes as the one pending write request and wakes the monitor thread, which
    // purges the device's input (bytes received but not yet read are discarded), writes them and
    // takes no further request until they have left the driver; it keeps reading and handing off
    // blocks meanwhile. Returns at once, also while an earlier write is in progress. A request
    // made before the monitor thread has taken the previous one replaces it; one it has taken is
    // written whole, whatever comes after, unless the line is wedged: a request that finds no room
    // in the driver, or does not leave it, for 2 s is given up with one error report and the
    // output the driver still holds is discarded. A request longer than the write-buffer size, or
    // made while the port is closed, is dropped.
    void WriteToPort(const std::uint8_t* bytes, std::size_t length);

    // True while the port is open on a device that has gone (DeviceLost has been or is being
    // called); false again after Close or Open, and as soon as a Close has begun.
    bool IsDeviceLost() const;

    // The port number and line of the last Open, for opening the same port again.
    unsigned PortNumber() const;
    LineSettings Line() const;

    // Any thread.
    SerialPortCounters Counters() const;

    // Owner's thread, while the port is closed: `tap` (nullptr for none) is told everything that
    // goes over the link from the next Open on, and must outlive the port or be replaced first.
    // A session runs from an Open to the Close that ends it. A device that goes is told as
    // LinkChange::Lost and does not end the session: the Close that follows a loss ends nothing,
    // and the next Open of the same port continues it with LinkChange::Restored. Any other Open
    // while a lost session waits ends it first (LinkChange::Closed), and so does a Close or the
    // destructor with the port already closed.
    void SetTap(LinkTap* tap);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
