/*
 * Tests the fleet window against a real broker: a probe client publishes availability, states and
 * events as the sites would, and the tests call Refresh until the window shows them. The fixture
 * writes a configuration that points at the broker and gives the window a clock that moves when a
 * test moves it. Results are read back from the table, the event list and the status line. A
 * separate fixture checks that the console can open the same window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/fleet/FleetWindow.h"
#include "app/window/CVelmoraDlg.h"
#include "telemetry/TelemetryJson.h"
#include "telemetry/Topics.h"
#include "tests/app/ConsoleFixture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::MosquittoBroker;
using testing::MqttProbe;
using testing::WaitFor;

// The leading zero makes alphabetical order the same as numerical order, so site-02 comes before
// site-10. The row numbers expected below depend on that.
std::string SiteName(int index) {
    return "site-" + std::string(index < 10 ? "0" : "") + std::to_string(index);
}

// Site, lock and azimuth vary between calls; the other values are fixed and turn up in the
// expected cells, such as "42.0 / 42.5". A rate of 5 means one state every 200 ms, the unit in
// which staleness is counted below.
std::string State(const std::string& site, bool locked, const std::string& azimuth) {
    SiteSnapshot state;
    state.rate = 5;
    state.fields = {{"CurrentAzimuth", azimuth},  {"TargetAzimuth", "196.7"},
                    {"CurrentElevation", "42.0"}, {"TargetElevation", "42.5"},
                    {"SignalLevel", "5.12"},      {"SatelliteName", "AsiaSat 7"}};
    state.locked = locked;
    state.lockPane =
        ColouredLine{locked ? "Locked satellite" : "Unlocked satellite", locked ? kBlue : kRed};
    state.reportTime = std::chrono::system_clock::now();
    return EncodeState(site, state);
}

// The fleet window over a real broker, fed the way gateways feed it, with a clock of its own so
// that staleness is a matter of the test's time, not of the machine's speed.
class FleetWindowTest : public ::testing::Test {
protected:
    FleetWindowTest() {
        StringTable::Load(Language::English);
        // mkdtemp replaces the X's in place, so it needs a string it can write to.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fleet-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
        }
        // The broker is a member and already running when the constructor's body starts, so its
        // port can be written here.
        std::ofstream(dir_ / "velmora.conf")
            << "[fleet]\nhost = 127.0.0.1\nport = " << broker_.port() << "\nkeepalive = 5\n";
    }
    ~FleetWindowTest() override { std::filesystem::remove_all(dir_); }

    // A cell that does not exist yet reads as empty, so a wait can ask for rows before they have
    // arrived.
    std::string Cell(int row, int column) {
        const QTableWidgetItem* item = window_->Table().item(row, column);
        return item == nullptr ? std::string() : item->text().toStdString();
    }

    MosquittoBroker broker_;
    std::filesystem::path dir_;
    // Starts at the real time and then stands still until a test adds to it.
    FleetModel::SteadyClock::time_point now_ = FleetModel::SteadyClock::now();
    // Declared last and so destroyed first, while the broker and the time its clock reads still
    // exist.
    std::unique_ptr<FleetWindow> window_;
};

TEST_F(FleetWindowTest, TwentySitesWithTheOnesNeedingAttentionFirst) {
    window_ =
        FleetWindow::FromConfig((dir_ / "velmora.conf").string(), nullptr, [this] { return now_; });
    window_->show();
    ASSERT_TRUE(WaitFor([&] {
        return window_->StatusLine().text().contains("connected to the broker 127.0.0.1");
    }));
    MqttProbe gateways(broker_.port(), {});
    for (int i = 1; i <= 20; ++i) {
        const std::string site = SiteName(i);
        // Sites 7 and 12 are not online, and site 3 below is online but not locked. These are the
        // three sites that need attention.
        const char* availability = i == 7 ? kOffline : i == 12 ? kLinkLost : kOnline;
        gateways.Publish(TopicOf(site, SiteTopic::Availability), availability, true);
        gateways.Publish(TopicOf(site, SiteTopic::State), State(site, i != 3, "196.5"), true);
    }
    const SiteEvent red{"2024-03-05 14:07:09 GPS unlocated", kRed,
                        std::chrono::system_clock::now()};
    const SiteEvent green{"2024-03-05 14:07:10 Beacon OK", kGreen, red.time};
    gateways.Publish(TopicOf("site-02", SiteTopic::Event), EncodeEvent("site-02", red));
    gateways.Publish(TopicOf("site-15", SiteTopic::Event), EncodeEvent("site-15", green));
    // Unreadable: never shown, each counted.
    gateways.Publish(TopicOf("site-05", SiteTopic::State), "{\"site\":\"site-05\",\"fields\":[");
    // The payload names another site than its topic does, so it counts as unreadable. With the
    // cut-off state above, the unknown availability word and the event without a site, that makes
    // four.
    gateways.Publish(TopicOf("site-06", SiteTopic::State), State("site-99", true, "1.0"));
    gateways.Publish(TopicOf("site-08", SiteTopic::Availability), "sleeping");
    gateways.Publish(TopicOf("site-09", SiteTopic::Event), "{\"text\":\"no site\"}");

    // The messages arrive at their own pace, so the wait ends when the counts of unreadable
    // messages, events and rows are all reached together.
    ASSERT_TRUE(WaitFor([&] {
        window_->Refresh();
        return window_->Model().BadPayloads() == 4 && window_->EventList().count() == 2 &&
               window_->Table().rowCount() == 20;
    }));
    // The expected order is offline, link lost, not locked, and then the healthy sites by name.
    EXPECT_EQ(Cell(0, FleetWindow::kSite), "site-07");
    EXPECT_EQ(Cell(0, FleetWindow::kStatus), "offline");
    EXPECT_EQ(Cell(1, FleetWindow::kSite), "site-12");
    EXPECT_EQ(Cell(1, FleetWindow::kStatus), "link lost");
    EXPECT_EQ(Cell(2, FleetWindow::kSite), "site-03");
    EXPECT_EQ(Cell(2, FleetWindow::kLock), "not locked");
    EXPECT_EQ(Cell(3, FleetWindow::kSite), "site-01");
    EXPECT_EQ(Cell(3, FleetWindow::kStatus), "online");
    EXPECT_EQ(Cell(3, FleetWindow::kLock), "locked");
    EXPECT_EQ(Cell(3, FleetWindow::kSatellite), "AsiaSat 7");
    EXPECT_EQ(Cell(3, FleetWindow::kAzimuth), "196.5 / 196.7");
    EXPECT_EQ(Cell(3, FleetWindow::kElevation), "42.0 / 42.5");
    EXPECT_EQ(Cell(3, FleetWindow::kSignal), "5.12");
    // The site whose only state did not parse is shown without values.
    for (int row = 0; row < 20; ++row) {
        // This site sent a readable state before the broken one, and the broken one must not wipe
        // its values.
        if (Cell(row, FleetWindow::kSite) == "site-05") {
            EXPECT_EQ(Cell(row, FleetWindow::kAzimuth), "196.5 / 196.7");
        }
    }
    EXPECT_TRUE(window_->StatusLine().text().startsWith(
        "20 sites, 3 need attention; 4 unreadable messages ignored"))
        << window_->StatusLine().text().toStdString();

    ASSERT_EQ(window_->EventList().count(), 2);
    EXPECT_EQ(window_->EventList().item(0)->text().toStdString(), "[site-02] " + red.text);
    EXPECT_EQ(window_->EventList().item(0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(window_->EventList().item(1)->foreground().color(), QColor(0, 255, 0));

    // Three publish periods (at 5 a second) without a state: stale, and needing attention; a site
    // whose state comes meanwhile stays online.
    now_ += 500ms;
    gateways.Publish(TopicOf("site-20", SiteTopic::State), State("site-20", true, "10.0"));
    ASSERT_TRUE(WaitFor([&] {
        window_->Refresh();
        return Cell(19, FleetWindow::kAzimuth) == "10.0 / 196.7";
    }));
    // The clock is now 700 ms past the first states, more than three periods of 200 ms. The state
    // of site-20 was sent at 500 ms and is just 200 ms old.
    now_ += 200ms;
    window_->Refresh();
    // The offline site and the one with the lost link keep the first two rows, so the first stale
    // site by name is in the third. All but site-20 now need attention, which gives 19.
    EXPECT_EQ(Cell(2, FleetWindow::kSite), "site-01");
    EXPECT_EQ(Cell(2, FleetWindow::kStatus), "stale");
    EXPECT_EQ(Cell(19, FleetWindow::kSite), "site-20");
    EXPECT_EQ(Cell(19, FleetWindow::kStatus), "online");
    EXPECT_TRUE(window_->StatusLine().text().startsWith("20 sites, 19 need attention"));
}

// More lines than the list keeps, in batches of any size: the newest lines stay, whole and in
// their order, in their colours.
TEST_F(FleetWindowTest, TheMergedEventsKeepTheNewestLinesInOrder) {
    window_ =
        FleetWindow::FromConfig((dir_ / "velmora.conf").string(), nullptr, [this] { return now_; });
    ASSERT_TRUE(WaitFor([&] {
        return window_->StatusLine().text().contains("connected to the broker 127.0.0.1");
    }));
    // Subscribes to the events as well, so that the test can hear its own lines come back from the
    // broker.
    MqttProbe gateways(broker_.port(), {"velmora/+/event"});
    constexpr int kLines = 2500;
    constexpr int kKept = 2000;
    // Even lines are red and from site-a, odd ones green and from site-b, so a line that got
    // another's site or colour would show up.
    const auto site = [](int line) { return std::string(line % 2 == 0 ? "site-a" : "site-b"); };
    const auto text = [](int line) { return "2024-03-05 14:07:09 line " + std::to_string(line); };
    // Once a line gets through, the window's subscription is in place.
    ASSERT_TRUE(WaitFor([&] {
        // This may be published several times before one gets through. The 2500 lines that follow
        // push all of these out of the 2000 kept.
        gateways.Publish(
            TopicOf("site-a", SiteTopic::Event),
            EncodeEvent("site-a", SiteEvent{"ready", kBlue, std::chrono::system_clock::now()}));
        window_->Refresh();
        return window_->Model().EventsAppended() > 0;
    }));
    // In chunks the broker queues whole; the window is not refreshed meanwhile, so that one
    // batch holds more lines than the list keeps.
    for (int first = 0; first < kLines; first += 500) {
        std::string last;
        for (int line = first; line < first + 500; ++line) {
            last = EncodeEvent(site(line), SiteEvent{text(line), line % 2 == 0 ? kRed : kGreen,
                                                     std::chrono::system_clock::now()});
            gateways.Publish(TopicOf(site(line), SiteTopic::Event), last);
        }
        ASSERT_TRUE(gateways.WaitFor(TopicOf(site(first + 499), SiteTopic::Event), last));
    }
    ASSERT_TRUE(WaitFor([&] {
        window_->Refresh();
        const auto& events = window_->Model().Events();
        return !events.empty() && events.back().event.text == text(kLines - 1);
    }));
    QListWidget& list = window_->EventList();
    ASSERT_EQ(list.count(), kKept);
    for (int row = 0; row < kKept; ++row) {
        const int line = kLines - kKept + row;
        ASSERT_EQ(list.item(row)->text().toStdString(), "[" + site(line) + "] " + text(line));
        ASSERT_EQ(list.item(row)->foreground().color(),
                  line % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 255, 0));
    }
}

// A port out of range still gives a window; the reason appears in its status line.
TEST_F(FleetWindowTest, AnUnusableFleetSectionIsSaidInTheStatusLine) {
    std::ofstream(dir_ / "bad.conf") << "[fleet]\nport = 99999\n";
    window_ = FleetWindow::FromConfig((dir_ / "bad.conf").string());
    EXPECT_TRUE(
        window_->StatusLine().text().contains("The fleet window cannot connect to the broker: "))
        << window_->StatusLine().text().toStdString();
    EXPECT_TRUE(window_->StatusLine().text().contains("port takes 1 to 65535"));
}

// F3 and the context menu open it from the console, connected to the [fleet] broker.
class FleetWindowInConsoleTest : public testing::ConsoleFixture {};

TEST_F(FleetWindowInConsoleTest, F3OpensTheFleetWindow) {
    StartConsole(Language::English);
    EXPECT_EQ(window->Fleet(), nullptr);
    EXPECT_EQ(window->FleetAction().shortcut(), QKeySequence(Qt::Key_F3));
    // A shortcut works in Qt only when its action belongs to a widget, so the key alone would not
    // be enough.
    EXPECT_TRUE(window->actions().contains(&window->FleetAction()));
    EXPECT_EQ(window->FleetAction().text(), "&Fleet window");
    // The window does not exist until the action is triggered for the first time.
    window->FleetAction().trigger();
    ASSERT_NE(window->Fleet(), nullptr);
    EXPECT_TRUE(window->Fleet()->isVisible());
    EXPECT_EQ(window->Fleet()->windowTitle(), "Fleet");
}

}  // namespace
}  // namespace velmora
