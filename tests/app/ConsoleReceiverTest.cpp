/*
 * Hands reports and log lines to a ConsoleReceiver from a second thread and from the GUI thread,
 * and checks what a registered listener gets. What comes from the other thread waits until the GUI
 * thread runs its event loop or calls Flush, and is then delivered in the order it was handed
 * over. The listener is a local object registered by reference, so the test takes it out again at
 * the end.
 */
#include "app/window/ConsoleReceiver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "protocol/StatusFrame.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

// Every report as a line, and whether each came on the GUI thread.
class RecordingListener : public ReportListener {
public:
    void OnReports(std::span<const Report> reports) override {
        // The flag can go from true to false but not back, so one batch on a wrong thread is
        // remembered to the end.
        allOnGuiThread =
            allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        for (const Report& report : reports) {
            lines.push_back(report.text);
        }
    }

    std::vector<std::string> lines;
    bool allOnGuiThread = true;
};

// Pads the value to six characters, so 125 becomes "  12.5"; AzimuthText gives the same number
// unpadded, as the listener should see it.
StatusFrame Azimuth(int tenths) {
    char text[8];
    std::snprintf(text, sizeof text, "%6.1f", tenths / 10.0);
    return BuildStatusFrame(static_cast<std::uint8_t>(ReportType::CurrentAzimuth), text);
}

std::string AzimuthText(int tenths) {
    char text[8];
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}

TEST(ConsoleReceiverTest, ReportsFromAnotherThreadReachTheListenersInOrderOnTheGuiThread) {
    StringTable::Load(Language::English);
    ConsoleReceiver receiver;
    RecordingListener listener;
    receiver.AddListener(listener);
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back(AzimuthText(i));
        expected.push_back("line " + std::to_string(i));
    }

    std::thread link([&receiver] {
        for (int i = 0; i < 200; ++i) {
            receiver.Receive(Azimuth(i));
            receiver.AddLogLine("line " + std::to_string(i), kRed);
        }
    });
    // Joining first means all 400 entries are already waiting when the listener is found empty.
    link.join();
    // Nothing reaches a listener outside the GUI thread's event loop.
    EXPECT_TRUE(listener.lines.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.lines.size() >= expected.size(); }, 5000));
    EXPECT_EQ(listener.lines, expected);
    EXPECT_TRUE(listener.allOnGuiThread);

    // A report made on the GUI thread comes after those still waiting.
    std::thread([&receiver] { receiver.AddLogLine("queued", kRed); }).join();
    // The joined thread has already queued its line, so this later one must come out behind it.
    receiver.AddLogLine("direct", kRed);
    receiver.Flush();
    ASSERT_GE(listener.lines.size(), 2u);
    EXPECT_EQ(listener.lines[listener.lines.size() - 2], "queued");
    EXPECT_EQ(listener.lines.back(), "direct");

    // Once the reports stop, nothing stays armed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.IsIdle(); }, 5000));
    receiver.RemoveListener(listener);
}

}  // namespace
}  // namespace velmora
