#pragma once

#include <chrono>
#include <optional>

#include "serial/ComPortWatcher.h"

namespace velmora {

// Tells a site's link when its lost port may be back, so that the link tries to open it again.
// For a local COM name it watches the device's directory with inotify, as the console's
// LinkKeeper does; when no watch can be set up (the directory itself is missing), it asks for a
// try every kRetryPeriod instead. A COM name mapped to a remote port is tried after the console's
// backoff (LinkSupervisor::Backoff: 1, 2, 4 ... 30 s from the end of one attempt to the next).
// This is the one place the gateway decides when to reopen a port. One thread uses it.
class PortReopener {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kRetryPeriod{5};

    // Starts waiting for COM<portNumber> to come back; the caller tries at once too.
    void Wait(unsigned portNumber, Clock::time_point now);
    // Ends the wait (the port is open again).
    void Stop();
    bool Waiting() const { return waiting_; }

    // A descriptor to poll for reading while waiting; -1 when there is none.
    int Descriptor() const { return watcher_.Descriptor(); }
    // When the next try is due without any event; nothing while events alone decide.
    std::optional<Clock::time_point> NextTry() const;

    // After the descriptor was readable, or at NextTry: true when the port should be tried now.
    bool ShouldTry(Clock::time_point now);
    // The try ShouldTry asked for failed at `now`: a remote port's next try waits its backoff from
    // the end of this one, however long the server kept it.
    void TryFailed(Clock::time_point now);

private:
    ComPortWatcher watcher_;
    bool waiting_ = false;
    bool watching_ = false;
    bool remote_ = false;
    unsigned attempts_ = 0;
    unsigned portNumber_ = 0;
    Clock::time_point nextTry_{};
};

}  // namespace velmora
