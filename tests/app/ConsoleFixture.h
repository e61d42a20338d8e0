#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/CVelmoraDlg.h"
#include "pages/PageSupport.h"
#include "protocol/StatusFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ReportFrame.h"

namespace velmora::testing {

// A status frame whose only data byte is `code`.
inline std::vector<std::uint8_t> CodeFrame(std::uint8_t type, std::uint8_t code) {
    return ReportFrame(type, std::string(1, static_cast<char>(code)));
}

// Processes GUI events until `done` holds or ten seconds have passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

// The main window over a ports directory with COM1, COM10 and COM2, in a chosen language, with
// every operator message recorded (`messages`, `onMessage`) instead of shown.
class ConsoleFixture : public ::testing::Test, protected MessageRecorder {
protected:
    void StartConsole(Language language = Language::Chinese) {
        StringTable::Load(language);
        com1 = std::make_unique<FakeAntennaPort>(ports, 1);
        com10 = std::make_unique<FakeAntennaPort>(ports, 10);
        com2 = std::make_unique<FakeAntennaPort>(ports, 2);
        window = std::make_unique<CVelmoraDlg>();
        window->show();
    }

    void TearDown() override {
        window.reset();
        StringTable::Load(Language::English);
    }

    template <typename T = QWidget>
    T* Control(PageIndex page, int id) {
        return FindControl<T>(window->Page(page), id);
    }

    // Selects `port` and presses Open; true when the port is open afterwards.
    bool OpenPort(const QString& port) {
        auto* list = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
        list->setCurrentIndex(list->findText(port));
        Control<QPushButton>(PageIndex::Status, str::kOpenPort)->click();
        return window->Link().IsOpen();
    }

    PortsDirectory ports;
    std::unique_ptr<FakeAntennaPort> com1;
    std::unique_ptr<FakeAntennaPort> com10;
    std::unique_ptr<FakeAntennaPort> com2;
    std::unique_ptr<CVelmoraDlg> window;
};

}  // namespace velmora::testing
