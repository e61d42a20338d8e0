/*
 * Checks that reports made through GuiThreadStatusSink on another thread wait for the GUI thread's
 * event loop and then reach the target sink in the order they were made. RecordingSink is that
 * target: it turns each call into a text line and notes the thread it arrived on. The test body
 * runs on the GUI thread, so it decides when queued reports can be delivered.
 */
#include "app/GuiThreadStatusSink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Every report as a line, and whether each came on the GUI thread.
class RecordingSink : public StatusSink {
public:
    void SetField(AntennaField field, const std::string& text) override {
        Record("field " + std::to_string(static_cast<int>(field)) + " " + text);
    }
    void SetSignalBar(int position) override { Record("bar " + std::to_string(position)); }
    void ShowPaneText(Pane, const std::string& text, Rgb colour) override {
        // Only the red component is recorded, which is why the blue pane text is expected as "pane
        // locked 0".
        Record("pane " + text + " " + std::to_string(colour.red));
    }
    void AddLogLine(const std::string& text, Rgb) override { Record("log " + text); }
    void SetCompassEnabled(bool enabled) override {
        Record(enabled ? "compass on" : "compass off");
    }
    void ShowInformation(const std::string& text, const std::string&) override {
        Record("info " + text);
    }

    std::vector<std::string> reports;
    bool allOnGuiThread = true;

private:
    void Record(std::string report) {
        // Once false this stays false, so a single report on the wrong thread is still seen at the
        // end.
        allOnGuiThread =
            allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        reports.push_back(std::move(report));
    }
};

TEST(GuiThreadStatusSinkTest, ReportsFromAnotherThreadArriveInOrderOnTheGuiThread) {
    RecordingSink target;
    GuiThreadStatusSink sink(target);
    std::vector<std::string> expected;
    // Two lines a pass and three more afterwards make 403. Alternating two kinds of report shows
    // up a sink that keeps order only within one kind.
    for (int i = 0; i < 200; ++i) {
        expected.push_back("bar " + std::to_string(i));
        expected.push_back("log line " + std::to_string(i));
    }
    expected.insert(expected.end(), {"pane locked 0", "compass off", "info done"});

    std::thread link([&sink] {
        for (int i = 0; i < 200; ++i) {
            sink.SetSignalBar(i);
            sink.AddLogLine("line " + std::to_string(i), kRed);
        }
        sink.ShowPaneText(Pane::Lock, "locked", kBlue);
        sink.SetCompassEnabled(false);
        sink.ShowInformation("done", "caption");
    });
    // join blocks this thread without running its event loop, so all the reports have been made
    // but none can have been delivered.
    link.join();
    // Nothing reaches the target outside the GUI thread's event loop.
    EXPECT_TRUE(target.reports.empty());
    // Runs the event loop while waiting. The test is >= so that surplus reports end the wait too
    // and then fail the exact comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.reports.size() >= expected.size(); }, 5000));
    EXPECT_EQ(target.reports, expected);
    EXPECT_TRUE(target.allOnGuiThread);

    // A report made on the GUI thread goes through at once, after those still queued.
    std::thread([&sink] { sink.SetField(AntennaField::SatelliteName, "queued"); }).join();
    // The queued report has had no event loop pass yet, so this call itself has to deliver it
    // before "direct".
    sink.SetField(AntennaField::SatelliteName, "direct");
    ASSERT_GE(target.reports.size(), 2u);
    EXPECT_EQ(target.reports[target.reports.size() - 2],
              "field " + std::to_string(static_cast<int>(AntennaField::SatelliteName)) + " queued");
    EXPECT_EQ(target.reports.back(),
              "field " + std::to_string(static_cast<int>(AntennaField::SatelliteName)) + " direct");
    // Gives the event loop time to deliver "queued" a second time if it were still pending; the
    // total must stay at 403 + 2 = 405.
    QTest::qWait(50);
    EXPECT_EQ(target.reports.size(), expected.size() + 2);
}

}  // namespace
}  // namespace velmora
