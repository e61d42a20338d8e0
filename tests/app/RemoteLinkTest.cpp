// The console on a remote antenna: a COM name mapped to ser2net (or to a scripted server), as the
// operator sees it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/window/LinkKeeper.h"
#include "pages/CColorListBox.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage5.h"
#include "serial/RemotePorts.h"
#include "tests/app/ConsoleFixture.h"
#include "tests/serial/ScriptedServer.h"
#include "tests/support/Ser2netServer.h"

namespace velmora::testing {
namespace {

constexpr unsigned kAntenna = 50;

class RemoteLinkTest : public ConsoleFixture {
protected:
    void TearDown() override {
        ConsoleFixture::TearDown();
        InstallRemotePorts({});
    }

    void MapCom9(const std::string& url) {
        RemotePorts remote;
        remote.Add(9, *ParseRemoteUrl(url));
        InstallRemotePorts(remote);
    }

    CColorListBox& Log() { return window->AlarmPage().AlarmLog(); }

    bool ShowsOpen() {
        return !Control(PageIndex::Status, str::kOpenPort)->isEnabled() &&
               Control(PageIndex::Status, str::kClosePort)->isEnabled();
    }

    QString Azimuth() {
        return Control<QLineEdit>(PageIndex::Status, ctl::status::kCurrentAzimuthField)->text();
    }

    // Line `row` of the alarm log without its time stamp, and its colour.
    QString LogText(int row) { return Log().Text(row).mid(19); }
    QString Text(int id) {
        return QString::fromStdString(StringTable::Text(id, Language::Chinese));
    }
};

TEST_F(RemoteLinkTest, AMappedNameOpensAndComesBackByItselfAfterTheServerIsRestarted) {
    FakeAntennaPort antenna(ports, kAntenna);
    Ser2netServer server(antenna.slaveName(), Ser2netServer::Accepter::Rfc2217);
    ASSERT_TRUE(server.Running()) << server.Errors();
    MapCom9(server.Url());
    StartConsole();
    auto* list = Control<QComboBox>(PageIndex::Status, ctl::status::kPortList);
    ASSERT_GE(list->findText("COM9"), 0);

    ASSERT_TRUE(OpenPort("COM9"));
    EXPECT_TRUE(ShowsOpen());
    EXPECT_TRUE(messages.empty());
    // ser2net acknowledges no RTS for a pseudo-terminal: a blue note, not a failure.
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 1; }));
    EXPECT_EQ(LogText(0), Text(str::kRtsNotAcknowledged) + QString::fromStdString(server.Url()));
    EXPECT_EQ(Log().ColorRef(0), kBlue.ToColorRef());
    antenna.Write(ReportFrame(19, "  11.1"));
    ASSERT_TRUE(WaitFor([&] { return Azimuth() == QStringLiteral("11.1"); }));

    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return window->IsWaitingForLostPort(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Application Error");
    EXPECT_FALSE(window->Link().IsOpen());
    EXPECT_FALSE(ShowsOpen());
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 2; }));
    EXPECT_EQ(LogText(1), Text(str::kLinkLost));
    EXPECT_EQ(Log().ColorRef(1), kRed.ToColorRef());

    ASSERT_TRUE(server.Start()) << server.Errors();
    ASSERT_TRUE(WaitFor([&] { return window->Link().IsOpen() && ShowsOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return Log().Count() == 3; }));
    EXPECT_EQ(LogText(2), Text(str::kLinkRestored));
    EXPECT_EQ(Log().ColorRef(2), kGreen.ToColorRef());
    antenna.Write(ReportFrame(19, "  22.2"));
    ASSERT_TRUE(WaitFor([&] { return Azimuth() == QStringLiteral("22.2"); }));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RemoteLinkTest, TheCloseButtonEndsAnOpenThatWaitsForAServer) {
    ScriptedServer server([](ServerConnection& c) {
        c.Send({kIac, kDo, kComPort});
        c.ReadUntil([](const Bytes&) { return false; }, std::chrono::seconds(5));
    });
    MapCom9(server.Url());
    StartConsole();
    // The operator presses Close as soon as the server has taken the connection, while Open
    // still waits for its answers: the window goes on meanwhile.
    bool closeWasOffered = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (server.Accepted() == 1 && !closeWasOffered) {
            closeWasOffered = ShowsOpen();
            Control<QPushButton>(PageIndex::Status, str::kClosePort)->click();
        }
    });
    closer.start(5);
    EXPECT_FALSE(OpenPort("COM9"));
    closer.stop();
    EXPECT_TRUE(closeWasOffered);
    EXPECT_FALSE(window->Link().IsConnecting());
    EXPECT_FALSE(ShowsOpen());
    // Neither the server's silence nor the 3006 box of a failed open: the operator chose this.
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace velmora::testing
