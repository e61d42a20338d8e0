#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// What a link may find worth the operator's note without failing: the console logs it.
enum class LinkWarning {
    ControlNotAcknowledged,  // a remote server did not acknowledge RTS on
    SettingNotTaken,         // a remote server set another line than the one asked for
};

struct LinkNotice {
    LinkWarning warning;
    // Without words, so that it reads in either language: the URL and the values concerned.
    std::string detail;
};

// One connection under a SerialPort: a terminal device, a raw TCP stream or an RFC 2217 session.
// The port's monitor loop, framing, write rules and error reports are the same over each; a
// transport only moves line bytes. Not thread-safe: one thread at a time uses it (the owner's
// while the monitor is stopped, the monitor thread while it runs). Every call returns at once.
class LinkTransport {
public:
    virtual ~LinkTransport() = default;

    // What the monitor waits on: readable while line bytes (or protocol bytes, or a hang-up)
    // wait, writable while it takes output.
    virtual int Descriptor() const = 0;

    // Moves the line bytes that have arrived into `buffer`: the count, 0 when none is there now
    // (protocol bytes alone may have been taken), or -1 with errno set. A connection the other
    // end has closed answers -1 with ECONNRESET.
    virtual ssize_t Read(std::span<std::uint8_t> buffer) = 0;

    // Woken for input that Read did not find: true when that is no sign of a hang-up.
    virtual bool NothingWaits() = 0;

    // Takes as many of `bytes` as it can without waiting: the count (0 when none), or -1 with
    // errno set.
    virtual ssize_t Write(std::span<const std::uint8_t> bytes) = 0;

    // The bytes taken by Write that have not left yet (for a TCP connection: not yet acknowledged
    // by the server); 0 when they all have or the count cannot be told.
    virtual int OutputQueued() = 0;

    // Gives up what has not left yet, where the transport can.
    virtual void DiscardOutput() = 0;

    // Discards line bytes received but not read yet: those that have reached this end, and with
    // Everywhere those a device server holds too, where it can be asked. A server's purge is not
    // waited for, so bytes the device sends meanwhile may go with it: it is for the purge before
    // a write, after which the antenna's answer comes.
    enum class Purge { Ours, Everywhere };
    virtual void PurgeInput(Purge scope) = 0;

    // The errno behind the hang-up or error flags `events` that the wait returned.
    virtual int ErrorOf(short events) = 0;
};

}  // namespace velmora
