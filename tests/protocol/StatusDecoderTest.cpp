/*
 * Feeds single status frames to the decoder and compares what it tells its sink with an expected
 * list of calls. A recording sink turns each call into one text line, so a test checks kind,
 * arguments, colour and order at once. Most tests are tables run in both languages, with expected
 * texts taken from the same string table the decoder uses; a few literal texts pin what that table
 * holds. The time comes from a fixed stamp, which keeps stamped lines comparable.
 */
#include "protocol/StatusDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/StringIds.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Stands in for the clock; stamped lines must start with exactly this text.
constexpr const char* kStamp = "2024-03-05 14:07:09";

// Unknown colours become "other", which no expected line contains, so a wrong colour fails the
// comparison instead of passing unseen.
std::string ColourName(Rgb colour) {
    if (colour == kRed) {
        return "red";
    }
    if (colour == kGreen) {
        return "green";
    }
    if (colour == kBlue) {
        return "blue";
    }
    return "other";
}

// Records every sink call as one line, "kind|argument|...", in call order.
class RecordingSink : public StatusSink {
public:
    void SetField(AntennaField field, const std::string& text) override {
        calls.push_back("field|"s + AntennaFieldName(field) + "|" + text);
    }
    void SetSignalBar(int position) override { calls.push_back("bar|" + std::to_string(position)); }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        calls.push_back((pane == Pane::Lock ? "lock|" : "event|") + ColourName(colour) + "|" +
                        text);
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        calls.push_back("log|" + ColourName(colour) + "|" + text);
    }
    void SetCompassEnabled(bool enabled) override {
        calls.push_back(enabled ? "compass|enabled" : "compass|disabled");
    }
    void ShowInformation(const std::string& text, const std::string& caption) override {
        calls.push_back("message|" + text + "|" + caption);
    }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Uses a new sink for each frame, so calls from one case never show up in the next. Without names,
// satellite numbers have nothing to refer to.
std::vector<std::string> Decode(const StatusFrame& frame, Language language,
                                const std::vector<std::string>& names = {}) {
    RecordingSink sink;
    const StringTable strings(language);
    DecodeStatusFrame(
        frame, names, strings, [] { return std::string(kStamp); }, sink);
    return sink.calls;
}

// Expected texts of the language under test.
struct Texts {
    Language language;
    std::string operator()(int id) const { return StringTable::Text(id, language); }
    // Adds no blank between stamp and text, because the texts used this way begin with their own.
    std::string Stamped(int id) const { return kStamp + (*this)(id); }
};

struct DecoderCase {
    const char* name;
    std::uint8_t type;
    std::string data;
    // A function and not a finished list, because the expected texts depend on the language and
    // RunCases asks for them once per language.
    std::function<Calls(const Texts&)> expected;
};

// Runs the whole table in Chinese and then in English; the trace names case and language, since
// the same row fails separately in each.
void RunCases(const std::vector<DecoderCase>& cases, const std::vector<std::string>& names = {}) {
    for (const Language language : {Language::Chinese, Language::English}) {
        const Texts t{language};
        for (const DecoderCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (language == Language::Chinese ? " (Chinese)" : " (English)"));
            EXPECT_EQ(Decode(BuildStatusFrame(c.type, c.data), language, names), c.expected(t));
        }
    }
}

// Expected result for frames the decoder must ignore: no sink call at all, not even one with an
// empty text.
Calls Nothing(const Texts&) {
    return {};
}

// Type 10 carries the index as one binary byte. Numbers outside the list give the "unnamed" text:
// 2 with two names is just past the end, and 0xC8 counts as -56 and not 200. Zero bytes need the s
// suffix, since a plain literal would end at them and give empty data.
TEST(StatusDecoder, SatelliteNumber) {
    const std::vector<std::string> names = {"亚太6号", "ChinaSat 10"};
    RunCases(
        {
            {"first", 10, "\x00"s,
             [](const Texts&) { return Calls{"field|SatelliteName|亚太6号"}; }},
            {"second", 10, "\x01",
             [](const Texts&) { return Calls{"field|SatelliteName|ChinaSat 10"}; }},
            {"index equal to the count", 10, "\x02",
             [](const Texts& t) {
                 return Calls{"field|SatelliteName|" + t(str::kUnnamedSatellite)};
             }},
            {"byte 200 is negative", 10, "\xC8",
             [](const Texts& t) {
                 return Calls{"field|SatelliteName|" + t(str::kUnnamedSatellite)};
             }},
        },
        names);
    // With an empty name list even index 0 is out of range.
    EXPECT_EQ(Decode(BuildStatusFrame(10, "\x00"s), Language::Chinese),
              Calls{"field|SatelliteName|未命名卫星"});
}

// Only a capital E means east; other first characters give west, and the rest of the text follows
// unchanged. An unknown polarization letter leaves the field as it was. Text ends at a zero byte,
// so "100\0.000" shows 100. Longitude and latitude keep their leading blanks, and the X in eighth
// place of the longitude is not taken over.
TEST(StatusDecoder, CatalogueTextFields) {
    RunCases({
        {"orbit east", 11, "E105.50",
         [](const Texts& t) { return Calls{"field|OrbitPosition|" + t(str::kEast) + "105.50"}; }},
        {"orbit lower-case e is west", 11, "e105.50",
         [](const Texts& t) { return Calls{"field|OrbitPosition|" + t(str::kWest) + "105.50"}; }},
        {"orbit without digits", 11, "W",
         [](const Texts& t) { return Calls{"field|OrbitPosition|" + t(str::kWest)}; }},
        {"polarization H", 12, "H",
         [](const Texts& t) {
             return Calls{"field|PolarizationMode|" + t(str::kHorizontalLinear)};
         }},
        {"polarization V", 12, "V",
         [](const Texts& t) { return Calls{"field|PolarizationMode|" + t(str::kVerticalLinear)}; }},
        {"polarization L", 12, "L",
         [](const Texts& t) { return Calls{"field|PolarizationMode|" + t(str::kLeftCircular)}; }},
        {"polarization R", 12, "R",
         [](const Texts& t) { return Calls{"field|PolarizationMode|" + t(str::kRightCircular)}; }},
        {"polarization X", 12, "X", Nothing},
        {"polarization zero", 12, "\x00H"s, Nothing},
        {"beacon frequency", 13, "1000.000",
         [](const Texts&) { return Calls{"field|BeaconFrequency|1000.000"}; }},
        {"beacon frequency cut by zero", 13, "100\0.000"s,
         [](const Texts&) { return Calls{"field|BeaconFrequency|100"}; }},
        {"longitude", 14, "116.40 X",
         [](const Texts&) { return Calls{"field|Longitude|116.40 "}; }},
        {"latitude", 15, "  39.90", [](const Texts&) { return Calls{"field|Latitude|  39.90"}; }},
    });
    // Pins the English text exactly, including its two blanks, which a comparison through the
    // string table could not do.
    EXPECT_EQ(Decode(BuildStatusFrame(12, "L"), Language::English),
              Calls{"field|PolarizationMode|Left  hand circularly"});
}

// Angles lose their leading white space but keep trailing blanks: " 1.5  X" gives "1.5  ", without
// the X in seventh place. A zero byte in front ends the text at once, and the field is then set to
// empty rather than left alone. The two pitch reports, 28 and 29, go to the log with a label and
// no time stamp, not to a field.
TEST(StatusDecoder, AngleReports) {
    RunCases({
        {"target azimuth", 16, "180.00",
         [](const Texts&) { return Calls{"field|TargetAzimuth|180.00"}; }},
        {"target elevation", 17, " 45.00",
         [](const Texts&) { return Calls{"field|TargetElevation|45.00"}; }},
        {"target polarization", 18, "-12.00",
         [](const Texts&) { return Calls{"field|TargetPolarization|-12.00"}; }},
        {"current azimuth two blanks", 19, "  12.5",
         [](const Texts&) { return Calls{"field|CurrentAzimuth|12.5"}; }},
        {"current azimuth zero byte first", 19,
         "\x00"
         "12.50"s,
         [](const Texts&) { return Calls{"field|CurrentAzimuth|"}; }},
        {"current elevation other white space", 20, "\t\r\n\v\f7",
         [](const Texts&) { return Calls{"field|CurrentElevation|7"}; }},
        {"current polarization trailing kept", 21, " 1.5  X",
         [](const Texts&) { return Calls{"field|CurrentPolarization|1.5  "}; }},
        {"compass roll", 30, "  -1.2",
         [](const Texts&) { return Calls{"field|CompassRoll|-1.2"}; }},
        {"azimuth compensation", 33, "+01.50",
         [](const Texts&) { return Calls{"field|AzimuthCompensation|+01.50"}; }},
        {"elevation compensation", 36, "+02.00",
         [](const Texts&) { return Calls{"field|ElevationCompensation|+02.00"}; }},
        {"polarization compensation", 38, "+03.00",
         [](const Texts&) { return Calls{"field|PolarizationCompensation|+03.00"}; }},
        {"compass heading", 40, "270.25",
         [](const Texts&) { return Calls{"field|CompassHeading|270.25"}; }},
        {"compass pitch", 28, "  3.25",
         [](const Texts& t) { return Calls{"log|blue|" + t(str::kCompassPitch) + "3.25"}; }},
        {"inclinometer pitch", 29, "-0.75",
         [](const Texts& t) { return Calls{"log|blue|" + t(str::kInclinometerPitch) + "-0.75"}; }},
    });
}

// The bar gets the number times 100, cut toward zero, while the field shows the text as received.
// The bar call has to come first.
TEST(StatusDecoder, SignalLevelSetsTheBarFirst) {
    struct Case {
        std::string text;
        int bar;
        std::string shown;
    };
    // 1.15 * 100 is slightly below 115 in binary floating point, so the bar shows 114; -0.019
    // gives -1.9 and so -1. Reading stops where the number stops: "+2e1x" is 20 and gives 2000,
    // and "1e" is 1. Values too large for an int end at its limits, while "inf" and "0x10" do not
    // count as infinity or hexadecimal and give 0.
    const Case cases[] = {
        {"1.15", 114, "1.15"},
        {"2.50", 250, "2.50"},
        {"  9.99", 999, "9.99"},
        {"abc", 0, "abc"},
        {"", 0, ""},
        {"-1.5", -150, "-1.5"},
        {"+2e1x", 2000, "+2e1x"},
        {"1e", 100, "1e"},
        {"1.e+1", 1000, "1.e+1"},
        {".5", 50, ".5"},
        {"-.", 0, "-."},
        {"0.019", 1, "0.019"},
        {"-0.019", -1, "-0.019"},
        {"1e999", 2147483647, "1e999"},
        {"-1e999", -2147483647 - 1, "-1e999"},
        {"1e-999", 0, "1e-999"},
        {"0x10", 0, "0x10"},
        {"inf", 0, "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(BuildStatusFrame(22, c.text), Language::English),
                  (Calls{"bar|" + std::to_string(c.bar), "field|SignalLevel|" + c.shown}));
    }
}

// Codes 1, 2 and 4 all show the unlocked pane; 2 and 4 add their reason to the event pane and the
// log, in that order. Codes outside 1 to 4 change nothing, and 0x81 is not taken for 1 by its low
// bits.
TEST(StatusDecoder, LockState) {
    RunCases({
        {"code 1", 23, "\x01",
         [](const Texts& t) { return Calls{"lock|red|" + t(str::kUnlocked)}; }},
        {"code 2", 23, "\x02",
         [](const Texts& t) {
             return Calls{"lock|red|" + t(str::kUnlocked),
                          "event|red|" + t.Stamped(str::kSearchFailed),
                          "log|red|" + t.Stamped(str::kSearchFailed)};
         }},
        {"code 3", 23, "\x03",
         [](const Texts& t) { return Calls{"lock|blue|" + t(str::kLocked)}; }},
        {"code 4", 23, "\x04",
         [](const Texts& t) {
             return Calls{"lock|red|" + t(str::kUnlocked),
                          "event|red|" + t.Stamped(str::kSearchHardwareError),
                          "log|red|" + t.Stamped(str::kSearchHardwareError)};
         }},
        {"code 5", 23, "\x05", Nothing},
        {"code 0", 23, "\x00"s, Nothing},
        {"code 0x81", 23, "\x81", Nothing},
    });
    // Literal texts in both languages, so a changed or swapped entry in the string table is
    // noticed.
    EXPECT_EQ(Decode(BuildStatusFrame(23, "\x01"), Language::English),
              Calls{"lock|red|Unlocked satellite"});
    EXPECT_EQ(Decode(BuildStatusFrame(23, "\x01"), Language::Chinese),
              Calls{"lock|red|未锁定卫星"});
}

// For types 24 to 27 code 1 is the failure and the other codes tried count as normal, even 2 and
// 0xFF. A failure goes to the event pane and the log in red, a normal state to the log alone. Type
// 31 differs: 1 and 3 are two separate failures, and other codes are ignored.
TEST(StatusDecoder, LinkAndFaultReports) {
    const auto failure = [](int id) {
        // Captures the id by value, because the returned function is called later, from RunCases,
        // when the outer call's parameter is gone.
        return [id](const Texts& t) {
            return Calls{"event|red|" + t.Stamped(id), "log|red|" + t.Stamped(id)};
        };
    };
    // Takes the colour as a parameter because the normal lines differ: green for inclinometer and
    // beacon receiver, blue for GPS and compass.
    const auto normal = [](int id, const char* colour) {
        return
            [id, colour](const Texts& t) { return Calls{"log|"s + colour + "|" + t.Stamped(id)}; };
    };
    RunCases({
        {"inclinometer failure", 24, "\x01", failure(str::kInclinometerFailure)},
        {"inclinometer normal", 24, "\x00"s, normal(str::kInclinometerOk, "green")},
        {"beacon receiver failure", 25, "\x01", failure(str::kBeaconReceiverFailure)},
        {"beacon receiver normal", 25, "\x02", normal(str::kBeaconReceiverOk, "green")},
        {"gps failure", 26, "\x01", failure(str::kGpsUnlocated)},
        {"gps normal", 26, "\x00"s, normal(str::kGpsOk, "blue")},
        {"compass failure", 27, "\x01", failure(str::kCompassFailure)},
        {"compass normal negative code", 27, "\xFF", normal(str::kCompassOk, "blue")},
        {"beacon frequency code 1", 31, "\x01", failure(str::kBeaconSettingFailed)},
        {"beacon frequency code 3", 31, "\x03", failure(str::kBeaconFrequencyInvalid)},
        {"beacon frequency code 2", 31, "\x02", Nothing},
        {"beacon frequency code 0x83", 31, "\x83", Nothing},
    });
    EXPECT_EQ(Decode(BuildStatusFrame(24, "\x00"s), Language::Chinese),
              Calls{"log|green|2024-03-05 14:07:09 倾角仪通信正常"});
}

// Type 39 starts with a binary event code, and the out-of-range codes 16 and 17 are followed by
// the degrees as text. Codes 2 to 24 are covered, either by a case of their own or by the
// acknowledgement list; the neighbours 1 and 25 do nothing.
TEST(StatusDecoder, CommandEvents) {
    const auto paneBlue = [](int id) {
        return [id](const Texts& t) { return Calls{"event|blue|" + t.Stamped(id)}; };
    };
    // "\x10" and "045" are separate literals because a hex escape takes in every hex digit that
    // follows it; joined, they would form one oversized escape. The two directions differ in the
    // turn text and in the colour of the summary, blue for 16 and red for 17. In the information
    // cases the message box gets the text without a stamp.
    std::vector<DecoderCase> cases = {
        {"code 11 checksum error", 39, "\x0B",
         [](const Texts& t) {
             return Calls{"event|blue|" + t.Stamped(str::kChecksumError),
                          "log|red|" + t.Stamped(str::kChecksumError)};
         }},
        {"code 16 out of range clockwise", 39,
         "\x10"
         "045",
         [](const Texts& t) {
             return Calls{
                 "log|red|" + t.Stamped(str::kOutOfRange),
                 "log|red|" + t(str::kOutOfRangeTurnCw) + "045" + t(str::kOutOfRangeDegrees),
                 "event|blue|" + t.Stamped(str::kOutOfRangeSummary)};
         }},
        {"code 17 out of range counter-clockwise", 39,
         "\x11"
         "30",
         [](const Texts& t) {
             return Calls{
                 "log|red|" + t.Stamped(str::kOutOfRange),
                 "log|red|" + t(str::kOutOfRangeTurnCcw) + "30" + t(str::kOutOfRangeDegrees),
                 "event|red|" + t.Stamped(str::kOutOfRangeSummary)};
         }},
        {"code 21 information", 39, "\x15",
         [](const Texts& t) {
             return Calls{"event|blue|" + t.Stamped(str::kCompassCalibrationPrompt),
                          "message|" + t(str::kCompassCalibrationPrompt) + "|" +
                              t(str::kInformationCaption)};
         }},
        {"code 22 information", 39, "\x16",
         [](const Texts& t) {
             return Calls{
                 "event|blue|" + t.Stamped(str::kCompassCalibrated),
                 "message|" + t(str::kCompassCalibrated) + "|" + t(str::kInformationCaption)};
         }},
        {"code 1", 39, "\x01", Nothing},
        {"code 25", 39, "\x19", Nothing},
        {"code 0x82", 39, "\x82", Nothing},
    };
    // Acknowledgements: code and text id.
    const std::pair<int, int> acknowledgements[] = {
        {2, str::kAutoSearchReceived},
        {3, str::kStopReceived},
        {4, str::kStowReceived},
        {5, str::kAzimuthCwReceived},
        {6, str::kAzimuthCcwReceived},
        {7, str::kElevationUpReceived},
        {8, str::kElevationDownReceived},
        {9, str::kPolarizationCwReceived},
        {10, str::kPolarizationCcwReceived},
        {12, str::kSetLocationReceived},
        {13, str::kSetAzimuthOffsetReceived},
        {14, str::kSetElevationOffsetReceived},
        {15, str::kSetPolarizationOffsetReceived},
        {18, str::kCompassCalStartReceived},
        {19, str::kCompassCalEndReceived},
        {20, str::kSearchTargetReceived},
        {23, str::kCompassEnabled},
        {24, str::kCompassDisabled},
    };
    // Acknowledgements differ only in code and text, so their cases are made here. They share one
    // trace name; the text in the failed comparison tells which code it was.
    for (const auto& [code, id] : acknowledgements) {
        cases.push_back(
            {"acknowledgement", 39, std::string(1, static_cast<char>(code)), paneBlue(id)});
    }
    RunCases(cases);
}

// Pins the lines as the operator reads them. The second log line has no stamp and starts with 34
// blanks that belong to its text, and the degrees are put in as received, with the leading zero of
// "045".
TEST(StatusDecoder, OutOfRangeLinesAsShown) {
    EXPECT_EQ(
        Decode(BuildStatusFrame(39,
                                "\x10"
                                "045"),
               Language::Chinese),
        (Calls{
            "log|red|2024-03-05 14:07:09 天线方位角超出寻星范围，请首先将天线收起，关闭电源，",
            "log|red|" + std::string(34, ' ') + "然后将天线顺时针旋转 045 度后重新进行寻星",
            "event|blue|2024-03-05 14:07:09 超出寻星范围，详情参见告警信息页面",
        }));
    // Index 1 is the turn instruction: the stamped log line comes before it and the pane summary
    // after it.
    EXPECT_EQ(Decode(BuildStatusFrame(39,
                                      "\x11"
                                      "045"),
                     Language::English)[1],
              "log|red|supply,Then lockwise rotation the antenna Counterclockwise 045 degrees, "
              "Re_reach the satellite");
}

// The code is the second data byte, unlike in the other reports with a binary code. 0x1D is 29,
// the locked state. Codes without a text, such as 34 or 0xFF, still write the stamp and a blank,
// so the pane then shows only the time.
TEST(StatusDecoder, WorkingState) {
    RunCases({
        {"code 0", 41, "\x00\x00"s,
         [](const Texts& t) { return Calls{"event|blue|"s + kStamp + " " + t(str::kStateIdle)}; }},
        {"code 29", 41, "\x00\x1D"s,
         [](const Texts& t) {
             return Calls{"event|blue|"s + kStamp + " " + t(str::kStateLocked)};
         }},
        {"code 33", 41, "\x00\x21"s,
         [](const Texts& t) {
             return Calls{"event|blue|"s + kStamp + " " + t(str::kStateIndirectPolarization)};
         }},
        {"code 34", 41, "\x00\x22"s,
         [](const Texts&) { return Calls{"event|blue|"s + kStamp + " "}; }},
        {"negative code", 41, "\x00\xFF"s,
         [](const Texts&) { return Calls{"event|blue|"s + kStamp + " "}; }},
    });
    // Two blanks follow the stamp: the decoder adds one, and the Chinese text begins with the
    // other.
    EXPECT_EQ(Decode(BuildStatusFrame(41, "\x00\x1D"s), Language::Chinese),
              Calls{"event|blue|2024-03-05 14:07:09  天线锁定卫星"});
}

// Type 48 looks at the first byte and wants the binary values 1 or 2, so the character "1", which
// is 0x31, does nothing, and neither does a 1 in second place. The remaining rows are types
// without a meaning here, several of them right next to handled ones: 9 before 10, 42 after 41 and
// 49 after 48.
TEST(StatusDecoder, CompassModeAndIgnoredTypes) {
    RunCases({
        {"compass code 1", 48, "\x01", [](const Texts&) { return Calls{"compass|enabled"}; }},
        {"compass code 2", 48, "\x02", [](const Texts&) { return Calls{"compass|disabled"}; }},
        {"compass code 3", 48, "\x03", Nothing},
        {"compass character 1", 48, "1", Nothing},
        {"compass code 0", 48, "\x00\x01"s, Nothing},
        {"type 9", 9, "  12.5", Nothing},
        {"type 32", 32, "\x01", Nothing},
        {"type 42", 42, "\x01\x01", Nothing},
        {"type 49", 49, "\x01", Nothing},
        {"type 0", 0, "", Nothing},
        {"type 255", 255, "\x01", Nothing},
    });
}

// Text from the antenna is read as GBK whatever language the console shows; English is set here
// and the Chinese characters still arrive. A byte that cannot be converted becomes U+FFFD, in
// UTF-8 the bytes EF BF BD.
TEST(StatusDecoder, CodePageBytesBecomeUtf8) {
    // "你好" in GBK, then a lone lead byte that the text's end cuts off.
    EXPECT_EQ(Decode(BuildStatusFrame(13,
                                      "\xC4\xE3\xBA\xC3"
                                      "12\xB0"),
                     Language::English),
              Calls{"field|BeaconFrequency|你好12\xEF\xBF\xBD"});
    // 0xFF cannot start a GBK character, so it is replaced alone and the "1" after it survives.
    // The blanks in front are still removed, as for other angles.
    EXPECT_EQ(Decode(BuildStatusFrame(19,
                                      "  \xFF"
                                      "1.0"),
                     Language::English),
              Calls{"field|CurrentAzimuth|\xEF\xBF\xBD"
                    "1.0"});
}

// The clock is a callback, so the decoder can leave it alone for reports without a stamp and read
// it just once for a report with several lines. Reading it per line could give lines of one report
// different times.
TEST(StatusDecoder, ReadsTheClockOnlyWhenALineNeedsIt) {
    int reads = 0;
    const TimeStampSource clock = [&reads] {
        ++reads;
        return std::string(kStamp);
    };
    RecordingSink sink;
    const StringTable strings(Language::English);
    // An angle report writes only a field, so no time is needed.
    DecodeStatusFrame(BuildStatusFrame(19, "  12.5"), {}, strings, clock, sink);
    EXPECT_EQ(reads, 0);
    // Three stamped lines of one report carry the same time.
    DecodeStatusFrame(BuildStatusFrame(39,
                                       "\x10"
                                       "045"),
                      {}, strings, clock, sink);
    // The count runs on from the first frame, so this one reading belongs to the out-of-range
    // report, whose first log line and pane summary both carry the stamp.
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace velmora
