/*
 * Checks the antenna command frames byte by byte, both as the builders make them and as the frame
 * check accepts them. A frame starts with a six-byte text header, then LEN at byte 6 and the
 * command code at byte 7, then the data or filler, and ends with a one-byte sum. Offsets in the
 * tests count from the first header byte, so data starts at byte 8. Fully written-out frames fix
 * the layout, a sweep over the code table checks the rules that hold for every code, and the
 * remaining tests cover number formatting, refused arguments and the search request's text fields.
 */
#include "protocol/CommandFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/Checksum.h"
#include "resources/StringIds.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/WorkedSearch.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::WorkedSearch;

// Drops the header so that expected bytes can start at LEN. The frame must be at least as long as
// the header, or the first pointer would lie beyond the second.
Bytes AfterHeader(const CommandFrame& frame) {
    return Bytes(frame.data() + kCommandHeaderSize, frame.data() + frame.size());
}

// Copies by length and not up to a zero byte, so a field padded with zero can be compared whole.
// The caller keeps offset + size inside the frame.
std::string Field(const CommandFrame& frame, std::size_t offset, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(frame.data()) + offset, size);
}

// The size is asserted before the header bytes are read. A failed ASSERT leaves only this helper,
// which is why it returns void; the calling test goes on.
void ExpectHeader(const CommandFrame& frame) {
    ASSERT_GE(frame.size(), kCommandHeaderSize);
    EXPECT_EQ(Field(frame, 0, kCommandHeaderSize), "$tavix");
}

// The expected bytes are written out as literals, so a mistake shared by a builder and the
// checksum routine would still show. In the Stop frame 0x02 + 0x82 + 0xAA = 0x12E, and the low
// byte 0x2E is sent.
TEST(CommandFrame, WorkedExamplesByteForByte) {
    struct Case {
        const char* name;
        CommandFrame frame;
        Bytes afterHeader;
    };
    // Numbers travel as ASCII text: an offset of 5.0 becomes 0x2B 0x30 0x35 0x2E 0x30 0x30, which
    // reads "+05.00". Its sum is 0x1B6, so the last byte is 0xB6.
    const Case cases[] = {
        {"Stop", BuildSimpleCommand(CommandCode::Stop), {0x02, 0x82, 0xAA, 0x2E}},
        {"SetAzimuthOffset 5",
         BuildCompensation(CommandCode::SetAzimuthOffset, 5.0),
         {0x07, 0x91, 0x2B, 0x30, 0x35, 0x2E, 0x30, 0x30, 0xB6}},
        {"SetLocation E116.40 N39.90",
         BuildSetLocation(true, 116.4, true, 39.9),
         {0x0E, 0x90, 0x45, 0x31, 0x31, 0x36, 0x2E, 0x34, 0x30, 0x4E, 0x33, 0x39, 0x2E, 0x39, 0x30,
          0x5E}},
        {"SearchTarget",
         BuildSearchTarget(WorkedSearch()).value(),
         {0x1C, 0x81, 0x00, 0x45, 0x31, 0x30, 0x35, 0x2E, 0x35, 0x30,
          0x48, 0x31, 0x30, 0x30, 0x30, 0x2E, 0x30, 0x30, 0x30, 0x02,
          0x01, 0x57, 0x30, 0x33, 0x30, 0x2E, 0x30, 0x30, 0x56, 0xA3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectHeader(c.frame);
        EXPECT_EQ(AfterHeader(c.frame), c.afterHeader);
    }
}

// With no data to send, one filler byte 0xAA stands between code and checksum: six header bytes,
// LEN, code, filler and sum make ten. LEN is 2 because it counts the code and the filler, but
// neither itself nor the checksum.
TEST(CommandFrame, CommandsWithoutDataAreFixedTenBytes) {
    struct Case {
        CommandCode code;
        std::uint8_t sum;
    };
    // AutoSearch shows the wrap: 0x02 + 0x97 + 0xAA = 0x143.
    const Case cases[] = {
        {CommandCode::Stop, 0x2E},
        {CommandCode::Stow, 0x2F},
        {CommandCode::CompassCalStart, 0x40},
        {CommandCode::CompassCalEnd, 0x41},
        {CommandCode::AutoSearch, 0x43},
        {CommandCode::CompassEnable, 0x44},
        {CommandCode::CompassDisable, 0x45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandCodeName(c.code));
        const CommandFrame frame = BuildSimpleCommand(c.code);
        ExpectHeader(frame);
        EXPECT_EQ(AfterHeader(frame),
                  (Bytes{0x02, static_cast<std::uint8_t>(c.code), 0xAA, c.sum}));
    }
}

// Every code of the command table, built once, for the properties that hold for all frames.
std::vector<CommandFrame> OneFramePerCode() {
    std::vector<CommandFrame> frames;
    // Walks the whole byte range instead of a list of codes, so a code newly added to the table is
    // picked up here without an edit.
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<CommandCode> code =
            CommandCodeFromByte(static_cast<std::uint8_t>(byte));
        if (!code) {
            continue;
        }
        // LEN tells which builder a code belongs to, since codes with the same data layout share
        // one length. The arguments only need to be valid for that builder; the callers check
        // structure, not values.
        switch (CommandLength(*code)) {
            case 2:
                frames.push_back(BuildSimpleCommand(*code));
                break;
            case 7:
                frames.push_back(BuildCompensation(*code, 45.5));
                break;
            case 9:
                frames.push_back(BuildManualMove(*code, 125, "12.5"));
                break;
            case 14:
                frames.push_back(BuildSetLocation(false, 55.5, false, 1.25));
                break;
            case 28:
                frames.push_back(BuildSearchTarget(WorkedSearch()).value());
                break;
            default:
                // A code with a new length is reported here and gets no frame, so it needs a case
                // of its own above.
                ADD_FAILURE() << "unexpected LEN for code " << byte;
        }
    }
    return frames;
}

// Recomputes LEN, size and checksum from the raw bytes, without calling Checksum, so that routine
// is tested against an independent sum.
TEST(CommandFrame, LengthAndChecksumHoldForEveryCode) {
    const std::vector<CommandFrame> frames = OneFramePerCode();
    // 18 is the size of the command table: seven codes without data, three compensations, six
    // manual moves, the location and the search. Adding a command means raising this number.
    ASSERT_EQ(frames.size(), 18u);
    for (const CommandFrame& frame : frames) {
        const std::uint8_t length = frame.data()[6];
        SCOPED_TRACE(CommandCodeName(static_cast<CommandCode>(frame.data()[7])));
        ExpectHeader(frame);
        EXPECT_EQ(length, CommandLength(static_cast<CommandCode>(frame.data()[7])));
        // The eight bytes outside LEN's count are the six of the header, LEN itself and the
        // checksum. A compensation has LEN 7 and so 15 bytes.
        EXPECT_EQ(frame.size(), length + 8u);
        // The header is left out of the sum, so changing its letters never changes a checksum.
        unsigned sum = 0;
        // Starts at LEN and stops before the last byte, which is the checksum itself. The sum is
        // gathered in an unsigned and cut to its low byte only in the comparison.
        for (std::size_t i = kCommandHeaderSize; i + 1 < frame.size(); ++i) {
            sum += frame.data()[i];
        }
        EXPECT_EQ(frame.data()[frame.size() - 1], static_cast<std::uint8_t>(sum));
    }
}

// Accepts what the builders make, then shows that one altered, added or missing byte is enough to
// be refused.
TEST(CommandFrame, ValidFramesAreThoseTheBuildersMake) {
    for (const CommandFrame& frame : OneFramePerCode()) {
        SCOPED_TRACE(CommandCodeName(static_cast<CommandCode>(frame.data()[7])));
        EXPECT_TRUE(IsValidCommandFrame(frame.bytes()));
        const std::vector<std::uint8_t> bytes(frame.bytes().begin(), frame.bytes().end());
        // Each byte changed, one byte more or less: not a valid frame any more.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::vector<std::uint8_t> changed = bytes;
            // Adding one modulo 256 gives a different byte even for 0xFF, and it shifts the sum by
            // one, so a single changed byte cannot cancel itself out.
            ++changed[i];
            EXPECT_FALSE(IsValidCommandFrame(changed)) << "byte " << i;
        }
        std::vector<std::uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(IsValidCommandFrame(longer));
        EXPECT_FALSE(IsValidCommandFrame(std::span(bytes).first(bytes.size() - 1)));
    }
    // Code 0x96 with a fitting LEN and checksum is still no command.
    const std::vector<std::uint8_t> unknown = {'$', 't',  'a',  'v',  'i',
                                               'x', 0x02, 0x96, 0xAA, 0x42};
    // 0x02 + 0x96 + 0xAA = 0x142, whose low byte is the 0x42 at the end. Header, size and sum
    // therefore all fit, and the code lookup alone has to refuse it.
    EXPECT_FALSE(IsValidCommandFrame(unknown));
    EXPECT_FALSE(IsValidCommandFrame({}));
}

// 0x96 is a gap inside the range of codes, while 0x80 and 0x9A lie just outside its two ends. For
// an unknown code the lookups answer with no value, a null name and length 0, so a caller has to
// test the name before printing it.
TEST(CommandFrame, CodeTable) {
    EXPECT_EQ(CommandCodeFromByte(0x96), std::nullopt);
    EXPECT_EQ(CommandCodeFromByte(0x80), std::nullopt);
    EXPECT_EQ(CommandCodeFromByte(0x9A), std::nullopt);
    EXPECT_EQ(CommandCodeFromByte(0x97), CommandCode::AutoSearch);
    EXPECT_STREQ(CommandCodeName(CommandCode::SetPolarizationOffset), "SetPolarizationOffset");
    EXPECT_EQ(CommandCodeName(static_cast<CommandCode>(0x96)), nullptr);
    EXPECT_EQ(CommandLength(static_cast<CommandCode>(0x96)), 0);
    EXPECT_EQ(Checksum(nullptr, 0), 0);
}

// The antenna's fields sit at fixed offsets, so a short number is filled with zeros on the left:
// 5.5 becomes "005.50" as a longitude, and 1.25 becomes "01.25" as a latitude.
TEST(CommandFrame, NumberFieldsAreFixedWidth) {
    struct Case {
        const char* name;
        CommandFrame frame;
        std::size_t offset;
        std::string text;
    };
    // Byte 8 holds the sign or hemisphere letter, so the digits start at 9. A longitude takes
    // bytes 9 to 14 and the second letter byte 15, which puts the latitude at 16. Manual steps
    // carry no sign and start at 8. Their integer argument is the step in tenths, 125 for "12.5".
    const Case cases[] = {
        {"compensation 0.01", BuildCompensation(CommandCode::SetElevationOffset, 0.01), 9, "00.01"},
        {"compensation 10", BuildCompensation(CommandCode::SetElevationOffset, 10), 9, "10.00"},
        {"compensation 45.5", BuildCompensation(CommandCode::SetPolarizationOffset, 45.5), 9,
         "45.50"},
        {"compensation 90", BuildCompensation(CommandCode::SetAzimuthOffset, 90), 9, "90.00"},
        {"longitude 0.1", BuildSetLocation(true, 0.1, true, 1), 9, "000.10"},
        {"longitude 5.5", BuildSetLocation(true, 5.5, true, 1), 9, "005.50"},
        {"longitude 55.5", BuildSetLocation(true, 55.5, true, 1), 9, "055.50"},
        {"longitude 180", BuildSetLocation(true, 180, true, 1), 9, "180.00"},
        {"latitude 1.25", BuildSetLocation(true, 1, true, 1.25), 16, "01.25"},
        {"latitude 90", BuildSetLocation(true, 1, true, 90), 16, "90.00"},
        {"west and south", BuildSetLocation(false, 1, false, 1), 8, "W001.00S01.00"},
        {"step 1.0", BuildManualMove(CommandCode::AzimuthCw, 10, "1.0"), 8, "01.0"},
        {"step 9.9", BuildManualMove(CommandCode::AzimuthCcw, 99, "9.9"), 8, "09.9"},
        {"step 10.0", BuildManualMove(CommandCode::ElevationUp, 100, "10.0"), 8, "10.0"},
        {"step 12.5", BuildManualMove(CommandCode::ElevationDown, 125, "12.5"), 8, "12.5"},
        {"step 20.0", BuildManualMove(CommandCode::PolarizationCw, 200, "20.0"), 8, "20.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Field(c.frame, c.offset, c.text.size()), c.text);
    }
    // The width is a minimum: 1234.50 needs seven characters and keeps them all although six were
    // asked for. Frame fields keep their width only because the builders refuse values that are
    // too large.
    EXPECT_EQ(ZeroFilledNumber(1234.5, 2, 6), "1234.50");
}

// The console runs under the operator's locale; a locale with a decimal comma must not change a
// byte on the wire. The German locale is compiled for the test from the system's locale sources.
TEST(CommandFrame, NumbersIgnoreTheLocalesDecimalComma) {
    std::string localeText;
    CommandFrame location;
    CommandFrame angle;
    std::string zeroFilled;
    {
        // The locale object lives only in this block, and the results are kept outside it, so the
        // checks below run after it is gone.
        const testing::DecimalCommaLocale german;
        if (!german.active()) {
            GTEST_SKIP() << "localedef cannot build de_DE here";
        }
        localeText = testing::DecimalCommaLocale::OneAndAHalf();
        location = BuildSetLocation(true, 116.4, true, 39.9);
        angle = BuildCompensation(CommandCode::SetElevationOffset, 5);
        zeroFilled = ZeroFilledNumber(950, 3, 8);
    }

    ASSERT_EQ(localeText, "1,5");  // the locale really writes a comma
    EXPECT_EQ(Field(location, 8, 13), "E116.40N39.90");
    EXPECT_EQ(Field(angle, 8, 6), "+05.00");
    EXPECT_EQ(zeroFilled, "0950.000");
}

// The four step characters fill bytes 8 to 11 and filler takes the next four, so LEN is 9 and the
// frame has 17 bytes. The sum is 0x3FD, sent as 0xFD.
TEST(CommandFrame, ManualMoveFillsBytesTwelveToFifteen) {
    const CommandFrame frame = BuildManualMove(CommandCode::PolarizationCcw, 5, "0.5");
    ExpectHeader(frame);
    EXPECT_EQ(AfterHeader(frame), (Bytes{0x09, 0x89, '0', '0', '.', '5', kCommandFiller,
                                         kCommandFiller, kCommandFiller, kCommandFiller, 0xFD}));
}

// size() and bytes() must agree on 15, because one is used for writing to the port and the other
// for checking a frame.
TEST(CommandFrame, CompensationFrameEndsAtItsChecksum) {
    const CommandFrame frame = BuildCompensation(CommandCode::SetPolarizationOffset, 0.01);
    EXPECT_EQ(frame.size(), 15u);
    EXPECT_EQ(frame.bytes().size(), 15u);
}

// A code given to the wrong builder or a value that does not fit its field throws before a frame
// exists. 100 would need "100.00", six characters in a field of five, and a longitude of 1000
// would need seven in a field of six.
TEST(CommandFrame, CallerErrorsSendNothing) {
    EXPECT_THROW(BuildSimpleCommand(CommandCode::SearchTarget), std::invalid_argument);
    EXPECT_THROW(BuildSimpleCommand(static_cast<CommandCode>(0x96)), std::invalid_argument);
    EXPECT_THROW(BuildCompensation(CommandCode::Stop, 5), std::invalid_argument);
    EXPECT_THROW(BuildCompensation(CommandCode::SetAzimuthOffset, 100), std::invalid_argument);
    EXPECT_THROW(BuildCompensation(CommandCode::SetAzimuthOffset, -1), std::invalid_argument);
    // NaN compares false with every number, so a range test that only looks for values too small
    // or too large would let it through.
    EXPECT_THROW(BuildCompensation(CommandCode::SetAzimuthOffset, NAN), std::invalid_argument);
    EXPECT_THROW(BuildSetLocation(true, 1000, true, 1), std::invalid_argument);
    EXPECT_THROW(BuildSetLocation(true, 1, true, 100), std::invalid_argument);
    EXPECT_THROW(BuildManualMove(CommandCode::Stow, 10, "1.0"), std::invalid_argument);
    // A step of 100 tenths must come as four characters; "10." has three and would leave the field
    // short.
    EXPECT_THROW(BuildManualMove(CommandCode::AzimuthCw, 100, "10."), std::invalid_argument);
}

// A satellite number is sent as the low byte of its index: -1 becomes 0xFF and 259 = 0x103 becomes
// 0x03. On the wire -1 and 255 look the same.
TEST(SearchTarget, SatelliteNumbers) {
    struct Case {
        int source;
        int target;
        std::uint8_t sourceByte;
        std::uint8_t targetByte;
    };
    const Case cases[] = {{-1, -1, 0xFF, 0xFF}, {255, 0, 0xFF, 0x00}, {259, 7, 0x03, 0x07}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        SearchRequest request = WorkedSearch();
        request.sourceIndex = c.source;
        request.targetIndex = c.target;
        const CommandFrame frame = BuildSearchTarget(request).value();
        EXPECT_EQ(frame.data()[8], c.sourceByte);
        EXPECT_EQ(frame.data()[26], c.targetByte);
        // 29 bytes from byte 6 reach to byte 34, the last one before the checksum.
        EXPECT_EQ(frame.data()[35], Checksum(frame.data() + 6, 29));
    }
}

// A search text one character short is sent with a zero byte in the last place, a longer one is
// cut, and one that lacks two or more gives no frame. That is an empty optional and not an
// exception, unlike the refused arguments of the other builders.
TEST(SearchTarget, TextsThatDoNotFillTheirField) {
    struct Case {
        const char* name;
        std::string SearchRequest::*text;
        std::string value;
        std::size_t offset;                // Where the field starts.
        std::optional<std::string> field;  // Nothing: the command is abandoned.
    };
    using namespace std::string_literals;
    // The first character of a position is the hemisphere letter and goes to the byte before the
    // offset given here, so "E105.5" leaves five characters for a field of six. The s suffix keeps
    // the closing zero byte in the expected text; a plain literal would end before it.
    const Case cases[] = {
        {"source one short", &SearchRequest::sourcePosition, "E105.5", 10, "105.5\0"s},
        {"source two short", &SearchRequest::sourcePosition, "E105.", 10, std::nullopt},
        {"source empty", &SearchRequest::sourcePosition, "", 10, std::nullopt},
        {"source longer is cut", &SearchRequest::sourcePosition, "E105.505", 10, "105.50"},
        {"frequency one short", &SearchRequest::beaconFrequency, "1000.00", 17, "1000.00\0"s},
        {"frequency two short", &SearchRequest::beaconFrequency, "1000.0", 17, std::nullopt},
        {"frequency longer is cut", &SearchRequest::beaconFrequency, "12345.6789", 17, "12345.67"},
        {"target one short", &SearchRequest::targetPosition, "W030.0", 28, "030.0\0"s},
        {"target two short", &SearchRequest::targetPosition, "W030.", 28, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRequest request = WorkedSearch();
        request.*c.text = c.value;
        const std::optional<CommandFrame> frame = BuildSearchTarget(request);
        // Asserted and not just expected, so below this line a present frame means the expected
        // field is present as well.
        ASSERT_EQ(frame.has_value(), c.field.has_value());
        if (frame) {
            EXPECT_EQ(frame->size(), 36u);
            EXPECT_EQ(Field(*frame, c.offset, c.field->size()), *c.field);
            EXPECT_EQ(frame->data()[35], Checksum(frame->data() + 6, 29));
        }
    }
}

// Each letter of the request differs from the worked one, so a byte that is fixed or copied from
// the wrong satellite shows up.
TEST(SearchTarget, HemisphereAndPolarizationLetters) {
    SearchRequest request = WorkedSearch();
    request.sourcePosition = "e105.50";  // Only a capital E is east.
    request.targetPosition = "E030.00";
    request.sourcePolarization = Polarization::LeftCircular;
    request.targetPolarization = Polarization::RightCircular;
    request.mode = SearchMode::Direct;
    const CommandFrame frame = BuildSearchTarget(request).value();
    EXPECT_EQ(frame.data()[9], 'W');
    EXPECT_EQ(frame.data()[16], 'L');
    EXPECT_EQ(frame.data()[25], 0x01);
    EXPECT_EQ(frame.data()[27], 'E');
    EXPECT_EQ(frame.data()[34], 'R');
}

// Checks the letter in both directions, so a new polarization must be added to both mappings.
// Reading a letter back is case-sensitive.
TEST(Polarization, ListOrderLettersAndTexts) {
    struct Case {
        Polarization polarization;
        char letter;
        int id;
        bool linear;
    };
    const Case cases[] = {
        {Polarization::Horizontal, 'H', str::kHorizontalLinear, true},
        {Polarization::Vertical, 'V', str::kVerticalLinear, true},
        {Polarization::LeftCircular, 'L', str::kLeftCircular, false},
        {Polarization::RightCircular, 'R', str::kRightCircular, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(PolarizationLetter(c.polarization), c.letter);
        EXPECT_EQ(PolarizationStringId(c.polarization), c.id);
        EXPECT_EQ(IsLinear(c.polarization), c.linear);
        EXPECT_EQ(PolarizationFromLetter(c.letter), c.polarization);
    }
    EXPECT_EQ(PolarizationFromLetter('h'), std::nullopt);
    EXPECT_EQ(PolarizationFromLetter('\0'), std::nullopt);
}

}  // namespace
}  // namespace velmora
