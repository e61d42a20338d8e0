#include "catalogue/SatelliteCatalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/catalogue/CatalogueTestFiles.h"
#include "tests/support/FileSizeLimit.h"

namespace velmora {
namespace {

using Names = std::vector<std::string>;
using testing::FileSizeLimit;

// `catalogue_` starts unbound in each test, and SetUp only chooses `path_` without creating the
// file. `bound_` keeps what Bound last wrote and does not follow later changes made through the
// accessor.
class SatelliteCatalogueTest : public CatalogueDirectory {
protected:
    void SetUp() override {
        // Must come first, because PathOf builds on the directory made here.
        CatalogueDirectory::SetUp();
        path_ = PathOf("satinfo.ini");
    }

    // Writes `bytes` as the catalogue file and binds the accessor to it.
    void Bound(const std::string& bytes) {
        // The file has to exist before Bind, which returns 1 for a missing one. Since the write
        // truncates, a test can call Bound again to go back to a known state.
        WriteBytes(path_, bytes);
        bound_ = bytes;
        ASSERT_EQ(catalogue_.Bind(path_), 0);
    }

    // On a catalogue with A and B, a write in place, a new satellite and a removal each fail with
    // `error`, and the file stays as it was bound, without a temporary file beside it.
    void ExpectEveryChangeToFail(int error) {
        // The calls must really need a write to fail: without a satpstn key in A the first would
        // return 1, and without B the removal would return 0, both without touching the file. D
        // must be absent so that the second call appends a section.
        EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E106.00", false), error);
        EXPECT_EQ(catalogue_.WriteValue("D", "satpstn", "E106.00", true), error);
        EXPECT_EQ(catalogue_.DeleteSatellite("B"), error);
        EXPECT_EQ(ReadBytes(path_), bound_);
        EXPECT_EQ(EntryCount(), 1u);
    }

    Names List() {
        // The entry put in beforehand shows that ListNames replaces the contents of the vector
        // instead of appending to them, also when the catalogue is empty.
        Names names{"stale"};
        const int count = catalogue_.ListNames(names);
        EXPECT_EQ(count, static_cast<int>(names.size()));
        return names;
    }

    std::string path_;
    std::string bound_;
    SatelliteCatalogue catalogue_;
};

// Tests rely on its gaps: there is no D, no satellite has lpol, vpol or rpol, and only A has hpol.
// The order A, B, C is that of the file, not of the positions.
constexpr const char* kThree =
    "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\n"
    "[B]\r\nsatpstn=W030.00\r\n"
    "[C]\r\nsatpstn=E005.00\r\n";

TEST_F(SatelliteCatalogueTest, ListsSectionsInFileOrder) {
    Bound(kThree);
    EXPECT_EQ(List(), (Names{"A", "B", "C"}));
    Bound("");
    EXPECT_EQ(List(), Names{});
}

TEST_F(SatelliteCatalogueTest, MissingKeyReadsAsEmptyText) {
    Bound(kThree);
    EXPECT_EQ(catalogue_.ReadValue("A", "hpol"), "1000.000");
    EXPECT_EQ(catalogue_.ReadValue("A", "lpol"), "");
    // A missing satellite reads the same as a missing key, so a caller cannot tell either from a
    // key with an empty value.
    EXPECT_EQ(catalogue_.ReadValue("D", "satpstn"), "");
}

TEST_F(SatelliteCatalogueTest, WriteWithoutCreateTouchesOnlyExistingKeys) {
    Bound(kThree);
    // Without create, a missing key in an existing section and a missing section both give 1. That
    // is not an error code from the system but the answer that there was nothing to change.
    EXPECT_EQ(catalogue_.WriteValue("B", "hpol", "2150.000", false), 1);
    EXPECT_EQ(catalogue_.WriteValue("D", "hpol", "2150.000", false), 1);
    EXPECT_EQ(ReadBytes(path_), kThree);

    // Name and key are found regardless of case, and the file keeps its own spelling: the line
    // still begins with satpstn.
    EXPECT_EQ(catalogue_.WriteValue("b", "SATPSTN", "E180.00", false), 0);
    EXPECT_EQ(ReadBytes(path_),
              "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\n"
              "[B]\r\nsatpstn=E180.00\r\n"
              "[C]\r\nsatpstn=E005.00\r\n");
}

TEST_F(SatelliteCatalogueTest, NoneValueCountsAsAbsentKey) {
    const std::string file = "[A]\r\nhpol=!*&*none-value*&!*\r\n";
    Bound(file);
    // The line is there, but its value is the text that stands for no value, so a write without
    // create answers 1 as for a missing key. With create the same line takes the new value.
    EXPECT_EQ(catalogue_.WriteValue("A", "hpol", "1000.000", false), 1);
    EXPECT_EQ(ReadBytes(path_), file);
    EXPECT_EQ(catalogue_.WriteValue("A", "hpol", "1000.000", true), 0);
    EXPECT_EQ(catalogue_.ReadValue("A", "hpol"), "1000.000");
}

TEST_F(SatelliteCatalogueTest, NewSatelliteGoesLastAndRewrittenOneKeepsItsPlace) {
    Bound(kThree);
    EXPECT_EQ(catalogue_.WriteValue("D", "satpstn", "E100.50", true), 0);
    EXPECT_EQ(List(), (Names{"A", "B", "C", "D"}));
    // With create set, an existing key is still changed in place; the flag permits additions and
    // does not force them.
    EXPECT_EQ(catalogue_.WriteValue("B", "satpstn", "E001.00", true), 0);
    EXPECT_EQ(catalogue_.WriteValue("B", "rpol", "1000.000", true), 0);
    EXPECT_EQ(List(), (Names{"A", "B", "C", "D"}));
    EXPECT_EQ(catalogue_.ReadValue("B", "rpol"), "1000.000");
}

TEST_F(SatelliteCatalogueTest, DeleteMovesLaterSatellitesUp) {
    Bound(kThree);
    EXPECT_EQ(catalogue_.DeleteSatellite("B"), 0);
    const Names names = List();
    ASSERT_EQ(names, (Names{"A", "C"}));
    EXPECT_EQ(catalogue_.ReadValue(names[1], "satpstn"), "E005.00");

    const std::string before = ReadBytes(path_);
    // Deleting an absent satellite succeeds and leaves the bytes alone, so a repeated removal does
    // no harm.
    EXPECT_EQ(catalogue_.DeleteSatellite("B"), 0);
    EXPECT_EQ(ReadBytes(path_), before);
}

TEST_F(SatelliteCatalogueTest, BindKeepsThePathWhenNoFileExists) {
    Bound(kThree);
    // A failed Bind answers 1, keeps the earlier path and creates nothing. The accessor therefore
    // goes on working on the old file, and a caller has to look at the result to notice.
    EXPECT_EQ(catalogue_.Bind(PathOf("missing.ini")), 1);
    EXPECT_EQ(catalogue_.Bind(""), 1);
    EXPECT_EQ(catalogue_.path(), path_);
    EXPECT_EQ(List(), (Names{"A", "B", "C"}));
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing.ini")));

    // A file put in place later is picked up by the next Bind.
    WriteBytes(PathOf("later.ini"), "[L]\r\n");
    EXPECT_EQ(catalogue_.Bind(PathOf("later.ini")), 0);
    EXPECT_EQ(List(), Names{"L"});
}

TEST_F(SatelliteCatalogueTest, FileRemovedAfterBindReadsEmptyAndIsCreatedByAWrite) {
    Bound(kThree);
    // The path stays bound although the file is gone. Reads then see an empty catalogue instead of
    // names remembered from before, and calls that have nothing to change do not bring the file
    // back.
    std::filesystem::remove(path_);
    EXPECT_EQ(List(), Names{});
    EXPECT_EQ(catalogue_.ReadValue("A", "satpstn"), "");
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), 0);
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E001.00", false), 1);
    EXPECT_FALSE(std::filesystem::exists(path_));

    // Only this section is in the new file: B and C, which were there at the time of Bind, are not
    // restored from memory.
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E001.00", true), 0);
    EXPECT_EQ(ReadBytes(path_), "[A]\r\nsatpstn=E001.00\r\n");
}

TEST_F(SatelliteCatalogueTest, UnboundAccessorIsEmptyAndCreatesNothing) {
    const auto previous = std::filesystem::current_path();
    // Moves into the test directory so that a file created through a relative path would show up
    // in EntryCount.
    std::filesystem::current_path(directory_);
    EXPECT_EQ(catalogue_.Bind("./satinfo.ini"), 1);
    EXPECT_EQ(List(), Names{});
    EXPECT_EQ(catalogue_.ReadValue("A", "satpstn"), "");
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E001.00", true), ENOENT);
    // Without a path even a write without create gives ENOENT, not the 1 that a bound accessor
    // gives for a missing key.
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E001.00", false), ENOENT);
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), ENOENT);
    EXPECT_EQ(EntryCount(), 0u);
    // Must be reached before TearDown removes the directory the process is in. The checks above
    // are EXPECTs, which carry on after a failure, so none of them skips this line.
    std::filesystem::current_path(previous);
}

TEST_F(SatelliteCatalogueTest, NameListStopsAt2048Bytes) {
    // Names of 100 bytes take 101 bytes each in the list: twenty fit, the 21st does not.
    std::string file;
    Names expected;
    for (int i = 0; i < 25; ++i) {
        // Three digits and 97 letters make 100 bytes. With the final zero byte twenty names take
        // 20 * 101 + 1 = 2021 bytes, and a 21st would make 2122, over the limit of 2048.
        const std::string name = std::to_string(100 + i) + std::string(97, 'x');
        file += "[" + name + "]\r\nsatpstn=E001.00\r\n";
        if (i < 20) {
            expected.push_back(name);
        }
    }
    Bound(file);
    EXPECT_EQ(List(), expected);
}

TEST_F(SatelliteCatalogueTest, ValuesReadAsAtMost259Bytes) {
    // A value longer than the accessor would write can still stand in a file made elsewhere; it is
    // cut on reading and not reported as an error.
    Bound("[A]\r\nnote=" + std::string(300, 'n') + "\r\n");
    EXPECT_EQ(catalogue_.ReadValue("A", "note"), std::string(259, 'n'));
    // The longest value that can be written reads back whole.
    const std::string longest(259, 'v');
    EXPECT_EQ(catalogue_.WriteValue("A", "note", longest, false), 0);
    EXPECT_EQ(catalogue_.ReadValue("A", "note"), longest);
}

// The satellite editor's edits, one key at a time, on a file as Windows tools leave it: GBK
// names, CR LF, a comment, a blank line, odd spacing and a key the console does not know.
TEST_F(SatelliteCatalogueTest, EditsAWindowsFileByteForByte) {
    const std::string zhongxing = "\xD6\xD0\xD0\xC7\x36\x42";  // 中星6B
    const std::string yatai = "\xD1\xC7\xCC\xAB\x37\xBA\xC5";  // 亚太7号
    const std::string xinnuo = "\xF6\xCE\xC5\xB5";             // 鑫诺
    const std::string original = "; " + xinnuo +
                                 " satellites\r\n"
                                 "[" +
                                 zhongxing +
                                 "]\r\n"
                                 "satpstn = E115.50\r\n"
                                 "HPOL=1000.000\r\n"
                                 "vpol=1000.000\r\n"
                                 "remark=" +
                                 xinnuo +
                                 "\r\n"
                                 "\r\n"
                                 "[ " +
                                 yatai +
                                 " ]\r\n"
                                 "satpstn=E134.00\r\n"
                                 "hpol=0950.000\r\n";
    Bound(original);
    ASSERT_EQ(List(), (Names{"中星6B", "亚太7号"}));
    EXPECT_EQ(catalogue_.ReadValue("中星6b", "satpstn"), "E115.50");
    EXPECT_EQ(catalogue_.ReadValue("中星6B", "remark"), "鑫诺");

    // Modify in place: only existing keys change.
    EXPECT_EQ(catalogue_.WriteValue("中星6B", "satpstn", "E115.55", false), 0);
    EXPECT_EQ(catalogue_.WriteValue("中星6B", "hpol", "1200.000", false), 0);
    // This satellite has no vpol line, so the write answers 1 and the file must not gain one.
    EXPECT_EQ(catalogue_.WriteValue("亚太7号", "vpol", "1200.000", false), 1);
    // Differs from the original in two lines. The blank before '=' in the satpstn line stays and
    // the one after it goes, because the text behind '=' is replaced as a whole; HPOL keeps its
    // capitals.
    std::string expected = "; " + xinnuo +
                           " satellites\r\n"
                           "[" +
                           zhongxing +
                           "]\r\n"
                           "satpstn =E115.55\r\n"
                           "HPOL=1200.000\r\n"
                           "vpol=1000.000\r\n"
                           "remark=" +
                           xinnuo +
                           "\r\n"
                           "\r\n"
                           "[ " +
                           yatai +
                           " ]\r\n"
                           "satpstn=E134.00\r\n"
                           "hpol=0950.000\r\n";
    EXPECT_EQ(ReadBytes(path_), expected);

    // Add a new satellite: five keys in the editor's order, the section appended.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"satpstn", "E087.50"},
                                                          {"hpol", "1000.000"},
                                                          {"vpol", "1000.000"},
                                                          {"lpol", "1000.000"},
                                                          {"rpol", "1000.000"}}) {
        // The first write creates the section at the end of the file and each later one lands
        // behind the key before it, so the order of the calls becomes the order of the lines.
        EXPECT_EQ(catalogue_.WriteValue("鑫诺", key, value, true), 0);
    }
    expected += "[" + xinnuo +
                "]\r\nsatpstn=E087.50\r\nhpol=1000.000\r\nvpol=1000.000\r\n"
                "lpol=1000.000\r\nrpol=1000.000\r\n";
    EXPECT_EQ(ReadBytes(path_), expected);

    // A key missing from an existing satellite is added after its last key.
    EXPECT_EQ(catalogue_.WriteValue("亚太7号", "vpol", "1200.000", true), 0);
    // "hpol=0950.000\r\n" is 13 characters and a line end of 2, so + 15 points just behind that
    // line. The new key belongs there, before the header of the satellite appended above.
    expected.insert(expected.find("hpol=0950.000\r\n") + 15, "vpol=1200.000\r\n");
    EXPECT_EQ(ReadBytes(path_), expected);

    // Rename: delete, then three keys under the new name at the end.
    EXPECT_EQ(catalogue_.DeleteSatellite("中星6B"), 0);
    EXPECT_EQ(catalogue_.WriteValue("中星6C", "satpstn", "E115.50", true), 0);
    EXPECT_EQ(catalogue_.WriteValue("中星6C", "hpol", "1000.000", true), 0);
    EXPECT_EQ(catalogue_.WriteValue("中星6C", "vpol", "1000.000", true), 0);
    expected =
        "; " + xinnuo +
        " satellites\r\n"
        "[ " +
        yatai +
        " ]\r\n"
        "satpstn=E134.00\r\n"
        "hpol=0950.000\r\n"
        "vpol=1200.000\r\n"
        "[" +
        xinnuo +
        "]\r\nsatpstn=E087.50\r\nhpol=1000.000\r\nvpol=1000.000\r\n"
        "lpol=1000.000\r\nrpol=1000.000\r\n"
        "[\xD6\xD0\xD0\xC7\x36\x43]\r\nsatpstn=E115.50\r\nhpol=1000.000\r\nvpol=1000.000\r\n";
    EXPECT_EQ(ReadBytes(path_), expected);
    EXPECT_EQ(List(), (Names{"亚太7号", "鑫诺", "中星6C"}));
}

struct RefusalCase {
    const char* label;
    std::string name;
    std::string key;
    std::string value;
    int code;
};

// Takes the directory, the bound accessor and the helpers from the ordinary fixture;
// WithParamInterface adds the parameter without a second ::testing::Test base.
class SatelliteCatalogueRefusal : public SatelliteCatalogueTest,
                                  public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SatelliteCatalogueRefusal, RefusesInputThatCannotBeStoredAndChangesNothing) {
    const RefusalCase& c = GetParam();
    const std::string file = "[A]\r\nsatpstn=E105.50\r\n";
    Bound(file);
    EXPECT_EQ(catalogue_.WriteValue(c.name, c.key, c.value, true), c.code);
    // The refusal comes before the question whether the key exists: without create, most of these
    // names would otherwise give 1 for a missing satellite.
    EXPECT_EQ(catalogue_.WriteValue(c.name, c.key, c.value, false), c.code);
    EXPECT_EQ(ReadBytes(path_), file);
    EXPECT_EQ(EntryCount(), 1u);
}

std::string Chinese(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += "中";
    }
    return text;
}

// Line breaks are refused because a value such as "E1\n[B]" would add a header line of its own; a
// zero byte gets the same code, and the explicit length 4 keeps it in the string. Length is
// counted in GBK: 130 characters make 260 bytes, one over the limit of 259.
INSTANTIATE_TEST_SUITE_P(
    Cases, SatelliteCatalogueRefusal,
    ::testing::Values(
        RefusalCase{"emptyName", "", "satpstn", "E1", kRefusedEmpty},
        RefusalCase{"emptyKey", "A", "", "E1", kRefusedEmpty},
        RefusalCase{"lfInName", "A\nB", "satpstn", "E1", kRefusedLineBreak},
        RefusalCase{"crInKey", "A", "sat\rpstn", "E1", kRefusedLineBreak},
        RefusalCase{"lfInValue", "A", "satpstn", "E1\n[B]", kRefusedLineBreak},
        RefusalCase{"nulInValue", "A", "satpstn", std::string("E1\0x", 4), kRefusedLineBreak},
        RefusalCase{"openBracketInName", "A[1", "satpstn", "E1", kRefusedBracketInName},
        RefusalCase{"closeBracketInName", "A]", "satpstn", "E1", kRefusedBracketInName},
        RefusalCase{"equalsInKey", "A", "sat=pstn", "E1", kRefusedKeySyntax},
        RefusalCase{"commentKey", "A", ";satpstn", "E1", kRefusedKeySyntax},
        RefusalCase{"headerKey", "A", "[satpstn", "E1", kRefusedKeySyntax},
        RefusalCase{"leadingBlankName", " A", "satpstn", "E1", kRefusedBlanks},
        RefusalCase{"trailingTabName", "A\t", "satpstn", "E1", kRefusedBlanks},
        RefusalCase{"trailingBlankKey", "A", "satpstn ", "E1", kRefusedBlanks},
        RefusalCase{"emojiName", "A😀", "satpstn", "E1", kRefusedNotGbk},
        RefusalCase{"replacementCharKey", "A", "sat\xEF\xBF\xBD", "E1", kRefusedNotGbk},
        RefusalCase{"invalidUtf8Value", "A", "satpstn", "E1\xFF", kRefusedNotGbk},
        RefusalCase{"longAsciiName", std::string(260, 'n'), "satpstn", "E1", kRefusedTooLong},
        RefusalCase{"longGbkName", Chinese(130), "satpstn", "E1", kRefusedTooLong},
        RefusalCase{"longValue", "A", "satpstn", std::string(260, 'v'), kRefusedTooLong}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SatelliteCatalogueTest, AcceptsTheLongestNames) {
    Bound("");
    // 259 bytes as GBK, though 387 as UTF-8.
    const std::string chinese = "x" + Chinese(129);
    const std::string ascii(259, 'n');
    EXPECT_EQ(catalogue_.WriteValue(chinese, "satpstn", "E1", true), 0);
    EXPECT_EQ(catalogue_.WriteValue(ascii, "satpstn", "E2", true), 0);
    EXPECT_EQ(List(), (Names{chinese, ascii}));
    EXPECT_EQ(catalogue_.ReadValue(chinese, "satpstn"), "E1");
}

// A rename as the satellite editor makes it: the removal and the writes under the new name reach
// the file together, or not at all.
TEST_F(SatelliteCatalogueTest, AChangeOfSeveralStepsIsWrittenWholeOrNotAtAll) {
    // The order matters: the first write creates the section for D, and the next two add their
    // keys behind it.
    const std::vector<CatalogueStep> renameAToD = {
        CatalogueStep::Delete("A"),
        CatalogueStep::Write("D", "satpstn", "E106.00", true),
        CatalogueStep::Write("D", "hpol", "1100.000", true),
        CatalogueStep::Write("D", "vpol", "1200.000", true),
    };
    Bound(kThree);
    const ChangeResult done = catalogue_.Apply(renameAToD);
    EXPECT_EQ(done.error, 0);
    EXPECT_EQ(done.changedSteps, 4u);
    const std::string renamed = ReadBytes(path_);
    // The same as the four single operations one after the other.
    Bound(kThree);
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), 0);
    EXPECT_EQ(catalogue_.WriteValue("D", "satpstn", "E106.00", true), 0);
    EXPECT_EQ(catalogue_.WriteValue("D", "hpol", "1100.000", true), 0);
    EXPECT_EQ(catalogue_.WriteValue("D", "vpol", "1200.000", true), 0);
    EXPECT_EQ(ReadBytes(path_), renamed);
    EXPECT_EQ(renamed,
              "[B]\r\nsatpstn=W030.00\r\n[C]\r\nsatpstn=E005.00\r\n"
              "[D]\r\nsatpstn=E106.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n");

    // A new name that cannot be stored, or a write that fails, keeps the old satellite.
    Bound(kThree);
    std::vector<CatalogueStep> refused = renameAToD;
    // Starts at 1 to leave the removal of A valid. The refused step then comes after one that
    // would have succeeded, which shows that the earlier step is not kept.
    for (std::size_t i = 1; i < refused.size(); ++i) {
        refused[i].name = "D[1]";
    }
    EXPECT_EQ(catalogue_.Apply(refused).error, kRefusedBracketInName);
    EXPECT_EQ(catalogue_.Apply(refused).changedSteps, 0u);
    {
        // The renamed catalogue is far longer than 16 bytes, so writing it fails with EFBIG. The
        // braces end the limit before the checks and writes that follow.
        const FileSizeLimit limit(16);
        EXPECT_EQ(catalogue_.Apply(renameAToD).error, EFBIG);
    }
    EXPECT_EQ(ReadBytes(path_), kThree);
    EXPECT_EQ(EntryCount(), 1u);

    // Steps that change nothing write nothing, so even a read-only file takes them.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    const ChangeResult nothing =
        catalogue_.Apply({CatalogueStep::Delete("X"), CatalogueStep::Write("B", "vpol", "1", false),
                          CatalogueStep::Write("X", "vpol", "1", false)});
    // Apply reports steps without effect through changedSteps and not through the error: the
    // writes to a missing key, which give 1 from WriteValue, leave it at 0 here.
    EXPECT_EQ(nothing.error, 0);
    EXPECT_EQ(nothing.changedSteps, 0u);
}

TEST_F(SatelliteCatalogueTest, AReadOnlyFileIsNeverReplaced) {
    Bound(kThree);
    // chmod a-w, as the read-only attribute of a file copied from Windows arrives; root too.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    // The directory stays writable, so the system itself would let a new file take the place of
    // the old one. EACCES therefore has to come from the mode of the file.
    ExpectEveryChangeToFail(EACCES);
}

// Files made elsewhere may hold names that the catalogue would refuse for a new satellite. Such a
// satellite can still be changed in place, deleted and renamed to a name that can be stored.
TEST_F(SatelliteCatalogueTest, NamesThatCannotBeWrittenAnewTakeWritesInPlace) {
    const std::string longName(300, 'L');
    const std::string file = "; made elsewhere\r\n[A[1]]\r\nsatpstn=E105.50\r\nnote=x\r\n[" +
                             longName + "]\r\nsatpstn=W001.00\r\n";
    Bound(file);
    ASSERT_EQ(List(), (Names{"A[1]", longName}));
    EXPECT_EQ(catalogue_.WriteValue("A[1]", "satpstn", "E106.00", false), 0);
    // The section exists, so the key is added behind note and no header is written. The rules for
    // new names do not apply then, even with create set.
    EXPECT_EQ(catalogue_.WriteValue("a[1]", "hpol", "1000.000", true), 0);
    EXPECT_EQ(catalogue_.WriteValue(longName, "satpstn", "W002.00", false), 0);
    EXPECT_EQ(ReadBytes(path_),
              "; made elsewhere\r\n[A[1]]\r\nsatpstn=E106.00\r\nnote=x\r\n"
              "hpol=1000.000\r\n[" +
                  longName + "]\r\nsatpstn=W002.00\r\n");
    // Renamed to itself it would need a new header, which cannot hold the name.
    const std::string before = ReadBytes(path_);
    // After the removal the section is gone within the same change, so the write would need a new
    // header and the rules for new names apply. The refusal also cancels the removal.
    EXPECT_EQ(catalogue_
                  .Apply({CatalogueStep::Delete("A[1]"),
                          CatalogueStep::Write("A[1]", "satpstn", "E106.00", true)})
                  .error,
              kRefusedBracketInName);
    EXPECT_EQ(catalogue_
                  .Apply({CatalogueStep::Delete(longName),
                          CatalogueStep::Write(longName, "satpstn", "W002.00", true)})
                  .error,
              kRefusedTooLong);
    EXPECT_EQ(ReadBytes(path_), before);
    EXPECT_EQ(catalogue_.DeleteSatellite("A[1]"), 0);
    EXPECT_EQ(catalogue_.DeleteSatellite(longName), 0);
    EXPECT_EQ(ReadBytes(path_), "; made elsewhere\r\n");
}

// A name with bytes that are not GBK is listed with U+FFFD, which no section can be found by:
// every change under it is refused rather than reported as done on nothing.
TEST_F(SatelliteCatalogueTest, ChangesUnderAListedNameWithUndecodableBytesAreRefused) {
    const std::string file = "[\xFFX]\r\nsatpstn=E105.50\r\n[B]\r\nsatpstn=W001.00\r\n";
    Bound(file);
    const Names names = List();
    ASSERT_EQ(names, (Names{"\xEF\xBF\xBDX", "B"}));
    // For a name that is merely absent this would return 0, and the write without create below
    // would return 1. Here the listed satellite does exist in the file, so such answers would
    // mislead the caller.
    EXPECT_EQ(catalogue_.DeleteSatellite(names[0]), kRefusedUndecodableName);
    EXPECT_EQ(catalogue_.WriteValue(names[0], "satpstn", "E1", false), kRefusedUndecodableName);
    EXPECT_EQ(catalogue_.WriteValue(names[0], "satpstn", "E1", true), kRefusedUndecodableName);
    // The write to B would succeed by itself, but it must not reach the file when a later step is
    // refused.
    EXPECT_EQ(catalogue_
                  .Apply({CatalogueStep::Write("B", "satpstn", "E1", false),
                          CatalogueStep::Delete(names[0])})
                  .error,
              kRefusedUndecodableName);
    EXPECT_EQ(ReadBytes(path_), file);
}

// The satellite editor starts a catalogue where there is none.
TEST_F(SatelliteCatalogueTest, BindForWritingCreatesTheFileWithTheFirstWrite) {
    catalogue_.BindForWriting(path_);
    EXPECT_EQ(catalogue_.path(), path_);
    EXPECT_EQ(List(), Names{});
    // Unlike Bind, BindForWriting accepts a path without a file. Until a write with create
    // succeeds nothing appears on disk: not for a removal, a write without create or a refused
    // name.
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), 0);
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E1", false), 1);
    EXPECT_EQ(catalogue_.WriteValue("A]", "satpstn", "E1", true), kRefusedBracketInName);
    EXPECT_EQ(EntryCount(), 0u);

    const ChangeResult added =
        catalogue_.Apply({CatalogueStep::Write("中星", "satpstn", "E1", true),
                          CatalogueStep::Write("中星", "hpol", "2", true)});
    EXPECT_EQ(added.error, 0);
    EXPECT_EQ(ReadBytes(path_), "[\xD6\xD0\xD0\xC7]\r\nsatpstn=E1\r\nhpol=2\r\n");
    EXPECT_EQ(List(), Names{"中星"});
    SatelliteCatalogue other;
    EXPECT_EQ(other.Bind(path_), 0);
}

TEST_F(SatelliteCatalogueTest, WriteThatRunsOutOfSpaceLeavesTheFileAsItWas) {
    Bound(kThree);
    // Set only after Bound has written its 81 bytes, which would run into the limit themselves.
    // The shortest result, with B removed, still has 59 bytes, so each change goes past 16.
    const FileSizeLimit limit(16);
    ExpectEveryChangeToFail(EFBIG);
}

TEST_F(SatelliteCatalogueTest, WriteToAReadOnlyFileSystemFails) {
    // /proc refuses new files even to root. The link makes the accessor use a file there.
    const std::string before = ReadBytes("/proc/version");
    ASSERT_FALSE(before.empty());
    std::filesystem::create_symlink("/proc/version", path_);
    ASSERT_EQ(catalogue_.Bind(path_), 0);
    // The text there has no section header, so it reads as a catalogue without satellites.
    EXPECT_EQ(List(), Names{});
    EXPECT_NE(catalogue_.WriteValue("A", "satpstn", "E1", true), 0);
    EXPECT_EQ(ReadBytes("/proc/version"), before);
    // The link must survive as well: a change that replaced it with a regular file would leave
    // /proc/version untouched and still be wrong.
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
}

TEST_F(SatelliteCatalogueTest, WriteToAReadOnlyDirectoryFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    Bound(kThree);
    // Only the directory loses its write permission; the file keeps the mode it had. The failures
    // show that a change needs a new file in the directory. TearDown gives the owner the rights
    // back so that it can be removed.
    std::filesystem::permissions(
        directory_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E1", true), EACCES);
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), EACCES);
    EXPECT_EQ(ReadBytes(path_), kThree);
}

TEST_F(SatelliteCatalogueTest, FileThatCannotBeReadIsNotReplaced) {
    // A directory stands where the file should be: reading fails, so writing must not go on
    // with an empty catalogue.
    std::filesystem::create_directory(path_);
    // Bind accepts the path because something exists there; that it is no readable file shows only
    // in the later calls.
    ASSERT_EQ(catalogue_.Bind(path_), 0);
    EXPECT_EQ(List(), Names{});
    // Unlike a missing file, one that fails to read stops the write with the error. The list above
    // has no way to report this and comes back empty.
    EXPECT_EQ(catalogue_.WriteValue("A", "satpstn", "E1", true), EISDIR);
    EXPECT_EQ(catalogue_.DeleteSatellite("A"), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_TRUE(std::filesystem::is_empty(path_));
}

// The editor's four changes on a file with keys the console does not know and a satellite without
// vpol (B), each as the file shows it afterwards.
TEST_F(SatelliteCatalogueTest, TheEditorsChangesAsTheFileShowsThem) {
    const std::string file =
        "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\nvpol=1000.000\r\nlpol=1100.000\r\n"
        "[B]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nnote=x\r\n";
    const SatelliteParameters values{"E116.00", "1100.000", "1200.000"};
    const struct {
        const char* label;
        std::function<ChangeResult(SatelliteCatalogue&)> change;
        std::size_t changedSteps;
        std::string expected;
    } cases[] = {
        {"appendNew", [&](SatelliteCatalogue& c) { return c.AppendSatellite("C", values); }, 5,
         file + "[C]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n"
                "lpol=1000.000\r\nrpol=1000.000\r\n"},
        // In its place, its circular frequencies reset; names match without regard to case.
        {"appendExisting", [&](SatelliteCatalogue& c) { return c.AppendSatellite("a", values); }, 5,
         "[A]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\nlpol=1000.000\r\n"
         "rpol=1000.000\r\n[B]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nnote=x\r\n"},
        // Only the keys B has: no vpol is added, the unknown key stays.
        {"modify", [&](SatelliteCatalogue& c) { return c.ModifySatellite("B", values); }, 2,
         "[A]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\nvpol=1000.000\r\nlpol=1100.000\r\n"
         "[B]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nnote=x\r\n"},
        {"renameToItsOwnName",
         [&](SatelliteCatalogue& c) { return c.RenameSatellite("A", "A", values); }, 4,
         "[B]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nnote=x\r\n"
         "[A]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nvpol=1200.000\r\n"},
        // Onto B: B keeps its place and its unknown key.
        {"renameOntoAnother",
         [&](SatelliteCatalogue& c) { return c.RenameSatellite("A", "B", values); }, 4,
         "[B]\r\nsatpstn=E116.00\r\nhpol=1100.000\r\nnote=x\r\nvpol=1200.000\r\n"},
        {"remove", [&](SatelliteCatalogue& c) { return c.RemoveSatellite("A"); }, 1,
         "[B]\r\nsatpstn=W030.00\r\nhpol=0950.000\r\nnote=x\r\n"},
        // Not there (another program removed it): nothing to do, and nothing claimed.
        {"removeMissing", [&](SatelliteCatalogue& c) { return c.RemoveSatellite("X"); }, 0, file},
        {"modifyMissing", [&](SatelliteCatalogue& c) { return c.ModifySatellite("X", values); }, 0,
         file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bound(file);
        const ChangeResult result = c.change(catalogue_);
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(result.changedSteps, c.changedSteps);
        EXPECT_EQ(ReadBytes(path_), c.expected);
    }
}

// U+FFFD in a listed name stands for bytes of the file that are not GBK; in a typed name it is a
// character that GBK cannot store. Either way nothing is written.
TEST_F(SatelliteCatalogueTest, AReplacementCharacterIsRefusedForWhatItIs) {
    const std::string file = "[\xFFX]\r\nsatpstn=E105.50\r\n[B]\r\nsatpstn=W001.00\r\n";
    Bound(file);
    const std::string listed = List()[0];
    const std::string typed = "B\xEF\xBF\xBD";
    const SatelliteParameters values{"E116.00", "1100.000", "1200.000"};
    EXPECT_EQ(catalogue_.AppendSatellite(typed, values).error, kRefusedNotGbk);
    EXPECT_EQ(catalogue_.AppendSatellite(listed, values).error, kRefusedNotGbk);
    EXPECT_EQ(catalogue_.RenameSatellite("B", typed, values).error, kRefusedNotGbk);
    EXPECT_EQ(catalogue_.RenameSatellite(listed, "C", values).error, kRefusedUndecodableName);
    EXPECT_EQ(catalogue_.RenameSatellite(listed, typed, values).error, kRefusedUndecodableName);
    EXPECT_EQ(catalogue_.ModifySatellite(listed, values).error, kRefusedUndecodableName);
    EXPECT_EQ(catalogue_.RemoveSatellite(listed).error, kRefusedUndecodableName);
    EXPECT_EQ(ReadBytes(path_), file);
}

TEST(CatalogueKeys, BeaconFrequencyKeyOfEachPolarization) {
    EXPECT_STREQ(BeaconFrequencyKey(Polarization::Horizontal), "hpol");
    EXPECT_STREQ(BeaconFrequencyKey(Polarization::Vertical), "vpol");
    EXPECT_STREQ(BeaconFrequencyKey(Polarization::LeftCircular), "lpol");
    EXPECT_STREQ(BeaconFrequencyKey(Polarization::RightCircular), "rpol");
    EXPECT_STREQ(BeaconFrequencyKey(static_cast<Polarization>(kPolarizationCount)), "");
}

}  // namespace
}  // namespace velmora
