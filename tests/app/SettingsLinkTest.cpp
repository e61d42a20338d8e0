// The Settings page in the main window: the position and compass commands reach the antenna, the
// antenna's reports reach the page, and the maintenance password leads to the calibration dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/password/MaintenancePassword.h"
#include "pages/CPasswdDlg.h"
#include "pages/CSysCalibration.h"
#include "pages/Tabpage4.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "tests/app/ConsoleFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RandomWord.h"

namespace velmora::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each test its own configuration file by pointing VELMORA_CONFIG into a fresh temporary
// directory. A password stored by one test is therefore not seen by the next, and a test that
// stores none runs with none configured.
class SettingsLinkTest : public ConsoleFixture {
protected:
    void SetUp() override {
        // mkdtemp creates the directory and replaces the six X's in this buffer, so pattern holds
        // the real path afterwards and must be a writable string. The configuration file is named
        // but not created, and the variable has to be set before a test calls StartConsole.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-settings-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        config_ = (dir_ / "velmora.conf").string();
        setenv("VELMORA_CONFIG", config_.c_str(), 1);
    }
    // The base teardown goes first, while the variable and the directory it points to are still in
    // place.
    void TearDown() override {
        ConsoleFixture::TearDown();
        unsetenv("VELMORA_CONFIG");
        std::filesystem::remove_all(dir_);
    }

    // Stores `word` the way an administrator does, with the console's own command line.
    void SetPasswordWithTheCommandLine(const std::string& word) {
        // The environment for the child is spelled out, so VELMORA_CONFIG is named again to make
        // it write the same file the console under test will read. The word is passed apart from
        // the argument list and ends with a newline.
        const ProgramResult result =
            RunProgram(VELMORA_CONSOLE_PATH, {"--set-maintenance-password"},
                       {"PATH=/usr/bin:/bin", "LANG=C", "VELMORA_CONFIG=" + config_}, word + "\n");
        ASSERT_EQ(result.exitCode(), 0) << result.err;
    }

    void ShowSettings() {
        window->TabControl().setCurrentIndex(static_cast<int>(PageIndex::Settings));
    }
    // ASSERT_NE cannot be used in a function that returns a value, so a missing control is
    // recorded as a failure with its id and the null pointer is still returned.
    template <typename T = QWidget>
    T* Setting(int id) {
        T* control = Control<T>(PageIndex::Settings, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Keeps the order in which the messages appeared, so a test can compare the whole sequence and
    // notice an extra one.
    std::vector<int> TextIds() const {
        std::vector<int> ids;
        for (const MessageRequest& message : messages) {
            ids.push_back(message.textId);
        }
        return ids;
    }

    std::filesystem::path dir_;
    std::string config_;
};

// The password is stored before the console starts. The dialog handlers are registered before the
// click that leads to them, and the calibration handler is nested in the password handler because
// it is needed just before the right word is confirmed. Flags carry what the handlers saw out to
// the checks at the end.
TEST_F(SettingsLinkTest, TheRightPasswordOpensTheCalibrationDialogWhichSendsTheAngle) {
    const std::string word = RandomWord();
    SetPasswordWithTheCommandLine(word);
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    ShowSettings();

    std::string upper = word;
    // Differs from the right word in the case of one letter, which shows that case counts. The
    // arithmetic needs a lowercase letter in third place: 'q' is 113, and 113 - 97 + 65 gives 81,
    // 'Q'.
    upper[2] = static_cast<char>(upper[2] - 'a' + 'A');
    bool passwordDialogHidden = false;
    bool startedOnAzimuth = false;
    bool startedEmpty = false;
    bool calibrationDone = false;
    WhenShown<CPasswdDlg>([&](CPasswdDlg& dialog) {
        auto* field = FindControl<QLineEdit>(&dialog, ctl::password::kPasswordField);
        auto* ok = FindControl<QPushButton>(&dialog, str::kPasswordOk);
        // A wrong case, nothing at all and blanks alone each have to give one kPasswordError and
        // leave the dialog open for the next try; these are the first three ids expected below.
        for (const std::string& wrong : {upper, std::string(), std::string("  ")}) {
            field->setText(QString::fromStdString(wrong));
            ok->click();
        }
        // Blanks around the right word are not part of it.
        field->setText(QString::fromStdString("  " + word + " "));
        WhenShown<CSysCalibration>([&](CSysCalibration& calibration) {
            // Read from inside the calibration handler, because it is the state while the second
            // dialog is on screen that matters.
            passwordDialogHidden = !dialog.isVisible();
            startedOnAzimuth =
                FindControl<QRadioButton>(&calibration, str::kCalibrationAzimuth)->isChecked();
            startedEmpty = FindControl<QLineEdit>(&calibration, ctl::calibration::kAngleField)
                               ->text()
                               .isEmpty();
            FindControl<QRadioButton>(&calibration, str::kCalibrationElevation)->click();
            // Key events pass through the field's own input handling, which setText would bypass.
            // The typed 0.01 goes out as +00.01: the length byte 0x07 counts the code 0x92 and six
            // characters, and the last byte 0xB3 is the low byte of their sum with the length,
            // 0x1B3.
            QTest::keyClicks(FindControl<QLineEdit>(&calibration, ctl::calibration::kAngleField),
                             "0.01");
            FindControl<QPushButton>(&calibration, str::kCalibrationOk)->click();
            calibrationDone = true;
        });
        ok->click();
    });
    Setting<QPushButton>(str::kSystemCalibration)->click();
    ASSERT_TRUE(WaitFor([&] { return calibrationDone; }));

    EXPECT_EQ(TextIds(), (std::vector<int>{str::kPasswordError, str::kPasswordError,
                                           str::kPasswordError, str::kConfirmCalibration}));
    EXPECT_TRUE(passwordDialogHidden);
    EXPECT_TRUE(startedOnAzimuth);
    EXPECT_TRUE(startedEmpty);
    EXPECT_FALSE(window->CalibrationDialog().isVisible());
    // SetElevationOffset of 00.01.
    EXPECT_EQ(com1->Read(15), (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x07, 0x92, '+', '0', '0', '.',
                                     '0', '1', 0xB3}));
    // The password must not turn up inside any message text, whether it was accepted or refused.
    for (const MessageRequest& message : messages) {
        EXPECT_EQ(message.text.indexOf(QString::fromStdString(word)), -1);
    }
}

TEST_F(SettingsLinkTest, WithoutAConfiguredPasswordTheDialogSaysHowToSetOne) {
    StartConsole(Language::English);
    ASSERT_TRUE(OpenPort("COM1"));
    bool closed = false;
    WhenShown<CPasswdDlg>([&](CPasswdDlg& dialog) {
        // The first message comes from opening the dialog. Waiting for it before pressing OK fixes
        // the order of the two messages that are checked by index below. ASSERT_TRUE leaves just
        // this lambda, so closed then stays false and the test fails after the click.
        ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
        FindControl<QLineEdit>(&dialog, ctl::password::kPasswordField)
            ->setText(QString::fromStdString(RandomWord()));
        FindControl<QPushButton>(&dialog, str::kPasswordOk)->click();
        FindControl<QPushButton>(&dialog, str::kPasswordCancel)->click();
        closed = true;
    });
    Setting<QPushButton>(str::kSystemCalibration)->click();
    // Checked without waiting, since the click returns after the modal dialog has been cancelled.
    ASSERT_TRUE(closed);
    ASSERT_EQ(TextIds(),
              (std::vector<int>{str::kNoMaintenancePassword, str::kNoMaintenancePassword}));
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages[1].icon, MessageIcon::Error);
    EXPECT_TRUE(messages[0].text.startsWith("No maintenance password is set on this computer"));
    // Lets events already queued run first; otherwise a calibration dialog about to open would be
    // missed by the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->CalibrationDialog().isVisible());
    EXPECT_TRUE(com1->NothingWritten());
}

TEST_F(SettingsLinkTest, ReportsFillTheReadingsAndSwitchTheCompassButtons) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    // The data is six characters wide, padded with blanks on the left, and the page shows it
    // without them: "  1.25" becomes "1.25", while "123.45" fills the width and stays as it is.
    const struct {
        std::uint8_t type;
        const char* data;
        int field;
        const char* shown;
    } readings[] = {
        {33, "  1.25", ctl::settings::kAzimuthCompensationField, "1.25"},
        {36, "-0.50", ctl::settings::kElevationCompensationField, "-0.50"},
        {38, " 12.00", ctl::settings::kPolarizationCompensationField, "12.00"},
        {40, "123.45", ctl::settings::kHeadingField, "123.45"},
        {30, "  -2.1", ctl::settings::kRollField, "-2.1"},
    };
    for (const auto& reading : readings) {
        com1->Write(ReportFrame(reading.type, reading.data));
        EXPECT_TRUE(WaitFor([&] {
            return Setting<QLineEdit>(reading.field)->text() == QString::fromUtf8(reading.shown);
        })) << reading.field;
    }
    auto* enable = Setting<QPushButton>(str::kEnableCompass);
    auto* disable = Setting<QPushButton>(str::kDisableCompass);
    // Value 1 leaves just Disable available and value 2 just Enable. Sending both in turn shows
    // that each report moves the buttons away from the state the other one left.
    com1->Write(CodeFrame(48, 1));
    EXPECT_TRUE(WaitFor([&] { return !enable->isEnabled() && disable->isEnabled(); }));
    com1->Write(CodeFrame(48, 2));
    EXPECT_TRUE(WaitFor([&] { return enable->isEnabled() && !disable->isEnabled(); }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsLinkTest, SetLocationShowsTheStatusPageAndKeepsTheTypedValues) {
    StartConsole();
    ASSERT_TRUE(OpenPort("COM1"));
    ShowSettings();
    // 116.4 and 39.9 are sent as E116.40 and N39.90. The length byte 0x0E is 14, for the code 0x90
    // and 7 + 6 characters, and the bytes from the length on add up to 0x35E, which gives the
    // checksum 0x5E.
    QTest::keyClicks(Setting<QLineEdit>(ctl::settings::kLongitudeField), "116.4");
    QTest::keyClicks(Setting<QLineEdit>(ctl::settings::kLatitudeField), "39.9");
    Setting<QPushButton>(str::kSetLocation)->click();
    EXPECT_EQ(window->TabControl().currentIndex(), 0);
    EXPECT_TRUE(window->Page(PageIndex::Status)->isVisible());
    EXPECT_FALSE(window->Page(PageIndex::Settings)->isVisible());
    // The worked example: east 116.40, north 39.90.
    EXPECT_EQ(com1->Read(22), (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x0E, 0x90, 'E', '1', '1',
                                     '6', '.', '4', '0', 'N', '3', '9',  '.',  '9', '0', 0x5E}));
    // The fields must still hold the text as typed, not the padded form that was sent.
    ShowSettings();
    EXPECT_EQ(Setting<QLineEdit>(ctl::settings::kLongitudeField)->text(), "116.4");
    EXPECT_EQ(Setting<QLineEdit>(ctl::settings::kLatitudeField)->text(), "39.9");
    Setting<QPushButton>(str::kSettingsReturn)->click();
    EXPECT_EQ(window->TabControl().currentIndex(), 0);
    EXPECT_TRUE(window->Page(PageIndex::Status)->isVisible());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace velmora::testing
