// The satellite editor on catalogues written byte for byte as Windows tools leave them, with the
// Search page beside it reloading on every change as the main window makes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/CNewEditCtrl.h"
#include "pages/PageSupport.h"
#include "pages/SatelliteEditor.h"
#include "pages/Tabpage2.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/pages/TestConsoleWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ImmutableFlag.h"

namespace velmora {
namespace {

namespace editor = ctl::settings;
using Names = std::vector<std::string>;
using testing::MessageRecorder;
using testing::TemporaryWorkingDirectory;
using testing::TestConsoleWindow;

// GBK bytes of the names used below.
const std::string kZhongxing = "\xD6\xD0\xD0\xC7\x36\x42";  // 中星6B
// The digit 7 is written as \x37 because a hex escape takes in every hex digit that follows: \xAB7
// would be read as one number too large for a char. The other three characters take two bytes
// each, seven bytes in all.
const std::string kYatai = "\xD1\xC7\xCC\xAB\x37\xBA\xC5";  // 亚太7号
const std::string kXinnuo = "\xF6\xCE\xC5\xB5";             // 鑫诺

// Sections as a Windows tool writes them, a comment, blank lines and keys the console does not
// know. 中星6B has no vpol; C stores its position without a letter, D with two.
const std::string kZhongxingSection = "[" + kZhongxing +
                                      "]\r\nsatpstn=E115.50\r\nhpol=1000.000\r\nremark=x y\r\n"
                                      "lpol=1100.000\r\nrpol=1200.000\r\n\r\n";
// The only section with all five known keys in the fixed form, down to the leading zero of
// 0950.000, which the editor must show unchanged.
const std::string kYataiSection = "[" + kYatai +
                                  "]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nvpol=2150.000\r\n"
                                  "lpol=1300.000\r\nrpol=1400.000\r\n";
// hpol has no decimals here, which shows that selecting a satellite displays the stored text and
// does not reformat it.
const std::string kCSection =
    "[C]\r\nsatpstn=105.50\r\nhpol=1000\r\nvpol=1000.000\r\nlpol=1500.000\r\nrpol=1600.000\r\n";
// Has neither lpol nor rpol.
const std::string kDSection = "[D]\r\nsatpstn=EE105.50\r\nhpol=1700.000\r\nvpol=1800.000\r\n";
const std::string kComment = "; catalogue of the test\r\n";
// Built from the constants above, which must stay above it: namespace-scope strings of one source
// file are initialized in the order they are written.
const std::string kCatalogue = kComment + kZhongxingSection + kYataiSection + kCSection + kDSection;
// The same names in file order, but in UTF-8, as the lists give them back through toStdString; the
// file itself holds the GBK bytes.
const Names kNames = {"中星6B", "亚太7号", "C", "D"};

// The section the editor appends for a new satellite.
std::string NewSection(const std::string& gbkName, const std::string& position,
                       const std::string& horizontal, const std::string& vertical) {
    // lpol and rpol are fixed at 1000.000 because the editor is given no value for them: Fill sets
    // only the position, hpol and vpol.
    return "[" + gbkName + "]\r\nsatpstn=" + position + "\r\nhpol=" + horizontal +
           "\r\nvpol=" + vertical + "\r\nlpol=1000.000\r\nrpol=1000.000\r\n";
}

// Sets up the editor and the Search page over one satinfo.ini in a temporary directory. A test
// writes the file, creates the pages, fills the fields, presses a button and then compares four
// things: the bytes of the file, the lists on both pages, the recorded messages and the number of
// change signals. CreatePages may be called again within one test to start over on a new file.
class SatelliteEditorTest : public ::testing::Test {
protected:
    void SetUp() override { StringTable::Load(Language::Chinese); }
    void TearDown() override { StringTable::Load(Language::English); }

    // Creates the Search page and the editor, in a window of its own, over the catalogue as it
    // is now. The port stays closed: the editor needs none.
    void CreatePages() {
        // Reset here because table-driven tests create the pages once per row and count the
        // changes of that row only.
        changes_ = 0;
        search_ = std::make_unique<Tabpage2>(console_);
        // Replacing page_ deletes the editor of an earlier call together with its window, and with
        // the sender gone its connection ends too.
        page_ = std::make_unique<QWidget>();
        // Owned by page_ through the Qt parent, so it needs no delete of its own.
        auto* satelliteEditor = new SatelliteEditor(page_.get());
        // Stands in for the main window's link between the two pages. The lambda runs inside the
        // emission, so what it reads is the state of the editor before the call that changed the
        // catalogue has finished.
        QObject::connect(satelliteEditor, &SatelliteEditor::CatalogueChanged, [this] {
            search_->ReloadLists();
            ++changes_;
            // The editor reloads its own list only once the Search page has reloaded.
            editorItemsWhileSearchReloaded_ = List(editor::kSatelliteList)->count();
        });
    }
    void CreatePages(const std::string& catalogue) {
        // The file must be in place before the pages are made, as they read it on creation.
        directory_.WriteFile("satinfo.ini", catalogue);
        CreatePages();
    }

    template <typename T>
    T* Control(int id) {
        return testing::ExpectControl<T>(page_.get(), id);
    }
    QComboBox* List(int id) { return Control<QComboBox>(id); }
    QLineEdit* Field(int id) { return Control<QLineEdit>(id); }
    void Press(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

    // Types the proposals as the operator does (text set directly, as pasting does).
    void Fill(const char* position, bool east, const char* horizontal, const char* vertical,
              const QString& newName = {}) {
        // Index 0 is east and 1 is west, the same order CaptionsAndListsInBothLanguages checks by
        // text.
        List(editor::kOrbitHemisphere)->setCurrentIndex(east ? 0 : 1);
        Field(editor::kOrbitField)->setText(QString::fromUtf8(position));
        Field(editor::kHorizontalFrequencyField)->setText(QString::fromUtf8(horizontal));
        Field(editor::kVerticalFrequencyField)->setText(QString::fromUtf8(vertical));
        // Without newName the field is emptied, which makes a following Modify change the
        // satellite in place; with a name it becomes a rename.
        Field(editor::kNewNameField)->setText(newName);
    }

    // What list 1032 holds and which item is selected, and what the fields show.
    Names EditorNames() {
        Names names;
        for (int i = 0; i < List(editor::kSatelliteList)->count(); ++i) {
            names.push_back(List(editor::kSatelliteList)->itemText(i).toStdString());
        }
        return names;
    }
    // What the editor displays for one satellite, gathered in a struct so that a single comparison
    // covers all of it. The new-name field is not part of it and is checked separately.
    struct Shown {
        QString name;
        int hemisphere;
        QString position;
        QString horizontal;
        QString vertical;
        bool operator==(const Shown&) const = default;
        // GoogleTest finds this by argument-dependent lookup and prints readable values when a
        // comparison fails, where it would otherwise dump the raw bytes of the object.
        friend void PrintTo(const Shown& shown, std::ostream* out) {
            *out << '{' << shown.name.toStdString() << ", " << shown.hemisphere << ", "
                 << shown.position.toStdString() << ", " << shown.horizontal.toStdString() << ", "
                 << shown.vertical.toStdString() << '}';
        }
    };
    Shown Showing() {
        return {List(editor::kSatelliteList)->currentText(),
                List(editor::kOrbitHemisphere)->currentIndex(), Field(editor::kOrbitField)->text(),
                Field(editor::kHorizontalFrequencyField)->text(),
                Field(editor::kVerticalFrequencyField)->text()};
    }

    // The Search page and SatelliteNames follow the file.
    void ExpectSearchPageLists(const Names& names) {
        // The names must agree in three places, console_ and the two lists of the Search page, and
        // in the same order as the file.
        EXPECT_EQ(console_.NameList(), names);
        for (const int id :
             {ctl::search::kSourceSatelliteList, ctl::search::kTargetSatelliteList}) {
            // Looked up in search_ directly, because Control searches the editor's window.
            auto* list = testing::ExpectControl<QComboBox>(search_.get(), id);
            Names listed;
            for (int i = 0; i < list->count(); ++i) {
                listed.push_back(list->itemText(i).toStdString());
            }
            EXPECT_EQ(listed, names) << id;
        }
    }

    std::string File() const { return directory_.ReadFile("satinfo.ini"); }

    // Declared first and so destroyed last: the directory outlives the pages that work on files in
    // it.
    TemporaryWorkingDirectory directory_;
    MessageRecorder messages_;
    TestConsoleWindow console_;
    std::unique_ptr<Tabpage2> search_;
    // Comes after search_, so the editor, whose signal calls search_, is gone before the page it
    // would call.
    std::unique_ptr<QWidget> page_;
    int changes_ = 0;
    // Starts at -1, which no list count can be, so a signal that never came cannot pass for an
    // empty list.
    int editorItemsWhileSearchReloaded_ = -1;
};

TEST_F(SatelliteEditorTest, ShowsTheCatalogueAsStoredWithoutAPort) {
    CreatePages(kCatalogue);
    ASSERT_FALSE(console_.Link().IsOpen());
    EXPECT_EQ(EditorNames(), kNames);
    // The missing vpol of 中星6B shows as an empty field and not as a default frequency.
    EXPECT_EQ(Showing(), (Shown{"中星6B", 0, "115.50", "1000.000", ""}));
    EXPECT_TRUE(Field(editor::kNewNameField)->text().isEmpty());
    for (const int id : {editor::kOrbitField, editor::kHorizontalFrequencyField,
                         editor::kVerticalFrequencyField}) {
        EXPECT_NE(qobject_cast<CNewEditCtrl*>(Field(id)), nullptr) << id;
    }
    EXPECT_EQ(qobject_cast<CNewEditCtrl*>(Field(editor::kNewNameField)), nullptr);

    // A position without a letter is west; all leading letters go; values are shown as stored.
    const std::vector<Shown> shown = {
        {"中星6B", 0, "115.50", "1000.000", ""},
        {"亚太7号", 1, "030.00", "0950.000", "2150.000"},
        {"C", 1, "105.50", "1000", "1000.000"},
        {"D", 0, "105.50", "1700.000", "1800.000"},
    };
    // Index 0 is already selected after creation, and Qt signals no change when the same index is
    // set again. This order makes every step a real change and comes back to 0 last.
    for (int i : {2, 1, 3, 0}) {
        List(editor::kSatelliteList)->setCurrentIndex(i);
        EXPECT_EQ(Showing(), shown[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_TRUE(messages_.messages.empty());
    // Stepping through the satellites must not write: the odd forms of C and D are still as they
    // were stored.
    EXPECT_EQ(File(), kCatalogue);
}

TEST_F(SatelliteEditorTest, CaptionsAndListsInBothLanguages) {
    // English comes last on purpose, since the checks below the loop compare English texts on the
    // pages of the final round.
    for (const Language language : {Language::Chinese, Language::English}) {
        StringTable::Load(language);
        CreatePages(kCatalogue);
        for (const int id :
             {str::kSatelliteEditor, str::kOriginalSatelliteName, str::kNewSatelliteName,
              str::kEditorOrbit, str::kHorizontalFrequency, str::kVerticalFrequency,
              str::kAddSatellite, str::kDeleteSatellite, str::kModifySatellite}) {
            EXPECT_EQ(Caption(Control<QWidget>(id)),
                      QString::fromStdString(StringTable::Text(id, language)))
                << id;
        }
        // Fatal, because the two itemText checks below mean nothing on a list of another length.
        ASSERT_EQ(List(editor::kOrbitHemisphere)->count(), 2);
        EXPECT_EQ(List(editor::kOrbitHemisphere)->itemText(0),
                  QString::fromStdString(StringTable::Text(str::kEast, language)));
        EXPECT_EQ(List(editor::kOrbitHemisphere)->itemText(1),
                  QString::fromStdString(StringTable::Text(str::kWest, language)));
    }
    EXPECT_EQ(Control<QGroupBox>(str::kSatelliteEditor)->title(), "Satellite Resoure Editor");
    EXPECT_EQ(Control<QAbstractButton>(str::kAddSatellite)->text(), "Append");
    // Lists and line edits carry no caption of their own, so the name that assistive tools read
    // out has to be set on the control itself.
    EXPECT_EQ(List(editor::kSatelliteList)->accessibleName(), "Original Satellite name");
    EXPECT_EQ(Field(editor::kNewNameField)->accessibleName(), "New Satellite name");
    EXPECT_EQ(Field(editor::kOrbitField)->accessibleName(), "Orbit");
    EXPECT_EQ(List(editor::kOrbitHemisphere)->accessibleName(), "Orbit hemisphere");
    EXPECT_EQ(Field(editor::kHorizontalFrequencyField)->accessibleName(),
              "Horizontal polarization");
    EXPECT_EQ(Field(editor::kVerticalFrequencyField)->accessibleName(), "Vertical polarization");
}

TEST_F(SatelliteEditorTest, WithoutSatellitesTheListIsEmptyAndTheDefaultsAreShown) {
    // Three ways to have no satellite: no file at all, an empty file, and a file with nothing but
    // a comment.
    for (const std::optional<std::string>& file :
         {std::optional<std::string>(), {""}, {kComment}}) {
        // Clears what the round before left. When there is no file, remove just returns false, so
        // the first round needs no special case.
        std::filesystem::remove(directory_.path() / "satinfo.ini");
        if (file) {
            directory_.WriteFile("satinfo.ini", *file);
        }
        CreatePages();
        EXPECT_EQ(List(editor::kSatelliteList)->count(), 0);
        EXPECT_EQ(Showing(), (Shown{"", 0, "105.50", "1000.000", "1000.000"}));
        // Opening the editor must not create the file: it exists afterwards only if this round
        // wrote it.
        EXPECT_EQ(std::filesystem::exists(directory_.path() / "satinfo.ini"), file.has_value());
    }
    EXPECT_TRUE(messages_.messages.empty());
}

// Each row appends the satellite "N" with the typed proposals: either it is stored in its fixed
// form, or a message refuses it, nothing is written and the fields that passed before the refusal
// show their rewritten form.
TEST_F(SatelliteEditorTest, ProposalsAreCheckedInOrderAndStoredInTheirFixedForm) {
    // Ranges are checked on the typed value and rounding comes after. 949.9995 would round to
    // 950.000 but is refused, while 179.999 is in range and is stored as 180.00. An empty or
    // unreadable position counts as 0 and is stored as 000.00, but an empty frequency is refused,
    // since 0 is outside its range.
    const struct {
        const char* label;
        const char* position;
        bool east;
        const char* horizontal;
        const char* vertical;
        int refusal;  // 0: stored
        // The three texts the fields must show afterwards, whether the row was stored or refused;
        // for a stored row they are also the values expected in the file.
        const char* shownPosition;
        const char* shownHorizontal;
        const char* shownVertical;
    } cases[] = {
        {"emptyPosition", "", true, "1000", "2150", 0, "000.00", "1000.000", "2150.000"},
        {"upperLimits", "180", false, "950", "2150", 0, "180.00", "0950.000", "2150.000"},
        {"roundedUp", "179.999", true, "2149.9996", "999.9999", 0, "180.00", "2150.000",
         "1000.000"},
        {"zeroFilled", "5", true, "1000", "1000", 0, "005.00", "1000.000", "1000.000"},
        {"pointLast", "12.", false, "1000.", "1000", 0, "012.00", "1000.000", "1000.000"},
        {"pastedNegativeZero", "-0", true, "1000", "1000", 0, "000.00", "1000.000", "1000.000"},
        {"pastedText", "abc", true, "1000", "1000", 0, "000.00", "1000.000", "1000.000"},
        {"positionAbove180", "180.001", true, "1000", "1000", str::kInvalidOrbitPosition, "180.001",
         "1000", "1000"},
        {"negativePosition", "-1", true, "1000", "1000", str::kInvalidOrbitPosition, "-1", "1000",
         "1000"},
        {"frequencyBelowBeforeRounding", "105.5", true, "949.9995", "1000",
         str::kInvalidBeaconFrequency, "105.50", "949.9995", "1000"},
        {"emptyFrequency", "55.5", true, "", "1000", str::kInvalidBeaconFrequency, "055.50", "",
         "1000"},
        {"laterRefusalKeepsRewrittenFields", "105.5", true, "1000", "2150.0001",
         str::kInvalidBeaconFrequency, "105.50", "1000.000", "2150.0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        messages_.messages.clear();
        // Writes the original catalogue again, so no row sees the satellite N that an earlier row
        // added.
        CreatePages(kCatalogue);
        Fill(c.position, c.east, c.horizontal, c.vertical, "N");
        Press(str::kAddSatellite);
        // The fields are checked in the order position, horizontal, vertical, and each is
        // rewritten as soon as it passes. For 105.5, 1000 and 2150.0001 the first two end up as
        // 105.50 and 1000.000, while the refused third stays as typed.
        if (c.refusal != 0) {
            EXPECT_EQ(messages_.TextIds(), std::vector<int>{c.refusal});
            EXPECT_EQ(File(), kCatalogue);
            EXPECT_EQ(changes_, 0);
            EXPECT_EQ(Field(editor::kNewNameField)->text(), "N");
            // A refusal keeps the selection and the typed name, so the operator can correct one
            // value and press the button again.
            EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(), 0);
        } else {
            EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteAdded});
            // The old catalogue must come first byte for byte: an append may not tidy up the
            // sections that are already there.
            EXPECT_EQ(File(), kCatalogue +
                                  NewSection("N", std::string(c.east ? "E" : "W") + c.shownPosition,
                                             c.shownHorizontal, c.shownVertical));
        }
        EXPECT_EQ(Field(editor::kOrbitField)->text(), c.shownPosition);
        EXPECT_EQ(Field(editor::kHorizontalFrequencyField)->text(), c.shownHorizontal);
        EXPECT_EQ(Field(editor::kVerticalFrequencyField)->text(), c.shownVertical);
    }
}

TEST_F(SatelliteEditorTest, AppendAddsTheSatelliteLastAndTheSearchPageListsItAtOnce) {
    CreatePages(kCatalogue);
    ExpectSearchPageLists(kNames);
    Fill("105.5", true, "1000", "2150", "鑫诺");
    Press(str::kAddSatellite);

    EXPECT_EQ(File(), kCatalogue + NewSection(kXinnuo, "E105.50", "1000.000", "2150.000"));
    Names names = kNames;
    names.push_back("鑫诺");
    ExpectSearchPageLists(names);
    EXPECT_EQ(changes_, 1);
    // The file holds five satellites by now, but the editor's own list still had four while the
    // signal was handled.
    EXPECT_EQ(editorItemsWhileSearchReloaded_, 4);
    EXPECT_EQ(EditorNames(), names);
    // The new satellite is the fifth item, so it is selected at index 4 and its stored values fill
    // the fields.
    EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(), 4);
    EXPECT_EQ(Showing(), (Shown{"鑫诺", 0, "105.50", "1000.000", "2150.000"}));
    // The emptied name is what makes the second press below end in kNewNameMissing and not in a
    // second write.
    EXPECT_TRUE(Field(editor::kNewNameField)->text().isEmpty());
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteAdded});
    EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Information);

    // Without a name nothing is added.
    Press(str::kAddSatellite);
    EXPECT_EQ(messages_.TextIds(), (std::vector<int>{str::kSatelliteAdded, str::kNewNameMissing}));
    EXPECT_EQ(changes_, 1);
}

TEST_F(SatelliteEditorTest, AppendUnderAnExistingNameRewritesItInItsPlace) {
    CreatePages(kCatalogue);
    // Names match without regard to case, and the header keeps its bytes.
    Fill("1", false, "2000", "2100", "c");
    Press(str::kAddSatellite);
    // The typed c finds section C, whose header stays upper case. lpol and rpol fall back from
    // 1500.000 and 1600.000 to 1000.000, unlike a change made with the Modify button, which keeps
    // them.
    EXPECT_EQ(File(), kComment + kZhongxingSection + kYataiSection +
                          "[C]\r\nsatpstn=W001.00\r\nhpol=2000.000\r\nvpol=2100.000\r\n"
                          "lpol=1000.000\r\nrpol=1000.000\r\n" +
                          kDSection);
    ExpectSearchPageLists(kNames);
    // The last item is selected: another satellite than the one written.
    EXPECT_EQ(Showing(), (Shown{"D", 0, "105.50", "1700.000", "1800.000"}));
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteAdded});
}

TEST_F(SatelliteEditorTest, ModifyInPlaceWritesOnlyTheKeysTheSatelliteHas) {
    CreatePages(kCatalogue);
    // Index 0 is the satellite without vpol, so the 1200 typed for the vertical frequency has no
    // key to go to.
    List(editor::kSatelliteList)->setCurrentIndex(0);
    Fill("116", true, "1100", "1200");
    Press(str::kModifySatellite);
    // 中星6B has no vpol and gets none; lpol, rpol and the unknown key stay.
    EXPECT_EQ(File(), kComment + "[" + kZhongxing +
                          "]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nremark=x y\r\n"
                          "lpol=1100.000\r\nrpol=1200.000\r\n\r\n" +
                          kYataiSection + kCSection + kDSection);
    // The vertical field is empty again: after the change the fields are filled from the file and
    // no longer show what was typed.
    EXPECT_EQ(Showing(), (Shown{"中星6B", 0, "116.00", "1100.000", ""}));
    EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(), 0);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteModified});

    // C was stored without a letter. Changing it writes the position in the fixed form with its
    // letter, W030.00, and 950 as 0950.000.
    List(editor::kSatelliteList)->setCurrentIndex(2);
    Fill("30", false, "950", "2150");
    Press(str::kModifySatellite);
    // Compares from the header of C to the end of the file, which also proves that D behind it was
    // left alone.
    EXPECT_EQ(File().substr(File().find("[C]")),
              "[C]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nvpol=2150.000\r\nlpol=1500.000\r\n"
              "rpol=1600.000\r\n" +
                  kDSection);
    // A change in place keeps the selection, whereas an append or a rename selects the last item.
    EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(), 2);
    ExpectSearchPageLists(kNames);
}

// A rename is a removal and a new satellite at the end with satpstn, hpol and vpol only.
TEST_F(SatelliteEditorTest, RenameMovesTheSatelliteToTheEnd) {
    // Each row selects one satellite of the original catalogue and enters a new name. The first
    // two rows lose their lpol, rpol and unknown keys because the section is made anew. In the
    // third the selected section goes and its values are written into C, leaving three satellites.
    const struct {
        const char* label;
        int selected;
        QString newName;
        // The whole file is compared, which fixes the place of the section as well as its keys.
        std::string expectedFile;
        Names expectedNames;
        QString expectedSelection;
    } cases[] = {
        {"newName",
         0,
         "中星6C",
         kComment + kYataiSection + kCSection + kDSection +
             "[\xD6\xD0\xD0\xC7\x36\x43]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n",
         {"亚太7号", "C", "D", "中星6C"},
         "中星6C"},
        {"itsOwnName",
         1,
         "亚太7号",
         kComment + kZhongxingSection + kCSection + kDSection + "[" + kYatai +
             "]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n",
         {"中星6B", "C", "D", "亚太7号"},
         "亚太7号"},
        // Onto another satellite: that one keeps its place, lpol and rpol; the last is selected.
        {"anotherSatellite",
         1,
         "C",
         kComment + kZhongxingSection +
             "[C]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\nlpol=1500.000\r\n"
             "rpol=1600.000\r\n" +
             kDSection,
         {"中星6B", "C", "D"},
         "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        messages_.messages.clear();
        CreatePages(kCatalogue);
        List(editor::kSatelliteList)->setCurrentIndex(c.selected);
        Fill("116", true, "1100", "1200", c.newName);
        Press(str::kModifySatellite);
        EXPECT_EQ(File(), c.expectedFile);
        EXPECT_EQ(EditorNames(), c.expectedNames);
        ExpectSearchPageLists(c.expectedNames);
        EXPECT_EQ(List(editor::kSatelliteList)->currentText(), c.expectedSelection);
        // The last item is selected in every row, even in the one where the satellite written, C,
        // is not the last.
        EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(),
                  List(editor::kSatelliteList)->count() - 1);
        EXPECT_TRUE(Field(editor::kNewNameField)->text().isEmpty());
        EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteModified});
    }
}

TEST_F(SatelliteEditorTest, DeleteRemovesTheSelectedSatelliteUntilNoneIsLeft) {
    CreatePages(kCatalogue);
    List(editor::kSatelliteList)->setCurrentIndex(1);
    Press(str::kDeleteSatellite);
    EXPECT_EQ(File(), kComment + kZhongxingSection + kCSection + kDSection);
    ExpectSearchPageLists({"中星6B", "C", "D"});
    // After a deletion the last satellite is selected, not the neighbour of the deleted one.
    EXPECT_EQ(Showing(), (Shown{"D", 0, "105.50", "1700.000", "1800.000"}));
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteDeleted});

    // Since the selection goes to the last item each time, these presses delete D, then C, then
    // 中星6B.
    for (int left = 3; left > 0; --left) {
        Press(str::kDeleteSatellite);
    }
    // The comment belongs to no satellite and survives the last deletion; the file is not removed
    // with its final section.
    EXPECT_EQ(File(), kComment);
    EXPECT_EQ(List(editor::kSatelliteList)->count(), 0);
    ExpectSearchPageLists({});
    // Nothing is left to show; the fields keep the values of the last satellite deleted (中星6B).
    EXPECT_EQ(Showing(), (Shown{"", 0, "115.50", "1000.000", ""}));
    EXPECT_EQ(messages_.TextIds(),
              (std::vector<int>{str::kSatelliteDeleted, str::kSatelliteDeleted,
                                str::kSatelliteDeleted, str::kSatelliteDeleted}));
    // One signal for each deletion: the first press and the three in the loop.
    EXPECT_EQ(changes_, 4);
}

TEST_F(SatelliteEditorTest, DeleteAndModifyWithAnEmptyListChangeNothing) {
    // Covers both a missing file and a file without sections, as neither button may create or
    // rewrite anything in either case.
    for (const bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists);
        messages_.messages.clear();
        std::filesystem::remove(directory_.path() / "satinfo.ini");
        if (fileExists) {
            directory_.WriteFile("satinfo.ini", kComment);
        }
        CreatePages();
        Press(str::kDeleteSatellite);
        Fill("105.5", true, "1000", "1000");
        Press(str::kModifySatellite);
        // Even with a new name Modify does not turn into an append: with no satellite selected
        // there is nothing to rename.
        Fill("105.5", true, "1000", "1000", "N");
        Press(str::kModifySatellite);
        EXPECT_EQ(messages_.TextIds(),
                  (std::vector<int>{str::kNoSatelliteToDelete, str::kNoSatelliteToModify,
                                    str::kNoSatelliteToModify}));
        for (const MessageRequest& message : messages_.messages) {
            EXPECT_EQ(message.icon, MessageIcon::Error);
        }
        EXPECT_EQ(std::filesystem::exists(directory_.path() / "satinfo.ini"), fileExists);
        if (fileExists) {
            EXPECT_EQ(File(), kComment);
        }
        EXPECT_EQ(changes_, 0);
    }
}

TEST_F(SatelliteEditorTest, TheFirstAppendCreatesTheCatalogue) {
    CreatePages();
    // With no file the lists are simply empty, and no error is expected.
    ExpectSearchPageLists({});
    Fill("105.5", true, "1000", "1000", "中星6B");
    Press(str::kAddSatellite);
    // The new file holds the section alone, with no blank line or comment before it.
    EXPECT_EQ(File(), NewSection(kZhongxing, "E105.50", "1000.000", "1000.000"));
    ExpectSearchPageLists({"中星6B"});
    EXPECT_EQ(EditorNames(), Names{"中星6B"});
    EXPECT_EQ(List(editor::kSatelliteList)->currentIndex(), 0);
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kSatelliteAdded});
}

// What the operator does with a button, and what the error box must then say.
enum class Action { Append, Delete, Modify, Rename };

// One failing change: what to press, the name to enter and the message expected for it.
struct FailureCase {
    const char* label;
    Action action;
    QString name;  // the new name for Append and Rename
    int textId;
    std::string reason;  // part of the message: the rule broken or the system's text
};

// Adds the checks shared by all failures to the editor fixture. Its tests create the pages from
// kCatalogue first, because ExpectFailure compares the file and the lists with that catalogue.
class SatelliteEditorFailure : public SatelliteEditorTest {
protected:
    // Presses the button of `action` on satellite 1 (亚太7号) and checks that the failure is told,
    // nothing claims success and the file and both pages are as before.
    void ExpectFailure(const FailureCase& c) {
        SCOPED_TRACE(c.label);
        messages_.messages.clear();
        // Selected anew on every call, which also puts the stored values back in the fields if
        // another item was selected.
        List(editor::kSatelliteList)->setCurrentIndex(1);
        // Delete and Modify get an empty name, as a leftover one would turn Modify into a rename.
        Fill("116", true, "1100", "1200",
             c.action == Action::Append || c.action == Action::Rename ? c.name : QString());
        Press(c.action == Action::Append   ? str::kAddSatellite
              : c.action == Action::Delete ? str::kDeleteSatellite
                                           : str::kModifySatellite);
        // Exactly one message, so no success box can follow or precede the error.
        ASSERT_EQ(messages_.messages.size(), 1u);
        const MessageRequest& message = messages_.messages[0];
        EXPECT_EQ(message.textId, c.textId);
        EXPECT_EQ(message.icon, MessageIcon::Error);
        EXPECT_EQ(message.caption, "错误");
        EXPECT_TRUE(message.text.contains(QString::fromStdString(c.reason)))
            << message.text.toStdString();
        // The message must give the full path, so the operator knows which file could not be
        // changed.
        EXPECT_TRUE(message.text.contains(
            QString::fromStdString((directory_.path() / "satinfo.ini").string())))
            << message.text.toStdString();
        EXPECT_EQ(File(), kCatalogue);
        EXPECT_EQ(changes_, 0);
        EXPECT_EQ(EditorNames(), kNames);
        ExpectSearchPageLists(kNames);
        // Counts the directory entries. Only satinfo.ini may be there, so a failed change must not
        // leave a temporary file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }

    // Append, Delete, Modify in place and Rename each fail for `reason`.
    void ExpectEveryChangeToFail(const std::string& reason) {
        // One reason for all four actions, each with its own message id. They can run one after
        // another on the same pages because ExpectFailure checks that nothing changed.
        for (const FailureCase& c : {
                 FailureCase{"append", Action::Append, "N", str::kAddFailed, reason},
                 FailureCase{"delete", Action::Delete, {}, str::kDeleteFailed, reason},
                 FailureCase{"modify", Action::Modify, {}, str::kModifyFailed, reason},
                 FailureCase{"rename", Action::Rename, "N", str::kRenameFailed, reason},
             }) {
            ExpectFailure(c);
        }
    }
};

TEST_F(SatelliteEditorFailure, NamesThatCannotBeStoredAreRefused) {
    // The length limit counts GBK bytes, not characters: 130 times 中 is 260 bytes, one more than
    // the 259 allowed, and so are 260 letters n. Blanks are refused at either end of a name, and
    // so is a bracket anywhere in it.
    const FailureCase cases[] = {
        {"bracketsAppended", Action::Append, "A[1]", str::kAddFailed, "卫星名称中不能含有“[”或“]”"},
        {"bracketRenamed", Action::Rename, "B]", str::kRenameFailed, "卫星名称中不能含有“[”或“]”"},
        {"leadingBlank", Action::Append, " A", str::kAddFailed, "卫星名称的开头和结尾不能是空白"},
        {"trailingBlank", Action::Rename, "A ", str::kRenameFailed,
         "卫星名称的开头和结尾不能是空白"},
        {"outsideGbk", Action::Append, "卫星😀", str::kAddFailed,
         "名称中含有文件编码（GBK）无法表示的字符"},
        // Typed or pasted, U+FFFD is one more character that GBK has not; it stands for bytes of
        // the file only in a name read from it.
        {"replacementCharacterAppended", Action::Append, "卫星\uFFFD", str::kAddFailed,
         "名称中含有文件编码（GBK）无法表示的字符"},
        {"replacementCharacterRenamed", Action::Rename, "\uFFFD", str::kRenameFailed,
         "名称中含有文件编码（GBK）无法表示的字符"},
        {"tooLongInGbk", Action::Append, QString(130, u'中'), str::kAddFailed, "名称超过 259 字节"},
        {"tooLong", Action::Rename, QString(260, u'n'), str::kRenameFailed, "名称超过 259 字节"},
    };
    CreatePages(kCatalogue);
    for (const FailureCase& c : cases) {
        ExpectFailure(c);
    }
    // The last rename's message names both satellites, and says the old one is unchanged.
    EXPECT_TRUE(messages_.messages[0].text.startsWith("无法将 "));
    // ExpectFailure clears the recorder at its start, so message 0 is the one from the last row,
    // the rename to 260 letters.
    EXPECT_TRUE(messages_.messages[0].text.contains("“亚太7号”改名为“" + QString(260, u'n') + "”"));
}

TEST_F(SatelliteEditorFailure, AReadOnlyFileStaysAsItWas) {
    // The file has to be written before it is made read-only.
    CreatePages(kCatalogue);
    // chmod a-w, as the read-only attribute of a file from Windows arrives: root is refused too.
    ASSERT_EQ(::chmod((directory_.path() / "satinfo.ini").c_str(), 0444), 0);
    // Taken from the system and not spelled out, since the text of an error number differs between
    // platforms and locales.
    const std::string denied = std::strerror(EACCES);
    ExpectEveryChangeToFail(denied);
    // An append under a name already in the file rewrites that section in place, so this path must
    // be refused as well.
    ExpectFailure({"appendExisting", Action::Append, "亚太7号", str::kAddFailed, denied});
}

TEST_F(SatelliteEditorFailure, ADirectoryThatTakesNoNewFileStopsEveryChange) {
    CreatePages(kCatalogue);
    // Permission bits stop other users; root is stopped by the immutable attribute only.
    std::optional<testing::ImmutableWhileAlive> immutable;
    // The effective user decides both how the directory is blocked and which error is expected.
    if (::geteuid() == 0) {
        immutable.emplace(directory_.path().string());
        if (!immutable->active()) {
            // Some file systems do not offer the attribute. The test is then skipped, as it would
            // otherwise see changes succeed and fail for no fault of the editor.
            GTEST_SKIP() << "root cannot be kept from writing a directory here";
        }
    } else {
        std::filesystem::permissions(directory_.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    // The immutable attribute gives EPERM, missing write permission EACCES.
    const std::string reason = std::strerror(::geteuid() == 0 ? EPERM : EACCES);
    ExpectEveryChangeToFail(reason);
    // Gives the write permission back so that the temporary directory can be removed after the
    // test.
    if (!immutable) {
        std::filesystem::permissions(directory_.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
}

TEST_F(SatelliteEditorFailure, AFullDiskStopsEveryChange) {
    CreatePages(kCatalogue);
    // A limit on file size plays the full disk. Half the catalogue is small enough for every
    // action: of 329 bytes, deleting 亚太7号 still leaves 241 to write, well over the limit of 164.
    const testing::FileSizeLimit full(kCatalogue.size() / 2);
    // A write beyond a file size limit fails with EFBIG, so this is the system text to look for in
    // the message.
    const std::string reason = std::strerror(EFBIG);
    ExpectEveryChangeToFail(reason);
}

// A file made elsewhere may hold names that the catalogue cannot write as a new header.
TEST_F(SatelliteEditorTest, SatellitesWhoseNamesCannotBeWrittenBackCanStillBeChanged) {
    // 300 bytes is over the 259 allowed for a new header, while A[1] breaks the rule on brackets.
    const std::string longName(300, 'L');
    const std::string file =
        "[A[1]]\r\nsatpstn=E001.00\r\nhpol=1000.000\r\nvpol=1000.000\r\nlpol=1100.000\r\n"
        "[" +
        longName + "]\r\nsatpstn=E002.00\r\nhpol=1000.000\r\nvpol=1000.000\r\n";
    CreatePages(file);
    // Both names are listed in full although neither could be entered in the editor; the steps
    // below rely on their positions.
    ASSERT_EQ(EditorNames(), (Names{"A[1]", longName}));

    // In place: the header keeps its bytes.
    List(editor::kSatelliteList)->setCurrentIndex(0);
    Fill("3", true, "1100", "1200");
    Press(str::kModifySatellite);
    std::string expected =
        "[A[1]]\r\nsatpstn=E003.00\r\nhpol=1100.000\r\nvpol=1200.000\r\nlpol=1100.000\r\n"
        "[" +
        longName + "]\r\nsatpstn=E002.00\r\nhpol=1000.000\r\nvpol=1000.000\r\n";
    // Only the values of the first section differ; lpol, which the editor does not write here,
    // stays at 1100.000.
    EXPECT_EQ(File(), expected);

    // Renamed to its own name it would need a new header: refused, and the satellite stays.
    List(editor::kSatelliteList)->setCurrentIndex(0);
    Fill("4", true, "1100", "1200", "A[1]");
    Press(str::kModifySatellite);
    // The refusal has to come before the old section is removed, or the satellite would be lost
    // with no new one in its place.
    EXPECT_EQ(File(), expected);
    EXPECT_EQ(EditorNames(), (Names{"A[1]", longName}));

    // Renamed to a name that can be stored, and deleted.
    List(editor::kSatelliteList)->setCurrentIndex(0);
    Fill("4", true, "1100", "1200", "A1");
    Press(str::kModifySatellite);
    List(editor::kSatelliteList)->setCurrentIndex(0);
    // The rename has moved A1 to the end, so index 0 is now the long name. Deleting needs no new
    // header and works for a name of any length.
    Press(str::kDeleteSatellite);
    EXPECT_EQ(File(), "[A1]\r\nsatpstn=E004.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n");
    ExpectSearchPageLists({"A1"});
    EXPECT_EQ(messages_.TextIds(),
              (std::vector<int>{str::kSatelliteModified, str::kRenameFailed,
                                str::kSatelliteModified, str::kSatelliteDeleted}));
}

// Bytes that are not GBK are listed as U+FFFD, under which no section can be found again.
TEST_F(SatelliteEditorTest, ASatelliteWhoseNameIsNotGbkIsLeftAsItIsAndTheOperatorIsToldWhy) {
    // The escape ends before X, which is not a hex digit, so the name is the byte 0xFF followed by
    // the letter X.
    const std::string file = kCatalogue + "[\xFFX]\r\nsatpstn=E001.00\r\n";
    CreatePages(file);
    // Index 4 is the fifth satellite, after the four of kCatalogue. Fatal, because the rest of the
    // test acts on this item.
    ASSERT_EQ(List(editor::kSatelliteList)->itemText(4), "\uFFFDX");
    List(editor::kSatelliteList)->setCurrentIndex(4);
    Press(str::kDeleteSatellite);
    Fill("2", true, "1000", "1000");
    Press(str::kModifySatellite);
    // A valid new name does not help: the rename fails because the old section cannot be found,
    // not because of X2.
    Fill("2", true, "1000", "1000", "X2");
    Press(str::kModifySatellite);
    EXPECT_EQ(messages_.TextIds(),
              (std::vector<int>{str::kDeleteFailed, str::kModifyFailed, str::kRenameFailed}));
    for (const MessageRequest& message : messages_.messages) {
        EXPECT_TRUE(message.text.contains("无法按 GBK 解读的字节")) << message.text.toStdString();
    }
    // None of the three attempts may touch the file, not even to write the odd byte back in
    // another form.
    EXPECT_EQ(File(), file);
    EXPECT_EQ(changes_, 0);
}

// Another program changed the file after the list was read: nothing is claimed that did not
// happen.
TEST_F(SatelliteEditorTest, ChangesThatFindNothingToChangeAreNotClaimed) {
    CreatePages(kCatalogue + "[E]\r\nnote=no position or frequency\r\n");
    // Rewrites the file without 亚太7号 and does not tell the pages, so their lists still show it at
    // index 1.
    directory_.WriteFile("satinfo.ini", kComment + kZhongxingSection + kCSection + kDSection +
                                            "[E]\r\nnote=no position or frequency\r\n");
    const std::string withoutYatai = File();
    List(editor::kSatelliteList)->setCurrentIndex(1);
    Press(str::kDeleteSatellite);
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{str::kAlreadyDeleted});
    // An information box and not an error, since the satellite is gone just as the operator
    // wanted.
    EXPECT_EQ(messages_.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(File(), withoutYatai);
    // The lists now show the file as it is.
    EXPECT_EQ(EditorNames(), (Names{"中星6B", "C", "D", "E"}));
    ExpectSearchPageLists({"中星6B", "C", "D", "E"});

    // Index 3 refers to the reloaded list, where E is fourth. Its section has none of the keys
    // satpstn, hpol and vpol, and as Modify writes only keys that are present, no change is left
    // to make.
    List(editor::kSatelliteList)->setCurrentIndex(3);
    Fill("1", true, "1000", "1000");
    Press(str::kModifySatellite);
    EXPECT_EQ(messages_.TextIds(), (std::vector<int>{str::kAlreadyDeleted, str::kNothingToModify}));
    EXPECT_EQ(messages_.messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(File(), withoutYatai);
}

// An invisible character typed before the position (a keyboard layout can type one) would make
// the field read as no number at all, and 000.00 be stored with a success box.
TEST_F(SatelliteEditorTest, AnInvisibleCharacterTypedIntoThePositionIsNotStored) {
    CreatePages(kCatalogue);
    Fill("", true, "1000", "2150", "鑫诺");
    // The position is typed key by key here, because setText, which Fill uses, sends no key
    // events.
    Field(1027)->setFocus();
    QTest::sendKeyEvent(QTest::Click, Field(1027), Qt::Key_unknown, QString(QChar(0x200C)),
                        Qt::NoModifier);
    QTest::keyClicks(Field(1027), "105.5");
    // The invisible character is gone from the field and the digits after it arrived complete, so
    // the stored position is E105.50.
    EXPECT_EQ(Field(1027)->text(), "105.5");
    Press(1418);
    EXPECT_EQ(File(), kCatalogue + NewSection(kXinnuo, "E105.50", "1000.000", "2150.000"));
    EXPECT_EQ(messages_.TextIds(), std::vector<int>{3025});
}

TEST_F(SatelliteEditorTest, EnglishFailureMessages) {
    // Replaces the Chinese that SetUp loaded, before the pages are created.
    StringTable::Load(Language::English);
    CreatePages(kCatalogue);
    List(editor::kSatelliteList)->setCurrentIndex(2);
    Fill("1", true, "1000", "1000", "C[2]");
    Press(str::kModifySatellite);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].caption, "error");
    // The whole sentence is compared, as the order in which the names, the path and the reason are
    // put in can differ from the Chinese text.
    EXPECT_EQ(messages_.messages[0].text,
              QString::fromStdString("Cannot rename the satellite \"C\" to \"C[2]\" in " +
                                     (directory_.path() / "satinfo.ini").string() +
                                     ": a satellite name cannot hold \"[\" or \"]\". The "
                                     "satellite \"C\" is unchanged."));
    EXPECT_EQ(File(), kCatalogue);
}

}  // namespace
}  // namespace velmora
