/*
 * Pins the sixteen-byte status block from both ends: how one is built, summed, read as text and
 * validated, and how a byte stream is cut into such blocks. The later tests join frames and stray
 * bytes into a stream and feed it to a FrameAssembler, which opens a block at a "#" and closes it
 * sixteen bytes on, whatever lies between. ValidateFrame then judges the blocks delivered. An
 * assembler keeps its position between Feed calls, so a clean start needs a new one.
 */
#include "protocol/StatusFrame.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "protocol/FrameAssembler.h"

namespace velmora {
namespace {

// Bytes beyond the sixteenth are cut off and a shorter string leaves zeros behind it, so a case
// spells out just the bytes it is about.
StatusFrame FromBytes(const std::string& bytes) {
    StatusFrame frame{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.size()), frame.begin());
    return frame;
}

// Seals a copy with a matching sum, so a case that must fail fails for its header and not for its
// checksum.
StatusFrame WithChecksum(StatusFrame frame) {
    frame[kStatusChecksumOffset] = StatusChecksum(frame);
    return frame;
}

TEST(StatusFrame, BuildStatusFrameLayout) {
    const StatusFrame frame = BuildStatusFrame(19, "  12.5");
    using namespace std::string_literals;
    EXPECT_EQ(std::string(frame.begin(), frame.begin() + 15), "#tavix\x13  12.5\0\0"s);
    // "#tavix" 591, type 19, two blanks 64, "12.5" 198: 872 = 0x368.
    EXPECT_EQ(frame[15], 0x68);
    EXPECT_TRUE(ValidateFrame(frame));
}

TEST(StatusFrame, ChecksumWrapsInEightBits) {
    // 0xFF + 0xA4 = 419 = 0x1A3.
    StatusFrame frame{};
    // Bytes 0 and 14 are the two ends of the summed range, so leaving out either one changes the
    // result.
    frame[0] = 0xFF;
    frame[14] = 0xA4;
    EXPECT_EQ(StatusChecksum(frame), 0xA3);
    frame[15] = 0xFF;  // Byte 15 is not summed.
    EXPECT_EQ(StatusChecksum(frame), 0xA3);
}

TEST(StatusFrame, FrameTextEndsAtTheFirstZeroByte) {
    using namespace std::string_literals;
    EXPECT_EQ(FrameText(FromBytes("#tavix\x13 12\0.5"s)), "#tavix\x13 12");
    EXPECT_EQ(FrameText(FromBytes("\0#tavix"s)), "");
    // Sixteen characters with no zero among them: the text must stop at the end of the frame,
    // checksum byte included.
    const StatusFrame full = FromBytes("#tavix0123456789");
    EXPECT_EQ(FrameText(full).size(), 16u);
}

TEST(StatusFrame, Validation) {
    using namespace std::string_literals;
    const StatusFrame good = BuildStatusFrame(19, "  12.5");
    StatusFrame plusOne = good;
    ++plusOne[15];
    StatusFrame minusOne = good;
    --minusOne[15];
    struct Case {
        const char* name;
        StatusFrame frame;
        bool valid;
    };
    // The header is looked for in the text before the first zero, not just at byte 0, so "##tavix"
    // passes and "#x\0#tavix" fails. With the header at the very end, WithChecksum overwrites its
    // last letter: bytes 0 to 14 add up to 983 = 0x3D7, and byte 15 turns from "x" into 0xD7. The
    // all-zero frame has a matching sum of 0, so it is the missing header that rejects it.
    const Case cases[] = {
        {"good", good, true},
        {"checksum one more", plusOne, false},
        {"checksum one less", minusOne, false},
        {"zero among the data bytes", WithChecksum(FromBytes("#tavix\x17\x00\x01\x02"s)), true},
        {"zero type byte", WithChecksum(FromBytes("#tavix\0"s)), true},
        {"zero in the header", WithChecksum(FromBytes("#ta\0ix\x13"s)), false},
        {"zero right after #", WithChecksum(FromBytes("#\0avix\x13"s)), false},
        {"wrong letters", WithChecksum(FromBytes("#taviy\x13  12.5"s)), false},
        {"upper-case letters", WithChecksum(FromBytes("#TAVIX\x13  12.5"s)), false},
        {"header later in the text", WithChecksum(FromBytes("##tavix\x13 12.5"s)), true},
        {"header later behind a zero", WithChecksum(FromBytes("#x\0#tavix\x13"s)), false},
        {"header at the very end", WithChecksum(FromBytes("#123456789#tavix"s)), false},
        {"all zero", StatusFrame{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateFrame(c.frame), c.valid);
    }
}

TEST(StatusFrame, ReportTypeNames) {
    EXPECT_STREQ(ReportTypeName(19), "CurrentAzimuth");
    EXPECT_STREQ(ReportTypeName(48), "CompassMode");
    // A number without a name gives a null pointer, even 32, which lies between two named ones, so
    // a caller has to check the result.
    EXPECT_EQ(ReportTypeName(32), nullptr);
    EXPECT_EQ(ReportTypeName(49), nullptr);
}

// Feeds `stream` and returns every delivered block that passes validation, in order.
std::vector<StatusFrame> ValidBlocks(const std::string& stream, int* delivered = nullptr) {
    FrameAssembler assembler;
    std::vector<StatusFrame> valid;
    int blocks = 0;
    for (const char c : stream) {
        // Feed answers true on the byte that completes a block, and block() is read right then,
        // before another byte goes in.
        if (assembler.Feed(static_cast<std::uint8_t>(c))) {
            ++blocks;
            if (ValidateFrame(assembler.block())) {
                valid.push_back(assembler.block());
            }
        }
    }
    if (delivered != nullptr) {
        *delivered = blocks;
    }
    return valid;
}

std::string Bytes(const StatusFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

TEST(FrameAssembler, NoiseBeforeAFrameIsDropped) {
    const StatusFrame a = BuildStatusFrame(19, "  12.5");
    int delivered = 0;
    const std::vector<StatusFrame> valid = ValidBlocks("xx\r\n\xff" + Bytes(a), &delivered);
    EXPECT_EQ(delivered, 1);
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(valid[0], a);
}

TEST(FrameAssembler, HashInsideABlockIsData) {
    // The report's data hold a "#": the block still ends at its sixteenth byte.
    const StatusFrame a = BuildStatusFrame(13, "10#0.000");
    const StatusFrame b = BuildStatusFrame(20, "  45.0");
    int delivered = 0;
    const std::vector<StatusFrame> valid = ValidBlocks(Bytes(a) + Bytes(b), &delivered);
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(valid, (std::vector<StatusFrame>{a, b}));
}

TEST(FrameAssembler, InvalidBlockBetweenTwoFramesChangesNothing) {
    const StatusFrame a = BuildStatusFrame(19, "  12.5");
    const StatusFrame b = BuildStatusFrame(20, "  45.0");
    StatusFrame broken = BuildStatusFrame(21, "  90.0");
    // The header stays whole and the block keeps its length, so the sum fails without pushing the
    // next frame out of step.
    ++broken[15];
    int delivered = 0;
    const std::vector<StatusFrame> valid =
        ValidBlocks(Bytes(a) + Bytes(broken) + Bytes(b), &delivered);
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(valid, (std::vector<StatusFrame>{a, b}));
}

TEST(FrameAssembler, StrayHashCostsTheFrameItCuts) {
    // A stray "#" takes the next frame's first fifteen bytes into its block; that block fails,
    // the frame's last byte is noise, and framing is back in step at the following frame.
    const StatusFrame a = BuildStatusFrame(19, "  12.5");
    const StatusFrame b = BuildStatusFrame(20, "  45.0");
    FrameAssembler assembler;
    int delivered = 0;
    std::vector<StatusFrame> valid;
    for (const char c : "#" + Bytes(a) + Bytes(b) + Bytes(b)) {
        if (assembler.Feed(static_cast<std::uint8_t>(c))) {
            ++delivered;
            if (ValidateFrame(assembler.block())) {
                valid.push_back(assembler.block());
            }
        }
    }
    // 49 bytes make three blocks of sixteen and one dropped byte. The first block reads "##tavix",
    // whose shifted header would pass; its sum rejects it: 35 + 872 = 907 = 0x38B asks for 0x8B,
    // while byte 15 holds the frame's padding zero.
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(assembler.position(), 0);
    EXPECT_EQ(valid, (std::vector<StatusFrame>{b, b}));
}

// What the byte-at-a-time framing makes of a stream: the blocks in order, and the dropped bytes.
struct Framed {
    std::vector<StatusFrame> blocks;
    std::string noise;
    // Block and noise events in order: 'B' for a block, 'n' for a run of noise.
    std::string order;
};

TEST(FrameAssembler, FeedingPiecesTellsTheDroppedBytesAndMatchesByteByByte) {
    const StatusFrame a = BuildStatusFrame(19, "  12.5");
    const StatusFrame b = BuildStatusFrame(13, "10#0.000");
    // Noise at the start, between blocks, a stray "#" that swallows most of a frame, and a block
    // left incomplete at the end.
    const std::string stream = "\r\nxx" + Bytes(a) + "zz" + Bytes(b) + "#" + Bytes(a) + "q" +
                               Bytes(b) + Bytes(a).substr(0, 7);

    Framed expected;
    FrameAssembler byByte;
    for (const char c : stream) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Feed returns false both for a dropped byte and for one taken into a block. A dropped
        // byte leaves the position at 0 before and after, while a "#" that opens a block moves it
        // on.
        const int before = byByte.position();
        if (byByte.Feed(byte)) {
            expected.blocks.push_back(byByte.block());
        } else if (before == 0 && byByte.position() == 0) {
            expected.noise += c;
        }
    }

    // Piece sizes run from a single byte to the whole 79-byte stream, so the cuts fall inside
    // blocks and runs of noise as well as between them.
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        FrameAssembler assembler;
        Framed got;
        std::size_t taken = 0;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::string part = stream.substr(at, piece);
            taken += assembler.Feed(
                std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()),
                [&got](const StatusFrame& block) {
                    got.blocks.push_back(block);
                    got.order += 'B';
                },
                [&got](std::span<const std::uint8_t> run) {
                    EXPECT_FALSE(run.empty());
                    got.noise.append(run.begin(), run.end());
                    got.order += 'n';
                });
        }
        EXPECT_EQ(taken, stream.size());
        EXPECT_EQ(got.blocks, expected.blocks);
        EXPECT_EQ(got.noise, expected.noise);
        EXPECT_EQ(assembler.position(), byByte.position());
        // With smaller pieces a run of noise can be told in parts, with an "n" for each, so the
        // order is compared for the uncut stream alone.
        if (piece == stream.size()) {
            // One piece: each run of noise is told once, between the blocks it lies between.
            EXPECT_EQ(got.order, "nBnBBnB");
        }
    }
}

TEST(FrameAssembler, FeedingPiecesStopsAfterABlockWhenAsked) {
    const std::string stream =
        "x" + Bytes(BuildStatusFrame(19, "  12.5")) + Bytes(BuildStatusFrame(20, "  45.0"));
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    FrameAssembler assembler;
    int blocks = 0;
    const auto once = [&blocks](const StatusFrame&) {
        ++blocks;
        // A false return asks Feed to stop after this block; a callback returning nothing, as in
        // the test above, lets it go on.
        return false;
    };
    // One noise byte and sixteen frame bytes are taken; the count tells the caller where to
    // resume.
    EXPECT_EQ(assembler.Feed(bytes, once), 17u);
    EXPECT_EQ(assembler.Feed(bytes.subspan(17), once), 16u);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(assembler.block()[kReportTypeOffset], 20);
}

}  // namespace
}  // namespace velmora
