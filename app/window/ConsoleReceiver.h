#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <string>

#include "protocol/StatusReceiver.h"

namespace velmora {

// The console's road from a block handed off by the link to what is shown: validation, the
// satellite names, decoding (all in StatusReceiver, on the thread that hands the block off), and
// one batcher that wakes the GUI thread at most once a delivery period for every listener (the
// console's widgets, the antenna view's model, ...). At the full line rate reports come far faster
// than a screen can show them or an operator read them, and every widget change costs a layout and
// a repaint; so the listeners get the reports of a whole period at once, in order. While no report
// comes, nothing is armed and the GUI thread is not woken.
//
// Create it on the GUI thread; listeners are told there. An event's information box is shown
// before decoding goes on: the thread that decoded it waits until the box has been closed.
class ConsoleReceiver : public QObject {
public:
    // The latest value of every report is on screen within this time of its block.
    static constexpr int kLatestShownWithinMs = 100;
    // The longest a report waits before the listeners are told. Every delivery costs the GUI
    // thread a wake-up, text layouts and a repaint of what changed, so the period is as long as
    // the bound above allows with the timer's slack (a coarse timer fires up to 5 % late) and the
    // drawing: texts then change at most 12.5 times a second, which a person still reads as live.
    static constexpr int kDeliveryPeriodMs = 80;
    static_assert(kDeliveryPeriodMs + kDeliveryPeriodMs / 20 + 10 <= kLatestShownWithinMs);

    explicit ConsoleReceiver(QObject* parent = nullptr);

    // Listeners are told in the order they were added; see StatusReceiver.
    void AddListener(ReportListener& listener);
    void RemoveListener(ReportListener& listener);

    // Any thread: a block as the link handed it off, stamped with the clock; or with a recorded
    // time stamp.
    void Receive(const StatusFrame& block);
    void Receive(const StatusFrame& block, const std::string& timeStamp);
    // Any thread: a time-stamped line of the console's own, in order with the reports.
    void AddLogLine(std::string text, Rgb colour);
    // Any thread: blocks handed off from now on are dropped (the window goes away).
    void Stop();

    SatelliteNames& Names();

    // GUI thread: tells the listeners everything gathered, now.
    void Flush();
    // True while nothing waits and nothing is armed, as while no report comes.
    bool IsIdle() const;

private:
    // Any thread: the first report since the listeners were last told.
    void Wake();
    // The thread that decoded an information report waits here until it has been shown.
    void ShowNow();
    // GUI thread, once a delivery period while reports come.
    void OnTick();
    bool OnGuiThread() const;

    StatusReceiver core_;
    // The timer runs, or has been asked to start.
    std::atomic<bool> ticking_{false};
    QTimer timer_;
};

}  // namespace velmora
