/*
 * Carries status blocks from the receiving thread to the consumer. Each block is counted,
 * validated and decoded into a per-thread list, which is then moved into one queue guarded by a
 * mutex. Hooks tell the consumer that reports wait, and it takes the whole queue at once, either
 * directly or through Deliver, which passes it to the listeners.
 */
#include "protocol/StatusReceiver.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "resources/StringTable.h"

namespace velmora {

StatusReceiver::StatusReceiver(Hooks hooks, TimeStampSource timeStamp)
    : hooks_(std::move(hooks)), timeStamp_(std::move(timeStamp)) {}

void StatusReceiver::Receive(const StatusFrame& block) {
    Decode(block, timeStamp_);
}

void StatusReceiver::Receive(const StatusFrame& block, const std::string& timeStamp) {
    // Capturing by reference is enough, since decoding finishes before this call returns.
    Decode(block, [&timeStamp] { return timeStamp; });
}

void StatusReceiver::Decode(const StatusFrame& block, const TimeStampSource& timeStamp) {
    // Tested before counting, so blocks dropped after Stop appear in neither counter.
    if (stopped_.load(std::memory_order_relaxed)) {
        return;
    }
    blocks_.fetch_add(1, std::memory_order_relaxed);
    if (!ValidateFrame(block)) {
        invalid_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Reused by each thread that decodes, so a block costs no allocation of the list itself.
    thread_local std::vector<Report> decoded;
    decoded.clear();
    ReportCollector collector(decoded);
    // Taken once, so the whole block is decoded against the same list of names.
    const SatelliteNames::Snapshot names = names_.Current();
    DecodeStatusFrame(block, *names, StringTable::Loaded(), timeStamp, collector);
    Gather(decoded);
}

// Does not look at the stop flag, so lines are still gathered after Stop.
void StatusReceiver::AddLogLine(std::string text, Rgb colour) {
    std::vector<Report> line(1);
    line[0].kind = Report::Kind::LogLine;
    line[0].text = std::move(text);
    line[0].colour = colour;
    Gather(line);
}

void StatusReceiver::Gather(std::vector<Report>& reports) {
    if (reports.empty()) {
        return;
    }
    const bool showNow = std::any_of(reports.begin(), reports.end(), [](const Report& report) {
        return report.kind == Report::Kind::Information;
    });
    bool first = false;
    {
        std::lock_guard guard(lock_);
        // Only the step from empty to filled wakes the consumer: three blocks gathered before it
        // takes them cause one wake.
        first = gathered_.empty();
        gathered_.insert(gathered_.end(), std::make_move_iterator(reports.begin()),
                         std::make_move_iterator(reports.end()));
    }
    // The hooks run after the lock is released, because a consumer answering them needs it in
    // TakeReports.
    if (first && hooks_.wake) {
        hooks_.wake();
    }
    if (showNow && hooks_.showNow) {
        hooks_.showNow();
    }
}

void StatusReceiver::Stop() {
    stopped_.store(true);
}

void StatusReceiver::AddListener(ReportListener& listener) {
    listeners_.push_back(&listener);
}

void StatusReceiver::RemoveListener(ReportListener& listener) {
    // Removes every entry for this listener, even if it was added twice; an unknown one changes
    // nothing.
    std::erase(listeners_, &listener);
}

bool StatusReceiver::Deliver() {
    // Tested before anything is taken, so a nested call leaves the reports queued. The flag is a
    // plain bool and relies on delivery staying on the consumer's thread.
    if (delivering_) {
        return false;
    }
    const std::vector<Report> reports = TakeReports();
    if (reports.empty()) {
        return false;
    }
    delivering_ = true;
    for (ReportListener* listener : listeners_) {
        listener->OnReports(reports);
    }
    delivering_ = false;
    return true;
}

std::vector<Report> StatusReceiver::TakeReports() {
    std::vector<Report> taken;
    std::lock_guard guard(lock_);
    // Swapping with an empty list keeps the lock short and leaves the queue empty, so the next
    // report wakes the consumer again.
    taken.swap(gathered_);
    return taken;
}

bool StatusReceiver::HasReports() const {
    std::lock_guard guard(lock_);
    return !gathered_.empty();
}

StatusReceiver::Counters StatusReceiver::Received() const {
    // Two separate loads, so a block arriving between them may show in only one counter.
    return {blocks_.load(), invalid_.load()};
}

}  // namespace velmora
