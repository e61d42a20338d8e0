#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Report.h"
#include "protocol/ReportListener.h"
#include "protocol/SatelliteNames.h"
#include "protocol/StatusFrame.h"

namespace velmora {

// The road of a received block up to what is shown: the block is validated (an invalid one is
// dropped without a word), decoded with the satellite names as they are at that moment, and what
// it shows is gathered, in order, until the consumer takes it. The link hands blocks off on its
// own thread and the consumer (the console's GUI thread, a gateway's loop) takes them on another,
// so the consumer wakes once for many blocks rather than once a block.
//
// Threads: Receive, AddLogLine and Stop may be called on any thread; TakeReports on the consumer's.
// The hooks are called on the thread that gathered the report, never under the receiver's lock.
class StatusReceiver {
public:
    struct Hooks {
        // The first report gathered since the consumer last took them: it should take them soon.
        std::function<void()> wake;
        // A report that must be shown before decoding goes on (the modal information box of
        // an event) has been gathered: returns when the consumer has taken and shown everything up
        // to it, so the link reads nothing meanwhile. Without it the report waits like any other.
        std::function<void()> showNow;
    };

    // What has been received since construction.
    struct Counters {
        std::uint64_t blocks = 0;   // handed off while receiving
        std::uint64_t invalid = 0;  // of those, dropped by validation
    };

    // `timeStamp` stamps the decoded lines; empty means the local time now.
    explicit StatusReceiver(Hooks hooks, TimeStampSource timeStamp = {});
    StatusReceiver(const StatusReceiver&) = delete;
    StatusReceiver& operator=(const StatusReceiver&) = delete;

    // One block as the link handed it off. Lines it logs are stamped with the clock.
    void Receive(const StatusFrame& block);
    // The same with the time stamp `timeStamp` ("%Y-%m-%d %H:%M:%S"), for a recorded block.
    void Receive(const StatusFrame& block, const std::string& timeStamp);

    // A line of the console's own (the link lost or restored), shown in order with the reports.
    void AddLogLine(std::string text, Rgb colour);

    // Blocks handed off from now on are dropped: the consumer is going away.
    void Stop();

    // Consumer: the listeners are told, in the order they were added. Listeners must outlive the
    // receiver or be removed first; neither is done while Deliver runs.
    void AddListener(ReportListener& listener);
    void RemoveListener(ReportListener& listener);

    // Consumer: tells every listener what has been gathered since the last delivery; false when
    // nothing was. A call made while a listener is being told (from a modal box's own event loop)
    // does nothing, so that each listener sees the reports in order; the reports wait for the next.
    bool Deliver();

    // Consumer: everything gathered since the last call, in order; empty when nothing came.
    std::vector<Report> TakeReports();
    // True while reports wait to be taken.
    bool HasReports() const;

    // The satellite names the decoder turns reported numbers into.
    SatelliteNames& Names() { return names_; }
    const SatelliteNames& Names() const { return names_; }

    Counters Received() const;

private:
    void Decode(const StatusFrame& block, const TimeStampSource& timeStamp);
    void Gather(std::vector<Report>& reports);

    Hooks hooks_;
    TimeStampSource timeStamp_;
    SatelliteNames names_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::uint64_t> blocks_{0};
    std::atomic<std::uint64_t> invalid_{0};

    std::vector<ReportListener*> listeners_;
    bool delivering_ = false;

    mutable std::mutex lock_;
    std::vector<Report> gathered_;
};

}  // namespace velmora
