#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <string>

#include "serial/SerialPort.h"

namespace velmora {

class ConsoleReceiver;

// The owner of the console's serial link on the GUI thread. Every received block goes to the
// console's receiver, which validates and decodes it on the monitor thread itself (so the monitor
// waits for each); what it shows reaches the widgets through the GUI thread's own handling. Every
// error report is carried over to the GUI thread with a blocking queued call, so the monitor thread
// waits until the error box is closed. Create it on the GUI thread; it must outlive the link's last
// Close.
class GuiSerialOwner : public QObject, public SerialPortOwner {
public:
    // Every block the link delivers goes to `receiver`; `onDeviceLost` runs on the GUI thread,
    // later, when the link has reported that its device has gone, with the local time stamp of the
    // loss: when its error report was raised, not when the operator closed that box.
    GuiSerialOwner(ConsoleReceiver& receiver,
                   std::function<void(const std::string& lossStamp)> onDeviceLost,
                   QObject* parent = nullptr);

    // SerialPortOwner.
    void HandOffFrame(StatusFrame block) override;
    // Shows `text` in an error box captioned "Application Error", without a parent window.
    void ReportError(const std::string& text) override;
    // The same box, but the monitor thread does not wait for it: it is shown once the loss that
    // follows has closed the port, which is then reopened while the operator has not yet read it.
    void ReportLoss(const std::string& text) override;
    void ServeUntil(const std::function<bool()>& finished) override;
    void WakeOwner() override;
    void DeviceLost() override;
    // Logs the notice in the alarm log.
    void Notice(const LinkNotice& notice) override;

private:
    // Runs `work` on the GUI thread and returns when it is done.
    void RunOnGuiThread(const std::function<void()>& work);
    // The local time of an error report, for the loss that may follow it.
    void StampReport();

    ConsoleReceiver& receiver_;
    std::function<void(const std::string&)> onDeviceLost_;
    // The time stamp of the last error report: the loss is told after its report, which an earlier
    // report's box may hold up.
    std::mutex reportLock_;
    std::string reportStamp_;
    // The report of a loss, shown when the loss is handled.
    QString lossReport_;
};

}  // namespace velmora
