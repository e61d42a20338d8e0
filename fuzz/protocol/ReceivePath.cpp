// The console's receive path on arbitrary line bytes: framing one byte at a time, validation, and
// decoding in both languages into a sink that holds the decoder to what it promises.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/FuzzCheck.h"
#include "protocol/FrameAssembler.h"
#include "protocol/StatusDecoder.h"
#include "protocol/StatusFrame.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

// Handed to the decoder as its clock in DecodeChecked. Because the time is fixed, one input gives
// the same texts on each run, and a stamped line can be told by its prefix.
constexpr const char* kStamp = "2024-05-06 07:08:09";

// One sink call, flattened into a single record. The kind tells which of the other fields mean
// anything; those a call does not set keep their defaults.
struct Call {
    enum class Kind { Field, Bar, Pane, Log, Compass, Information };
    Kind kind = Kind::Field;
    AntennaField field = AntennaField::SatelliteName;
    // For Kind::Compass this holds the enabled flag instead, as 1 or 0.
    int bar = 0;
    Pane pane = Pane::Lock;
    Rgb colour{};
    std::string text;
};
using Kind = Call::Kind;

// Records the calls and checks each one as it comes.
class CheckingSink : public StatusSink {
public:
    std::vector<Call> calls;

    void SetField(AntennaField field, const std::string& text) override {
        CheckText(text);
        calls.push_back({.kind = Kind::Field, .field = field, .text = text});
    }
    // The position is only recorded here, because the signal text it must agree with comes in a
    // later call. CheckSequence compares the two once the frame is done.
    void SetSignalBar(int position) override {
        calls.push_back({.kind = Kind::Bar, .bar = position});
    }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        FUZZ_CHECK(pane == Pane::Lock || pane == Pane::Event, "a pane that is neither");
        CheckText(text);
        CheckColour(colour);
        calls.push_back({.kind = Kind::Pane, .pane = pane, .colour = colour, .text = text});
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        CheckText(text);
        CheckColour(colour);
        calls.push_back({.kind = Kind::Log, .colour = colour, .text = text});
    }
    void SetCompassEnabled(bool enabled) override {
        calls.push_back({.kind = Kind::Compass, .bar = enabled ? 1 : 0});
    }
    // The caption is checked but not kept, so CheckSequence sees only that a box was shown and its
    // text.
    void ShowInformation(const std::string& text, const std::string& caption) override {
        CheckText(text);
        CheckText(caption);
        FUZZ_CHECK(!text.empty() && !caption.empty(), "an information box without text");
        calls.push_back({.kind = Kind::Information, .text = text});
    }

private:
    static void CheckText(const std::string& text) {
        FUZZ_CHECK(fuzz::IsValidUtf8(text), "a text for the display is not UTF-8");
    }
    static void CheckColour(Rgb colour) {
        FUZZ_CHECK(colour == kRed || colour == kGreen || colour == kBlue, "a colour not in use");
    }
};

// What the bar must show for a signal text: its leading decimal number (sign, digits with an
// optional point and fraction, an exponent only with digits) times 100, truncated, held to int.
// Read by strtod here, independently of the decoder's own parsing.
int ExpectedBar(const std::string& text) {
    // Only the matched part goes to strtod, which by itself would also take hex, "inf", "nan" and
    // leading spaces. So "12.5dB" gives 1250, "0x10" stops at "0" and gives 0, and "1.5e" drops
    // the bare "e" and gives 150.
    static const std::regex kNumber(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    std::smatch match;
    if (!std::regex_search(text, match, kNumber)) {
        return 0;
    }
    const double scaled = std::strtod(match.str().c_str(), nullptr) * 100.0;
    // Both limits are tested before the cast, since converting a double outside the range of int
    // is undefined. A text such as "1e999" becomes infinity in strtod and ends here as INT_MAX.
    if (scaled >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (scaled <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(std::trunc(scaled));
}

// The field that a value report writes; nothing for the other types.
std::optional<AntennaField> ValueField(int type) {
    using AF = AntennaField;
    // Type 22 also writes a field, but together with the bar, so it is left out here and handled
    // in CheckSequence.
    switch (type) {
        case 10:
            return AF::SatelliteName;
        case 11:
            return AF::OrbitPosition;
        case 12:
            return AF::PolarizationMode;
        case 13:
            return AF::BeaconFrequency;
        case 14:
            return AF::Longitude;
        case 15:
            return AF::Latitude;
        case 16:
            return AF::TargetAzimuth;
        case 17:
            return AF::TargetElevation;
        case 18:
            return AF::TargetPolarization;
        case 19:
            return AF::CurrentAzimuth;
        case 20:
            return AF::CurrentElevation;
        case 21:
            return AF::CurrentPolarization;
        case 30:
            return AF::CompassRoll;
        case 33:
            return AF::AzimuthCompensation;
        case 36:
            return AF::ElevationCompensation;
        case 38:
            return AF::PolarizationCompensation;
        case 40:
            return AF::CompassHeading;
        default:
            return std::nullopt;
    }
}

bool Is(const Call& call, Kind kind) {
    return call.kind == kind;
}
// Without a colour any colour passes, which the last call of a type 39 report relies on.
bool IsEventLine(const Call& call, std::optional<Rgb> colour = std::nullopt) {
    return call.kind == Kind::Pane && call.pane == Pane::Event && call.text.starts_with(kStamp) &&
           (!colour || call.colour == *colour);
}
bool IsLog(const Call& call, Rgb colour) {
    return call.kind == Kind::Log && call.colour == colour;
}
// A fault: the event line, then the same line logged, both red.
bool IsFault(const std::vector<Call>& c, std::size_t at) {
    // The size is tested first, which keeps both indexes in range. It also means that the fault
    // must end the list: with at = 1 there are exactly three calls.
    return c.size() == at + 2 && IsEventLine(c[at], kRed) && IsLog(c[at + 1], kRed) &&
           c[at + 1].text == c[at].text;
}

// The calls of one frame form one of the sequences its report type may produce.
void CheckSequence(int type, const std::vector<Call>& c) {
    const std::size_t n = c.size();
    bool ok = false;
    if (const std::optional<AntennaField> field = ValueField(type)) {
        // A value report writes its own field exactly once and does nothing else; only type 12 may
        // also stay silent.
        ok = (n == 1 && Is(c[0], Kind::Field) && c[0].field == *field) || (type == 12 && n == 0);
    } else {
        switch (type) {
            case 22:
                ok = n == 2 && Is(c[0], Kind::Bar) && Is(c[1], Kind::Field) &&
                     c[1].field == AntennaField::SignalLevel;
                // When the order is already wrong, c[1] may not exist, so the bar is compared only
                // if ok holds. The check after the switch reports the wrong order.
                FUZZ_CHECK(!ok || c[0].bar == ExpectedBar(c[1].text),
                           "the bar is not what the signal text says");
                break;
            case 23:
                // Either nothing, the lock pane alone, or the lock pane followed by the two calls
                // of a fault.
                ok = n == 0 || (n >= 1 && Is(c[0], Kind::Pane) && c[0].pane == Pane::Lock &&
                                (n == 1 || IsFault(c, 1)));
                break;
            case 24:
            case 25:
            case 26:
            case 27:
                // Either a fault, or a single stamped log line that must not be red, as red is
                // kept for the fault pair.
                ok = IsFault(c, 0) || (n == 1 && Is(c[0], Kind::Log) &&
                                       c[0].text.starts_with(kStamp) && c[0].colour != kRed);
                break;
            case 28:
            case 29:
                ok = n == 1 && IsLog(c[0], kBlue);
                break;
            case 31:
                ok = n == 0 || IsFault(c, 0);
                break;
            case 39:
                // The accepted forms are silence; a blue event line alone; a blue event line
                // followed by the same text logged in red or by an information box; or two red log
                // lines, the first one stamped, and then an event line of any colour.
                ok = n == 0 || (n == 1 && IsEventLine(c[0], kBlue)) ||
                     (n == 2 && IsEventLine(c[0], kBlue) &&
                      ((IsLog(c[1], kRed) && c[1].text == c[0].text) ||
                       Is(c[1], Kind::Information))) ||
                     (n == 3 && IsLog(c[0], kRed) && c[0].text.starts_with(kStamp) &&
                      IsLog(c[1], kRed) && IsEventLine(c[2]));
                break;
            case 41:
                ok = n == 1 && IsEventLine(c[0], kBlue);
                break;
            case 48:
                ok = n == 0 || (n == 1 && Is(c[0], Kind::Compass));
                break;
            default:
                // A type not listed must leave the display untouched, even though its frame is
                // valid.
                ok = n == 0;
                break;
        }
    }
    FUZZ_CHECK(ok, "calls in an order the decoder may not produce");
}

// The frame is searched as a C string, so a header that lies after a zero byte does not count.
// Before that byte it may start at any position.
bool HasHeader(const StatusFrame& frame) {
    const std::string text(frame.begin(), frame.end());
    return std::string_view(text.c_str()).find(kStatusHeader) != std::string_view::npos;
}

void DecodeChecked(const StatusFrame& frame, const std::vector<std::string>& names,
                   const StringTable& strings) {
    // A new sink for each frame keeps calls of earlier frames out of the sequence check.
    CheckingSink sink;
    DecodeStatusFrame(
        frame, names, strings, [] { return std::string(kStamp); }, sink);
    CheckSequence(frame[kReportTypeOffset], sink.calls);
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    // Tables of their own rather than the process-wide loaded one.
    static const StringTable chinese(Language::Chinese);
    static const StringTable english(Language::English);
    static const std::vector<std::string> names = {"亚太6D", "中星6A", "Sat 3"};
    // With no names at all, the decoder also has to cope with having nothing to look up.
    static const std::vector<std::string> noNames;

    FrameAssembler assembler;
    std::vector<std::uint8_t> block;  // the framing as written down: from "#", 16 bytes
    std::vector<StatusFrame> blocks;
    std::vector<std::uint8_t> noise;  // the bytes it drops
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        // Once a block is open, each byte belongs to it, a further start byte included. For "x##"
        // the "x" is noise and the block holds two bytes.
        if (!block.empty() || byte == kStatusFrameStart) {
            block.push_back(byte);
        } else {
            noise.push_back(byte);
        }
        const bool complete = assembler.Feed(byte);
        FUZZ_CHECK(complete == (block.size() == kStatusFrameSize), "a block cut at the wrong byte");
        // The block is not cleared yet, so a complete one gives 16 % 16 = 0, the position from
        // which the next block starts.
        FUZZ_CHECK(assembler.position() == static_cast<int>(block.size() % kStatusFrameSize),
                   "the assembly position strays");
        if (!complete) {
            continue;
        }
        const StatusFrame& frame = assembler.block();
        // The check on complete has already shown that block has the full frame size, so the
        // comparison covers the whole frame.
        FUZZ_CHECK(std::equal(block.begin(), block.end(), frame.begin()),
                   "a block with other bytes");
        block.clear();
        blocks.push_back(frame);

        std::uint8_t sum = 0;
        for (std::size_t k = 0; k < kStatusChecksumOffset; ++k) {
            // The sum wraps at 8 bits: 200 + 100 gives 44. The checksum byte itself is not part of
            // it.
            sum = static_cast<std::uint8_t>(sum + frame[k]);
        }
        const bool valid = ValidateFrame(frame);
        // An equality, so refusing a good frame fails just as accepting a bad one does.
        FUZZ_CHECK(valid == (HasHeader(frame) && sum == frame[kStatusChecksumOffset]),
                   "validation disagrees with the header and checksum");
        if (valid) {
            DecodeChecked(frame, names, chinese);
            DecodeChecked(frame, noNames, english);
        }
    }

    // Fed in pieces (of a size the input's first byte chooses), the framing cuts the same blocks
    // and tells exactly the bytes it drops.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 32;
    FrameAssembler pieces;
    std::vector<StatusFrame> piecesBlocks;
    std::vector<std::uint8_t> piecesNoise;
    // The last piece may be shorter: 40 bytes with a first byte of 14 are fed as 15, 15 and 10.
    // Empty input skips the loop and compares empty results.
    for (std::size_t at = 0; at < size; at += piece) {
        const std::span<const std::uint8_t> bytes(data + at, std::min(piece, size - at));
        const std::size_t taken = pieces.Feed(
            bytes, [&](const StatusFrame& frame) { piecesBlocks.push_back(frame); },
            [&](std::span<const std::uint8_t> run) {
                FUZZ_CHECK(!run.empty() && run.data() >= bytes.data() &&
                               run.data() + run.size() <= bytes.data() + bytes.size(),
                           "a run of noise outside the piece fed");
                // A piece boundary can split one stretch of noise into several runs, so only the
                // joined bytes are compared with the first pass.
                piecesNoise.insert(piecesNoise.end(), run.begin(), run.end());
            });
        // This holds also when a piece ends inside a block; the assembler keeps the started block
        // for the next piece.
        FUZZ_CHECK(taken == bytes.size(), "a piece not taken whole");
    }
    FUZZ_CHECK(piecesBlocks == blocks, "pieces cut other blocks than single bytes");
    FUZZ_CHECK(piecesNoise == noise, "the dropped bytes told are not those dropped");
    // Bytes of an unfinished last block show up neither in the blocks nor in the noise, so the
    // position is what reveals a difference there.
    FUZZ_CHECK(pieces.position() == assembler.position(), "pieces end elsewhere in a block");
    return 0;
}
