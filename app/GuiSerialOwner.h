#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "serial/SerialPort.h"

namespace velmora {

// The owner of the console's serial link on the GUI thread: every received block and every error
// report of the monitor thread is carried over to the GUI thread with a blocking queued call, so
// the monitor thread waits until the block is decoded or the error box is closed. Create it on the
// GUI thread; it must outlive the link's last Close.
class GuiSerialOwner : public QObject, public SerialPortOwner {
public:
    using FrameHandler = std::function<void(const StatusFrame& block)>;

    // `onFrame` runs on the GUI thread for every block the link delivers; `onDeviceLost` runs
    // there, later, when the link has reported that its device has gone.
    GuiSerialOwner(FrameHandler onFrame, std::function<void()> onDeviceLost,
                   QObject* parent = nullptr);

    // SerialPortOwner.
    void HandOffFrame(StatusFrame block) override;
    // Queues the block for the GUI thread and returns at once; the GUI thread completes it.
    bool BeginHandOff(StatusFrame block, HandOffCompletion& completion) override;
    // Shows `text` in an error box captioned "Application Error", without a parent window.
    void ReportError(const std::string& text) override;
    void ServeUntil(const std::function<bool()>& finished) override;
    void WakeOwner() override;
    void DeviceLost() override;

private:
    // Runs `work` on the GUI thread and returns when it is done.
    void RunOnGuiThread(const std::function<void()>& work);

    FrameHandler onFrame_;
    std::function<void()> onDeviceLost_;
};

}  // namespace velmora
