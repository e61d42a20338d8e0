#include "protocol/LeadingNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <string>

#include "tests/support/DecimalCommaLocale.h"

namespace velmora {
namespace {

TEST(LeadingNumber, ReadsTheLongestLeadingDecimalNumberLikeAtof) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"105.5", 105.5},     {"  105.5  ", 105.5}, {"\t\n12", 12.0},
        {"12.", 12.0},        {".5", 0.5},          {"0.1", 0.1},
        {"179.999", 179.999}, {"90.004", 90.004},   {"12.5.3", 12.5},
        {"105,5", 105.0},  // a decimal comma ends the number
        {"1e2", 100.0},       {"1e", 1.0},          {"1e+", 1.0},
        {"+7", 7.0},          {"-5", -5.0},         {"", 0.0},
        {".", 0.0},           {"abc", 0.0},         {"-", 0.0},
        {"inf", 0.0},         {"nan", 0.0},         {"0x10", 0.0},
        {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(LeadingNumber("1e400"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-1e400"), -HUGE_VAL);
}

TEST(LeadingNumber, LengthStopsWhereTheNumberEnds) {
    EXPECT_EQ(LeadingNumberLength("12.5abc"), 4u);
    EXPECT_EQ(LeadingNumberLength("-1.5e-3x"), 7u);
    EXPECT_EQ(LeadingNumberLength(" 1"), 0u);  // white space is the caller's
    EXPECT_EQ(LeadingNumberLength("+."), 0u);
}

// A C++ locale whose decimal separator is a comma.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// The operator's locale may write numbers with a decimal comma; typed numbers are still read
// with a point, as the antenna gets them.
TEST(LeadingNumber, IgnoresTheLocalesDecimalComma) {
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const double underGlobal = LeadingNumber("105.5");
    std::locale::global(previous);
    EXPECT_EQ(underGlobal, 105.5);

    double value = 0;
    std::string written;
    {
        const testing::DecimalCommaLocale german;
        if (!german.active()) {
            GTEST_SKIP() << "localedef cannot build de_DE here";
        }
        written = testing::DecimalCommaLocale::OneAndAHalf();
        value = LeadingNumber("105.5");
    }
    ASSERT_EQ(written, "1,5");  // the locale really uses a comma
    EXPECT_EQ(value, 105.5);
}

}  // namespace
}  // namespace velmora
