/*
 * Checks the byte layout of the simulator's status reports: the type at byte 6, the contents from
 * byte 7 and the checksum in the last of 16 bytes.
 */
#include "tools/antsim/ReportFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::antsim {
namespace {

std::string Text(const StatusFrame& frame, std::size_t from, std::size_t size) {
    return std::string(frame.begin() + static_cast<std::ptrdiff_t>(from),
                       frame.begin() + static_cast<std::ptrdiff_t>(from + size));
}

TEST(ReportFramesTest, ValuesAreRightAlignedSixCharacterTexts) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } const cases[] = {
        {123.44, 1, " 123.4"},  {7.851, 2, "  7.85"},   {-12.75, 1, " -12.8"}, {0.0, 2, "  0.00"},
        {-123.45, 2, "-123.5"}, {12345.6, 1, " 12346"}, {359.96, 1, " 360.0"}, {1e9, 1, "999999"},
    };
    // Decimals are given up when the text would exceed six characters: -123.45 needs seven, so one
    // decimal remains, and 12345.6 keeps none. A value too large even then is capped at 999999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StatusFrame frame = ValueReport(ReportType::CurrentAzimuth, c.value, c.decimals);
        EXPECT_EQ(Text(frame, 7, 6), c.text);
        EXPECT_TRUE(ValidateFrame(frame));
    }
}

TEST(ReportFramesTest, LayoutsOfCodeTextAndEventReports) {
    const StatusFrame orbit = OrbitReport('E', "105.50");
    // The literal is split because a hex escape takes in all hex digits that follow, and the E
    // would become part of it.
    EXPECT_EQ(Text(orbit, 0, 14), std::string("#tavix\x0B") + "E105.50");
    EXPECT_TRUE(ValidateFrame(orbit));

    const StatusFrame state = WorkingStateReport(29);
    EXPECT_EQ(state[6], 41);
    // The working state stands at byte 8, while the lock state below uses byte 7.
    EXPECT_EQ(state[8], 29);
    EXPECT_TRUE(ValidateFrame(state));

    const StatusFrame outOfRange = OutOfRangeReport(16, 45);
    EXPECT_EQ(outOfRange[7], 16);
    // The degrees follow the event code as three digits with leading zeros, so 45 reads "045".
    EXPECT_EQ(Text(outOfRange, 8, 3), "045");
    EXPECT_TRUE(ValidateFrame(outOfRange));

    const StatusFrame frequency = TextReport(ReportType::BeaconFrequency, "1152.500");
    EXPECT_EQ(Text(frequency, 7, 8), "1152.500");
    EXPECT_TRUE(ValidateFrame(frequency));

    const StatusFrame lock = CodeReport(ReportType::LockState, 3);
    EXPECT_EQ(lock[6], 23);
    EXPECT_EQ(lock[7], 3);
    EXPECT_EQ(lock[15], StatusChecksum(lock));
}

}  // namespace
}  // namespace velmora::antsim
