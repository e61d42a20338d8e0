/*
 * Pins the baud rate chosen for each product number and the fields of the console's line settings.
 */
#include "serial/LineSettings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LineSettingsTest, ProductChoosesTheBaudRateOfTheConsoleLine) {
    EXPECT_EQ(BaudRateOfProduct(0), 9600u);
    EXPECT_EQ(BaudRateOfProduct(1), 115200u);
    EXPECT_EQ(BaudRateOfProduct(2), 9600u);
    // A number outside 0 to 2, negative ones included, yields 0 rather than a default rate.
    EXPECT_EQ(BaudRateOfProduct(3), 0u);
    EXPECT_EQ(BaudRateOfProduct(-1), 0u);

    const LineSettings line = ConsoleLineSettings(115200);
    EXPECT_EQ(line.baudRate, 115200u);
    EXPECT_EQ(line.dataBits, 8u);
    EXPECT_EQ(line.parity, Parity::None);
    EXPECT_EQ(line.stopBits, StopBits::One);
    EXPECT_EQ(line.eventMask, kEventRxChar | kEventCts);
    EXPECT_EQ(line.writeBufferSize, 1024u);
}

}  // namespace
}  // namespace velmora
