#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/PageSupport.h"
#include "pages/Tabpage3.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/PageTest.h"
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

constexpr unsigned kComNumber = 9;
// The count is 6 lead-in bytes, a length, a code, 4 step characters, 4 fillers and a checksum: 6 +
// 1 + 1 + 4 + 4 + 1 = 17. A step that is not four characters long, such as 1.0 for 01.0, breaks
// it.
constexpr std::size_t kMoveFrameSize = 17;

// The ten bytes of the stop command.
const Bytes kStopFrame =
    testing::CommandBytes(0x82, std::string(1, static_cast<char>(kCommandFiller)));

// The 17 bytes of a manual move: the step angle and the four filler bytes.
Bytes MoveFrame(std::uint8_t code, const std::string& step) {
    return testing::CommandBytes(
        code, step + std::string(kManualMoveFillerCount, static_cast<char>(kCommandFiller)));
}

class ManualPageTest : public testing::PageTest<Tabpage3, kComNumber> {
protected:
    QSlider* Slider() { return Control<QSlider>(ctl::manual::kStepSlider); }
    QString StepText() { return Control<QLineEdit>(ctl::manual::kStepField)->text(); }
    bool Enabled(int id) { return Control<QWidget>(id)->isEnabled(); }
};

TEST_F(ManualPageTest, StartsOnTheAzimuthAxisWithOneDegree) {
    CreatePage();
    EXPECT_TRUE(Control<QRadioButton>(str::kAzimuthAxis)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(str::kElevationAxis)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(str::kPolarizationAxis)->isChecked());
    QSlider* slider = Slider();
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 200);
    EXPECT_EQ(slider->tickInterval(), 20);
    EXPECT_NE(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(StepText(), "1.0");
    EXPECT_TRUE(Control<QLineEdit>(ctl::manual::kStepField)->isReadOnly());
    EXPECT_TRUE(Enabled(str::kClockwise));
    EXPECT_TRUE(Enabled(str::kAntiClockwise));
    EXPECT_FALSE(Enabled(str::kElevationUp));
    EXPECT_FALSE(Enabled(str::kElevationDown));
    EXPECT_EQ(Control<QPushButton>(str::kElevationUp)->text(), "俯仰上");
    EXPECT_EQ(Control<QGroupBox>(str::kControlAxis)->title(), "控制轴选择");

    // One press, one frame, byte for byte: AzimuthCw of 01.0 with the filler.
    Click(str::kClockwise);
    EXPECT_EQ(antenna_.Read(kMoveFrameSize), (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x09, 0x84, '0',
                                                    '1', '.', '0', 0xAA, 0xAA, 0xAA, 0xAA, 0xF4}));
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ManualPageTest, StepAngleShownAndSent) {
    CreatePage();
    struct Case {
        int position;
        const char* shown;
        const char* sent;  // nullptr: only the text is checked
    };
    const Case cases[] = {
        {1, "0.1", "00.1"},    {37, "3.7", nullptr},   {38, "3.9", "03.9"},
        {39, "3.9", nullptr},  {76, "7.7", "07.7"},    {99, "9.9", "09.9"},
        {100, "10.0", "10.0"}, {114, "11.5", nullptr}, {125, "12.5", "12.5"},
        {190, "19.1", "19.1"}, {199, "19.9", nullptr}, {200, "20.0", "20.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Slider()->setValue(c.position);
        EXPECT_EQ(StepText(), c.shown);
        if (c.sent != nullptr) {
            Click(str::kClockwise);
            EXPECT_EQ(antenna_.Read(kMoveFrameSize), MoveFrame(0x84, c.sent));
        }
    }
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ManualPageTest, EveryWayOfMovingTheSliderUpdatesTheStep) {
    CreatePage(false);
    QSlider* slider = Slider();
    slider->setFocus();
    // From the starting position 10 a page step leads to 20 and Right to 21; End and Home go to
    // the limits 200 and 1, and the last page step goes from 1 to 11.
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(StepText(), "2.0");
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(StepText(), "2.1");
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(StepText(), "20.0");
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(StepText(), "0.1");
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(StepText(), "1.1");
    // Dragging moves the position with tracking on, so the text follows while dragging.
    EXPECT_TRUE(slider->hasTracking());
    // With tracking off, the value would wait for the release and the text would still be 1.1 at
    // the next check.
    slider->setSliderDown(true);
    slider->setSliderPosition(152);
    EXPECT_EQ(StepText(), "15.3");
    slider->setSliderDown(false);
}

TEST_F(ManualPageTest, AxisChoosesButtonsAndCommands) {
    CreatePage();
    struct Case {
        int axis;
        int button;
        std::uint8_t code;
    };
    const Case cases[] = {
        {str::kPolarizationAxis, str::kAntiClockwise, 0x89},
        {str::kPolarizationAxis, str::kClockwise, 0x88},
        {str::kElevationAxis, str::kElevationUp, 0x86},
        {str::kElevationAxis, str::kElevationDown, 0x87},
        {str::kAzimuthAxis, str::kAntiClockwise, 0x85},
        {str::kAzimuthAxis, str::kClockwise, 0x84},
    };
    Slider()->setValue(55);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.axis);
        const bool elevation = c.axis == str::kElevationAxis;
        EXPECT_EQ(Enabled(str::kClockwise), !elevation);
        EXPECT_EQ(Enabled(str::kAntiClockwise), !elevation);
        EXPECT_EQ(Enabled(str::kElevationUp), elevation);
        EXPECT_EQ(Enabled(str::kElevationDown), elevation);
        Click(c.button);
        EXPECT_EQ(antenna_.Read(kMoveFrameSize), MoveFrame(c.code, "05.5"));
    }
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());
    // Switching axes keeps the step.
    EXPECT_EQ(StepText(), "5.5");
}

TEST_F(ManualPageTest, ClosedPortIsReportedByEveryDirection) {
    CreatePage(false);
    for (const int axis : {str::kAzimuthAxis, str::kElevationAxis, str::kPolarizationAxis}) {
        Click(axis);
        for (auto handler : {&Tabpage3::OnClockwise, &Tabpage3::OnCounterClockwise,
                             &Tabpage3::OnElevationUp, &Tabpage3::OnElevationDown}) {
            messages_.messages.clear();
            (page_.get()->*handler)();
            ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kOpenPortFirst}) << axis;
            EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
            EXPECT_EQ(messages_.messages[0].caption, "错误");
        }
    }
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(ManualPageTest, HandlersGuardTheAxis) {
    CreatePage();
    Click(str::kElevationAxis);
    for (auto handler : {&Tabpage3::OnClockwise, &Tabpage3::OnCounterClockwise}) {
        messages_.messages.clear();
        (page_.get()->*handler)();
        EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSelectAzimuthOrPolarizationAxis});
    }
    for (const int axis : {str::kAzimuthAxis, str::kPolarizationAxis}) {
        Click(axis);
        for (auto handler : {&Tabpage3::OnElevationUp, &Tabpage3::OnElevationDown}) {
            messages_.messages.clear();
            (page_.get()->*handler)();
            EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSelectElevationAxis}) << axis;
        }
    }
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(ManualPageTest, OnePressSendsOneFrame) {
    CreatePage();
    for (const int id :
         {str::kClockwise, str::kAntiClockwise, str::kElevationUp, str::kElevationDown}) {
        EXPECT_FALSE(Control<QPushButton>(id)->autoRepeat()) << id;
    }
    QPushButton* clockwise = Control<QPushButton>(str::kClockwise);
    QTest::mousePress(clockwise, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_TRUE(antenna_.NothingWritten());
    QTest::mouseRelease(clockwise, Qt::LeftButton);
    EXPECT_EQ(antenna_.Read(kMoveFrameSize), MoveFrame(0x84, "01.0"));
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(ManualPageTest, StopGoesToTheLinkWhateverTheAxisAndReturnToTheMainWindow) {
    CreatePage();
    Click(str::kElevationAxis);
    Click(str::kManualStop);
    EXPECT_EQ(antenna_.Read(kStopFrame.size()), kStopFrame);
    Click(str::kManualReturn);
    EXPECT_EQ(console_.returnCount, 1);
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());

    // With the port closed, the refusal is the page's own.
    console_.CloseLink();
    Click(str::kManualStop);
    ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kOpenPortFirst});
    EXPECT_EQ(messages_.messages[0].parent, page_.get());
}

TEST_F(ManualPageTest, LiveFieldsAreReadOnlyAndNamed) {
    StringTable::Load(Language::English);
    CreatePage(false);
    const std::vector<std::pair<int, QString>> live = {
        {ctl::manual::kAzimuthField, "Real-time azimuth"},
        {ctl::manual::kElevationField, "Real-time elevation"},
        {ctl::manual::kPolarizationField, "Real-time polarization"},
        {ctl::manual::kSignalField, "Signal level"},
    };
    for (const auto& [id, name] : live) {
        QLineEdit* field = Control<QLineEdit>(id);
        EXPECT_TRUE(field->isReadOnly()) << id;
        EXPECT_TRUE(field->text().isEmpty()) << id;
        EXPECT_EQ(field->accessibleName(), name) << id;
    }
    // Every labelled control shows the string of its own number.
    for (int id = str::kControlAxis; id <= str::kManualReturn; ++id) {
        EXPECT_EQ(Caption(Control<QWidget>(id)),
                  QString::fromStdString(StringTable::Text(id, Language::English)))
            << id;
    }
    EXPECT_EQ(Control<QSlider>(ctl::manual::kStepSlider)->accessibleName(), "Delta angle");
    EXPECT_EQ(Control<QPushButton>(str::kAntiClockwise)->accessibleName(), "Anti-clockwise");
    EXPECT_EQ(Control<QRadioButton>(str::kPolarizationAxis)->accessibleName(), "Polarization axis");
    for (QWidget* control : page_->findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) ||
                               qobject_cast<QLineEdit*>(control) ||
                               qobject_cast<QSlider*>(control) || qobject_cast<QLabel*>(control) ||
                               qobject_cast<QGroupBox*>(control);
        if (isControl) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora
