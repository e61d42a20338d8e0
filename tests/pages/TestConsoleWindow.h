#pragma once

// What the page tests put around a page: a main window double with a real serial link and a real
// catalogue, a working directory of the test's own for satinfo.ini, the operator messages, and a
// lookup of the page's controls.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "protocol/CommandFrame.h"
#include "protocol/SatelliteNames.h"
#include "serial/LineSettings.h"
#include "serial/SerialPort.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TemporaryWorkingDirectory.h"

namespace velmora::testing {

// The main window as the pages see it. The serial link is real; open it on a FakeAntennaPort.
class TestConsoleWindow : public PageHost, public SerialPortOwner {
public:
    ~TestConsoleWindow() override { serial_.Close(); }

    // Opens COM<number> as the Status page does for the first product and starts the monitor.
    bool OpenPort(unsigned number) {
        return OpenLink(number, BaudRateOfProduct(0)) == LinkOpening::Opened;
    }

    LinkOpening OpenLink(unsigned portNumber, unsigned baudRate) override {
        if (!serial_.Open(this, portNumber, ConsoleLineSettings(baudRate))) {
            return LinkOpening::PortFailed;
        }
        if (!serial_.StartMonitor()) {
            serial_.Close();
            return LinkOpening::MonitorFailed;
        }
        return LinkOpening::Opened;
    }
    void CloseLink() override { serial_.Close(); }
    std::optional<unsigned> OpenPortNumber() const override {
        return serial_.IsOpen() ? std::optional<unsigned>(serial_.PortNumber()) : std::nullopt;
    }
    // The link as a test sees it from outside the pages.
    SerialPort& Link() { return serial_; }

    SatelliteNames& Names() override { return names_; }
    // The names as they are now.
    std::vector<std::string> NameList() const { return *names_.Current(); }
    SatelliteCatalogue& Catalogue() override { return catalogue_; }
    void ReturnToStatus() override { ++returnCount; }
    void CatalogueChanged() override {
        if (onCatalogueChanged) {
            onCatalogueChanged();
        }
    }
    void RequestCalibration() override { ++calibrationRequests; }
    bool MaintenancePasswordSet() override { return passwordVerdict != PasswordVerdict::NotSet; }
    PasswordVerdict CheckMaintenancePassword(const std::string& typed) override {
        checkedPasswords.push_back(typed);
        return passwordVerdict;
    }
    std::optional<GroundPosition> KnownPosition() override { return knownPosition; }
    void OpenAntennaView() override { ++antennaViewCount; }

    void HandOffFrame(StatusFrame) override {}
    void ReportError(const std::string& text) override {
        const std::lock_guard<std::mutex> lock(errorsLock_);
        errors_.push_back(text);
    }
    void ServeUntil(const std::function<bool()>& finished) override {
        while (!finished()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }
    void WakeOwner() override {
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    }

    std::vector<std::string> errors() {
        const std::lock_guard<std::mutex> lock(errorsLock_);
        return errors_;
    }

    int returnCount = 0;
    int antennaViewCount = 0;
    std::optional<GroundPosition> knownPosition;
    int calibrationRequests = 0;
    // What CheckMaintenancePassword answers, and the words it was asked about.
    PasswordVerdict passwordVerdict = PasswordVerdict::Refused;
    std::vector<std::string> checkedPasswords;
    std::function<void()> onCatalogueChanged;

protected:
    bool IsLinkOpen() const override { return serial_.IsOpen(); }
    void WriteFrame(const CommandFrame& frame) override {
        serial_.WriteToPort(frame.data(), frame.size());
    }

private:
    // Declared first, so it goes last, after everything that could still write through it.
    SerialPort serial_;
    SatelliteNames names_;
    SatelliteCatalogue catalogue_;
    std::mutex errorsLock_;
    std::vector<std::string> errors_;
};

// The control with dialog id `id` on `page`, as a T; a failed expectation naming the id, and
// nullptr, when there is none of that type.
template <typename T>
T* ExpectControl(const QWidget* page, int id) {
    T* control = FindControl<T>(page, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

}  // namespace velmora::testing
