/*
 * These tests run tables of typed text through the parsers for plain angles, longitudes and
 * latitudes. Each test hands one parser and its table to ExpectCases, which compares the optional
 * result with the expected one row by row. An empty optional stands for refused text, so accepted
 * and refused spellings sit in the same table.
 */
#include "geometry/AngleText.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

struct TextCase {
    const char* text;
    std::optional<double> value;
};

// A plain function pointer lets the three parsers share one loop, so a parser passed here must
// have exactly this signature.
void ExpectCases(std::optional<double> (*parse)(std::string_view),
                 std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> parsed = parse(c.text);
        // Stops at the first disagreement about acceptance, because the dereference below needs
        // both optionals filled. The later rows of that table are then not run.
        ASSERT_EQ(parsed.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(*parsed, *c.value);
        }
    }
}

// Blanks around the number are dropped and a digit on one side of the point is enough. Exponents,
// "inf" and "nan" must be refused, although strtod would take them.
TEST(AngleTextTest, AnglesAsTheAntennaReportsThem) {
    ExpectCases(ParseAngleText, {
                                    {"196.7", 196.7},
                                    {"  12.5", 12.5},
                                    {" -3.25", -3.25},
                                    {"+0.5", 0.5},
                                    {"42.", 42.0},
                                    {".5", 0.5},
                                    {"12.5 ", 12.5},
                                    {"", std::nullopt},
                                    {"  ", std::nullopt},
                                    {"-", std::nullopt},
                                    {".", std::nullopt},
                                    {"1.2.3", std::nullopt},
                                    {"12,5", std::nullopt},
                                    {"1e3", std::nullopt},
                                    {"inf", std::nullopt},
                                    {"nan", std::nullopt},
                                    {"12.5x", std::nullopt},
                                    {"--1", std::nullopt},
                                });
}

// The letter may lead or follow, in either case, and W negates: "W030.00" gives -30. A letter
// together with a sign, or two letters, is refused. The limit of 180 is itself accepted, 180.01 is
// not.
TEST(AngleTextTest, LongitudesFromReportsAndTheCatalogue) {
    ExpectCases(ParseLongitudeText, {
                                        {"E116.40", 116.40},
                                        {"W030.00", -30.0},
                                        {"e105.5", 105.5},
                                        {"116.40E", 116.40},
                                        {" E 116.40 ", 116.40},
                                        {"-74.0", -74.0},
                                        {"E180.00", 180.0},
                                        {"E000.00", 0.0},
                                        {"E180.01", std::nullopt},
                                        {"-180.5", std::nullopt},
                                        {"N116.40", std::nullopt},
                                        {"E-116.4", std::nullopt},
                                        {"EW", std::nullopt},
                                        {"E", std::nullopt},
                                        {"", std::nullopt},
                                        {"116.40 X", std::nullopt},
                                        {"E116.40W", std::nullopt},
                                    });
}

// S negates, so "S33.90" and "-33.90" mean the same latitude. The limit is 90 inclusive, and a
// longitude letter is refused.
TEST(AngleTextTest, Latitudes) {
    ExpectCases(ParseLatitudeText, {
                                       {"N39.90 ", 39.90},
                                       {"S33.90", -33.90},
                                       {"39.9n", 39.9},
                                       {"-33.9", -33.9},
                                       {"N90.00", 90.0},
                                       {"N90.01", std::nullopt},
                                       {"E39.90", std::nullopt},
                                       {"N", std::nullopt},
                                       {"xx", std::nullopt},
                                   });
}

}  // namespace
}  // namespace velmora
