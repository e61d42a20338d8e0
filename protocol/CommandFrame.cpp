#include "protocol/CommandFrame.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "protocol/Checksum.h"

namespace velmora {
namespace {

// The payload kinds; each fixes LEN and the builder that may make the frame.
enum class PayloadKind { NoData, ManualMove, Location, Compensation, Search };

struct CommandInfo {
    CommandCode code;
    const char* name;
    PayloadKind kind;
};

constexpr CommandInfo kCommands[] = {
    {CommandCode::SearchTarget, "SearchTarget", PayloadKind::Search},
    {CommandCode::Stop, "Stop", PayloadKind::NoData},
    {CommandCode::Stow, "Stow", PayloadKind::NoData},
    {CommandCode::AzimuthCw, "AzimuthCw", PayloadKind::ManualMove},
    {CommandCode::AzimuthCcw, "AzimuthCcw", PayloadKind::ManualMove},
    {CommandCode::ElevationUp, "ElevationUp", PayloadKind::ManualMove},
    {CommandCode::ElevationDown, "ElevationDown", PayloadKind::ManualMove},
    {CommandCode::PolarizationCw, "PolarizationCw", PayloadKind::ManualMove},
    {CommandCode::PolarizationCcw, "PolarizationCcw", PayloadKind::ManualMove},
    {CommandCode::SetLocation, "SetLocation", PayloadKind::Location},
    {CommandCode::SetAzimuthOffset, "SetAzimuthOffset", PayloadKind::Compensation},
    {CommandCode::SetElevationOffset, "SetElevationOffset", PayloadKind::Compensation},
    {CommandCode::SetPolarizationOffset, "SetPolarizationOffset", PayloadKind::Compensation},
    {CommandCode::CompassCalStart, "CompassCalStart", PayloadKind::NoData},
    {CommandCode::CompassCalEnd, "CompassCalEnd", PayloadKind::NoData},
    {CommandCode::AutoSearch, "AutoSearch", PayloadKind::NoData},
    {CommandCode::CompassEnable, "CompassEnable", PayloadKind::NoData},
    {CommandCode::CompassDisable, "CompassDisable", PayloadKind::NoData},
};

struct PayloadInfo {
    PayloadKind kind;
    std::uint8_t length;  // LEN: CODE plus payload.
};

constexpr PayloadInfo kPayloads[] = {
    {PayloadKind::NoData, 2},       {PayloadKind::ManualMove, 9}, {PayloadKind::Location, 14},
    {PayloadKind::Compensation, 7}, {PayloadKind::Search, 28},
};
static_assert(std::ranges::max(kPayloads, {}, &PayloadInfo::length).length == kMaxCommandLength);

const CommandInfo* FindCommand(CommandCode code) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [code](const CommandInfo& info) { return info.code == code; });
    return found == std::end(kCommands) ? nullptr : found;
}

std::uint8_t PayloadLength(PayloadKind kind) {
    for (const PayloadInfo& payload : kPayloads) {
        if (payload.kind == kind) {
            return payload.length;
        }
    }
    return 0;
}

// Throws when `code` is not a code that the calling builder makes; a wrong code is a programming
// error of the caller, and sending its frame would command the wrong motion.
void RequireKind(CommandCode code, PayloadKind kind, const char* builder) {
    const CommandInfo* info = FindCommand(code);
    if (info == nullptr || info->kind != kind) {
        throw std::invalid_argument(std::string(builder) + ": command code not built here");
    }
}

// A number field of exactly `width` characters, digits and one point; anything else (a value
// outside the field's range, NaN, a negative value) is a caller error.
std::string NumberField(double value, int decimals, std::size_t width, const char* builder) {
    std::string text = ZeroFilledNumber(value, decimals, width);
    const bool fits = text.size() == width && std::count(text.begin(), text.end(), '.') == 1 &&
                      std::all_of(text.begin(), text.end(),
                                  [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (!fits) {
        throw std::invalid_argument(std::string(builder) + ": value does not fit its field");
    }
    return text;
}

}  // namespace

// Writes one frame from front to back; Finish() adds LEN's checksum and fixes the size.
class CommandFrameWriter {
public:
    explicit CommandFrameWriter(CommandCode code) {
        std::copy(kCommandHeader.begin(), kCommandHeader.end(), frame_.bytes_.begin());
        frame_.bytes_[kCommandLengthOffset] = CommandLength(code);
        frame_.bytes_[kCommandCodeOffset] = static_cast<std::uint8_t>(code);
        position_ = kCommandPayloadOffset;
    }

    void Byte(std::uint8_t byte) { frame_.bytes_[position_++] = byte; }

    // Copies `text` into the next `width` bytes; a missing last character is written as 0x00.
    void Text(std::string_view text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            Byte(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x00);
        }
    }

    CommandFrame Finish() {
        const std::size_t length = frame_.bytes_[kCommandLengthOffset];
        frame_.bytes_[position_] = Checksum(&frame_.bytes_[kCommandLengthOffset], length + 1);
        frame_.size_ = position_ + 1;
        return frame_;
    }

private:
    CommandFrame frame_;
    std::size_t position_ = 0;
};

const char* CommandCodeName(CommandCode code) {
    const CommandInfo* info = FindCommand(code);
    return info == nullptr ? nullptr : info->name;
}

std::optional<CommandCode> CommandCodeFromByte(std::uint8_t byte) {
    const CommandInfo* info = FindCommand(static_cast<CommandCode>(byte));
    return info == nullptr ? std::nullopt : std::optional<CommandCode>(info->code);
}

std::uint8_t CommandLength(CommandCode code) {
    const CommandInfo* info = FindCommand(code);
    return info == nullptr ? 0 : PayloadLength(info->kind);
}

std::size_t CommandPayloadSize(CommandCode code) {
    const std::uint8_t length = CommandLength(code);
    return length == 0 ? 0 : length - 1u;
}

bool IsValidCommandFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < kCommandOverhead + 1 ||
        !std::equal(kCommandHeader.begin(), kCommandHeader.end(), frame.begin())) {
        return false;
    }
    const std::uint8_t length = frame[kCommandLengthOffset];
    const std::optional<CommandCode> code = CommandCodeFromByte(frame[kCommandCodeOffset]);
    return code && CommandLength(*code) == length && frame.size() == length + kCommandOverhead &&
           frame.back() == Checksum(&frame[kCommandLengthOffset], length + 1u);
}

std::string ZeroFilledNumber(double value, int decimals, std::size_t width) {
    // to_chars rounds as "%.*f" does but ignores the locale: the console runs under the
    // operator's locale, and a decimal comma must never reach the antenna.
    char buffer[512];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

CommandFrame BuildSimpleCommand(CommandCode code) {
    RequireKind(code, PayloadKind::NoData, "BuildSimpleCommand");
    CommandFrameWriter writer(code);
    writer.Byte(kCommandFiller);
    return writer.Finish();
}

CommandFrame BuildManualMove(CommandCode code, int sliderPosition, std::string_view stepText) {
    RequireKind(code, PayloadKind::ManualMove, "BuildManualMove");
    // Below 10 degrees the text is "D.d"; the leading "0" makes the field DD.d.
    const bool belowTen = sliderPosition < 100;
    const std::size_t copied = belowTen ? kStepAngleDigits - 1 : kStepAngleDigits;
    if (stepText.size() < copied) {
        throw std::invalid_argument("BuildManualMove: step text shorter than its field");
    }
    CommandFrameWriter writer(code);
    if (belowTen) {
        writer.Byte('0');
    }
    writer.Text(stepText.substr(0, copied), copied);  // Step angle DD.d.
    for (std::size_t i = 0; i < kManualMoveFillerCount; ++i) {
        writer.Byte(kCommandFiller);  // No value of their own.
    }
    return writer.Finish();
}

CommandFrame BuildSetLocation(bool east, double longitude, bool north, double latitude) {
    const std::string longitudeText =
        NumberField(longitude, 2, kLongitudeDigits, "BuildSetLocation");
    const std::string latitudeText = NumberField(latitude, 2, kLatitudeDigits, "BuildSetLocation");
    CommandFrameWriter writer(CommandCode::SetLocation);
    writer.Byte(east ? 'E' : 'W');
    writer.Text(longitudeText, kLongitudeDigits);  // DDD.dd
    writer.Byte(north ? 'N' : 'S');
    writer.Text(latitudeText, kLatitudeDigits);  // DD.dd
    return writer.Finish();
}

CommandFrame BuildCompensation(CommandCode code, double angle) {
    RequireKind(code, PayloadKind::Compensation, "BuildCompensation");
    const std::string angleText = NumberField(angle, 2, kCompensationDigits, "BuildCompensation");
    CommandFrameWriter writer(code);
    writer.Byte('+');                             // The angle is always positive.
    writer.Text(angleText, kCompensationDigits);  // DD.dd
    return writer.Finish();
}

std::optional<CommandFrame> BuildSearchTarget(const SearchRequest& request) {
    // A text one character short still reaches the end of its field with the text's terminating
    // zero; anything shorter has no defined bytes to send.
    const auto longEnough = [](std::string_view text, std::size_t needed) {
        return text.size() + 1 >= needed;
    };
    if (!longEnough(request.sourcePosition, kOrbitPositionDigits + 1) ||
        !longEnough(request.beaconFrequency, kBeaconFrequencyDigits) ||
        !longEnough(request.targetPosition, kOrbitPositionDigits + 1)) {
        return std::nullopt;
    }
    const auto satellite = [](int index) {
        return index == -1 ? kNothingSelected : static_cast<std::uint8_t>(index & 0xFF);
    };
    const auto hemisphere = [](std::string_view position) -> std::uint8_t {
        return position.starts_with('E') ? 'E' : 'W';
    };
    const auto letter = [](Polarization polarization) {
        return static_cast<std::uint8_t>(PolarizationLetter(polarization));
    };
    CommandFrameWriter writer(CommandCode::SearchTarget);
    writer.Byte(satellite(request.sourceIndex));
    writer.Byte(hemisphere(request.sourcePosition));
    writer.Text(request.sourcePosition.substr(1), kOrbitPositionDigits);
    writer.Byte(letter(request.sourcePolarization));
    writer.Text(request.beaconFrequency, kBeaconFrequencyDigits);
    writer.Byte(static_cast<std::uint8_t>(request.mode));
    writer.Byte(satellite(request.targetIndex));
    writer.Byte(hemisphere(request.targetPosition));
    writer.Text(request.targetPosition.substr(1), kOrbitPositionDigits);
    writer.Byte(letter(request.targetPolarization));
    return writer.Finish();
}

}  // namespace velmora
