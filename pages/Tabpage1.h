#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "serial/ComPorts.h"

namespace Ui {
class Tabpage1;
}

class QComboBox;
class QProgressBar;

namespace velmora {

class PageHost;

// The Status page: product and port choice, opening and closing the link, the live antenna state
// (written by the main window from the status reports, never by the page), the everyday
// commands automatic search, stop, stow and exit, and the button that opens the antenna view.
// GUI thread only.
class Tabpage1 : public QWidget {
    Q_OBJECT

public:
    // Sets the signal bar's range to 0 to 1000, disables the close button and sets the captions.
    explicit Tabpage1(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage1() override;

    // The open button: opens the selected port with the console's line settings at the selected
    // product's baud rate (8 data bits, no parity, one stop bit), and starts its monitor thread.
    // Nothing happens without a selected port; str::kPortOpenFailed when the device cannot be
    // opened, str::kMonitorStartFailed when the thread cannot start.
    void OnOpenPort();
    // The close button: closes the port (waiting for the monitor thread) and re-enables the open
    // button.
    void OnClosePort();
    // Probes the ports again (the port list does it each time the operator opens it): keeps the
    // current choice when it is still there, otherwise selects the first entry. The port this
    // console holds open stays listed. Present devices left out are told with PortsLeftOut.
    void RefillPortList();
    // Shows the port open (the open button disabled, the close button enabled) or closed, for a
    // link opened or closed without the buttons.
    void ShowPortOpen(bool open);
    // Auto point, Stop, Stow: str::kOpenPortFirst when the port is closed, otherwise the command's
    // frame.
    void OnAutoSearch();
    void OnStop();
    void OnStow();
    // Exit: closes the main window.
    void OnExit();

    // The port list and the product list that the main window fills at start.
    QComboBox& PortList();
    QComboBox& ProductList();
    // The signal bar.
    QProgressBar& SignalBar();

signals:
    // The devices that are there but that a probe left out of the port list: for each a line with
    // the reason and, where the operator can do something about it, a line that says what; in the
    // loaded language, each beginning with a blank (a time stamp goes before it). Only devices that
    // were not left out for the same reason by the probe before: an operator who opens the list
    // again and again reads each once.
    void PortsLeftOut(const QStringList& lines);

private:
    void TellLeftOut(std::vector<LeftOutPort> leftOut);

    PageHost& host_;
    std::unique_ptr<Ui::Tabpage1> ui_;
    // What the last probe left out.
    std::vector<LeftOutPort> leftOut_;
};

}  // namespace velmora
