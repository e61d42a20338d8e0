/*
 * Drives the calibration dialog the way an operator does, by clicks and typed angles, and checks
 * the messages it raises and the bytes that reach a fake antenna. An accepted angle goes from the
 * field through a warning box to one frame on the port, while a bad angle, a refusal or a closed
 * port ends with nothing written. One dialog object serves several showings, so what an earlier
 * showing left behind matters too. The recorder gathers messages until a test clears it, so tests
 * that loop clear it for each angle.
 */
#include "pages/CSysCalibration.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

#include "pages/CNewEditCtrl.h"
#include "pages/PageSupport.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/CommandBytes.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FakeAntennaPort;
using testing::MessageRecorder;
using testing::PortsDirectory;
using testing::TestConsoleWindow;

constexpr unsigned kComNumber = 6;
// Eight bytes up to and including the code, six for the signed angle and one last byte. In the
// worked example below, 0x07 to the final 0x30 add up to 0x1B6, whose low byte is the closing
// 0xB6.
constexpr std::size_t kCompensationFrameSize = 15;

// The 15 bytes of a compensation angle: the sign and five characters.
Bytes CompensationFrame(std::uint8_t code, const std::string& angle) {
    return testing::CommandBytes(code, "+" + angle);
}

// Member order matters: antenna_ is built from ports_, and dialog_, which is given console_, is
// declared last so that it is destroyed first.
class CalibrationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        StringTable::Load(Language::Chinese);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with dialog_
        // still null.
        ASSERT_TRUE(console_.OpenPort(kComNumber));
        dialog_ = std::make_unique<CSysCalibration>(console_);
    }
    void TearDown() override { StringTable::Load(Language::English); }

    template <typename T>
    T* Control(int id) {
        return testing::ExpectControl<T>(dialog_.get(), id);
    }
    void Press(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

    PortsDirectory ports_;
    FakeAntennaPort antenna_{ports_, kComNumber};
    MessageRecorder messages_;
    TestConsoleWindow console_;
    std::unique_ptr<CSysCalibration> dialog_;
};

TEST_F(CalibrationDialogTest, EveryShowingStartsWithAzimuthAndAnEmptyAngle) {
    dialog_->show();
    EXPECT_EQ(dialog_->windowTitle(), "System Calibration");
    EXPECT_TRUE(Control<QRadioButton>(str::kCalibrationAzimuth)->isChecked());
    EXPECT_NE(qobject_cast<CNewEditCtrl*>(Control<QLineEdit>(ctl::calibration::kAngleField)),
              nullptr);
    EXPECT_TRUE(Control<QPushButton>(str::kCalibrationOk)->isDefault());
    for (const int id : {str::kCalibrationAxis, str::kCalibrationAzimuth,
                         str::kCalibrationElevation, str::kCalibrationPolarization,
                         str::kCalibrationAngle, str::kCalibrationOk, str::kCalibrationCancel}) {
        EXPECT_EQ(Caption(Control<QWidget>(id)),
                  QString::fromStdString(StringTable::Text(id, Language::Chinese)))
            << id;
    }
    Press(str::kCalibrationPolarization);
    QTest::keyClicks(Control<QLineEdit>(ctl::calibration::kAngleField), "12.5");
    // The polarization choice and the typed 12.5 are still in the controls when the dialog closes;
    // showing the same object again must clear both.
    Press(str::kCalibrationCancel);
    EXPECT_FALSE(dialog_->isVisible());
    dialog_->show();
    EXPECT_TRUE(Control<QRadioButton>(str::kCalibrationAzimuth)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(str::kCalibrationPolarization)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(ctl::calibration::kAngleField)->text().isEmpty());
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, AcceptedAnglesAreSentAfterTheWarning) {
    // The angle is rounded to two decimals and filled to two digits before the point: 0.014
    // becomes 00.01, 89.999 becomes 90.00 and 5 becomes 05.00, with the blanks around it dropped.
    // The axis alone picks the code.
    const struct {
        int axis;
        const char* typed;
        std::uint8_t code;
        const char* sent;
    } cases[] = {
        {str::kCalibrationElevation, "0.01", 0x92, "00.01"},
        {str::kCalibrationAzimuth, "90", 0x91, "90.00"},
        {str::kCalibrationPolarization, "0.014", 0x93, "00.01"},
        {str::kCalibrationAzimuth, " 5 ", 0x91, "05.00"},
        {str::kCalibrationPolarization, "45.5", 0x93, "45.50"},
        {str::kCalibrationElevation, "10", 0x92, "10.00"},
        {str::kCalibrationAzimuth, "89.999", 0x91, "90.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.messages.clear();
        dialog_->show();
        Press(c.axis);
        Control<QLineEdit>(ctl::calibration::kAngleField)->setText(c.typed);
        Press(str::kCalibrationOk);
        ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kConfirmCalibration});
        EXPECT_EQ(messages_.messages[0].caption, "警告");
        EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(messages_.messages[0].buttons, MessageButtons::OkCancel);
        EXPECT_FALSE(dialog_->isVisible());
        // Takes exactly one frame per case, so any surplus byte would shift the next comparison or
        // be caught by the final NothingWritten.
        EXPECT_EQ(antenna_.Read(kCompensationFrameSize), CompensationFrame(c.code, c.sent));
    }
    // The worked example, byte for byte: 5 degrees of azimuth.
    EXPECT_EQ(CompensationFrame(0x91, "05.00"), (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x07, 0x91,
                                                       0x2B, 0x30, 0x35, 0x2E, 0x30, 0x30, 0xB6}));
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, AnglesOutsideTheRangeKeepTheDialogOpen) {
    dialog_->show();
    // The limits apply to the typed value, before rounding: 90.001 would round to 90.00 and 0.009
    // to 0.01, yet both are refused. Empty, blank and non-numeric texts get the same message as a
    // number out of range.
    for (const char* typed : {"90.001", "0.009", "", "   ", "0", ".", "-5", "abc"}) {
        SCOPED_TRACE(typed);
        messages_.messages.clear();
        Control<QLineEdit>(ctl::calibration::kAngleField)->setText(typed);
        Press(str::kCalibrationOk);
        // The error is the only message, so the operator is not asked to confirm an angle that
        // cannot be sent.
        ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kInvalidCompensationAngle});
        EXPECT_EQ(messages_.messages[0].caption, "错误");
        EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(dialog_->isVisible());
    }
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, CancelAtTheWarningOrTheCancelButtonSendsNothing) {
    // Answers Cancel to every message. It also stores each request in messages_ itself, so that
    // TextIds can still be checked.
    SetMessageInterceptor([this](const MessageRequest& request) {
        messages_.messages.push_back(request);
        return MessageAnswer::Cancel;
    });
    dialog_->show();
    Control<QLineEdit>(ctl::calibration::kAngleField)->setText("12");
    Press(str::kCalibrationOk);
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kConfirmCalibration});
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);

    messages_.messages.clear();
    dialog_->show();
    Control<QLineEdit>(ctl::calibration::kAngleField)->setText("12");
    Press(str::kCalibrationCancel);
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, OneShowingSendsAtMostOneCommand) {
    dialog_->show();
    Control<QLineEdit>(ctl::calibration::kAngleField)->setText("20");
    // OnOK is called directly because the first call hides the dialog, after which a click would
    // not be a fair second attempt. The second call must neither ask again nor send again.
    dialog_->OnOK();
    dialog_->OnOK();
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kConfirmCalibration});
    EXPECT_EQ(antenna_.Read(kCompensationFrameSize), CompensationFrame(0x91, "20.00"));
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, APortThatClosesWhileTheWarningIsOpenIsReportedAndNothingSent) {
    dialog_->show();
    Control<QLineEdit>(ctl::calibration::kAngleField)->setText("20");
    // The device goes while the operator reads the warning.
    messages_.onMessage = [&](const MessageRequest& message) {
        // Without this test of the id the callback would run for the kOpenPortFirst message as
        // well, when the link is already closed.
        if (message.textId == str::kConfirmCalibration) {
            console_.CloseLink();
        }
    };
    Press(str::kCalibrationOk);
    // The order shows that the port is looked at again after the warning is accepted; an earlier
    // check alone would miss the closing.
    EXPECT_EQ(messages_.TextIds(),
              (std::vector<int>{str::kConfirmCalibration, str::kOpenPortFirst}));
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(CalibrationDialogTest, AClosedPortIsReportedAndNothingSent) {
    console_.Link().Close();
    dialog_->show();
    Control<QLineEdit>(ctl::calibration::kAngleField)->setText("20");
    Press(str::kCalibrationOk);
    // With the port closed from the start the warning is skipped, and the dialog stays open with
    // the operator's input.
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kOpenPortFirst});
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(antenna_.NothingWritten());
}

}  // namespace
}  // namespace velmora
