#include "pages/Tabpage1.h"

#include <array>

#include "pages/MessageBoxes.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "serial/ComPorts.h"
#include "serial/SerialPort.h"
#include "ui_Tabpage1.h"

namespace velmora {
namespace {

// The baud rate of each entry of the product list, in list order.
constexpr std::array<unsigned, 3> kProductBaudRates = {9600, 115200, 9600};

// The link is always 8 data bits, no parity, one stop bit, woken by received characters and CTS
// changes, with a 1024-byte write buffer and no timeouts (non-blocking reads).
constexpr unsigned kDataBits = 8;
constexpr std::uint32_t kPortEvents = kEventRxChar | kEventCts;
constexpr std::uint32_t kWriteBufferSize = 1024;

}  // namespace

Tabpage1::Tabpage1(PageHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::Tabpage1>()) {
    ui_->setupUi(this);
    ui_->signalBar->setRange(0, 1000);
    ui_->closeButton->setEnabled(false);
    SetCaptions(this, {1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132,
                       1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141, 1142, 1143});
    ui_->signalBar->setAccessibleName(LoadedText(5005));
    SetAccessibleNames(this);

    connect(ui_->openButton, &QPushButton::clicked, this, &Tabpage1::OnOpenPort);
    connect(ui_->closeButton, &QPushButton::clicked, this, &Tabpage1::OnClosePort);
    connect(ui_->autoSearchButton, &QPushButton::clicked, this, &Tabpage1::OnAutoSearch);
    connect(ui_->stopButton, &QPushButton::clicked, this, &Tabpage1::OnStop);
    connect(ui_->stowButton, &QPushButton::clicked, this, &Tabpage1::OnStow);
    connect(ui_->exitButton, &QPushButton::clicked, this, &Tabpage1::OnExit);
}

Tabpage1::~Tabpage1() = default;

unsigned Tabpage1::BaudRateOfProduct(int productIndex) {
    if (productIndex < 0 || productIndex >= static_cast<int>(kProductBaudRates.size())) {
        return 0;
    }
    return kProductBaudRates[static_cast<std::size_t>(productIndex)];
}

void Tabpage1::OnOpenPort() {
    if (ui_->portList->currentIndex() < 0) {
        return;
    }
    const std::optional<unsigned> port = ComPortNumber(ui_->portList->currentText().toStdString());
    const unsigned baudRate = BaudRateOfProduct(ui_->productList->currentIndex());
    SerialPort& serial = host_.Serial();
    if (!port || baudRate == 0 ||
        !serial.Open(&host_.SerialOwner(), *port, baudRate, Parity::None, kDataBits, StopBits::One,
                     kPortEvents, kWriteBufferSize, 0, 0, 0, 0, 0)) {
        ShowError(this, 3006);
        return;
    }
    if (!serial.StartMonitor()) {
        ShowError(this, 3007);
        serial.Close();
        return;
    }
    ui_->openButton->setEnabled(false);
    ui_->closeButton->setEnabled(true);
}

void Tabpage1::OnClosePort() {
    host_.Serial().Close();
    ui_->openButton->setEnabled(true);
    ui_->closeButton->setEnabled(false);
}

void Tabpage1::OnAutoSearch() {
    SendSimpleCommand(CommandCode::AutoSearch, this);
}

void Tabpage1::OnStop() {
    SendSimpleCommand(CommandCode::Stop, this);
}

void Tabpage1::OnStow() {
    SendSimpleCommand(CommandCode::Stow, this);
}

void Tabpage1::OnExit() {
    window()->close();
}

void Tabpage1::SendSimpleCommand(CommandCode code, QWidget* messageOwner) {
    if (!RequireOpenPort(host_, messageOwner)) {
        return;
    }
    const CommandFrame frame = BuildSimpleCommand(code);
    host_.Serial().WriteToPort(frame.data(), frame.size());
}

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
