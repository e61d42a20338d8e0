#include "resources/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(GbkCodecTest, ChineseTextRoundTrips) {
    const std::string utf8 = "卫星A：东经105.50°“结束校准”！";
    const auto gbk = Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk.has_value());
    EXPECT_EQ(Utf8ToGbk("错误"), std::string("\xB4\xED\xCE\xF3"));
    EXPECT_EQ(GbkToUtf8(*gbk), utf8);
    EXPECT_EQ(GbkToUtf8Lossy(*gbk), utf8);
}

struct LossyCase {
    std::string gbk;
    std::string utf8;
};

TEST(GbkCodecTest, UndecodableBytesBecomeReplacementAndTheRestSurvives) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<LossyCase> cases = {
        {"", ""},
        {"plain\t\r\n", "plain\t\r\n"},
        {"A\xFF"
         "B",
         "A" + replacement + "B"},
        // A lead byte whose second byte cannot follow it: the second byte is read anew.
        {"\x81 A", replacement + " A"},
        {"\xB4\xED\xFF\xCE\xF3", "错" + replacement + "误"},
        // A lead byte cut off at the end of the field.
        {"AB\xB4", "AB" + replacement},
    };
    for (const LossyCase& c : cases) {
        EXPECT_EQ(GbkToUtf8Lossy(c.gbk), c.utf8) << "input size " << c.gbk.size();
    }
    EXPECT_FALSE(GbkToUtf8("A\xFF"
                           "B")
                     .has_value());
    EXPECT_FALSE(GbkToUtf8("AB\xB4").has_value());
}

TEST(GbkCodecTest, Utf8ToGbkRefusesWhatGbkCannotHold) {
    const std::vector<std::string> refused = {
        "A\xF0\x9F\x98\x80"
        "B",         // U+1F600 lies outside GBK.
        "\xC3",      // A cut-off UTF-8 sequence.
        "\xC0\x80",  // An overlong form of U+0000.
    };
    for (const std::string& utf8 : refused) {
        EXPECT_FALSE(Utf8ToGbk(utf8).has_value());
    }
    EXPECT_EQ(Utf8ToGbk(""), std::string());
}

}  // namespace
}  // namespace velmora
