#include "app/window/ConsoleReceiver.h"

#include <QThread>

#include <utility>

namespace velmora {

ConsoleReceiver::ConsoleReceiver(QObject* parent)
    : QObject(parent), core_(StatusReceiver::Hooks{[this] { Wake(); }, [this] { ShowNow(); }}) {
    timer_.setInterval(kDeliveryPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &ConsoleReceiver::OnTick);
}

void ConsoleReceiver::AddListener(ReportListener& listener) {
    core_.AddListener(listener);
}

void ConsoleReceiver::RemoveListener(ReportListener& listener) {
    core_.RemoveListener(listener);
}

void ConsoleReceiver::Receive(const StatusFrame& block) {
    core_.Receive(block);
}

void ConsoleReceiver::Receive(const StatusFrame& block, const std::string& timeStamp) {
    core_.Receive(block, timeStamp);
}

void ConsoleReceiver::AddLogLine(std::string text, Rgb colour) {
    core_.AddLogLine(std::move(text), colour);
}

void ConsoleReceiver::Stop() {
    core_.Stop();
}

SatelliteNames& ConsoleReceiver::Names() {
    return core_.Names();
}

bool ConsoleReceiver::OnGuiThread() const {
    return QThread::currentThread() == thread();
}

void ConsoleReceiver::Wake() {
    if (ticking_.exchange(true)) {
        return;
    }
    if (OnGuiThread()) {
        timer_.start();
    } else {
        // A timer starts on its own thread only.
        QMetaObject::invokeMethod(
            &timer_, [this] { timer_.start(); }, Qt::QueuedConnection);
    }
}

void ConsoleReceiver::ShowNow() {
    if (OnGuiThread()) {
        Flush();
    } else {
        QMetaObject::invokeMethod(this, &ConsoleReceiver::Flush, Qt::BlockingQueuedConnection);
    }
}

void ConsoleReceiver::OnTick() {
    if (core_.HasReports()) {
        core_.Deliver();
        return;
    }
    // A period without reports ends the ticking until the next report. One gathered between the
    // look above and the flag's reset found the flag still set and armed nothing: look again.
    timer_.stop();
    ticking_.store(false);
    if (core_.HasReports()) {
        Wake();
    }
}

void ConsoleReceiver::Flush() {
    core_.Deliver();
}

bool ConsoleReceiver::IsIdle() const {
    return !ticking_.load() && !timer_.isActive() && !core_.HasReports();
}

}  // namespace velmora
