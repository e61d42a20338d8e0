/*
 * Checks an in-memory reader and editor of Windows profile text that takes raw GBK bytes and
 * exchanges names, keys and values as UTF-8. The table-driven suites build a new object from the
 * bytes of a case, make one kind of call (read, list, write or delete) and compare the result with
 * the table. The write and delete suites also compare the complete bytes afterwards, so a change
 * to a line that should have stayed fails them. No case depends on another.
 */
#include "catalogue/ProfileFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Names = std::vector<std::string>;

// `file` holds raw GBK bytes, the other strings UTF-8. In `expected`, nullopt means that the key
// was not found, while an empty string means a key with nothing after its '='; GetString has to
// keep the two apart.
struct ReadCase {
    const char* label;
    std::string file;
    std::string name;
    std::string key;
    std::optional<std::string> expected;
};

// Holds no state, as each case parses its own file. The labels become test names, so they must be
// unique within a table and consist of letters and digits.
class ProfileFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileFileRead, FindsTheValueAsWindowsReadsIt) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ProfileFile(c.file).GetString(c.name, c.key), c.expected);
}

// "中星6B" and "鑫诺" in GBK; "乚" is 0x81 0x5D, whose second byte is ']'; "丄" (0x81 0x41) and
// "乤" (0x81 0x61) differ only in a second byte that looks like 'A' and 'a'.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRead,
    ::testing::Values(
        ReadCase{"plain", "[A]\r\nsatpstn=E105.50\r\n", "A", "satpstn", "E105.50"},
        ReadCase{"caseOfNameAndKey", "[ChinaSat]\r\nSatPstn=E105.50\r\n", "CHINASAT", "satpstn",
                 "E105.50"},
        ReadCase{"blanksTrimmed", "[A]\r\n  satpstn \t=  E105.50 \t\r\n", "A", "satpstn",
                 "E105.50"},
        ReadCase{"blanksInHeader", "  [  A  ]  \r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"textAfterHeader", "[A] old\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"lastBracketEndsName", "[A]B]\r\nk=1\r\n", "A]B", "k", "1"},
        ReadCase{"doubleQuotesRemoved", "[A]\r\nk= \" x y \" \r\n", "A", "k", " x y "},
        ReadCase{"singleQuotesKept", "[A]\r\nk='x'\r\n", "A", "k", "'x'"},
        ReadCase{"loneQuoteKept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
        ReadCase{"emptyValue", "[A]\r\nk=\r\n", "A", "k", ""},
        ReadCase{"equalsInValue", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"missingKey", "[A]\r\nk=1\r\n", "A", "lpol", std::nullopt},
        ReadCase{"missingSection", "[A]\r\nk=1\r\n", "B", "k", std::nullopt},
        ReadCase{"keyOfNextSection", "[A]\r\n[B]\r\nk=1\r\n", "A", "k", std::nullopt},
        ReadCase{"keyBeforeFirstSection", "k=0\r\n[A]\r\n", "A", "k", std::nullopt},
        ReadCase{"commentIsNoKey", "[A]\r\n;k=1\r\n  ; k=2\r\n", "A", "k", std::nullopt},
        ReadCase{"lineWithoutEquals", "[A]\r\nk\r\n", "A", "k", std::nullopt},
        ReadCase{"unclosedHeaderIsALine", "[A]\r\n[B\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"firstDuplicateSection", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "j",
                 std::nullopt},
        ReadCase{"firstDuplicateKey", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        ReadCase{"lfAndNoFinalLineEnd", "[A]\nk=1\nj=2", "A", "j", "2"},
        ReadCase{"emptyNameNeverMatches", "[]\r\nk=1\r\n", "", "k", std::nullopt},
        ReadCase{"namesNotTrimmed", "[A]\r\nk=1\r\n", " A", "k", std::nullopt},
        ReadCase{"gbkNameAndValue", "[\xD6\xD0\xD0\xC7\x36\x42]\r\nk=\xF6\xCE\xC5\xB5\r\n",
                 "中星6b", "k", "鑫诺"},
        ReadCase{"trailByteIsNoBracket", "[\x81\x5D]\r\nk=1\r\n", "乚", "k", "1"},
        ReadCase{"trailByteIsNoLetter", "[\x81\x41]\r\nk=1\r\n[\x81\x61]\r\nk=2\r\n", "乤", "k",
                 "2"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProfileFileReadLimit, CutsValuesTo259BytesWithoutSplittingACharacter) {
    const std::string ascii(300, '7');
    EXPECT_EQ(ProfileFile("[A]\r\nk=" + ascii + "\r\n").GetString("A", "k"), ascii.substr(0, 259));

    // 'x' then 129 times "中": the 259th byte is the first half of the 130th character.
    std::string gbk = "x";
    std::string utf8 = "x";
    for (int i = 0; i < 130; ++i) {
        gbk += "\xD6\xD0";
        utf8 += "中";
    }
    // 1 + 129 * 2 = 259 bytes of GBK fit exactly, so 129 characters stay and the 130th goes. As
    // UTF-8 that is 1 + 129 * 3 = 388 bytes: the limit counts GBK bytes, not those of the result.
    const std::string expected = utf8.substr(0, 1 + 129 * 3);
    EXPECT_EQ(ProfileFile("[A]\r\nk=" + gbk + "\r\n").GetString("A", "k"), expected);
    // Without the 'x' the cut falls inside the 130th character. Its first half must go too, which
    // leaves 258 bytes; keeping it would end the value in a broken character.
    EXPECT_EQ(ProfileFile("[A]\r\nk=" + gbk.substr(1) + "\r\n").GetString("A", "k"),
              utf8.substr(1, 129 * 3));  // exactly 260 bytes of "中": 129 characters and a half
}

TEST(ProfileFileNames, ListsEverySectionInFileOrder) {
    const ProfileFile file(
        "k=0\r\n[C]\r\nk=1\r\n; [X]\r\n[A]\r\n[]\r\n[c]\r\n  [ \xD6\xD0\xD0\xC7\x36\x42 ]\r\n");
    // Both C and c are listed, although a lookup ignores case and finds just the first of them.
    // The commented header and the empty name are left out, and the blanks inside the last header
    // are trimmed.
    EXPECT_EQ(file.SectionNames(), (Names{"C", "A", "c", "中星6B"}));
    EXPECT_TRUE(ProfileFile("").SectionNames().empty());
    EXPECT_TRUE(ProfileFile("; only a comment\r\nk=1\r\n").SectionNames().empty());
}

struct ListLimitCase {
    const char* label;
    std::vector<std::string> sections;  // UTF-8
    std::size_t listed;
};

class ProfileFileListLimit : public ::testing::TestWithParam<ListLimitCase> {};

TEST_P(ProfileFileListLimit, ListsOnlyWhatFitsIn2048Bytes) {
    const ListLimitCase& c = GetParam();
    std::string gbk;
    for (const std::string& name : c.sections) {
        std::string bytes;
        for (std::size_t i = 0; i < name.size();) {
            // The tables use ASCII and "中" only.
            if (name.compare(i, 3, "中") == 0) {
                bytes += "\xD6\xD0";
                i += 3;
            } else {
                bytes += name[i++];
            }
        }
        // The key lines between the headers must not count towards the limit.
        gbk += "[" + bytes + "]\r\nk=1\r\n";
    }
    const Names expected(c.sections.begin(),
                         c.sections.begin() + static_cast<std::ptrdiff_t>(c.listed));
    EXPECT_EQ(ProfileFile(gbk).SectionNames(), expected);
}

// Makes one name per run. The prefixes go Aa, Ab to Az, then Ba, so names differ even with equal
// length and filler; 26 * 26 = 676 names are possible before the first letter passes Z. A length
// of 2 gives the bare prefix.
std::vector<std::string> Sections(std::vector<std::pair<std::size_t, std::string>> runs) {
    std::vector<std::string> names;
    int serial = 0;
    for (const auto& [length, text] : runs) {
        // Each name is made unique by a two-letter prefix and padded with `text` to `length`
        // bytes of GBK ("中" counts 2).
        const std::string prefix = {static_cast<char>('A' + serial / 26),
                                    static_cast<char>('a' + serial % 26)};
        ++serial;
        std::string name = prefix;
        std::size_t bytes = 2;
        while (bytes + (text == "中" ? 2 : 1) <= length) {
            name += text;
            bytes += text == "中" ? 2 : 1;
        }
        names.push_back(name);
    }
    return names;
}

// Seven names of 255 bytes take 7 * 256 bytes; with the final zero byte 255 bytes are left: room
// for an eighth name of 254 bytes, or for one of 251 and a ninth of 2, each with its zero byte.
std::vector<std::string> SevenLongThen(std::size_t length) {
    std::vector<std::pair<std::size_t, std::string>> runs(7, {255, "x"});
    runs.push_back({length, "x"});
    // Needs 3 bytes with its zero byte, so it would still fit after an eighth name that does not.
    // It shows whether the listing stops at the first name that is too long or skips it.
    runs.push_back({2, "x"});
    return Sections(runs);
}

// Of the 255 bytes left after seven names, 251 + 1 + 2 + 1 = 255 list nine names; 252 makes it 256
// and drops the ninth; 254 + 1 = 255 lists eight; 255 + 1 = 256 drops the eighth and with it the
// short ninth. In the GBK case ten names take 10 * 201 + 1 = 2011 bytes. Counted as UTF-8, at 300
// bytes each with the zero byte, just six would fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileListLimit,
    ::testing::Values(
        ListLimitCase{"ninthFillsTheBuffer", SevenLongThen(251), 9},
        ListLimitCase{"ninthOneByteOver", SevenLongThen(252), 8},
        ListLimitCase{"eighthFillsTheBuffer", SevenLongThen(254), 8},
        ListLimitCase{"cutNameAndLaterNamesLeftOut", SevenLongThen(255), 7},
        // 200 GBK bytes each (300 as UTF-8): ten fit in 2011 bytes.
        ListLimitCase{"countedAsGbk",
                      Sections(std::vector<std::pair<std::size_t, std::string>>(11, {200, "中"})),
                      10}),
    [](const auto& info) { return std::string(info.param.label); });

struct WriteCase {
    const char* label;
    std::string before;
    std::string name;
    std::string key;
    std::string value;
    std::string after;
};

class ProfileFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileFileWrite, ChangesOnlyTheLineItWrites) {
    const WriteCase& c = GetParam();
    ProfileFile file(c.before);
    ASSERT_TRUE(file.SetString(c.name, c.key, c.value));
    EXPECT_EQ(file.Bytes(), c.after);
    EXPECT_EQ(file.GetString(c.name, c.key), c.value);
    // Parses the written bytes anew, which catches a value that is right in the object but whose
    // quoting does not survive a reading.
    EXPECT_EQ(ProfileFile(file.Bytes()).GetString(c.name, c.key), c.value);
}

// A written line ends in CR LF even in an LF file, and a last line without an end gets one. In
// place, the text up to '=' keeps its spelling and blanks, and what follows is replaced: "  K = 1
// " becomes "  K =9". A new key goes behind the last key of its section, before blank lines and
// comments, or behind the header if there is no key. Values with outer blanks or enclosing quotes
// get one more pair of quotes, because reading removes one pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileWrite,
    ::testing::Values(
        WriteCase{"inPlace", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", "9", "[A]\r\nk=9\r\nj=2\r\n"},
        WriteCase{"inPlaceKeepsKeySpelling", "[A]\r\n  K = 1 \r\n", "a", "k", "9",
                  "[A]\r\n  K =9\r\n"},
        WriteCase{"inPlaceOnLfFile", "[A]\nk=1\nj=2\n", "A", "k", "9", "[A]\nk=9\r\nj=2\n"},
        WriteCase{"inPlaceLastLineWithoutEnd", "[A]\r\nk=1", "A", "k", "9", "[A]\r\nk=9\r\n"},
        WriteCase{"addedAfterLastKey", "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n", "A", "j", "3",
                  "[A]\r\nk=1\r\nj=3\r\n\r\n[B]\r\nk=2\r\n"},
        WriteCase{"addedBeforeClosingComment", "[A]\r\nk=1\r\n; B follows\r\n[B]\r\n", "A", "j",
                  "3", "[A]\r\nk=1\r\nj=3\r\n; B follows\r\n[B]\r\n"},
        WriteCase{"addedAfterHeaderOfEmptySection", "[A]\r\n\r\n[B]\r\n", "A", "j", "3",
                  "[A]\r\nj=3\r\n\r\n[B]\r\n"},
        WriteCase{"addedAfterLastLineWithoutEnd", "[A]\r\nk=1", "A", "j", "3",
                  "[A]\r\nk=1\r\nj=3\r\n"},
        WriteCase{"addedAfterHeaderWithoutEnd", "[A]", "A", "j", "3", "[A]\r\nj=3\r\n"},
        WriteCase{"sectionAppended", "[A]\r\nk=1\r\n\r\n", "B", "k", "2",
                  "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n"},
        WriteCase{"sectionAppendedAfterLineWithoutEnd", "[A]\nk=1", "B", "k", "2",
                  "[A]\nk=1\r\n[B]\r\nk=2\r\n"},
        WriteCase{"emptyFile", "", "B", "k", "2", "[B]\r\nk=2\r\n"},
        WriteCase{"firstDuplicateSection", "[A]\r\nk=1\r\n[A]\r\nk=1\r\n", "A", "k", "2",
                  "[A]\r\nk=2\r\n[A]\r\nk=1\r\n"},
        WriteCase{"keyBeforeFirstSectionUntouched", "k=0\r\n[A]\r\nk=1\r\n", "A", "k", "2",
                  "k=0\r\n[A]\r\nk=2\r\n"},
        WriteCase{"keyAddedNotSectionBeforeFirst", "k=0\r\n", "A", "k", "2",
                  "k=0\r\n[A]\r\nk=2\r\n"},
        WriteCase{"gbkText", "", "中星6B", "k", "鑫诺",
                  "[\xD6\xD0\xD0\xC7\x36\x42]\r\nk=\xF6\xCE\xC5\xB5\r\n"},
        WriteCase{"blanksQuoted", "[A]\r\nk=1\r\n", "A", "k", " x ", "[A]\r\nk=\" x \"\r\n"},
        WriteCase{"quotesQuoted", "[A]\r\nk=1\r\n", "A", "k", "\"q\"", "[A]\r\nk=\"\"q\"\"\r\n"},
        WriteCase{"innerQuoteAsIs", "[A]\r\nk=1\r\n", "A", "k", "a\"b", "[A]\r\nk=a\"b\r\n"},
        WriteCase{"emptyValue", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// `found` is the expected result of DeleteSection; where it is false, `after` equals `before`.
struct DeleteCase {
    const char* label;
    std::string before;
    std::string name;
    bool found;
    std::string after;
};

class ProfileFileDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(ProfileFileDelete, RemovesTheSectionWithAllItsLines) {
    const DeleteCase& c = GetParam();
    ProfileFile file(c.before);
    EXPECT_EQ(file.DeleteSection(c.name), c.found);
    EXPECT_EQ(file.Bytes(), c.after);
}

// A section reaches from its header to the next header or the end of the file, so comments and
// blank lines in between go with it, while lines before its header stay. An empty name matches
// nothing, not even "[]".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileDelete,
    ::testing::Values(
        DeleteCase{"middle", "; head\r\n[A]\r\nk=1\r\n[B]\r\nk=2\r\n; note\r\n\r\n[C]\r\nk=3\r\n",
                   "b", true, "; head\r\n[A]\r\nk=1\r\n[C]\r\nk=3\r\n"},
        DeleteCase{"last", "[A]\nk=1\n[B]\nk=2", "B", true, "[A]\nk=1\n"},
        DeleteCase{"onlyFirstDuplicate", "[A]\r\nk=1\r\n[B]\r\n[A]\r\nk=2\r\n", "A", true,
                   "[B]\r\n[A]\r\nk=2\r\n"},
        DeleteCase{"absent", "[A]\r\nk=1\r\n", "B", false, "[A]\r\nk=1\r\n"},
        DeleteCase{"emptyName", "[]\r\nk=1\r\n", "", false, "[]\r\nk=1\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProfileFileBytes, KeepsAnyFileAsItWasRead) {
    constexpr char kOdd[] = "k=0\r\n[A]\n\tk = v \r\r\n\xFF\x81[]\r\n\0x\r\n[B";
    // The length is given because construction from the pointer alone would stop at the zero byte
    // inside the text. The - 1 leaves out the literal's own closing zero.
    const std::string odd(kOdd, sizeof kOdd - 1);
    EXPECT_EQ(ProfileFile(odd).Bytes(), odd);
}

}  // namespace
}  // namespace velmora
