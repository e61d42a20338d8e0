#pragma once

// What the page tests put around a page: a main window double with a real serial link and a real
// catalogue, a working directory of the test's own for satinfo.ini, the operator messages, and a
// lookup of the page's controls.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageHost.h"
#include "pages/PageSupport.h"
#include "serial/LineSettings.h"
#include "serial/SerialPort.h"
#include "tests/support/MessageRecorder.h"

namespace velmora::testing {

// The main window as the pages see it. The serial link is real; open it on a FakeAntennaPort.
class TestConsoleWindow : public PageHost, public SerialPortOwner {
public:
    ~TestConsoleWindow() override { serial_.Close(); }

    // Opens COM<number> as the Status page does for the first product and starts the monitor.
    bool OpenPort(unsigned number) {
        if (!serial_.Open(this, number, ConsoleLineSettings(BaudRateOfProduct(0)))) {
            return false;
        }
        if (!serial_.StartMonitor()) {
            serial_.Close();
            return false;
        }
        return true;
    }

    SerialPort& Serial() override { return serial_; }
    SerialPortOwner& SerialOwner() override { return *this; }
    std::vector<std::string>& SatelliteNames() override { return names_; }
    SatelliteCatalogue& Catalogue() override { return catalogue_; }
    void ReturnToStatus() override { ++returnCount; }
    void SendStop(QWidget* messageOwner) override {
        ++stopCount;
        stopOwner = messageOwner;
    }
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
    int stopCount = 0;
    QWidget* stopOwner = nullptr;
    int calibrationRequests = 0;
    // What CheckMaintenancePassword answers, and the words it was asked about.
    PasswordVerdict passwordVerdict = PasswordVerdict::Refused;
    std::vector<std::string> checkedPasswords;
    std::function<void()> onCatalogueChanged;

private:
    // Declared first, so it goes last, after everything that could still write through it.
    SerialPort serial_;
    std::vector<std::string> names_;
    SatelliteCatalogue catalogue_;
    std::mutex errorsLock_;
    std::vector<std::string> errors_;
};

// Makes a fresh temporary directory the working directory while it lives.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cwd-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~TemporaryWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` as the file `name` in this directory, byte for byte.
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
        file << bytes;
        if (!file) {
            throw std::runtime_error("cannot write " + name);
        }
    }

    std::string ReadFile(const std::string& name) const {
        std::ifstream file(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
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
