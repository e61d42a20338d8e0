/*
 * Drives the password dialog as an operator would and checks what it asks of the console window.
 * The test console returns a preset verdict and records the checked passwords and calibration
 * requests, while the recorder collects the messages raised. An accepted word closes the dialog
 * and requests calibration, a refused one leaves it open with an error, and a missing
 * configuration is explained as soon as the dialog appears.
 */
#include "pages/CPasswdDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/PageSupport.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/RandomWord.h"

namespace velmora {
namespace {

using testing::MessageRecorder;
using testing::RandomWord;
using testing::TestConsoleWindow;

// The dialog is shown without its modal loop, so that the test can type and press as the
// operator does; exec() only adds the loop.
class PasswordDialogTest : public ::testing::Test {
protected:
    // The language is loaded before the dialog is built, because the captions checked below are
    // the Chinese ones.
    void SetUp() override {
        StringTable::Load(Language::Chinese);
        dialog_ = std::make_unique<CPasswdDlg>(console_);
    }
    void TearDown() override { StringTable::Load(Language::English); }

    void Show() {
        dialog_->show();
        QCoreApplication::processEvents();  // the queued check of the configuration
    }
    QLineEdit* Field() {
        return testing::ExpectControl<QLineEdit>(dialog_.get(), ctl::password::kPasswordField);
    }
    void Type(const std::string& text) { QTest::keyClicks(Field(), QString::fromStdString(text)); }
    void Press(int id) {
        QTest::mouseClick(testing::ExpectControl<QPushButton>(dialog_.get(), id), Qt::LeftButton);
    }

    MessageRecorder messages_;
    TestConsoleWindow console_;
    // Declared last so that it is destroyed first, while the console it was given still exists.
    std::unique_ptr<CPasswdDlg> dialog_;
};

TEST_F(PasswordDialogTest, MaskedFieldAndCaptions) {
    Show();
    // The window title stays English even with the Chinese strings loaded.
    EXPECT_EQ(dialog_->windowTitle(), "Password");
    EXPECT_EQ(Field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Field()->text().isEmpty());
    EXPECT_EQ(testing::ExpectControl<QLabel>(dialog_.get(), str::kPasswordPrompt)->text(),
              "请输入密码：");
    EXPECT_EQ(testing::ExpectControl<QPushButton>(dialog_.get(), str::kPasswordOk)->text(), "确定");
    EXPECT_EQ(testing::ExpectControl<QPushButton>(dialog_.get(), str::kPasswordCancel)->text(),
              "取消");
    EXPECT_TRUE(testing::ExpectControl<QPushButton>(dialog_.get(), str::kPasswordOk)->isDefault());
    EXPECT_EQ(Field()->accessibleName(), "请输入密码：");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(PasswordDialogTest, RightPasswordAsksForCalibrationAndCloses) {
    console_.passwordVerdict = PasswordVerdict::Accepted;
    const std::string word = RandomWord();
    // The same dialog is used twice, first with the OK button and then with Return, so the second
    // pass also relies on the field having been emptied by the first.
    for (const bool enter : {false, true}) {
        Show();
        Type(" " + word + "\t ");
        if (enter) {
            QTest::keyClick(Field(), Qt::Key_Return);
        } else {
            Press(str::kPasswordOk);
        }
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(dialog_->result(), QDialog::Accepted);
        EXPECT_TRUE(Field()->text().isEmpty());
    }
    // The host sees the word without its surrounding white space.
    EXPECT_EQ(console_.checkedPasswords, (std::vector<std::string>{word, word}));
    // One request for each accepted password, whichever way it was confirmed.
    EXPECT_EQ(console_.calibrationRequests, 2);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(PasswordDialogTest, WrongPasswordKeepsTheDialogAndItsText) {
    console_.passwordVerdict = PasswordVerdict::Refused;
    Show();
    // An empty field gets the same error as a wrong word; it has no message of its own.
    for (const std::string& typed : {std::string(), RandomWord()}) {
        // Cleared so that the checks of the first message see this pass and not the one before.
        messages_.messages.clear();
        // Replaces the whole text, because the dialog keeps what the previous pass entered; typing
        // would add to it.
        Field()->setText(QString::fromStdString(typed));
        Press(str::kPasswordOk);
        ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kPasswordError});
        EXPECT_EQ(messages_.messages[0].text, " 密码输入错误");
        EXPECT_EQ(messages_.messages[0].caption, "错误");
        EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(Field()->text(), QString::fromStdString(typed));
    }
    EXPECT_EQ(console_.calibrationRequests, 0);
}

TEST_F(PasswordDialogTest, EveryWayOfClosingClearsTheTypedText) {
    const std::vector<std::function<void()>> closings = {
        [this] { Press(str::kPasswordCancel); },
        [this] { QTest::keyClick(Field(), Qt::Key_Escape); },
        [this] { dialog_->close(); },
    };
    // Each pass shows the dialog again, so a closed dialog must also be fit for reuse.
    for (std::size_t i = 0; i < closings.size(); ++i) {
        Show();
        Type(RandomWord());
        closings[i]();
        EXPECT_FALSE(dialog_->isVisible()) << i;
        EXPECT_EQ(dialog_->result(), QDialog::Rejected) << i;
        EXPECT_TRUE(Field()->text().isEmpty()) << i;
    }
    // Cancelling in any of these ways never passes the typed word to the console for checking.
    EXPECT_TRUE(console_.checkedPasswords.empty());
    EXPECT_EQ(console_.calibrationRequests, 0);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(PasswordDialogTest, WithoutAConfiguredPasswordItExplainsHowToSetOne) {
    // Must be set before Show(), whose event processing runs the queued check that reads the
    // verdict.
    console_.passwordVerdict = PasswordVerdict::NotSet;
    Show();
    // The message comes from showing the dialog alone; no button has been pressed yet.
    ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kNoMaintenancePassword});
    EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages_.messages[0].caption, "提示信息");
    EXPECT_NE(messages_.messages[0].text.indexOf("velmora --set-maintenance-password"), -1);
    // The dialog itself is the parent, so the message belongs to it and not to the console window.
    EXPECT_EQ(messages_.messages[0].parent, dialog_.get());

    // Drops the message from opening, so that the one found next can come only from pressing OK.
    messages_.messages.clear();
    Type(RandomWord());
    Press(str::kPasswordOk);
    // No password error: no word can be right.
    ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kNoMaintenancePassword});
    // The text is the same as on opening, but the icon changes from Information to Error because
    // this time an attempt has failed.
    EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(console_.calibrationRequests, 0);
}

TEST_F(PasswordDialogTest, TheExplanationIsInEnglishOnAnEnglishSystem) {
    StringTable::Load(Language::English);
    console_.passwordVerdict = PasswordVerdict::NotSet;
    // A second dialog is needed, since the fixture built its own under Chinese. That one is never
    // shown here, so it adds no message to the recorder.
    CPasswdDlg english(console_);
    english.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kNoMaintenancePassword});
    EXPECT_TRUE(messages_.messages[0].text.startsWith("No maintenance password is set"));
    EXPECT_EQ(testing::ExpectControl<QLabel>(&english, str::kPasswordPrompt)->text(),
              "Please Input Password:");
}

}  // namespace
}  // namespace velmora
