#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include <filesystem>
#include <fstream>

#include "pages/CColorListBox.h"
#include "pages/Tabpage5.h"
#include "protocol/CommandFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "serial/TerminalDevice.h"
#include "tests/app/ConsoleFixture.h"

namespace velmora::testing {
namespace {

class LinkKeeperTest : public ConsoleFixture {
protected:
    CColorListBox& Log() { return window->AlarmPage().AlarmLog(); }

    bool ShowsOpen() {
        return !Control(PageIndex::Status, str::kOpenPort)->isEnabled() &&
               Control(PageIndex::Status, str::kClosePort)->isEnabled();
    }

    // Pulls COM1 out from under the open console (its pseudo-terminal's master closes and its name
    // goes) and waits until the console has closed the port and waits for it.
    void LoseCom1() {
        com1.reset();
        ASSERT_TRUE(WaitFor([&] { return window->IsWaitingForLostPort(); }));
    }

    // A line of the alarm log: a time stamp, then string `id`, in `colour`.
    void ExpectLogLine(int row, int id, Rgb colour) {
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        const QString text = Log().Text(row);
        EXPECT_TRUE(stamp.match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(text.mid(19), QString::fromStdString(StringTable::Text(id, Language::Chinese)));
        EXPECT_EQ(Log().ColorRef(row), colour.ToColorRef()) << text.toStdString();
    }
};

TEST_F(LinkKeeperTest, ADevicePulledAndPutBackIsReopenedWithTheSameSettingsAndLogged) {
    StartConsole();
    auto* products = Control<QComboBox>(PageIndex::Status, ctl::status::kProductList);
    products->setCurrentIndex(products->findText("P18"));
    ASSERT_TRUE(OpenPort("COM1"));
    ASSERT_NO_FATAL_FAILURE(LoseCom1());

    // One error report, then the port is closed and the loss logged in red.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Application Error");
    EXPECT_FALSE(window->Link().IsOpen());
    EXPECT_FALSE(ShowsOpen());
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 1; }));
    ExpectLogLine(0, str::kLinkLost, kRed);

    // A fresh device appears under the same name.
    com1 = std::make_unique<FakeAntennaPort>(ports, 1);
    ASSERT_TRUE(WaitFor([&] { return window->Link().IsOpen() && ShowsOpen(); }));
    EXPECT_FALSE(window->IsWaitingForLostPort());
    EXPECT_EQ(window->Link().PortNumber(), 1u);
    EXPECT_EQ(window->Link().Line().baudRate, 115200u);
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 2; }));
    ExpectLogLine(1, str::kLinkRestored, kGreen);

    // The link works both ways again.
    com1->Write(ReportFrame(19, "  77.7"));
    ASSERT_TRUE(WaitFor([&] {
        return Control<QLineEdit>(PageIndex::Status, ctl::status::kCurrentAzimuthField)->text() ==
               QStringLiteral("77.7");
    }));
    Control<QPushButton>(PageIndex::Status, str::kStop)->click();
    const CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
    EXPECT_EQ(com1->Read(stop.size()),
              std::vector<std::uint8_t>(stop.data(), stop.data() + stop.size()));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(LinkKeeperTest, TheLossIsLoggedAtTheTimeItHappenedNotWhenItsErrorBoxWasClosed) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    // The operator reads the error report for a while before closing it.
    onMessage = [](const MessageRequest&) { QThread::sleep(4); };
    const qint64 lost = QDateTime::currentSecsSinceEpoch();
    ASSERT_NO_FATAL_FAILURE(LoseCom1());
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 1; }));
    ExpectLogLine(0, str::kLinkLost, kRed);
    const QDateTime logged =
        QDateTime::fromString(Log().Text(0).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(logged.isValid()) << Log().Text(0).toStdString();
    EXPECT_LE(logged.toSecsSinceEpoch() - lost, 2) << Log().Text(0).toStdString();
}

TEST_F(LinkKeeperTest, AnUnattendedConsoleReopensALostPortWhileItsErrorBoxIsStillOpen) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    // Nobody closes the error report: the device comes back and reports arrive meanwhile.
    bool reopenedWhileShown = false;
    bool reportShownWhileShown = false;
    onMessage = [&](const MessageRequest&) {
        if (!WaitFor([&] { return window->IsWaitingForLostPort(); })) {
            return;
        }
        com1 = std::make_unique<FakeAntennaPort>(ports, 1);
        reopenedWhileShown = WaitFor([&] { return window->Link().IsOpen() && Log().Count() == 2; });
        if (reopenedWhileShown) {
            com1->Write(ReportFrame(19, "  66.6"));
            reportShownWhileShown = WaitFor([&] {
                return Control<QLineEdit>(PageIndex::Status, ctl::status::kCurrentAzimuthField)
                           ->text() == QStringLiteral("66.6");
            });
        }
    };
    com1.reset();
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 1 && Log().Count() == 2; }));
    EXPECT_TRUE(reopenedWhileShown);
    EXPECT_TRUE(reportShownWhileShown);
    ExpectLogLine(0, str::kLinkLost, kRed);
    ExpectLogLine(1, str::kLinkRestored, kGreen);
    EXPECT_TRUE(ShowsOpen());
}

TEST_F(LinkKeeperTest, OpeningOrClosingByHandEndsTheWaitForALostPort) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    ASSERT_NO_FATAL_FAILURE(LoseCom1());

    // The operator moves on to another port and closes it again.
    ASSERT_TRUE(OpenPort("COM2"));
    EXPECT_FALSE(window->IsWaitingForLostPort());
    Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    EXPECT_FALSE(window->Link().IsOpen());

    // COM1 comes back and stays closed; a device that reappears is never taken from the operator.
    com1 = std::make_unique<FakeAntennaPort>(ports, 1);
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(window->Link().IsOpen());
    EXPECT_FALSE(ShowsOpen());
    EXPECT_EQ(Log().Count(), 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(LinkKeeperTest, ThePortListIsProbedAgainEachTimeItOpensKeepingTheChoice) {
    StartConsole();
    auto* list = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
    const auto items = [&] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            names << list->itemText(i);
        }
        return names;
    };
    list->setCurrentIndex(list->findText("COM2"));
    FakeAntennaPort com5(ports, 5);
    com10.reset();
    EXPECT_EQ(items(), (QStringList{"COM1", "COM10", "COM2"}));

    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(items(), (QStringList{"COM1", "COM2", "COM5"}));
    EXPECT_EQ(list->currentText(), "COM2");

    // The port the console holds cannot be probed but stays listed; a chosen port that has gone
    // gives way to the first one.
    ASSERT_TRUE(OpenPort("COM5"));
    com2.reset();
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(items(), (QStringList{"COM1", "COM5"}));
    EXPECT_EQ(list->currentText(), "COM5");
    list->setCurrentIndex(list->findText("COM1"));
    com1.reset();
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(items(), (QStringList{"COM5"}));
    EXPECT_EQ(list->currentText(), "COM5");
    EXPECT_TRUE(messages.empty());
}

TEST_F(LinkKeeperTest, PresentPortsLeftOutAreLoggedOnceWithTheirReason) {
    // COM5 is held by another program, COM6 is no serial device; COM8 is a link to nothing.
    FakeAntennaPort com5(ports, 5);
    int holder = OpenTerminalExclusively(com5.slaveName(), true);
    ASSERT_GE(holder, 0);
    { std::ofstream plainFile(ports.path() / "COM6"); }
    std::filesystem::create_symlink(ports.path() / "nowhere", ports.path() / "COM8");
    const QString com5Line =
        QString::fromStdString(" COM5（" + (ports.path() / "COM5").string() +
                               "）未列入端口列表：另一个程序正在使用该设备；请先关闭那个程序");
    const auto expectLine = [&](int row, const QString& text) {
        EXPECT_EQ(Log().Text(row).mid(19), text);
        EXPECT_EQ(Log().ColorRef(row), kRed.ToColorRef());
    };

    StartConsole();
    ASSERT_TRUE(WaitFor([&] { return Log().Count() >= 2; }));
    expectLine(0, com5Line);
    expectLine(1, QString::fromStdString(" COM6（" + (ports.path() / "COM6").string() +
                                         "）未列入端口列表：它不是串口设备"));

    // Probing again while nothing has changed says nothing, nor does the port the console holds.
    auto* list = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
    const auto probe = [list] {
        list->showPopup();
        list->hidePopup();
    };
    probe();
    probe();
    ASSERT_TRUE(OpenPort("COM1"));
    probe();
    // Once the other program lets COM5 go it is listed; taken again, it is told again, and that is
    // the next line.
    CloseTerminal(holder);
    probe();
    EXPECT_NE(list->findText("COM5"), -1);
    holder = OpenTerminalExclusively(com5.slaveName(), true);
    ASSERT_GE(holder, 0);
    probe();
    ASSERT_TRUE(WaitFor([&] { return Log().Count() >= 3; }));
    expectLine(2, com5Line);
    EXPECT_EQ(Log().Count(), 3);
    CloseTerminal(holder);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace velmora::testing
