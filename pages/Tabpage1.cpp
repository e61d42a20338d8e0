/*
 * Turns the operator's clicks into calls on the host, which opens and closes the link and sends
 * the frames, and mirrors the result in the open and close buttons. The port list is rebuilt from
 * a new probe whenever its popup is about to open, and the port the host reports open is merged
 * in. What a probe left out is kept until the next one, so that PortsLeftOut carries only news.
 * The live values are not written here; the accessors at the end hand out the widgets instead.
 */
#include "pages/Tabpage1.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pages/CPortListBox.h"
#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/CommandFrame.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/PortProbe.h"
#include "ui_Tabpage1.h"

namespace velmora {

// The page keeps a reference to the host and does not own it, so the host must outlive the page.
Tabpage1::Tabpage1(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage1>()) {
    ui_->setupUi(this);
    ui_->signalBar->setRange(0, 1000);
    ui_->closeButton->setEnabled(false);
    SetCaptions(this, {str::kProduct,
                       str::kPort,
                       str::kOpenPort,
                       str::kClosePort,
                       str::kSatelliteInformation,
                       str::kSignalLevel,
                       str::kSatelliteName,
                       str::kOrbit,
                       str::kPolarizationMode,
                       str::kSignalFrequency,
                       str::kAntennaStatus,
                       str::kLocalLongitude,
                       str::kLocalLatitude,
                       str::kCurrentAzimuth,
                       str::kCurrentElevation,
                       str::kCurrentPolarization,
                       str::kTargetAzimuth,
                       str::kTargetElevation,
                       str::kTargetPolarization,
                       str::kAutoPoint,
                       str::kStop,
                       str::kStow,
                       str::kExit,
                       str::kAntennaView});
    ui_->signalBar->setAccessibleName(LoadedText(str::kSignalBarName));
    SetAccessibleNames(this);

    connect(ui_->portList, &CPortListBox::AboutToShowPopup, this, &Tabpage1::RefillPortList);
    connect(ui_->openButton, &QPushButton::clicked, this, &Tabpage1::OnOpenPort);
    connect(ui_->closeButton, &QPushButton::clicked, this, &Tabpage1::OnClosePort);
    connect(ui_->autoSearchButton, &QPushButton::clicked, this, &Tabpage1::OnAutoSearch);
    connect(ui_->stopButton, &QPushButton::clicked, this, &Tabpage1::OnStop);
    connect(ui_->stowButton, &QPushButton::clicked, this, &Tabpage1::OnStow);
    connect(ui_->exitButton, &QPushButton::clicked, this, &Tabpage1::OnExit);
    connect(ui_->antennaViewButton, &QPushButton::clicked, this,
            [this] { host_.OpenAntennaView(); });
}

Tabpage1::~Tabpage1() = default;

void Tabpage1::OnOpenPort() {
    if (ui_->portList->currentIndex() < 0) {
        return;
    }
    const std::optional<unsigned> port = ComPortNumber(ui_->portList->currentText().toStdString());
    const unsigned baudRate = BaudRateOfProduct(ui_->productList->currentIndex());
    // A list text without a port number, or a product row whose baud rate is 0, counts as
    // PortFailed without the host being called.
    const LinkOpening opening =
        port && baudRate != 0 ? host_.OpenLink(*port, baudRate) : LinkOpening::PortFailed;
    switch (opening) {
        case LinkOpening::Opened:
            ShowPortOpen(true);
            break;
        case LinkOpening::PortFailed:
            ShowError(this, str::kPortOpenFailed);
            break;
        case LinkOpening::MonitorFailed:
            ShowError(this, str::kMonitorStartFailed);
            break;
        // These two outcomes leave the buttons as they were and show no box from here.
        case LinkOpening::Cancelled:
        case LinkOpening::Refused:
            break;
    }
}

void Tabpage1::OnClosePort() {
    host_.CloseLink();
    ShowPortOpen(false);
}

void Tabpage1::RefillPortList() {
    std::vector<LeftOutPort> leftOut;
    std::vector<std::string> names = ProbeComPorts(&leftOut);
    // The port held open here is in use, so the probe cannot list it; it is still the choice.
    if (const std::optional<unsigned> number = host_.OpenPortNumber()) {
        const std::string open = ComPortName(*number);
        if (std::find(names.begin(), names.end(), open) == names.end()) {
            // upper_bound needs the names in plain text order, and inserting at its result keeps
            // that order. Text order is not number order: with the same prefix, a name ending in
            // 10 goes before one ending in 3.
            names.insert(std::upper_bound(names.begin(), names.end(), open), open);
        }
        std::erase_if(leftOut, [&](const LeftOutPort& port) { return port.number == *number; });
    }
    // This comes before the early return below, so the left-out devices are recorded and told even
    // when the list itself has not changed.
    TellLeftOut(std::move(leftOut));
    QComboBox& list = *ui_->portList;
    QStringList entries;
    for (const std::string& name : names) {
        entries << QString::fromStdString(name);
    }
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) {
        shown << list.itemText(i);
    }
    // An unchanged list is not rebuilt, but one that has entries and no selection goes on, so that
    // a port gets selected.
    if (entries == shown && (list.currentIndex() >= 0 || entries.isEmpty())) {
        return;
    }
    // The choice is carried over by text, because a port's row moves when another port appears or
    // vanishes before it.
    const QString current = list.currentText();
    list.clear();
    list.addItems(entries);
    const int kept = list.findText(current);
    list.setCurrentIndex(kept >= 0 ? kept : (list.count() > 0 ? 0 : -1));
}

void Tabpage1::TellLeftOut(std::vector<LeftOutPort> leftOut) {
    QStringList lines;
    for (const LeftOutPort& port : leftOut) {
        if (std::find(leftOut_.begin(), leftOut_.end(), port) != leftOut_.end()) {
            continue;
        }
        const std::string name = ComPortName(port.number);
        lines << QString::fromStdString(PortNotListedText(name, port.probe, StringTable::Loaded()));
        if (const std::string remedy = PortRemedyText(name, port.probe, StringTable::Loaded());
            !remedy.empty()) {
            lines << QString::fromStdString(remedy);
        }
    }
    // The record is replaced after the comparison, not added to, so a device missing from one
    // probe is told again when it returns.
    leftOut_ = std::move(leftOut);
    if (!lines.isEmpty()) {
        emit PortsLeftOut(lines);
    }
}

void Tabpage1::ShowPortOpen(bool open) {
    ui_->openButton->setEnabled(!open);
    ui_->closeButton->setEnabled(open);
}

void Tabpage1::OnAutoSearch() {
    host_.SendCommand(BuildSimpleCommand(CommandCode::AutoSearch), this);
}

void Tabpage1::OnStop() {
    host_.SendCommand(BuildSimpleCommand(CommandCode::Stop), this);
}

void Tabpage1::OnStow() {
    host_.SendCommand(BuildSimpleCommand(CommandCode::Stow), this);
}

void Tabpage1::OnExit() {
    // This closes the top-level window that contains the page, and its close event may still be
    // refused.
    window()->close();
}

// The references point at widgets of this page, so callers must not delete them or use them after
// the page is gone.
QComboBox& Tabpage1::PortList() {
    return *ui_->portList;
}

QComboBox& Tabpage1::ProductList() {
    return *ui_->productList;
}

QProgressBar& Tabpage1::SignalBar() {
    return *ui_->signalBar;
}

}  // namespace velmora
