#include "app/window/GuiSerialOwner.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <utility>

#include "app/window/ConsoleReceiver.h"
#include "pages/MessageBoxes.h"
#include "protocol/StatusDecoder.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {

GuiSerialOwner::GuiSerialOwner(ConsoleReceiver& receiver,
                               std::function<void(const std::string& lossStamp)> onDeviceLost,
                               QObject* parent)
    : QObject(parent), receiver_(receiver), onDeviceLost_(std::move(onDeviceLost)) {}

void GuiSerialOwner::RunOnGuiThread(const std::function<void()>& work) {
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void GuiSerialOwner::HandOffFrame(StatusFrame block) {
    receiver_.Receive(block);
}

void GuiSerialOwner::StampReport() {
    std::lock_guard lock(reportLock_);
    reportStamp_ = LocalTimeStamp();
}

void GuiSerialOwner::ReportError(const std::string& text) {
    const QString message = QString::fromStdString(text);
    StampReport();
    RunOnGuiThread([&message] {
        ShowMessageText(nullptr, message, QStringLiteral("Application Error"), MessageIcon::Error);
    });
}

void GuiSerialOwner::ReportLoss(const std::string& text) {
    StampReport();
    std::lock_guard lock(reportLock_);
    lossReport_ = QString::fromStdString(text);
}

void GuiSerialOwner::ServeUntil(const std::function<bool()>& finished) {
    // Waits in the event dispatcher itself, not in a nested QEventLoop: such a loop is left early
    // when the application quits (it would then spin without serving the hand-off the monitor
    // thread waits for), and a wake meant for a Close nested inside it would leave it waiting for
    // good. Every pass serves what is pending, so the wake of WakeOwner always ends the wait.
    while (!finished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void GuiSerialOwner::WakeOwner() {
    // Any posted event wakes a dispatcher that waits in ServeUntil.
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);
}

void GuiSerialOwner::Notice(const LinkNotice& notice) {
    const int text = notice.warning == LinkWarning::ControlNotAcknowledged
                         ? str::kRtsNotAcknowledged
                         : str::kLineNotTaken;
    receiver_.AddLogLine(LocalTimeStamp() + StringTable::Loaded().Text(text) + notice.detail,
                         kBlue);
}

void GuiSerialOwner::DeviceLost() {
    std::string lossStamp;
    QString report;
    {
        std::lock_guard lock(reportLock_);
        lossStamp = reportStamp_;
        report = std::exchange(lossReport_, QString());
    }
    // Queued, not blocking: the handler closes the port, which waits for this very thread. The
    // loss is handled before its report is shown, so the port is closed and waited for while the
    // box is open; an event loop does not deliver, while a box opened by one queued call is open,
    // the calls queued before it.
    QMetaObject::invokeMethod(
        this,
        [this, lossStamp = std::move(lossStamp), report = std::move(report)] {
            if (onDeviceLost_) {
                onDeviceLost_(lossStamp.empty() ? LocalTimeStamp() : lossStamp);
            }
            if (!report.isEmpty()) {
                ShowMessageText(nullptr, report, QStringLiteral("Application Error"),
                                MessageIcon::Error);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace velmora
