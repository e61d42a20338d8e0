/*
 * Drives the main window against a simulated serial line: the tests press buttons and read the
 * frames that come out at the antenna's end, or write reports there and watch the pages, panes and
 * log. Reports are read on a monitor thread, handed to the GUI thread and shown with a display
 * frame, so checks on them wait, while the effects of a button are checked at once. Message boxes
 * are collected in the fixture's list, and a hook can look at the window at the moment one is
 * shown. The console has to be started before a port is opened, and a test that counts messages
 * per step clears the list between steps.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "pages/CColorListBox.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage5.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "serial/ComPorts.h"
#include "serial/TerminalDevice.h"
#include "tests/app/ConsoleFixture.h"

namespace velmora::testing {
namespace {

using StatusLinkTest = ConsoleFixture;

// Six header characters, then a length that counts the code and the 0xAA after it, then the low
// byte of the sum from the length on: 0x02 + 0x82 + 0xAA is 0x12E, so the frame ends in 0x2E.
const std::vector<std::uint8_t> kStopFrame = {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x82, 0xAA, 0x2E};
const std::vector<std::uint8_t> kStowFrame = {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x83, 0xAA, 0x2F};
const std::vector<std::uint8_t> kAutoSearchFrame = {'$', 't',  'a',  'v',  'i',
                                                    'x', 0x02, 0x97, 0xAA, 0x43};

// The control must be a QLineEdit; qobject_cast gives null for another type or a missing control,
// and the result is used unchecked.
QString Text(QWidget* control) {
    return qobject_cast<QLineEdit*>(control)->text();
}

TEST_F(StatusLinkTest, OpenAndCloseSwapTheButtonsAndTheSamePortOpensAgain) {
    StartConsole();
    auto* open = Control(PageIndex::Status, str::kOpenPort);
    auto* close = Control<QPushButton>(PageIndex::Status, str::kClosePort);
    // The second round shows that closing released the device, since the same port has to open
    // again, and that the buttons return to the state they started from.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(OpenPort("COM10")) << "round " << round;
        EXPECT_FALSE(open->isEnabled());
        EXPECT_TRUE(close->isEnabled());
        close->click();
        EXPECT_FALSE(window->Link().IsOpen());
        EXPECT_TRUE(open->isEnabled());
        EXPECT_FALSE(close->isEnabled());
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusLinkTest, CommandsWithThePortClosedShow3005AndWriteNothing) {
    StartConsole();
    for (const int button : {str::kAutoPoint, str::kStop, str::kStow}) {
        // Cleared for each button, so that a count of one means this press raised exactly one
        // message.
        messages.clear();
        Control<QPushButton>(PageIndex::Status, button)->click();
        ASSERT_EQ(messages.size(), 1u) << "button " << button;
        EXPECT_EQ(messages[0].textId, str::kOpenPortFirst);
        EXPECT_EQ(messages[0].caption,
                  QString::fromStdString(StringTable::Text(str::kErrorCaption, Language::Chinese)));
        EXPECT_EQ(messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(messages[0].parent, window->Page(PageIndex::Status));
    }
    EXPECT_TRUE(com1->NothingWritten());
}

TEST_F(StatusLinkTest, APortThatDisappearedShows3006AndStaysClosed) {
    StartConsole();
    // The antenna's end goes away after the console has started, so the port disappears from under
    // a running program.
    com2.reset();
    EXPECT_FALSE(OpenPort("COM2"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].textId, str::kPortOpenFailed);
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(Control(PageIndex::Status, str::kOpenPort)->isEnabled());
    EXPECT_FALSE(Control(PageIndex::Status, str::kClosePort)->isEnabled());
    // A failed opening must leave the link closed: Stop then asks for a port to be opened first,
    // just as if none had been tried.
    messages.clear();
    Control<QPushButton>(PageIndex::Status, str::kStop)->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].textId, str::kOpenPortFirst);
}

TEST_F(StatusLinkTest, StopStowAndAutoSearchWriteTheirExactFrames) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    // The frames are held by reference to the constants above, which outlive the table.
    const struct {
        int button;
        const std::vector<std::uint8_t>& frame;
    } cases[] = {
        {str::kStop, kStopFrame}, {str::kStow, kStowFrame}, {str::kAutoPoint, kAutoSearchFrame}};
    for (const auto& [button, frame] : cases) {
        Control<QPushButton>(PageIndex::Status, button)->click();
        EXPECT_EQ(com1->Read(frame.size()), frame) << "button " << button;
    }
    // The Manual page's Stop sends the same frame.
    Control<QPushButton>(PageIndex::Manual, str::kManualStop)->click();
    EXPECT_EQ(com1->Read(kStopFrame.size()), kStopFrame);
    // Read took exactly the expected number of bytes each time, so this catches anything sent
    // beyond the four frames.
    EXPECT_TRUE(com1->NothingWritten());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusLinkTest, ProductChoosesTheBaudRateWithEightDataBitsNoParityOneStopBit) {
    StartConsole();
    const struct {
        const char* product;
        speed_t speed;
    } cases[] = {{"P18", B115200}, {"Q07", B9600}, {"P12", B9600}};
    for (const auto& [product, speed] : cases) {
        // The product is chosen before the port is opened, and the port is closed at the end of
        // each round, so every case gets an opening of its own with its speed.
        auto* products = Control<QComboBox>(PageIndex::Status, ctl::status::kProductList);
        products->setCurrentIndex(products->findText(product));
        ASSERT_TRUE(OpenPort("COM1")) << product;
        // The console holds the device exclusively; a second descriptor is only for reading its
        // line settings, which an unprivileged process is refused.
        const std::string device = std::filesystem::read_symlink(ports.path() / "COM1");
        // O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK
        // keeps open from waiting for a carrier.
        const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            GTEST_SKIP() << "the line settings of an exclusively held device need root to read";
        }
        termios settings{};
        ASSERT_EQ(tcgetattr(fd, &settings), 0);
        ::close(fd);
        EXPECT_EQ(cfgetospeed(&settings), speed) << product;
        // CSIZE masks a field of several bits, so it is compared with CS8 as a whole. The two
        // flags after it are single bits: PARENB clear means no parity, and CSTOPB clear means one
        // stop bit.
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << product;
        EXPECT_EQ(settings.c_cflag & PARENB, 0u) << product;
        EXPECT_EQ(settings.c_cflag & CSTOPB, 0u) << product;
        Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    }
}

TEST_F(StatusLinkTest, ReportsReachTheirControlsPanesAndLog) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    auto* statusAzimuth = Control(PageIndex::Status, ctl::status::kCurrentAzimuthField);
    auto* manualAzimuth = Control(PageIndex::Manual, ctl::manual::kAzimuthField);
    ASSERT_NE(manualAzimuth, nullptr);
    auto* bar = Control<QProgressBar>(PageIndex::Status, ctl::status::kSignalBar);
    CColorListBox& log = window->AlarmPage().AlarmLog();

    com1->Write(ReportFrame(19, "  12.5"));
    ASSERT_TRUE(WaitFor([&] { return Text(statusAzimuth) == "12.5"; }));
    // Checked without a further wait: one report has to update the Status and Manual pages
    // together.
    EXPECT_EQ(Text(manualAzimuth), "12.5");

    com1->Write(ReportFrame(22, "  2.50"));
    ASSERT_TRUE(WaitFor(
        [&] { return Text(Control(PageIndex::Status, ctl::status::kSignalField)) == "2.50"; }));
    // The bar counts in hundredths, so 2.50 stands at 250.
    EXPECT_EQ(bar->value(), 250);
    EXPECT_EQ(Text(Control(PageIndex::Manual, ctl::manual::kSignalField)), "2.50");

    // The hemisphere letter is turned into words in the console's language, here Chinese, and the
    // figure is kept as sent.
    com1->Write(ReportFrame(11, "E105.50"));
    ASSERT_TRUE(WaitFor([&] {
        return Text(Control(PageIndex::Status, ctl::status::kOrbitField)) == "东经105.50";
    }));

    com1->Write(CodeFrame(23, 3));
    ASSERT_TRUE(WaitFor([&] { return window->PaneLabel(Pane::Lock).text() == "锁定卫星"; }));
    EXPECT_EQ(window->PaneLabel(Pane::Lock).palette().color(QPalette::WindowText),
              QColor(0, 0, 255));

    // A link failure: the event pane and the log, both red, the newest line selected.
    com1->Write(CodeFrame(24, 1));
    ASSERT_TRUE(WaitFor([&] { return log.Count() == 1; }));
    // Only the end is compared, because the line has more text in front of the message. The event
    // pane must repeat the whole line, including that part.
    EXPECT_TRUE(log.Text(0).endsWith(" 倾角仪通信失败"));
    EXPECT_EQ(log.ColorRef(0), kRed.ToColorRef());
    EXPECT_EQ(window->PaneLabel(Pane::Event).text(), log.Text(0));
    EXPECT_EQ(window->PaneLabel(Pane::Event).palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    // Value 0 of the same report ends the failure. It adds a green line instead of changing the
    // red one, and the selection moves on to it.
    com1->Write(CodeFrame(24, 0));
    ASSERT_TRUE(WaitFor([&] { return log.Count() == 2; }));
    EXPECT_EQ(log.ColorRef(1), kGreen.ToColorRef());
    EXPECT_EQ(log.SelectedRow(), 1);
    // "Normal" is logged only: the pane still shows the failure.
    EXPECT_EQ(window->PaneLabel(Pane::Event).text(), log.Text(0));

    // Clear empties the log; the next line is the first again, and selected.
    Control<QPushButton>(PageIndex::AlarmLog, str::kClearLog)->click();
    EXPECT_EQ(log.Count(), 0);
    com1->Write(CodeFrame(26, 1));
    ASSERT_TRUE(WaitFor([&] { return log.Count() == 1; }));
    EXPECT_EQ(log.SelectedRow(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusLinkTest, ABurstOfReportsShowsTheLastValueAndEveryLogLineInOrderThenGoesQuiet) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    CColorListBox& log = window->AlarmPage().AlarmLog();
    // Far more reports than display frames: a link failure and its end, turn about, each logged,
    // and an azimuth between them.
    constexpr int kPairs = 150;
    // All reports are collected first and written in one go, so that they arrive faster than the
    // window can show them one by one.
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < kPairs; ++i) {
        char azimuth[8];
        // Pads to the six characters a report carries: the first value is "   0.5" and the last "
        // 149.5". With the terminator that takes seven of the eight bytes.
        std::snprintf(azimuth, sizeof azimuth, "%6.1f", i + 0.5);
        // An even i gives code 1, the failure, and an odd i gives 0, its end, so the log must
        // alternate red and green starting with red.
        for (const auto& frame : {CodeFrame(24, (i + 1) % 2), ReportFrame(19, azimuth)}) {
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
    }
    com1->Write(burst);
    ASSERT_TRUE(WaitFor([&] { return log.Count() == kPairs; }));
    for (int row = 0; row < kPairs; ++row) {
        EXPECT_EQ(log.ColorRef(row), (row % 2 == 0 ? kRed : kGreen).ToColorRef()) << row;
    }
    EXPECT_EQ(log.SelectedRow(), kPairs - 1);
    // Azimuths in between may be skipped by the display, so just the last one, 149 + 0.5, is
    // required; log lines may not be skipped, hence the exact count above.
    EXPECT_TRUE(WaitFor([&] {
        return Text(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField)) == "149.5";
    }));
    // Once the reports stop, nothing stays armed.
    EXPECT_TRUE(WaitFor([&] { return window->Receiver().IsIdle(); }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusLinkTest, InvalidFramesAreDroppedSilently) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    std::vector<std::uint8_t> badSum = ReportFrame(19, "  99.9");
    // Flips one bit of the checksum, the last of the frame's 16 bytes, and leaves the rest
    // correct.
    badSum[15] ^= 0x01;
    std::vector<std::uint8_t> badHeader = ReportFrame(19, "  88.8");
    badHeader[1] = 'T';
    // The checksum is computed again after the header was changed, so the header is the one thing
    // wrong with this frame.
    badHeader[15] = StatusChecksum(*reinterpret_cast<const StatusFrame*>(badHeader.data()));
    com1->Write(badSum);
    com1->Write(badHeader);
    // Acts as a marker. Frames are handled in order, so once this elevation shows, both bad frames
    // have been dealt with and an empty azimuth means they were dropped. It also shows that
    // reception recovers after them.
    com1->Write(ReportFrame(20, "  45.0"));
    ASSERT_TRUE(WaitFor([&] {
        return Text(Control(PageIndex::Status, ctl::status::kCurrentElevationField)) == "45.0";
    }));
    EXPECT_EQ(Text(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField)), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusLinkTest, CalibrationMessageHoldsUpReceptionUntilClosed) {
    StartConsole(Language::English);
    ASSERT_TRUE(OpenPort("COM1"));
    auto* azimuth = Control(PageIndex::Status, ctl::status::kCurrentAzimuthField);
    // Starts with a value the field cannot hold here, so that a hook that was not called is told
    // apart from an empty field.
    QString azimuthWhileOpen = "unset";
    // Runs while the message is being shown and so records what the field held at that moment.
    onMessage = [&](const MessageRequest&) { azimuthWhileOpen = Text(azimuth); };
    // Both frames go out in one write, so the azimuth is already on its way behind the calibration
    // report when the message appears.
    std::vector<std::uint8_t> bytes = CodeFrame(39, 21);
    const std::vector<std::uint8_t> after = ReportFrame(19, "  30.0");
    bytes.insert(bytes.end(), after.begin(), after.end());
    com1->Write(bytes);
    ASSERT_TRUE(WaitFor([&] { return Text(azimuth) == "30.0"; }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromStdString(StringTable::Text(
                                    str::kCompassCalibrationPrompt, Language::English)));
    EXPECT_EQ(messages[0].caption, "Information");
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages[0].parent, window.get());
    // The report that followed waited until the box was closed.
    EXPECT_EQ(azimuthWhileOpen, "");
    EXPECT_TRUE(window->PaneLabel(Pane::Event)
                    .text()
                    .endsWith(QString::fromStdString(
                        StringTable::Text(str::kCompassCalibrationPrompt, Language::English))));
}

TEST_F(StatusLinkTest, ALostDeviceIsReportedOnTheGuiThreadAsAnApplicationError) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    QThread* const guiThread = QThread::currentThread();
    std::vector<QThread*> shownOn;
    onMessage = [&](const MessageRequest&) { shownOn.push_back(QThread::currentThread()); };
    // The antenna's end goes away: the monitor thread sees the hang-up and reports it.
    com1.reset();
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].caption, "Application Error");
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages[0].parent, nullptr);
    // The loss is noticed on the monitor thread, but a message box belongs on the GUI thread; the
    // hook recorded where it was really shown.
    EXPECT_EQ(shownOn[0], guiThread);
    // Losing the device does not take away the Close button's work: the link still has to end up
    // closed.
    Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    EXPECT_FALSE(window->Link().IsOpen());
}

TEST_F(StatusLinkTest, ClosingThePortKeepsTheLastValues) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    com1->Write(ReportFrame(21, " -3.25"));
    ASSERT_TRUE(WaitFor([&] {
        return Text(Control(PageIndex::Status, ctl::status::kCurrentPolarizationField)) == "-3.25";
    }));
    // Closing must not clear the fields, on the Status page or on the Manual page, so the last
    // known position stays readable.
    Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
    EXPECT_EQ(Text(Control(PageIndex::Status, ctl::status::kCurrentPolarizationField)), "-3.25");
    EXPECT_EQ(Text(Control(PageIndex::Manual, ctl::manual::kPolarizationField)), "-3.25");
}

TEST_F(StatusLinkTest, ASecondClosePressedWhileTheFirstServesAHandOffEndsBoth) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    auto* close = Control<QPushButton>(PageIndex::Status, str::kClosePort);
    // The second press is queued before the monitor thread hands a frame off, so the first Close
    // serves it while it waits for that hand-off.
    QMetaObject::invokeMethod(close, &QPushButton::click, Qt::QueuedConnection);
    com1->Write(ReportFrame(19, "  12.5"));
    QElapsedTimer read;
    read.start();
    // Sleeps instead of running the event loop, which would serve the queued press too early. 16
    // bytes are one whole azimuth report, so afterwards the monitor thread has a frame to hand
    // over while the GUI thread is still busy here.
    while (window->Link().Counters().bytesRead < 16 && read.elapsed() < 10000) {
        QThread::msleep(1);
    }
    ASSERT_GE(window->Link().Counters().bytesRead, 16u);

    // Without a stuck wait the watchdog never fires; if it does, its wake lets the test end.
    bool stuck = false;
    // Its timeout can be delivered only while events are being served, which is what the first
    // Close does during its wait. WakeOwner then ends that wait, and the flag makes the test fail
    // instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stuck = true;
        window->LinkOwner().WakeOwner();
    });
    watchdog.start(10000);
    // Called directly, so it returns once the close is complete; the queued press is served inside
    // it, and the buttons must still end up as after a single close.
    close->click();
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(window->Link().IsOpen());
    EXPECT_TRUE(Control(PageIndex::Status, str::kOpenPort)->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    // The frame served during the close is shown with the next display frame.
    EXPECT_TRUE(WaitFor([&] {
        return Text(Control(PageIndex::Status, ctl::status::kCurrentAzimuthField)) == "12.5";
    }));
}

TEST_F(StatusLinkTest, DestroyingTheWindowWithThePortOpenStopsCleanly) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    // No events are served between these writes and the reset, so the window is destroyed with
    // reports still on their way.
    for (int i = 0; i < 50; ++i) {
        com1->Write(ReportFrame(19, "  10.0"));
    }
    window.reset();
    // The link was closed with the window: the device is free for the next program.
    const std::optional<std::string> device = ComPortDevice(1);
    ASSERT_TRUE(device.has_value());
    // An exclusive opening would be refused if the monitor thread or the link still held the
    // device, so a valid descriptor shows that it was released.
    const int again = OpenTerminalExclusively(*device, true);
    EXPECT_GE(again, 0);
    if (again >= 0) {
        CloseTerminal(again);
    }
}

}  // namespace
}  // namespace velmora::testing
