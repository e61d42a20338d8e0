/*
 * Passes device loss, cancelling, timer expiry and descriptor readiness to the supervisor, then
 * has Rearm read back what to wait for next. The notifier and the timer only mirror the
 * supervisor's descriptor and due time, so a state-changing call that skipped Rearm would leave
 * them stale.
 */
#include "app/window/LinkKeeper.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace velmora {

LinkKeeper::LinkKeeper(SerialPort& port, SerialPortOwner& owner, Hooks hooks, QObject* parent)
    : QObject(parent), supervisor_(port, owner, std::move(hooks)) {
    attemptTimer_.setSingleShot(true);
    connect(&attemptTimer_, &QTimer::timeout, this, [this] {
        supervisor_.OnDue();
        Rearm();
    });
}

void LinkKeeper::OnDeviceLost() {
    supervisor_.OnDeviceLost();
    Rearm();
}

void LinkKeeper::Cancel() {
    supervisor_.Cancel();
    Rearm();
}

bool LinkKeeper::IsWaiting() const {
    return supervisor_.IsWaiting();
}

void LinkKeeper::Rearm() {
    const int descriptor = supervisor_.Descriptor();
    if (descriptor != watched_) {
        // The notifier may be the one whose signal runs this: it goes once that has returned.
        if (notifier_) {
            // Deletion waits for the event loop, so the notifier is silenced now and cannot fire
            // for the old descriptor meanwhile.
            notifier_->setEnabled(false);
            notifier_.release()->deleteLater();
        }
        watched_ = descriptor;
        if (descriptor >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
            connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
                supervisor_.OnDescriptorReady();
                Rearm();
            });
        }
    }
    const std::optional<LinkSupervisor::Clock::time_point> due = supervisor_.Due();
    if (!due) {
        attemptTimer_.stop();
        return;
    }
    // Rounded up, so 2.3 ms left arms 3 ms; an overdue attempt is clamped to 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*due - LinkSupervisor::Clock::now());
    attemptTimer_.start(static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
}

}  // namespace velmora
