#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/StatusDecoder.h"

namespace velmora {

// Hands decoded reports to a sink that may only be used on the GUI thread (the antenna view's
// model). A report made on the GUI thread goes through at once. Reports made on another thread (a
// link that decodes on its own thread) are queued in order and handed over together at the end of
// the display frame in which the first of them came, so a fast link wakes the GUI thread once a
// frame rather than once a report; nothing is armed while no report comes. Create it on the GUI
// thread.
class GuiThreadStatusSink : public QObject, public StatusSink {
public:
    explicit GuiThreadStatusSink(StatusSink& target, QObject* parent = nullptr);

    void SetField(AntennaField field, const std::string& text) override;
    void SetSignalBar(int position) override;
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override;
    void AddLogLine(const std::string& text, Rgb colour) override;
    void SetCompassEnabled(bool enabled) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;

    // GUI thread: hands over every queued report now.
    void Flush();

private:
    using Report = std::function<void(StatusSink&)>;

    void Deliver(Report report);

    StatusSink& target_;
    std::mutex lock_;
    std::vector<Report> queued_;
    // A flush is due: the timer runs or has been asked to start.
    bool armed_ = false;
    QTimer flushTimer_;
};

}  // namespace velmora
