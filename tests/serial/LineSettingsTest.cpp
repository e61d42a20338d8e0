/*
 * Checks that product indexes just outside kProducts, at either end, give baud rate 0.
 */
#include "serial/LineSettings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LineSettingsTest, AProductOutsideTheListHasNoBaudRate) {
    EXPECT_EQ(BaudRateOfProduct(static_cast<int>(kProducts.size())), 0u);
    EXPECT_EQ(BaudRateOfProduct(-1), 0u);
}

}  // namespace
}  // namespace velmora
