#include "resources/Blanks.h"

#include <gtest/gtest.h>

#include <string_view>

namespace velmora {
namespace {

using namespace std::string_view_literals;

TEST(Blanks, TrimTakesOffOnlyTheGivenBlanksAtEitherEnd) {
    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } cases[] = {
        {"", kBlanks, ""},
        {" \t\r\n\v\f", kBlanks, ""},
        {"\t a b \r\n", kBlanks, "a b"},
        {"\fE105.50\v", kBlanks, "E105.50"},
        // A caller with a narrower set keeps the others, inside and at the ends.
        {" \fx\v ", " ", "\fx\v"},
        {"\n x \n", " \t\r\v\f", "\n x \n"},
        // A NUL byte is no blank.
        {"\0 x\0"sv, kBlanks, "\0 x\0"sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.trimmed);
    }
    // Only the start: atof's reading of "  12.5 " and of a report's angle field.
    EXPECT_EQ(TrimLeadingBlanks("\t\n\v\f\r 12.5 \r"), "12.5 \r");
    EXPECT_EQ(TrimLeadingBlanks(" \t "), "");
    EXPECT_EQ(TrimLeadingBlanks("\fx", " "), "\fx");
}

TEST(Blanks, CaseIsIgnoredForAsciiLettersOnly) {
    EXPECT_TRUE(EqualsIgnoringCase("MaintenancePassword", "maintenancepassword"));
    EXPECT_TRUE(EqualsIgnoringCase("", ""));
    EXPECT_FALSE(EqualsIgnoringCase("satpstn", "satpst"));
    // '@' and '`' lie next to the letters; bytes of other characters are compared as they are.
    EXPECT_FALSE(EqualsIgnoringCase("@", "`"));
    EXPECT_FALSE(EqualsIgnoringCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä
}

}  // namespace
}  // namespace velmora
