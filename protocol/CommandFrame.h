#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/Polarization.h"

namespace velmora {

// Every command the console sends: header "$tavix", LEN, CODE, payload, checksum.
enum class CommandCode : std::uint8_t {
    SearchTarget = 0x81,
    Stop = 0x82,
    Stow = 0x83,
    AzimuthCw = 0x84,
    AzimuthCcw = 0x85,
    ElevationUp = 0x86,
    ElevationDown = 0x87,
    PolarizationCw = 0x88,
    PolarizationCcw = 0x89,
    SetLocation = 0x90,
    SetAzimuthOffset = 0x91,
    SetElevationOffset = 0x92,
    SetPolarizationOffset = 0x93,
    CompassCalStart = 0x94,
    CompassCalEnd = 0x95,
    AutoSearch = 0x97,
    CompassEnable = 0x98,
    CompassDisable = 0x99,
};

// The frame layout: the header, LEN (CODE plus payload, in bytes), CODE, the payload, and the
// checksum over LEN, CODE and payload.
inline constexpr std::string_view kCommandHeader = "$tavix";
inline constexpr std::uint8_t kCommandStart = kCommandHeader[0];
inline constexpr std::size_t kCommandHeaderSize = kCommandHeader.size();
inline constexpr std::size_t kCommandLengthOffset = 6;
inline constexpr std::size_t kCommandCodeOffset = 7;
inline constexpr std::size_t kCommandPayloadOffset = 8;
// What a frame holds besides CODE and payload: header, LEN and checksum.
inline constexpr std::size_t kCommandOverhead = kCommandHeaderSize + 2;
// The longest command, SearchTarget: its frame size and its LEN.
inline constexpr std::size_t kMaxCommandFrameSize = 36;
inline constexpr std::uint8_t kMaxCommandLength = kMaxCommandFrameSize - kCommandOverhead;

// The byte in payload places that carry no value: the one payload byte of commands without data
// and bytes 12 to 15 of manual moves.
//
// The controller reads only the step angle of a manual move, so its last four payload bytes carry
// no value. They hold the same filler as commands without data: the controller sees no filler byte
// on the link other than the one it knows, the bytes can never be mistaken for step-angle digits or
// letters when a frame is read in a capture, and the frame stays the same for the same step, so
// LEN and the checksum are reproducible.
inline constexpr std::uint8_t kCommandFiller = 0xAA;
// The satellite number of SearchTarget that stands for no satellite selected.
inline constexpr std::uint8_t kNothingSelected = 0xFF;

// Widths of the payload's text fields, in characters.
inline constexpr std::size_t kStepAngleDigits = 4;        // manual moves: DD.d
inline constexpr std::size_t kManualMoveFillerCount = 4;  // after the step angle
inline constexpr std::size_t kOrbitPositionDigits = 6;    // SearchTarget: DDD.dd after E or W
inline constexpr std::size_t kBeaconFrequencyDigits = 8;  // SearchTarget: DDDD.ddd
inline constexpr std::size_t kLongitudeDigits = 6;        // SetLocation: DDD.dd after E or W
inline constexpr std::size_t kLatitudeDigits = 5;         // SetLocation: DD.dd after N or S
inline constexpr std::size_t kCompensationDigits = 5;     // Set...Offset: DD.dd after "+"

// The code's name as written in this header ("SearchTarget"); nullptr for a byte that is no code.
const char* CommandCodeName(CommandCode code);
// The code of a CODE byte; nothing for 0x96 and every byte outside the table.
std::optional<CommandCode> CommandCodeFromByte(std::uint8_t byte);
// LEN of the code's frame: 1 + payload size (2, 7, 9, 14 or 28).
std::uint8_t CommandLength(CommandCode code);
// The payload size of the code's frame, LEN - 1 (1, 6, 8, 13 or 27).
std::size_t CommandPayloadSize(CommandCode code);

// True when `frame` is one whole command as the builders below make it: the header, a CODE of the
// table with its own LEN, LEN + 8 bytes in all, and the checksum. For reading frames back from a
// recording.
bool IsValidCommandFrame(std::span<const std::uint8_t> frame);

// One complete outgoing frame, LEN + 8 bytes, ready for WriteToPort.
class CommandFrame {
public:
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

private:
    friend class CommandFrameWriter;
    std::array<std::uint8_t, kMaxCommandFrameSize> bytes_{};
    std::size_t size_ = 0;
};

// `value` printed with `decimals` decimals ("%.2f" rounding) and left-filled with '0' to `width`
// characters; a longer text is kept as it is. 5.5 with 2 decimals and width 6 gives "005.50".
std::string ZeroFilledNumber(double value, int decimals, std::size_t width);

// The builders below take inputs that the pages have already validated. A code that the builder
// does not make, or a value that does not fit its field, is a programming error of the caller and
// throws std::invalid_argument rather than send a frame that commands something else. All of them
// may be called from any thread; they keep no state.

// Commands without data (Stop, Stow, CompassCalStart, CompassCalEnd, AutoSearch, CompassEnable,
// CompassDisable): the ten bytes header, 0x02, CODE, kCommandFiller, SUM. Any other code is a
// caller error.
CommandFrame BuildSimpleCommand(CommandCode code);

// Manual moves (AzimuthCw ... PolarizationCcw), 17 bytes. `sliderPosition` is the step angle in
// tenths of a degree (1 to 200) and `stepText` the text shown for it ("1.0", "12.5"), already
// trimmed. Below position 100 the field is "0" and the first three characters of the text,
// otherwise the first four; a text shorter than that is a caller error. Bytes 12 to 15 hold
// kCommandFiller.
CommandFrame BuildManualMove(CommandCode code, int sliderPosition, std::string_view stepText);

// SetLocation, 22 bytes. Longitude 0.1 to 180 and latitude 0.1 to 90 degrees, already
// range-tested; east and north select the hemisphere letters "E"/"W" and "N"/"S".
CommandFrame BuildSetLocation(bool east, double longitude, bool north, double latitude);

// SetAzimuthOffset, SetElevationOffset or SetPolarizationOffset, 15 bytes; angle 0.01 to 90
// degrees, sent as "+" and "%2.2f" left-filled with '0' to five characters.
CommandFrame BuildCompensation(CommandCode code, double angle);

enum class SearchMode : std::uint8_t { Direct = 0x01, Indirect = 0x02 };

// The inputs of a SearchTarget command, as the Search page shows them. Texts are trimmed of
// leading and trailing white space by the caller. An index of -1 means nothing is selected and is
// sent as kNothingSelected; other indices are sent as their low 8 bits.
struct SearchRequest {
    int sourceIndex = -1;
    std::string sourcePosition;  // "E105.50"
    Polarization sourcePolarization = Polarization::Horizontal;
    std::string beaconFrequency;  // "1000.000"
    SearchMode mode = SearchMode::Direct;
    int targetIndex = -1;
    std::string targetPosition;
    Polarization targetPolarization = Polarization::Horizontal;
};

// SearchTarget, 36 bytes. Position texts fill their field from their second character (six
// bytes), the frequency text from its first (eight bytes); longer texts are cut. A text exactly one
// character short of its field ends in 0x00; when a text is shorter still the command is abandoned
// and nothing is returned (the caller reports the invalid-argument error, EINVAL).
std::optional<CommandFrame> BuildSearchTarget(const SearchRequest& request);

}  // namespace velmora
