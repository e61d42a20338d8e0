/*
 * Turns each status report into a closure and passes it to Deliver, which runs it at once on this
 * object's thread or queues it under the lock. Flush replays the queue in order against the target
 * sink.
 */
#include "app/GuiThreadStatusSink.h"

#include <QThread>

#include <utility>

namespace velmora {
namespace {

// One display frame at 60 Hz.
constexpr int kFrameMs = 16;

}  // namespace

GuiThreadStatusSink::GuiThreadStatusSink(StatusSink& target, QObject* parent)
    : QObject(parent), target_(target) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFrameMs);
    connect(&flushTimer_, &QTimer::timeout, this, &GuiThreadStatusSink::Flush);
}

void GuiThreadStatusSink::Deliver(Report report) {
    if (QThread::currentThread() == thread()) {
        // Whatever came before from another thread goes first.
        Flush();
        report(target_);
        return;
    }
    bool arm = false;
    {
        std::lock_guard guard(lock_);
        queued_.push_back(std::move(report));
        // exchange returns the old flag, so only the first report after a flush starts the timer:
        // ten reports in one display frame post one start.
        arm = !std::exchange(armed_, true);
    }
    if (arm) {
        // A timer can only be started on its own thread.
        QMetaObject::invokeMethod(
            this, [this] { flushTimer_.start(); }, Qt::QueuedConnection);
    }
}

void GuiThreadStatusSink::Flush() {
    std::vector<Report> reports;
    {
        std::lock_guard guard(lock_);
        // Swapping lets the reports run without the lock, so one that makes a further report
        // cannot deadlock and other threads can keep queuing. The flag is cleared under the same
        // lock, so a report queued after the swap arms a new flush.
        reports.swap(queued_);
        armed_ = false;
    }
    for (const Report& report : reports) {
        report(target_);
    }
}

void GuiThreadStatusSink::SetField(AntennaField field, const std::string& text) {
    // Captured by value, since a queued report runs after the caller's string may be gone.
    Deliver([field, text](StatusSink& sink) { sink.SetField(field, text); });
}

void GuiThreadStatusSink::SetSignalBar(int position) {
    Deliver([position](StatusSink& sink) { sink.SetSignalBar(position); });
}

void GuiThreadStatusSink::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    Deliver([pane, text, colour](StatusSink& sink) { sink.ShowPaneText(pane, text, colour); });
}

void GuiThreadStatusSink::AddLogLine(const std::string& text, Rgb colour) {
    Deliver([text, colour](StatusSink& sink) { sink.AddLogLine(text, colour); });
}

void GuiThreadStatusSink::SetCompassEnabled(bool enabled) {
    Deliver([enabled](StatusSink& sink) { sink.SetCompassEnabled(enabled); });
}

void GuiThreadStatusSink::ShowInformation(const std::string& text, const std::string& caption) {
    Deliver([text, caption](StatusSink& sink) { sink.ShowInformation(text, caption); });
}

}  // namespace velmora
