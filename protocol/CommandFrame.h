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

inline constexpr std::size_t kCommandHeaderSize = 6;
inline constexpr std::size_t kMaxCommandFrameSize = 36;

// The code's name as written in this header ("SearchTarget"); nullptr for a byte that is no code.
const char* CommandCodeName(CommandCode code);
// The code of a CODE byte; nothing for 0x96 and every byte outside the table.
std::optional<CommandCode> CommandCodeFromByte(std::uint8_t byte);
// LEN of the code's frame: 1 + payload size (2, 7, 9, 14 or 28).
std::uint8_t CommandLength(CommandCode code);

// The low 8 bits of the sum of `length` bytes from `bytes`, starting from 0.
std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t length);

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

// Commands without data (Stop, Stow, CompassCalStart, CompassCalEnd, AutoSearch, CompassEnable,
// CompassDisable): the ten bytes header, 0x02, CODE, 0xAA, SUM. Any other code is a caller error.
CommandFrame BuildSimpleCommand(CommandCode code);

// Manual moves (AzimuthCw ... PolarizationCcw), 17 bytes. `sliderPosition` is the step angle in
// tenths of a degree (1 to 200) and `stepText` the text shown for it ("1.0", "12.5"), already
// trimmed. Below position 100 the field is "0" and the first three characters of the text,
// otherwise the first four. Bytes 12 to 15 hold kManualMoveFiller.
inline constexpr std::uint8_t kManualMoveFiller = 0xAA;
CommandFrame BuildManualMove(CommandCode code, int sliderPosition, std::string_view stepText);

// SetLocation, 22 bytes. Longitude 0.1 to 180 and latitude 0.1 to 90, already range-tested.
CommandFrame BuildSetLocation(bool east, double longitude, bool north, double latitude);

// SetAzimuthOffset, SetElevationOffset or SetPolarizationOffset, 15 bytes; angle 0.01 to 90.
CommandFrame BuildCompensation(CommandCode code, double angle);

enum class SearchMode : std::uint8_t { Direct = 0x01, Indirect = 0x02 };

// The inputs of a SearchTarget command, as the Search page shows them. Texts are trimmed of
// leading and trailing white space by the caller. An index of -1 means nothing is selected and is
// sent as 0xFF; other indices are sent as their low 8 bits.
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

// SearchTarget, 36 bytes. A text exactly one character short of its field ends in 0x00; when a
// text is shorter still the command is abandoned and nothing is returned (the caller reports the
// invalid-argument error, EINVAL).
std::optional<CommandFrame> BuildSearchTarget(const SearchRequest& request);

}  // namespace velmora
