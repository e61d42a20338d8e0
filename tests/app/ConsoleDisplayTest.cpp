#include "app/window/ConsoleDisplay.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

#include "app/window/ConsoleReceiver.h"
#include "app/window/ConsoleWidgets.h"
#include "pages/CColorListBox.h"
#include "pages/PageSupport.h"
#include "protocol/StatusFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

// A Status page with the current-azimuth field, the signal bar and the alarm log; the panes record
// every text they are given, in order.
class FakeWidgets : public ConsoleWidgets {
public:
    FakeWidgets() {
        azimuth_ = new QLineEdit(&status_);
        SetControlId(azimuth_, ctl::status::kCurrentAzimuthField);
        bar_.setRange(0, 1000);
    }

    QWidget* Page(PageIndex index) const override {
        return index == PageIndex::Status ? const_cast<QWidget*>(&status_) : nullptr;
    }
    QProgressBar& SignalBar() override { return bar_; }
    CColorListBox& AlarmLog() override { return log_; }
    void ShowPaneText(Pane pane, const QString& text, Rgb) override {
        (pane == Pane::Lock ? lockTexts : eventTexts).push_back(text.toStdString());
    }
    QWidget* MessageOwner() override { return nullptr; }

    QString Azimuth() const { return azimuth_->text(); }

    std::vector<std::string> lockTexts;
    std::vector<std::string> eventTexts;

private:
    QWidget status_;
    QLineEdit* azimuth_ = nullptr;
    QProgressBar bar_;
    CColorListBox log_;
};

Report LockPane(const std::string& text) {
    Report report;
    report.kind = Report::Kind::PaneText;
    report.pane = Pane::Lock;
    report.text = text;
    report.colour = text == "locked" ? kBlue : kRed;
    return report;
}

std::vector<Report> LockPanes(const std::vector<std::string>& texts) {
    std::vector<Report> reports;
    for (const std::string& text : texts) {
        reports.push_back(LockPane(text));
    }
    return reports;
}

// Waits, generously, until no lock text waits for its hold any more.
bool Settled(const ConsoleDisplay& display) {
    return QTest::qWaitFor([&] { return !display.LockTextWaiting(); }, 5000);
}

// The pane shows "locked" first; then one delivery brings the lock texts of a case.
TEST(ConsoleDisplayTest, ALockThatGoesAndComesBackWithinADeliveryIsSeenAndThePaneEndsOnTheLatest) {
    struct Case {
        const char* name;
        std::vector<std::string> delivered;
        std::vector<std::string> shownAfter;
    };
    const Case cases[] = {
        {"lost and back", {"unlocked", "locked"}, {"unlocked", "locked"}},
        {"lost, back, lost", {"unlocked", "locked", "unlocked"}, {"unlocked"}},
        {"lost, back, lost, back",
         {"unlocked", "locked", "unlocked", "locked"},
         {"unlocked", "locked"}},
        {"repeats fold", {"unlocked", "unlocked", "locked", "locked"}, {"unlocked", "locked"}},
        {"unchanged", {"locked", "locked"}, {}},
    };
    for (const Case& c : cases) {
        FakeWidgets widgets;
        ConsoleDisplay display(widgets);
        display.OnReports(LockPanes({"locked"}));
        ASSERT_TRUE(Settled(display)) << c.name;
        widgets.lockTexts.clear();

        display.OnReports(LockPanes(c.delivered));
        ASSERT_TRUE(Settled(display)) << c.name;
        EXPECT_EQ(widgets.lockTexts, c.shownAfter) << c.name;
    }
}

TEST(ConsoleDisplayTest, ALockTextArrivingWhileTheLastIsHeldWaitsForItAndNoneIsLost) {
    FakeWidgets widgets;
    ConsoleDisplay display(widgets);
    display.OnReports(LockPanes({"locked"}));
    // At once after, as a delivery forced by an information box would come.
    display.OnReports(LockPanes({"unlocked"}));
    EXPECT_EQ(widgets.lockTexts, std::vector<std::string>{"locked"});
    EXPECT_TRUE(display.LockTextWaiting());
    display.OnReports(LockPanes({"locked", "unlocked"}));
    ASSERT_TRUE(Settled(display));
    EXPECT_EQ(widgets.lockTexts, (std::vector<std::string>{"locked", "unlocked"}));
}

// The whole road from another thread: of a burst far faster than the deliveries, the field ends
// on the last value, every line is logged in order and the newest is selected, the lock pane ends
// on the last state; then nothing stays armed.
TEST(ConsoleDisplayTest, TheLastOfABurstIsShownEveryLineKeptInOrderAndNothingStaysArmed) {
    StringTable::Load(Language::English);
    FakeWidgets widgets;
    ConsoleDisplay display(widgets);
    ConsoleReceiver receiver;
    receiver.AddListener(display);
    constexpr int kReports = 500;
    std::thread link([&receiver] {
        for (int i = 0; i < kReports; ++i) {
            char angle[8];
            std::snprintf(angle, sizeof angle, "%6.1f", i / 10.0);
            receiver.Receive(BuildStatusFrame(19, angle));
            receiver.Receive(BuildStatusFrame(23, std::string(1, i % 2 == 0 ? '\x03' : '\x01')));
            receiver.AddLogLine("line " + std::to_string(i), kRed);
        }
    });
    link.join();

    EXPECT_TRUE(QTest::qWaitFor([&] { return widgets.Azimuth() == "49.9"; }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return receiver.IsIdle() && !display.LockTextWaiting(); }, 5000));
    CColorListBox& log = widgets.AlarmLog();
    ASSERT_EQ(log.Count(), kReports);
    for (int i = 0; i < kReports; ++i) {
        ASSERT_EQ(log.Text(i).toStdString(), "line " + std::to_string(i));
    }
    EXPECT_EQ(log.SelectedRow(), kReports - 1);
    ASSERT_FALSE(widgets.lockTexts.empty());
    EXPECT_EQ(widgets.lockTexts.back(), StringTable::Text(str::kUnlocked, Language::English));
    receiver.RemoveListener(display);
}

}  // namespace
}  // namespace velmora
