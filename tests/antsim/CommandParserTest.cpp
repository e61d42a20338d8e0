/*
 * Feeds byte streams to a CommandParser one byte at a time, checks which frames come out, then
 * checks the JSON lines CommandLog makes from such frames. Well-formed input comes from the
 * protocol builders, and broken input is written by hand or made by altering a built frame. The
 * clock is a plain number of seconds passed to the parser, so the timeout case runs without
 * waiting. Each case starts with a fresh parser, because a half-received frame and the
 * skipped-byte count live in it between calls.
 */
#include "tools/antsim/CommandParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Checksum.h"
#include "protocol/CommandFrame.h"
#include "tests/support/WorkedSearch.h"
#include "tools/antsim/CommandLog.h"
#include "tools/antsim/CommandPayload.h"

namespace velmora::antsim {
namespace {

std::vector<std::uint8_t> Bytes(const CommandFrame& frame) {
    // Iterators do not convert to bytes, so the braces select the vector's range constructor, not
    // a two-element list.
    return {frame.bytes().begin(), frame.bytes().end()};
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// Feeds `stream` at time 0 and returns the frames cut from it.
std::vector<ReceivedFrame> Parse(CommandParser& parser, const std::vector<std::uint8_t>& stream,
                                 double now = 0.0) {
    std::vector<ReceivedFrame> frames;
    for (std::uint8_t byte : stream) {
        // A byte yields at most one frame. An unfinished frame stays in the parser, so a later
        // call goes on from it.
        if (auto frame = parser.Feed(byte, now)) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

TEST(CommandParserTest, CutsFramesOutOfNoise) {
    const auto stop = Bytes(BuildSimpleCommand(CommandCode::Stop));
    const auto location = Bytes(BuildSetLocation(true, 116.4, true, 39.9));
    // Noise, a header broken by the "$" of the next frame, a "$tavix" whose LEN is impossible.
    const auto stream = Join({Bytes("xx#\x01"), Bytes("$ta"), stop, Bytes("noise"),
                              Bytes(std::string_view("$tavix\0", 7)), location});
    CommandParser parser;
    const auto frames = Parse(parser, stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, stop);
    EXPECT_TRUE(frames[0].valid());
    EXPECT_EQ(frames[0].code, CommandCode::Stop);
    EXPECT_EQ(frames[1].bytes, location);
    EXPECT_TRUE(frames[1].valid());
    // Bytes outside the returned frames count as skipped, broken headers included: 4 + 3 + 5 + 7 =
    // 19 here.
    EXPECT_EQ(parser.skippedBytes(), stream.size() - stop.size() - location.size());
}

TEST(CommandParserTest, JudgesBrokenFrames) {
    auto badSum = Bytes(BuildSimpleCommand(CommandCode::Stow));
    // Flipping one bit of the sum leaves code and length intact, so only the checksum can be at
    // fault.
    badSum.back() ^= 0x01;
    // A well-summed frame for 0x96, which is no command, and a Stop with the LEN of a move.
    const std::vector<std::uint8_t> unknown = {'$', 't',  'a',  'v',  'i',
                                               'x', 0x02, 0x96, 0xAA, 0x42};
    const std::vector<std::uint8_t> wrongLength = {'$',  't',  'a',  'v',  'i', 'x',
                                                   0x03, 0x82, 0xAA, 0xAA, 0xD9};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        FrameError error;
    } const cases[] = {
        {"checksum", badSum, FrameError::Checksum},
        {"unknown code", unknown, FrameError::UnknownCode},
        {"length", wrongLength, FrameError::Length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandParser parser;
        const auto frames = Parse(parser, c.bytes);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].error, c.error);
        // A rejected frame still carries its raw bytes, whatever the error.
        EXPECT_EQ(frames[0].bytes, c.bytes);
    }
}

TEST(CommandParserTest, QuietLineAbandonsAHalfFrame) {
    const auto move = Bytes(BuildManualMove(CommandCode::AzimuthCw, 10, "1.0"));
    const auto stop = Bytes(BuildSimpleCommand(CommandCode::Stop));
    CommandParser parser;
    // Ten bytes are the six of the header, LEN, the code and two of payload, enough for the code
    // to be known when the frame is given up.
    EXPECT_TRUE(Parse(parser, {move.begin(), move.begin() + 10}, 0.0).empty());
    EXPECT_FALSE(parser.Expire(CommandParser::kInterByteTimeoutSeconds / 2));
    // The next frame arrives after the timeout: the half frame is reported, the new one parsed.
    const double later = CommandParser::kInterByteTimeoutSeconds + 0.1;
    std::vector<ReceivedFrame> frames;
    for (std::uint8_t byte : stop) {
        // The first byte of the stop does two jobs: it returns the abandoned frame and also starts
        // the new one.
        if (auto frame = parser.Feed(byte, later)) {
            frames.push_back(*frame);
        }
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].error, FrameError::Incomplete);
    EXPECT_EQ(frames[0].code, CommandCode::AzimuthCw);
    EXPECT_EQ(frames[0].bytes.size(), 10u);
    EXPECT_TRUE(frames[1].valid());
    EXPECT_EQ(frames[1].code, CommandCode::Stop);
}

TEST(CommandLogTest, DecodesTheSearchRequestField) {
    CommandParser parser;
    const auto frames = Parse(parser, Bytes(*BuildSearchTarget(testing::WorkedSearch())));
    ASSERT_EQ(frames.size(), 1u);
    const auto line = nlohmann::json::parse(CommandLog::Line(frames[0]));
    EXPECT_EQ(line["valid"], true);
    EXPECT_EQ(line["code"], "SearchTarget");
    // The worked example of the SearchTarget frame, header included.
    EXPECT_EQ(line["hex"],
              "2474617669781C8100453130352E353048"
              "313030302E3030300201573033302E303056A3");
    // Read off the hex after code 0x81: 00 is source satellite 0, then "E", "105.50", "H" and
    // "1000.000"; 02 is the indirect mode, 01 target satellite 1, then "W", "030.00" and "V".
    // Positions and frequency stay text, which keeps their zeros.
    const nlohmann::json expected = {
        {"sourceSatellite", 0},      {"sourceHemisphere", "E"},       {"sourcePosition", "105.50"},
        {"sourcePolarization", "H"}, {"beaconFrequency", "1000.000"}, {"searchMode", "indirect"},
        {"targetSatellite", 1},      {"targetHemisphere", "W"},       {"targetPosition", "030.00"},
        {"targetPolarization", "V"},
    };
    EXPECT_EQ(line["fields"], expected);
}

TEST(CommandLogTest, KeepsOddBytesAsValidText) {
    // A payload byte above 0x7F must not make the log line invalid UTF-8.
    auto frame = Bytes(BuildCompensation(CommandCode::SetAzimuthOffset, 5.0));
    // Index 8 holds the sign, after header, LEN and code, so index 9 is the first character of the
    // angle.
    frame[9] = 0xB0;
    // Must follow the change above. The sum starts at LEN and leaves out the six header bytes and
    // itself, hence size - 7.
    frame.back() = Checksum(frame.data() + 6, frame.size() - 7);
    CommandParser parser;
    const auto frames = Parse(parser, frame);
    ASSERT_EQ(frames.size(), 1u);
    // The JSON parser throws on malformed UTF-8, so a raw 0xB0 in the line would fail here.
    const auto line = nlohmann::json::parse(CommandLog::Line(frames[0]));
    EXPECT_EQ(line["fields"]["angle"], "\u00B05.00");
    EXPECT_EQ(line["fields"]["sign"], "+");
}

}  // namespace
}  // namespace velmora::antsim
