#include "pages/Tabpage4.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/CNewEditCtrl.h"
#include "pages/CPasswdDlg.h"
#include "pages/PageSupport.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/PageTest.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/CommandBytes.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ModalDialogs.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FakeAntennaPort;
using testing::MessageRecorder;
using testing::PortsDirectory;
using testing::TestConsoleWindow;

constexpr unsigned kComNumber = 4;
// The payload is 7 characters of longitude and 6 of latitude, as in E105.50N39.90, so the frame
// has 6 lead-in bytes + length + code + 13 + checksum = 22. A simple frame carries a single filler
// byte as payload, which makes 10.
constexpr std::size_t kLocationFrameSize = 22;
constexpr std::size_t kSimpleFrameSize = 10;

Bytes LocationFrame(const std::string& payload) {
    return testing::CommandBytes(0x90, payload);
}

class SettingsPageTest : public testing::PageTest<Tabpage4, kComNumber> {
protected:
    void SetLocation(const char* longitude, int east, const char* latitude, int north) {
        Control<QLineEdit>(ctl::settings::kLongitudeField)->setText(QString::fromUtf8(longitude));
        Control<QComboBox>(ctl::settings::kLongitudeHemisphere)->setCurrentIndex(east);
        Control<QLineEdit>(ctl::settings::kLatitudeField)->setText(QString::fromUtf8(latitude));
        Control<QComboBox>(ctl::settings::kLatitudeHemisphere)->setCurrentIndex(north);
    }
};

// Keeps the list order, so comparing the result also fixes which index means which hemisphere.
QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

TEST_F(SettingsPageTest, StartsEastAndNorthWithEmptyFieldsInBothLanguages) {
    const struct {
        Language language;
        QStringList longitudes;
        QStringList latitudes;
    } cases[] = {
        {Language::Chinese, {"东经", "西经"}, {"北纬", "南纬"}},
        {Language::English, {"East LONG", "West LONG"}, {"North LAT", "South LAT"}},
    };
    for (const auto& c : cases) {
        StringTable::Load(c.language);
        CreatePage(false);
        EXPECT_EQ(Items(*Control<QComboBox>(ctl::settings::kLongitudeHemisphere)), c.longitudes);
        EXPECT_EQ(Items(*Control<QComboBox>(ctl::settings::kLatitudeHemisphere)), c.latitudes);
        EXPECT_EQ(Control<QComboBox>(ctl::settings::kLongitudeHemisphere)->currentIndex(), 0);
        EXPECT_EQ(Control<QComboBox>(ctl::settings::kLatitudeHemisphere)->currentIndex(), 0);
        EXPECT_NE(qobject_cast<CNewEditCtrl*>(Control<QLineEdit>(ctl::settings::kLongitudeField)),
                  nullptr);
        EXPECT_NE(qobject_cast<CNewEditCtrl*>(Control<QLineEdit>(ctl::settings::kLatitudeField)),
                  nullptr);
        for (const int id :
             {ctl::settings::kLongitudeField, ctl::settings::kLatitudeField,
              ctl::settings::kAzimuthCompensationField, ctl::settings::kElevationCompensationField,
              ctl::settings::kPolarizationCompensationField, ctl::settings::kHeadingField,
              ctl::settings::kRollField}) {
            EXPECT_TRUE(Control<QLineEdit>(id)->text().isEmpty()) << id;
        }
        // The antenna's readings; heading and roll are plain fields that nothing reads.
        for (const int id :
             {ctl::settings::kAzimuthCompensationField, ctl::settings::kElevationCompensationField,
              ctl::settings::kPolarizationCompensationField}) {
            EXPECT_TRUE(Control<QLineEdit>(id)->isReadOnly()) << id;
        }
        EXPECT_TRUE(Control<QPushButton>(str::kEnableCompass)->isEnabled());
        EXPECT_TRUE(Control<QPushButton>(str::kDisableCompass)->isEnabled());
        // The satellite editor's place, captioned.
        EXPECT_EQ(Control<QGroupBox>(str::kSatelliteEditor)->title(),
                  QString::fromStdString(StringTable::Text(str::kSatelliteEditor, c.language)));
        for (const int id :
             {str::kLocationInput, str::kLocationLongitude, str::kLocationLatitude,
              str::kSetLocation, str::kSettingsReturn, str::kStartCalibration, str::kEndCalibration,
              str::kAzimuthCompensation, str::kElevationCompensation,
              str::kPolarizationCompensation, str::kCompassCalibration, str::kHeading, str::kRoll,
              str::kSystemCalibration, str::kEnableCompass, str::kDisableCompass}) {
            EXPECT_EQ(Caption(Control<QWidget>(id)),
                      QString::fromStdString(StringTable::Text(id, c.language)))
                << id;
        }
        for (QWidget* control : page_->findChildren<QWidget*>()) {
            const bool isControl =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QComboBox*>(control) || qobject_cast<QLabel*>(control) ||
                qobject_cast<QGroupBox*>(control);
            if (isControl && control->window() == page_.get()) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->objectName().toStdString();
            }
        }
    }
    StringTable::Load(Language::English);
    CreatePage(false);
    EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLongitudeField)->accessibleName(), "Local LONG");
    EXPECT_EQ(Control<QComboBox>(ctl::settings::kLongitudeHemisphere)->accessibleName(),
              "Longitude hemisphere");
    EXPECT_EQ(Control<QLineEdit>(ctl::settings::kAzimuthCompensationField)->accessibleName(),
              "Azimuth compensation");
    EXPECT_EQ(Control<QLineEdit>(ctl::settings::kHeadingField)->accessibleName(), "Yaw");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SettingsPageTest, LocationIsSentZeroFilledAndTheStatusPageShown) {
    CreatePage();
    const struct {
        const char* longitude;
        int west;
        const char* latitude;
        int south;
        const char* payload;
    } cases[] = {
        {"105.5", 0, "39.9", 0, "E105.50N39.90"}, {"  105.5  ", 0, " 39.9\t", 0, "E105.50N39.90"},
        {"116.4", 1, "39.9", 1, "W116.40S39.90"}, {"0.1", 0, "0.1", 0, "E000.10N00.10"},
        {"180", 0, "90", 0, "E180.00N90.00"},     {"179.999", 0, "9.99", 0, "E180.00N09.99"},
        {"12.", 0, "1.25", 1, "E012.00S01.25"},   {"5.5", 1, "39.9", 0, "W005.50N39.90"},
        {"55.5", 0, "45", 0, "E055.50N45.00"},    {"9.999", 0, "89.999", 0, "E010.00N90.00"},
    };
    int returns = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.longitude) + " / " + c.latitude);
        SetLocation(c.longitude, c.west, c.latitude, c.south);
        Click(str::kSetLocation);
        EXPECT_EQ(antenna_.Read(kLocationFrameSize), LocationFrame(c.payload));
        EXPECT_EQ(console_.returnCount, ++returns);
        // The typed values stay for the operator's return.
        EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLongitudeField)->text(),
                  QString::fromUtf8(c.longitude));
        EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLatitudeField)->text(),
                  QString::fromUtf8(c.latitude));
    }
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SettingsPageTest, LocationOutsideItsRangeIsRefusedBeforeAnythingIsSent) {
    CreatePage();
    const struct {
        const char* longitude;
        const char* latitude;
        int message;
    } cases[] = {
        {"0", "39.9", str::kInvalidLongitude},      {"0.05", "39.9", str::kInvalidLongitude},
        {"180.01", "39.9", str::kInvalidLongitude}, {"", "39.9", str::kInvalidLongitude},
        {"   ", "39.9", str::kInvalidLongitude},    {".", "39.9", str::kInvalidLongitude},
        {"-5", "39.9", str::kInvalidLongitude},     {"abc", "39.9", str::kInvalidLongitude},
        {"0", "", str::kInvalidLongitude},          {"105.5", "90.004", str::kInvalidLatitude},
        {"105.5", "", str::kInvalidLatitude},       {"105.5", "  ", str::kInvalidLatitude},
        {"105.5", "0.05", str::kInvalidLatitude},   {"105.5", "-1", str::kInvalidLatitude},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.longitude) + " / " + c.latitude);
        messages_.messages.clear();
        SetLocation(c.longitude, 0, c.latitude, 0);
        Click(str::kSetLocation);
        ASSERT_EQ(messages_.TextIds(), std::vector<int>{c.message});
        EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(messages_.messages[0].caption, "错误");
        EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLongitudeField)->text(),
                  QString::fromUtf8(c.longitude));
        EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLatitudeField)->text(),
                  QString::fromUtf8(c.latitude));
    }
    EXPECT_EQ(console_.returnCount, 0);
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SettingsPageTest, TypedNumbersIgnoreTheLocalesDecimalComma) {
    CreatePage();
    QTest::keyClicks(Control<QLineEdit>(ctl::settings::kLongitudeField),
                     "105,5.5");  // the comma is not typed
    QTest::keyClicks(Control<QLineEdit>(ctl::settings::kLatitudeField), "39.9");
    EXPECT_EQ(Control<QLineEdit>(ctl::settings::kLongitudeField)->text(), "1055.5");
    SetLocation("105.5", 0, "39.9", 0);
    {
        const testing::DecimalCommaLocale german;
        if (!german.active()) {
            GTEST_SKIP() << "localedef cannot build de_DE here";
        }
        ASSERT_EQ(testing::DecimalCommaLocale::OneAndAHalf(), "1,5");
        Click(str::kSetLocation);
    }
    EXPECT_EQ(antenna_.Read(kLocationFrameSize), LocationFrame("E105.50N39.90"));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SettingsPageTest, EveryCommandButtonNeedsTheOpenPort) {
    CreatePage(false);
    // Invalid fields too: the port is checked before the fields are looked at.
    SetLocation("", 0, "500", 0);
    for (const int id : {str::kSetLocation, str::kSystemCalibration, str::kStartCalibration,
                         str::kEndCalibration, str::kEnableCompass, str::kDisableCompass}) {
        messages_.messages.clear();
        Click(id);
        ASSERT_EQ(messages_.TextIds(), std::vector<int>{str::kOpenPortFirst}) << id;
        EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error) << id;
    }
    EXPECT_EQ(console_.returnCount, 0);
    EXPECT_TRUE(console_.checkedPasswords.empty());
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SettingsPageTest, CompassCalibrationIsSentAtOnce) {
    CreatePage();
    Click(str::kStartCalibration);
    EXPECT_EQ(antenna_.Read(kSimpleFrameSize),
              (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x94, 0xAA, 0x40}));
    Click(str::kEndCalibration);
    EXPECT_EQ(antenna_.Read(kSimpleFrameSize),
              (Bytes{'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x95, 0xAA, 0x41}));
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SettingsPageTest, CompassSwitchWarnsThenSendsHoweverTheWarningCloses) {
    CreatePage();
    const struct {
        int button;
        int warning;
        MessageAnswer answer;  // Cancel: the box's close button
        Bytes frame;
    } cases[] = {
        {str::kEnableCompass,
         str::kEnableCompassWarning,
         MessageAnswer::Ok,
         {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x98, 0xAA, 0x44}},
        {str::kEnableCompass,
         str::kEnableCompassWarning,
         MessageAnswer::Cancel,
         {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x98, 0xAA, 0x44}},
        {str::kDisableCompass,
         str::kDisableCompassWarning,
         MessageAnswer::Ok,
         {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x99, 0xAA, 0x45}},
        {str::kDisableCompass,
         str::kDisableCompassWarning,
         MessageAnswer::Cancel,
         {'$', 't', 'a', 'v', 'i', 'x', 0x02, 0x99, 0xAA, 0x45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<MessageRequest> shown;
        bool writtenWhileShown = true;
        SetMessageInterceptor([&](const MessageRequest& request) {
            shown.push_back(request);
            writtenWhileShown = !antenna_.NothingWritten(std::chrono::milliseconds(100));
            return c.answer;
        });
        Click(c.button);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].textId, c.warning);
        EXPECT_EQ(shown[0].caption, "警告");
        EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
        EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
        EXPECT_FALSE(writtenWhileShown);
        EXPECT_EQ(antenna_.Read(kSimpleFrameSize), c.frame);
    }
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SettingsPageTest, SystemCalibrationShowsThePasswordDialog) {
    CreatePage();
    bool shown = false;
    testing::WhenShown<CPasswdDlg>([&](CPasswdDlg& dialog) {
        shown = dialog.isModal() && &dialog == &page_->PasswordDialog();
        dialog.reject();
    });
    Click(str::kSystemCalibration);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(page_->PasswordDialog().isVisible());
    EXPECT_EQ(console_.calibrationRequests, 0);
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SettingsPageTest, ReturnGoesToTheStatusPage) {
    CreatePage(false);
    Click(str::kSettingsReturn);
    EXPECT_EQ(console_.returnCount, 1);
    EXPECT_TRUE(messages_.messages.empty());
}

// The page hosts the satellite editor: each change reaches the host, which has the Search page
// follow the file, while the editor's own list still shows the file as it was.
TEST_F(SettingsPageTest, TheEditorTellsTheHostOfEachChangeBeforeItReloads) {
    directory_.WriteFile("satinfo.ini",
                         "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\nvpol=1000.000\r\n");
    CreatePage(false);
    auto* list = Control<QComboBox>(ctl::settings::kSatelliteList);
    std::vector<int> itemsWhenTold;
    console_.onCatalogueChanged = [&] { itemsWhenTold.push_back(list->count()); };
    Control<QLineEdit>(ctl::settings::kNewNameField)->setText("B");
    Click(str::kAddSatellite);
    // B, the last one, is selected now.
    Click(str::kDeleteSatellite);
    EXPECT_EQ(itemsWhenTold, (std::vector<int>{1, 2}));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(messages_.TextIds(),
              (std::vector<int>{str::kSatelliteAdded, str::kSatelliteDeleted}));
}

}  // namespace
}  // namespace velmora
