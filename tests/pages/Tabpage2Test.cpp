/*
 * Drives the satellite search page through its Qt widgets and checks what they show, which
 * messages are recorded and which bytes reach the fake antenna port. A test normally writes
 * satinfo.ini, builds the page, selects entries and clicks a button, in that order, because the
 * page fills its lists from the catalogue when it is built. Later edits to the catalogue are
 * picked up through console_.CatalogueChanged(). The page and the test share the fixture's
 * directory_, console_, messages_ and antenna_, so a test that searches repeatedly has to clear
 * the recorder and read out each sent frame before its next checks.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pages/PageSupport.h"
#include "pages/Tabpage2.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/PageTest.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FakeAntennaPort;
using testing::MessageRecorder;
using testing::PortsDirectory;
using testing::TemporaryWorkingDirectory;
using testing::TestConsoleWindow;

constexpr unsigned kComNumber = 7;
// Six header bytes plus the thirty that follow them; WithHeader() puts the two parts together.
constexpr std::size_t kSearchFrameSize = 36;

// Written the way Windows writes it: CR LF, keys in the editor's order. B was renamed once, so it
// has no lpol and no rpol.
constexpr char kTwoSatellites[] =
    "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\nvpol=1100.000\r\nlpol=1200.000\r\n"
    "rpol=1300.000\r\n"
    "[B]\r\nsatpstn=W030.00\r\nhpol=1500.000\r\nvpol=1600.000\r\n";

// QString reads a const char* as UTF-8 when comparing, so this literal and the Chinese ones below
// depend on the file being compiled as UTF-8.
constexpr char kHorizontalZh[] = "水平极化";

// Adds list and field access by control number to the common page fixture, plus the two steps of a
// search: Choose() sets the widgets and PressSaveAndSearch() submits them. Both need CreatePage()
// to have run.
class SearchPageTest : public testing::PageTest<Tabpage2, kComNumber> {
protected:
    // The page follows the catalogue as the main window makes it.
    void CreatePage(bool openPort = true) {
        // Hides the base method of the same name, so tests get the catalogue hook without asking
        // for it. With openPort false the page is built while the port is closed.
        PageTest::CreatePage(openPort);
        // The lambda looks up page_ when it runs, not when it is stored. Without this hook a
        // catalogue change would leave the lists as they were.
        console_.onCatalogueChanged = [this] { page_->ReloadLists(); };
    }

    QComboBox* List(int id) { return Control<QComboBox>(id); }
    QString FieldText(int id) { return Control<QLineEdit>(id)->text(); }

    // Sets up a search the way the operator does it: mode, then each satellite before its
    // polarization (a satellite change resets its polarization).
    void Choose(bool indirect, int source, int sourcePolarization, int target,
                int targetPolarization) {
        // Clicking goes through the button's own signals, as a user's click does; the two radio
        // buttons exclude each other, so one click settles the mode.
        Control<QRadioButton>(indirect ? str::kIndirectSearch : str::kDirectSearch)->click();
        // The arguments are list positions: with kTwoSatellites, 0 is A and 1 is B, and
        // polarizations 0 to 3 are horizontal, vertical, left and right.
        List(ctl::search::kSourceSatelliteList)->setCurrentIndex(source);
        List(ctl::search::kSourcePolarizationList)->setCurrentIndex(sourcePolarization);
        List(ctl::search::kTargetSatelliteList)->setCurrentIndex(target);
        List(ctl::search::kTargetPolarizationList)->setCurrentIndex(targetPolarization);
    }

    void PressSaveAndSearch() {
        QTest::mouseClick(Control<QPushButton>(str::kSaveAndSearch), Qt::LeftButton);
    }
};

// The argument starts at frame index 6, so the byte at position n of afterHeader is frame[n + 6]
// in the checks further down.
Bytes WithHeader(const Bytes& afterHeader) {
    Bytes frame = {'$', 't', 'a', 'v', 'i', 'x'};
    frame.insert(frame.end(), afterHeader.begin(), afterHeader.end());
    return frame;
}

// Pins the state right after construction: both sides on the first satellite, horizontal
// polarization and direct mode. The frequency 1000.000 is A's hpol, which follows from those
// defaults.
TEST_F(SearchPageTest, StartsWithADirectSearchOfTheFirstSatellite) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();

    EXPECT_EQ(console_.NameList(), (std::vector<std::string>{"A", "B"}));
    for (const int id : {ctl::search::kSourceSatelliteList, ctl::search::kTargetSatelliteList}) {
        // Stops the test if the count is wrong, since the item checks below would then compare
        // meaningless entries.
        ASSERT_EQ(List(id)->count(), 2) << id;
        EXPECT_EQ(List(id)->itemText(0), "A");
        EXPECT_EQ(List(id)->itemText(1), "B");
        EXPECT_EQ(List(id)->currentIndex(), 0);
    }
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "E105.50");
    EXPECT_EQ(FieldText(ctl::search::kTargetPositionField), "E105.50");
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1000.000");
    for (const int id :
         {ctl::search::kSourcePolarizationList, ctl::search::kTargetPolarizationList}) {
        // Four entries in a fixed order. The index doubles as the key into the catalogue (hpol,
        // vpol, lpol, rpol) and into the letters H, V, L, R of the frame, so reordering the items
        // would change what is sent.
        ASSERT_EQ(List(id)->count(), 4) << id;
        EXPECT_EQ(List(id)->itemText(0), kHorizontalZh);
        EXPECT_EQ(List(id)->itemText(1), "垂直极化");
        EXPECT_EQ(List(id)->itemText(2), "左旋极化");
        EXPECT_EQ(List(id)->itemText(3), "右旋极化");
        EXPECT_EQ(List(id)->currentIndex(), 0);
    }
    EXPECT_TRUE(Control<QRadioButton>(str::kDirectSearch)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(str::kIndirectSearch)->isChecked());
    for (const int id : {ctl::search::kSourcePositionField, ctl::search::kTargetPositionField,
                         ctl::search::kFrequencyField}) {
        EXPECT_TRUE(Control<QLineEdit>(id)->isReadOnly()) << id;
    }
    EXPECT_EQ(Control<QGroupBox>(str::kSourceSatellite)->title(), "原卫星信息");
    EXPECT_EQ(Control<QPushButton>(str::kSaveAndSearch)->text(), "保存并寻星");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SearchPageTest, EnglishCaptionsAndAccessibleNames) {
    // The language is loaded before CreatePage() so that the page is built with English texts.
    StringTable::Load(Language::English);
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();

    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->itemText(3), "Right hand circularly");
    // Texts are compared character for character, so the two spaces after "Left" are part of the
    // expected string.
    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->itemText(2), "Left  hand circularly");
    EXPECT_EQ(Control<QRadioButton>(str::kIndirectSearch)->text(), "In-Direct search");
    // In a Qt button text a single ampersand marks a shortcut key, and a doubled one is drawn as
    // one ampersand. The accessible name below is plain text and therefore has just one.
    EXPECT_EQ(Control<QPushButton>(str::kSaveAndSearch)->text(), "Save&&Search");
    // Every labelled control shows the string of its own number; the lists and fields carry their
    // numbers as well.
    for (int id = str::kSearchMode; id <= str::kSearchReturn; ++id) {
        EXPECT_EQ(Caption(Control<QWidget>(id)),
                  QString::fromStdString(StringTable::Text(id, Language::English)))
            << id;
    }
    for (const int id : {ctl::search::kSourceSatelliteList, ctl::search::kSourcePositionField,
                         ctl::search::kSourcePolarizationList, ctl::search::kFrequencyField,
                         ctl::search::kTargetSatelliteList, ctl::search::kTargetPositionField,
                         ctl::search::kTargetPolarizationList}) {
        EXPECT_NE(FindControl(page_.get(), id), nullptr) << id;
    }

    // What a screen reader says for each control: its caption, or its label's caption.
    const std::vector<std::pair<int, QString>> spoken = {
        {str::kSearchMode, "Search satellite style"},
        {str::kDirectSearch, "Direct search"},
        {ctl::search::kSourceSatelliteList, "Satellite name"},
        {ctl::search::kSourcePositionField, "Orbit"},
        {ctl::search::kSourcePolarizationList, "Polarization"},
        {ctl::search::kFrequencyField, "Signal frequency"},
        {ctl::search::kTargetSatelliteList, "Satellite name"},
        {ctl::search::kTargetPositionField, "Orbit"},
        {ctl::search::kTargetPolarizationList, "Polarization"},
        {str::kSaveAndSearch, "Save&Search"},
        {str::kSearchReturn, "Return"},
        {str::kTargetSatellite, "Target satellite information"},
    };
    for (const auto& [id, name] : spoken) {
        EXPECT_EQ(Control<QWidget>(id)->accessibleName(), name) << id;
    }
    // The search covers the whole widget tree, including plain containers and helper widgets
    // inside Qt's own controls. The casts keep the kinds a user reads or operates; radio and push
    // buttons both count as QAbstractButton.
    for (QWidget* control : page_->findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) ||
                               qobject_cast<QComboBox*>(control) ||
                               qobject_cast<QLineEdit*>(control) ||
                               qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control);
        if (isControl) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
            // A control number of 0 stands for a control without one, which the lookups by number
            // could not find.
            EXPECT_NE(ControlId(control), 0) << control->objectName().toStdString();
        }
    }
}

// Follows the dependencies between the lists: the source satellite and source polarization
// determine the frequency, while the target side affects its own position and polarization.
TEST_F(SearchPageTest, SelectionsShowTheCatalogueTexts) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();

    // The values in kTwoSatellites are all different, so a frequency identifies its key: 1100.000
    // can be nothing but A's vpol, and 1300.000 A's rpol.
    List(ctl::search::kSourcePolarizationList)->setCurrentIndex(1);
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1100.000");
    List(ctl::search::kSourcePolarizationList)->setCurrentIndex(3);
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1300.000");

    // A new source satellite goes back to horizontal polarization and its frequency.
    List(ctl::search::kSourceSatelliteList)->setCurrentIndex(1);
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "W030.00");
    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->currentIndex(), 0);
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1500.000");

    // B has no lpol: the field shows what the catalogue holds, nothing.
    List(ctl::search::kSourcePolarizationList)->setCurrentIndex(2);
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "");

    // A new target satellite resets its polarization and leaves the beacon frequency alone.
    List(ctl::search::kSourcePolarizationList)->setCurrentIndex(1);
    // Both polarizations are moved off 0 first. Otherwise the reset of the target list could not
    // be seen, nor could an unwanted reset of the source list, which would bring back 1500.000
    // instead of 1600.000.
    List(ctl::search::kTargetPolarizationList)->setCurrentIndex(3);
    List(ctl::search::kTargetSatelliteList)->setCurrentIndex(1);
    EXPECT_EQ(FieldText(ctl::search::kTargetPositionField), "W030.00");
    EXPECT_EQ(List(ctl::search::kTargetPolarizationList)->currentIndex(), 0);
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1600.000");
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "W030.00");
}

// Compares one complete frame byte for byte; the later tests look at single positions of the same
// layout.
TEST_F(SearchPageTest, IndirectSearchSendsTheWorkedExample) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();
    // Indirect, from A horizontal to B vertical: both polarizations are linear and the satellites
    // differ, so the search is accepted.
    Choose(true, 0, 0, 1, 1);
    PressSaveAndSearch();

    // By frame index: 8 is the source number (0), 9 to 15 "E105.50", 16 'H', 17 to 24 "1000.000",
    // 25 the mode (2 for indirect), 26 the target number (1), 27 to 33 "W030.00" and 34 'V'. The
    // last byte, 0xA3, equals the low byte of 0x5A3, the sum of the 29 bytes from 0x1C through
    // 'V'.
    const Bytes expected = WithHeader({0x1C, 0x81, 0x00, 0x45, 0x31, 0x30, 0x35, 0x2E, 0x35, 0x30,
                                       0x48, 0x31, 0x30, 0x30, 0x30, 0x2E, 0x30, 0x30, 0x30, 0x02,
                                       0x01, 0x57, 0x30, 0x33, 0x30, 0x2E, 0x30, 0x30, 0x56, 0xA3});
    EXPECT_EQ(antenna_.Read(kSearchFrameSize), expected);
    // Reading takes the frame off the port, so this shows that no further bytes follow it.
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());
    // A search that was sent also asks the console to leave the page, exactly once; the Return
    // button raises the same counter.
    EXPECT_EQ(console_.returnCount, 1);
    // The choices stay for the next search.
    EXPECT_TRUE(Control<QRadioButton>(str::kIndirectSearch)->isChecked());
    EXPECT_EQ(List(ctl::search::kTargetSatelliteList)->currentIndex(), 1);
    // Despite the button's caption, nothing is saved.
    EXPECT_EQ(directory_.ReadFile("satinfo.ini"), kTwoSatellites);
}

// Which choices are refused, and with which message, before anything is written.
struct SearchCase {
    // Printed by SCOPED_TRACE, so that a failure inside the loop names its row.
    const char* name;
    bool indirect;
    // Position in the satellite list, which is also the number expected in the frame.
    int source;
    int sourcePolarization;
    int target;
    int targetPolarization;
    // Otherwise the string number of the expected message.
    int refusal;  // 0: the frame is sent
};

TEST_F(SearchPageTest, RefusalsComeBeforeAnythingIsWritten) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();
    // Indirect searches must stay within linear (0, 1) or within circular (2, 3), and must not end
    // on the satellite and polarization they start from. So A left to A right passes, but A left
    // to A left is an invalid target. Direct searches skip both rules, which is why even A
    // horizontal to A horizontal is sent.
    const SearchCase cases[] = {
        {"indirect linear to circular", true, 0, 0, 1, 2, str::kPolarizationMismatch},
        {"indirect circular to linear", true, 0, 3, 1, 1, str::kPolarizationMismatch},
        {"indirect same satellite, other linear", true, 0, 0, 0, 1, 0},
        {"indirect same satellite and polarization", true, 0, 2, 0, 2, str::kInvalidTarget},
        {"indirect same satellite, other circular", true, 0, 2, 0, 3, 0},
        {"indirect two satellites, same polarization", true, 0, 1, 1, 1, 0},
        {"direct is not validated", false, 0, 0, 0, 0, 0},
        {"direct linear to circular", false, 1, 1, 0, 3, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One page serves all the rows, so the recorder and the counter are reset here, while
        // Choose() sets all five inputs and leaves nothing over from the row before.
        messages_.messages.clear();
        console_.returnCount = 0;
        Choose(c.indirect, c.source, c.sourcePolarization, c.target, c.targetPolarization);
        PressSaveAndSearch();
        if (c.refusal != 0) {
            // ASSERT ends the test on a mismatch, which keeps messages[0] below from being read in
            // an empty list.
            ASSERT_EQ(messages_.TextIds(), std::vector<int>{c.refusal});
            EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
            EXPECT_EQ(messages_.messages[0].caption, "错误");
            EXPECT_EQ(console_.returnCount, 0);
            // Holds after an accepted row because that row's frame was read out completely.
            EXPECT_TRUE(antenna_.NothingWritten());
            continue;
        }
        EXPECT_TRUE(messages_.messages.empty());
        EXPECT_EQ(console_.returnCount, 1);
        const Bytes frame = antenna_.Read(kSearchFrameSize);
        ASSERT_EQ(frame.size(), kSearchFrameSize);
        EXPECT_EQ(frame[8], c.source);
        // Indexes the string literal with the list position, so 2 gives 'L'. Position 34 does the
        // same for the target.
        EXPECT_EQ(frame[16], "HVLR"[c.sourcePolarization]);
        EXPECT_EQ(frame[25], c.indirect ? 0x02 : 0x01);
        EXPECT_EQ(frame[26], c.target);
        EXPECT_EQ(frame[34], "HVLR"[c.targetPolarization]);
    }
}

// Fixes the order of the checks: the port comes before the validation of the choices, and a single
// message is shown even though two rules are broken.
TEST_F(SearchPageTest, ClosedPortIsReportedFirst) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage(false);
    // These choices would also be refused as the same target.
    Choose(true, 0, 2, 0, 2);
    PressSaveAndSearch();
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kOpenPortFirst});
    EXPECT_EQ(messages_.messages[0].text, "请首先打开串口！");
    EXPECT_EQ(console_.returnCount, 0);
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SearchPageTest, CatalogueChangeResetsThePage) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();
    // Moves the mode, both satellites and the source polarization away from their defaults, so the
    // reset below has something to undo.
    Choose(true, 1, 1, 1, 0);

    // The new satellite goes in front, so the old positions name other satellites: index 1 was B
    // and is now A. Keeping the selected index would silently change the choice.
    directory_.WriteFile("satinfo.ini",
                         "[C]\r\nsatpstn=E087.50\r\nhpol=1250.000\r\nvpol=1260.000\r\n" +
                             std::string(kTwoSatellites));
    console_.CatalogueChanged();

    EXPECT_EQ(console_.NameList(), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(Control<QRadioButton>(str::kDirectSearch)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(str::kIndirectSearch)->isChecked());
    for (const int id : {ctl::search::kSourceSatelliteList, ctl::search::kTargetSatelliteList}) {
        ASSERT_EQ(List(id)->count(), 3) << id;
        EXPECT_EQ(List(id)->itemText(0), "C");
        EXPECT_EQ(List(id)->currentIndex(), 0);
    }
    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->currentIndex(), 0);
    EXPECT_EQ(List(ctl::search::kTargetPolarizationList)->currentIndex(), 0);
    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->count(), 4);
    // Position and frequency must come from C, the new first entry, not from the texts shown
    // before the reload.
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "E087.50");
    EXPECT_EQ(FieldText(ctl::search::kTargetPositionField), "E087.50");
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1250.000");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SearchPageTest, TextTooShortIsAnInvalidArgument) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();
    // B has no lpol, so the beacon frequency is empty.
    Choose(true, 1, 2, 0, 3);
    ASSERT_EQ(FieldText(ctl::search::kFrequencyField), "");
    PressSaveAndSearch();

    ASSERT_EQ(messages_.messages.size(), 1u);
    const MessageRequest& message = messages_.messages[0];
    // The text comes from the C library rather than the string table, so it is compared as text
    // and not by string number. It is in the local 8-bit encoding, hence fromLocal8Bit.
    EXPECT_EQ(message.text, QString::fromLocal8Bit(std::strerror(EINVAL)));
    EXPECT_EQ(message.caption, "错误");
    EXPECT_EQ(message.icon, MessageIcon::Error);
    EXPECT_EQ(console_.returnCount, 0);
    EXPECT_TRUE(antenna_.NothingWritten());
}

TEST_F(SearchPageTest, BlanksAroundTheTextsAreNotSent) {
    // Values a hand-edited file may carry: the fields show them as stored, the frame does not.
    directory_.WriteFile("satinfo.ini", "[A]\r\nsatpstn=E105.50 \r\nhpol= 1000.000\r\n");
    CreatePage();
    PressSaveAndSearch();
    const Bytes frame = antenna_.Read(kSearchFrameSize);
    ASSERT_EQ(frame.size(), kSearchFrameSize);
    // The end iterators are exclusive: bytes 9 to 15 hold the position and 17 to 24 the frequency.
    // A blank left in would shift or cut the text.
    EXPECT_EQ(std::string(frame.begin() + 9, frame.begin() + 16), "E105.50");
    EXPECT_EQ(std::string(frame.begin() + 17, frame.begin() + 25), "1000.000");
    EXPECT_TRUE(messages_.messages.empty());
}

// Covers two different empty states: a page that never had a satellite, whose search is refused,
// and a page whose satellites have disappeared, whose search is still sent.
TEST_F(SearchPageTest, WithoutSatellitesTheNumbersAreFF) {
    CreatePage();
    // No file: nothing to choose, and nothing to send either.
    EXPECT_EQ(List(ctl::search::kSourceSatelliteList)->count(), 0);
    EXPECT_EQ(List(ctl::search::kSourcePolarizationList)->count(), 0);
    EXPECT_TRUE(console_.NameList().empty());
    // Building the page must not create the catalogue file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(directory_.path() / "satinfo.ini"));
    PressSaveAndSearch();
    EXPECT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(antenna_.NothingWritten());

    // A file put in place later is picked up at the next reload.
    messages_.messages.clear();
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    console_.CatalogueChanged();
    EXPECT_EQ(List(ctl::search::kSourceSatelliteList)->count(), 2);

    // After the last satellite is gone, the fields keep what they showed and the numbers are FF.
    directory_.WriteFile("satinfo.ini", "");
    console_.CatalogueChanged();
    EXPECT_EQ(List(ctl::search::kSourceSatelliteList)->count(), 0);
    EXPECT_EQ(List(ctl::search::kTargetSatelliteList)->count(), 0);
    // An empty catalogue leaves the old texts standing, so the search below still has a position
    // and a frequency of full length to send.
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "E105.50");
    EXPECT_EQ(FieldText(ctl::search::kFrequencyField), "1000.000");
    EXPECT_EQ(FieldText(ctl::search::kTargetPositionField), "E105.50");
    for (const int id :
         {ctl::search::kSourcePolarizationList, ctl::search::kTargetPolarizationList}) {
        // Unlike on a page that started empty, the polarization lists stay filled and selected
        // once they have been set up.
        EXPECT_EQ(List(id)->count(), 4) << id;
        EXPECT_EQ(List(id)->currentIndex(), 0) << id;
    }
    PressSaveAndSearch();
    const Bytes frame = antenna_.Read(kSearchFrameSize);
    ASSERT_EQ(frame.size(), kSearchFrameSize);
    // An empty combo box reports a current index of -1, whose low byte is 0xFF.
    EXPECT_EQ(frame[8], 0xFF);
    EXPECT_EQ(frame[26], 0xFF);
    EXPECT_EQ(frame[25], 0x01);
    EXPECT_TRUE(messages_.messages.empty());
}

// A satellite number takes one byte in the frame, so list positions 0 to 255 can be sent and
// larger ones must be refused instead of wrapping around.
TEST_F(SearchPageTest, SatellitesBeyondTheLinkNumbersAreRefused) {
    std::string catalogue;
    // Gives positions 0 to 257, two more than a byte can hold. Each entry has just an hpol, so the
    // searches below use polarization 0.
    for (int i = 0; i < 258; ++i) {
        catalogue += "[S" + std::to_string(i) + "]\r\nsatpstn=E100.00\r\nhpol=1000.000\r\n";
    }
    directory_.WriteFile("satinfo.ini", catalogue);
    CreatePage();
    ASSERT_EQ(List(ctl::search::kSourceSatelliteList)->count(), 258);

    struct Case {
        int source;
        int target;
        bool refused;
    };
    // 256 and 257 would be cut to 0 and 1 and address the wrong satellites. The first two rows
    // test source and target separately; the third uses the largest number that still fits.
    for (const Case c : {Case{256, 0, true}, Case{0, 257, true}, Case{255, 254, false}}) {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.target));
        messages_.messages.clear();
        // Direct mode keeps the polarization and same-target rules out of the result.
        Choose(false, c.source, 0, c.target, 0);
        PressSaveAndSearch();
        if (c.refused) {
            EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kBeyondLinkNumbers});
            EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Error);
            EXPECT_TRUE(antenna_.NothingWritten());
            continue;
        }
        EXPECT_TRUE(messages_.messages.empty());
        const Bytes frame = antenna_.Read(kSearchFrameSize);
        ASSERT_EQ(frame.size(), kSearchFrameSize);
        EXPECT_EQ(frame[8], c.source);
        EXPECT_EQ(frame[26], c.target);
    }
    // The loop compares string numbers, which would match even if the table had no text for them,
    // so both languages are checked here.
    EXPECT_FALSE(StringTable::Text(str::kBeyondLinkNumbers, Language::Chinese).empty());
    EXPECT_FALSE(StringTable::Text(str::kBeyondLinkNumbers, Language::English).empty());
}

// Leaving by the Return button raises the same counter as a sent search, but writes nothing to the
// port.
TEST_F(SearchPageTest, ReturnShowsTheStatusPage) {
    directory_.WriteFile("satinfo.ini", kTwoSatellites);
    CreatePage();
    QTest::mouseClick(Control<QPushButton>(str::kSearchReturn), Qt::LeftButton);
    EXPECT_EQ(console_.returnCount, 1);
    EXPECT_TRUE(antenna_.NothingWritten());
}

// The angles need two inputs, the antenna's position and the source satellite's orbital position.
// The test adds, changes and removes them in turn and expects empty fields whenever one is absent.
TEST_F(SearchPageTest, LookAnglesOfTheSourceSatelliteFromTheKnownPosition) {
    StringTable::Load(Language::English);
    // A satellite that Beijing sees, one below its horizon, and one without a position.
    directory_.WriteFile("satinfo.ini",
                         "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\n"
                         "[B]\r\nsatpstn=W030.00\r\nhpol=1500.000\r\n"
                         "[C]\r\nhpol=1600.000\r\n");
    CreatePage();
    QLineEdit* azimuth = Control<QLineEdit>(ctl::search::kLookAzimuthField);
    QLineEdit* elevation = Control<QLineEdit>(ctl::search::kLookElevationField);
    QLineEdit* skew = Control<QLineEdit>(ctl::search::kSkewField);
    QLabel* note = Control<QLabel>(str::kBelowHorizon);
    // Reads the three fields afresh on each call, in the order azimuth, elevation, skew.
    const auto shown = [&] {
        return std::vector<QString>{azimuth->text(), elevation->text(), skew->text()};
    };
    using Texts = std::vector<QString>;
    EXPECT_EQ(Control<QLabel>(str::kLookAzimuth)->text(), "Look azimuth");
    EXPECT_EQ(Control<QLabel>(str::kLookElevation)->text(), "Look elevation");
    EXPECT_EQ(Control<QLabel>(str::kPolarizationSkew)->text(), "Polarization skew");
    EXPECT_EQ(azimuth->accessibleName(), "Look azimuth");
    EXPECT_TRUE(azimuth->isReadOnly());

    // No known position: empty.
    EXPECT_EQ(shown(), (Texts{"", "", ""}));
    // isVisible() would also be false if the page itself were not shown; isVisibleTo() asks
    // whether the label would appear along with the page.
    EXPECT_FALSE(note->isVisibleTo(page_.get()));

    // The host learns the antenna's position and tells the page.
    console_.knownPosition = GroundPosition{116.40, 39.90};
    page_->OnKnownPositionChange();
    // The satellite at 105.50 is 10.9 degrees west of longitude 116.40. Azimuth is 180 + atan(tan
    // 10.9 / sin 39.9) = 196.7 and skew is atan(sin 10.9 / tan 39.9) = 12.7. Allowing for the
    // earth's radius, the elevation comes to 42.5.
    EXPECT_EQ(shown(), (Texts{"196.7", "42.5", "12.7"}));
    EXPECT_FALSE(note->isVisibleTo(page_.get()));

    // Another source satellite: 30 W is below Beijing's horizon, and said so in red.
    List(ctl::search::kSourceSatelliteList)->setCurrentIndex(1);
    EXPECT_TRUE(elevation->text().startsWith('-')) << elevation->text().toStdString();
    EXPECT_TRUE(note->isVisibleTo(page_.get()));
    EXPECT_EQ(note->text(), "The satellite is below the horizon");
    // WindowText is the palette role in which a QLabel draws its text.
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // A satellite without an orbital position, then the first one again.
    List(ctl::search::kSourceSatelliteList)->setCurrentIndex(2);
    EXPECT_EQ(shown(), (Texts{"", "", ""}));
    // The note must disappear together with the angles, or the warning for B would still stand
    // beside C.
    EXPECT_FALSE(note->isVisibleTo(page_.get()));
    List(ctl::search::kSourceSatelliteList)->setCurrentIndex(0);
    EXPECT_EQ(shown(), (Texts{"196.7", "42.5", "12.7"}));

    // Seen from the south-west, and then with the position unknown again.
    console_.knownPosition = GroundPosition{-74.00, 40.70};
    page_->OnKnownPositionChange();
    EXPECT_TRUE(note->isVisibleTo(page_.get()));
    // Clears the position altogether, which differs from a position of 0, 0, a real place on the
    // equator.
    console_.knownPosition.reset();
    page_->OnKnownPositionChange();
    EXPECT_EQ(shown(), (Texts{"", "", ""}));

    // None of this sends anything or changes the search fields.
    EXPECT_EQ(FieldText(ctl::search::kSourcePositionField), "E105.50");
    EXPECT_TRUE(antenna_.NothingWritten());
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
}  // namespace velmora
