/*
 * Drives saving and copying on the alarm log page without a real file dialog: an interceptor
 * stores each request and hands back `answer_`, and a recorder keeps the messages. A test sets
 * `answer_`, starts a save through the action, the method or a key, then compares the file on
 * disk, the requests and the messages. The interceptor and the string table are shared by the
 * whole process, so `SetUp` installs them and `TearDown` puts them back after every test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <string>

#include "pages/CColorListBox.h"
#include "pages/FileDialogs.h"
#include "pages/Tabpage5.h"
#include "resources/StringTable.h"
#include "serial/ErrorReport.h"
#include "tests/pages/TestConsoleWindow.h"

namespace velmora {
namespace {

using testing::MessageRecorder;
using testing::TemporaryWorkingDirectory;
using testing::TestConsoleWindow;

// The Alarm log page with a few lines as the decoder writes them, every question for a file
// answered with `answer`, and every message recorded.
class AlarmLogSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        StringTable::Load(Language::Chinese);
        // The lambda reads `answer_` at the moment of the question, so a test can change it
        // between two saves; left empty, it stands for a cancelled question.
        SetSaveFileInterceptor([this](const SaveFileRequest& request) {
            requests_.push_back(request);
            return answer_;
        });
        page_ = std::make_unique<Tabpage5>(console_);
        CColorListBox& log = page_->AlarmLog();
        for (const auto& [line, colour] : kLines) {
            log.AddColoredString(QString::fromUtf8(line), colour);
            log.SelectRow(log.Count() - 1);
        }
    }
    void TearDown() override {
        // The stored lambda holds `this`, so it has to go before the fixture is destroyed.
        SetSaveFileInterceptor({});
        StringTable::Load(Language::English);
    }

    // The second line starts with a blank and has a run of blanks inside, which a save that
    // trimmed white space would lose.
    static constexpr std::pair<const char*, std::uint32_t> kLines[] = {
        {"2024-03-05 14:07:09 倾角仪通信失败", 0x0000FF},
        {" 电子罗盘输出俯仰角:   1.5", 0xFF0000},
        {"2024-03-05 14:07:10  Antenna already locked satellite", 0x00FF00},
    };
    // Every line ends in a newline, the last one too, and the colours leave no trace in the file.
    static constexpr char kExpected[] =
        "2024-03-05 14:07:09 倾角仪通信失败\n"
        " 电子罗盘输出俯仰角:   1.5\n"
        "2024-03-05 14:07:10  Antenna already locked satellite\n";

    TemporaryWorkingDirectory directory_;
    MessageRecorder messages_;
    TestConsoleWindow console_;
    // Built from `console_` and declared after it, so the page is destroyed while the console
    // still exists.
    std::unique_ptr<Tabpage5> page_;
    QString answer_;
    std::vector<SaveFileRequest> requests_;
};

TEST_F(AlarmLogSaveTest, SavesEveryLineAsShownInUtf8) {
    answer_ = QString::fromStdString((directory_.path() / "告警.txt").string());
    page_->SaveLogAction().trigger();

    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].parent, page_.get());
    EXPECT_EQ(requests_[0].caption, "保存告警信息");
    EXPECT_TRUE(requests_[0].proposedPath.endsWith(".txt"));
    EXPECT_EQ(directory_.ReadFile("告警.txt"), kExpected);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(messages_.messages[0].text.contains(answer_));

    // Saving again replaces the file as a whole; an empty log gives an empty file.
    page_->OnClearLog();
    // `answer_` still names the file that holds three lines, so an empty result means the old
    // contents were cut away.
    page_->OnSaveLog();
    EXPECT_EQ(directory_.ReadFile("告警.txt"), "");
    // The list and its lines are left as they were by saving.
    EXPECT_EQ(page_->AlarmLog().Count(), 0);
}

TEST_F(AlarmLogSaveTest, ACancelledQuestionWritesNothing) {
    answer_.clear();
    page_->OnSaveLog();
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(AlarmLogSaveTest, AFailedSaveSaysWhyAndLeavesTheFileAsItWas) {
    struct FailureCase {
        const char* name;
        std::string path;
        int error;
    };
    directory_.WriteFile("kept.txt", "old contents");
    std::filesystem::create_directory(directory_.path() / "folder");
    // None of these paths relies on file permissions, so they fail for root as well: a parent that
    // does not exist, a target that is a directory, and a regular file used as a directory.
    const FailureCase cases[] = {
        {"missing folder", (directory_.path() / "missing" / "log.txt").string(), ENOENT},
        {"a folder", (directory_.path() / "folder").string(), EISDIR},
        {"inside a file", (directory_.path() / "kept.txt" / "log.txt").string(), ENOTDIR},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of one below belongs to this save alone.
        messages_.messages.clear();
        answer_ = QString::fromStdString(c.path);
        page_->OnSaveLog();
        ASSERT_EQ(messages_.messages.size(), 1u);
        const MessageRequest& message = messages_.messages[0];
        EXPECT_EQ(message.icon, MessageIcon::Error);
        EXPECT_EQ(message.caption, "错误");
        EXPECT_TRUE(message.text.contains(answer_)) << message.text.toStdString();
        EXPECT_TRUE(message.text.contains(QString::fromStdString(SystemErrorText(c.error))))
            << message.text.toStdString();
        EXPECT_FALSE(message.text.contains("已保存"));
    }
    EXPECT_EQ(directory_.ReadFile("kept.txt"), "old contents");
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path() / "folder"));
}

TEST_F(AlarmLogSaveTest, ContextMenuAndKeysReachSaveAndCopy) {
    CColorListBox& log = page_->AlarmLog();
    // With this policy Qt builds the context menu from the list's own actions, so finding both
    // actions there is enough.
    EXPECT_EQ(log.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(log.actions().contains(&page_->SaveLogAction()));
    EXPECT_TRUE(log.actions().contains(&page_->CopyLineAction()));

    // Ctrl+C in the list copies the selected line, exactly.
    page_->show();
    page_->activateWindow();
    // Key shortcuts work only in the active window, so the key steps wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    log.setFocus();
    log.SelectRow(1);
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&log, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(kLines[1].first));
    // Without a selected line nothing is copied.
    log.SelectRow(-1);
    // A known text tells "nothing copied" apart from "an empty text copied".
    QGuiApplication::clipboard()->setText("before");
    QTest::keySequence(&log, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    // Ctrl+S anywhere on the page asks for the file (here the question is cancelled).
    QTest::keySequence(page_.get(), QKeySequence::Save);
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
}  // namespace velmora
