/*
 * Checks the bilingual string table at three levels: the exact wording of chosen texts, rules that
 * hold over ranges of ids, and the raw rows behind the lookup. Texts are read either through the
 * static Text with a language or through the shared table that Load switches. An id without a row
 * gives an empty text, and the range checks rest on that. The last test covers how a language is
 * picked from environment variables, with a fixture that puts the process's environment back
 * afterwards.
 */
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/StringEntry.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

constexpr Language kZh = Language::Chinese;
constexpr Language kEn = Language::English;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII
            // characters.
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // Leads from 0xF5 up would give numbers above U+10FFFF.
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads up to text[i + length - 1].
        if (i + length > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Six bits come in from each following byte: for E5 8D AB the code goes 0x5, 0x14D,
            // 0x536B, which is 卫.
            code = (code << 6) | (next & 0x3F);
        }
        // The lead byte alone does not rule out every bad form: E0 9F BF gives 0x7FF, below the
        // three-byte minimum of 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives
        // 0x110000.
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

struct PinnedText {
    int id;
    Language language;
    std::string text;
};

// The texts whose blanks and punctuation an editor or a careless copy loses first.
TEST(StringTableTest, KeepsBlanksAndPunctuationExactly) {
    const std::string thirtyFourBlanks(34, ' ');
    // Texts are compared byte for byte, so the full-width "！" in an English text, the doubled
    // blanks and the spelling are pinned too; rewording one of them in the table means changing it
    // here.
    const std::vector<PinnedText> cases = {
        {str::kLockPane, kZh, "    "},
        {str::kLockPane, kEn, "    "},
        {str::kEventPane, kZh, "    "},
        {str::kEventPane, kEn, "    "},
        {str::kAboutTitle, kZh, "Velmora监控软件，V1.0 "},
        {str::kAboutTitle, kEn, "Velmora C&M Software"},
        {str::kSaveAndSearch, kEn, "Save&&Search"},
        {str::kOpenPortFirst, kZh, "请首先打开串口！"},
        {str::kOpenPortFirst, kEn, "Please Open Comm first！"},
        {str::kLeftCircular, kEn, "Left  hand circularly"},
        {str::kBeaconReceiverFailure, kEn, " Connect to the beacon receiver  failure"},
        {str::kCompassFailure, kEn, " Connect to the compass  failure"},
        {str::kCompassPitch, kZh, " 电子罗盘输出俯仰角: "},
        {str::kCompassPitch, kEn, " The pitch of the compass: "},
        {str::kInclinometerPitch, kZh, " 倾角仪输出俯仰角: "},
        {str::kInclinometerPitch, kEn, " The pitch of the Incliometer: "},
        {str::kBeaconFrequencyInvalid, kEn, " Ineffective beacon frequency "},
        {str::kOutOfRange, kZh, " 天线方位角超出寻星范围，请首先将天线收起，关闭电源，"},
        {str::kOutOfRange, kEn,
         "  The azimuth is out of range, please STOW the antenna first and turn off the power"},
        {str::kOutOfRangeTurnCw, kZh, thirtyFourBlanks + "然后将天线顺时针旋转 "},
        {str::kOutOfRangeTurnCw, kEn, "supply,Then lockwise rotation the antenna clockwise "},
        {str::kOutOfRangeSummary, kEn,
         " The azimuth is beyond the scope. For details, see the Alarm page "},
        {str::kOutOfRangeTurnCcw, kZh, thirtyFourBlanks + "然后将天线逆时针旋转 "},
        {str::kOutOfRangeTurnCcw, kEn,
         "supply,Then lockwise rotation the antenna Counterclockwise "},
        {str::kCompassCalStartReceived, kEn,
         " Antenna received command: Begin to calibrate the compass "},
        {str::kCompassCalEndReceived, kEn, " Antenna received command: End calibrate the compass "},
        {str::kCompassCalibrationPrompt, kEn,
         " The compass receives the calibration command. Please turn the antenna rotate 360 "
         "degrees, then click the 'End Cali.' button. "},
        {str::kInvalidCompensationAngle, kZh, " 请输入有效的补偿角度，数据有效范围是：0.01-90"},
        {str::kConfirmCalibration, kZh,
         "系统标定中各参数修改后将会影响天线的正常工作，是否确认修改?"},
        {str::kStateLocked, kZh, " 天线锁定卫星"},
        {str::kStateTrackingAgc, kEn, " Automatic tracking satellite: Get the current AGC "},
    };
    for (const PinnedText& pinned : cases) {
        EXPECT_EQ(StringTable::Text(pinned.id, pinned.language), pinned.text)
            << "id " << pinned.id << (pinned.language == kZh ? " Chinese" : " English");
    }
}

// Every message that follows a time stamp brings its own separating blank, and exactly one.
TEST(StringTableTest, TimeStampedTextsBeginWithOneBlank) {
    std::vector<int> ids;
    // The loops run over consecutive ids, so a text inserted into one of these ranges falls under
    // the rule by itself.
    for (int id = str::kSearchFailed; id <= str::kCompassOk; ++id) {
        ids.push_back(id);
    }
    for (int id = str::kBeaconSettingFailed; id <= str::kCompassDisabled; ++id) {
        // The indented second line of an out-of-range report.
        if (id != str::kOutOfRangeTurnCw && id != str::kOutOfRangeTurnCcw) {
            ids.push_back(id);
        }
    }
    for (int id = str::kStateIdle; id <= str::kStateIndirectPolarization; ++id) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        for (const Language language : {kZh, kEn}) {
            const std::string& text = StringTable::Text(id, language);
            // An id without a row gives an empty text, and text[1] is read below. The failure is
            // recorded and the loop goes on, so one bad text does not hide the others.
            if (text.size() < 2) {
                ADD_FAILURE() << "id " << id << " is missing or too short";
                continue;
            }
            EXPECT_EQ(text[0], ' ') << "id " << id;
            // The English first out-of-range line is the one text that starts with two blanks.
            if (id != str::kOutOfRange || language == kZh) {
                EXPECT_NE(text[1], ' ') << "id " << id;
            }
        }
    }
}

TEST(StringTableTest, RowsAreSortedUniqueAndValidUtf8) {
    const auto entries = StringEntries();
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StringEntry& entry = entries[i];
        if (i > 0) {
            // Strictly less covers both order and uniqueness: two rows with the same id fail here.
            EXPECT_LT(entries[i - 1].id, entry.id) << "row " << i;
        }
        // Making a string_view from a null pointer is undefined, so these two end the test before
        // the lines below use the texts.
        ASSERT_NE(entry.chinese, nullptr) << "id " << entry.id;
        ASSERT_NE(entry.english, nullptr) << "id " << entry.id;
        EXPECT_NE(std::string_view(entry.chinese), "") << "id " << entry.id;
        EXPECT_NE(std::string_view(entry.english), "") << "id " << entry.id;
        EXPECT_TRUE(IsValidUtf8(entry.chinese)) << "id " << entry.id;
        EXPECT_TRUE(IsValidUtf8(entry.english)) << "id " << entry.id;
        EXPECT_EQ(StringTable::Text(entry.id, kZh), entry.chinese);
        EXPECT_EQ(StringTable::Text(entry.id, kEn), entry.english);
    }
}

TEST(StringTableTest, ContiguousRangesAreComplete) {
    struct Range {
        int first;
        int last;
    };
    // Working states, event and out-of-range texts, tab texts with the compass buttons,
    // Status page captions, and the messages from the error caption to the calibration question,
    // where only the number between the inclinometer's pitch and the beacon fault has no text.
    for (const Range range :
         {Range{str::kStateIdle, str::kStateIndirectPolarization},
          Range{str::kAutoSearchReceived, str::kCompassDisabled},
          Range{str::kStatusTab, str::kDisableCompass}, Range{str::kProduct, str::kExit},
          Range{str::kErrorCaption, str::kInclinometerPitch},
          Range{str::kBeaconSettingFailed, str::kConfirmCalibration}}) {
        for (int id = range.first; id <= range.last; ++id) {
            // A missing row shows up as an empty text and not as an error, so a non-empty result
            // is the proof that the id has one.
            EXPECT_FALSE(StringTable::Text(id, kZh).empty()) << "id " << id;
            EXPECT_FALSE(StringTable::Text(id, kEn).empty()) << "id " << id;
        }
    }
}

TEST(StringTableTest, UnknownIdGivesEmptyText) {
    // Numbers just outside the table's rows and ranges.
    for (const int id :
         {-1, 0, str::kAboutVelmora - 1, str::kErrorCaption - 1, str::kInclinometerPitch + 1,
          str::kStateIdle - 1, str::kStateIndirectPolarization + 1, 99999}) {
        EXPECT_EQ(StringTable::Text(id, kZh), "") << "id " << id;
        EXPECT_EQ(StringTable::Text(id, kEn), "") << "id " << id;
        EXPECT_EQ(StringTable(kZh).Text(id), "") << "id " << id;
    }
}

TEST(StringTableTest, LoadSwitchesTheSharedTable) {
    // English must already be the shared table's language here, and the test loads it again at the
    // end so that later tests in the process find it.
    EXPECT_EQ(StringTable::Loaded().Text(str::kUnlocked), "Unlocked satellite");
    StringTable::Load(kZh);
    EXPECT_EQ(StringTable::Loaded().language(), kZh);
    EXPECT_EQ(StringTable::Loaded().Text(str::kUnlocked), "未锁定卫星");
    StringTable::Load(kEn);
    EXPECT_EQ(StringTable::Loaded().Text(str::kUnlocked), "Unlocked satellite");
}

// An empty optional means the variable is not set at all, which is different from being set to an
// empty string; the cases cover both.
struct LocaleCase {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMessages;
    std::optional<std::string> lang;
    Language expected;
};

// The environment belongs to the whole process, so the three variables are saved before the test
// and put back after it, whether or not a check failed.
class LanguageFromEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // The value is copied, since a later setenv or unsetenv may invalidate the pointer
            // getenv returned.
            saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // saved_ was filled in the order of kVariables, so one index serves both.
            Set(kVariables[i], saved_[i]);
        }
    }
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            // The 1 makes setenv replace a value that is already there.
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LanguageFromEnvironmentTest, FirstSetVariableDecides) {
    const std::nullopt_t unset = std::nullopt;
    // The first variable with a non-empty value decides, in the order LC_ALL, LC_MESSAGES, LANG,
    // and later ones are not asked: "de_DE.UTF-8" in LC_MESSAGES gives English although LANG says
    // "zh_CN.UTF-8". An empty value counts as unset. The codeset after the dot does not matter,
    // but the territory does, as zh_TW gives English.
    const std::vector<LocaleCase> cases = {
        {unset, unset, unset, kEn},
        {unset, unset, "", kEn},
        {unset, unset, "C", kEn},
        {unset, unset, "zh_CN.UTF-8", kZh},
        {unset, unset, "zh_CN", kZh},
        {unset, unset, "zh_TW.UTF-8", kEn},
        {unset, unset, "en_US.UTF-8", kEn},
        {unset, unset, "de_DE.UTF-8", kEn},
        {unset, "zh_CN.UTF-8", "en_US.UTF-8", kZh},
        {unset, "de_DE.UTF-8", "zh_CN.UTF-8", kEn},
        {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", kEn},
        {"zh_CN.GB18030", "en_US.UTF-8", "en_US.UTF-8", kZh},
        {"", "zh_CN.UTF-8", "en_US.UTF-8", kZh},
        {"", "", "zh_CN.UTF-8", kZh},
    };
    for (const LocaleCase& c : cases) {
        // Each case sets or clears all three, so nothing is left over from the one before.
        Set("LC_ALL", c.lcAll);
        Set("LC_MESSAGES", c.lcMessages);
        Set("LANG", c.lang);
        EXPECT_EQ(LanguageFromEnvironment(), c.expected)
            << "LC_ALL=" << c.lcAll.value_or("(unset)")
            << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
    }
}

}  // namespace
}  // namespace velmora
