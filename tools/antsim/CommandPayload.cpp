/*
 * Decodes command payloads into typed fields and turns them into JSON for the log. Fields picks a
 * decoder by command code; the decoder checks the length once, then a PayloadReader walks the
 * bytes in wire order. Texts and letters are kept as received, so no decoder rejects a payload for
 * its content, only for being too short. Text and Hex then make bytes of any value fit for JSON.
 */
#include "tools/antsim/CommandPayload.h"

namespace velmora::antsim {
namespace {

// Reads a payload field by field, front to back, in the order the builders write it. The caller
// has checked that the payload holds every field it reads.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> payload) : payload_(payload) {}

    std::uint8_t Byte() { return payload_[position_++]; }
    char Letter() { return static_cast<char>(Byte()); }
    std::string Text(std::size_t width) {
        const auto begin = payload_.begin() + static_cast<std::ptrdiff_t>(position_);
        position_ += width;
        // The string is a copy, so decoded fields stay usable after the payload buffer is gone.
        return std::string(begin, begin + static_cast<std::ptrdiff_t>(width));
    }

private:
    std::span<const std::uint8_t> payload_;
    std::size_t position_ = 0;
};

// True when `payload` holds the whole payload of `code`.
bool Complete(std::span<const std::uint8_t> payload, CommandCode code) {
    // A longer payload passes as well; the decoders read the leading fields and ignore the rest.
    return payload.size() >= CommandPayloadSize(code);
}

// The result only points into `text`, which must outlive it. Fields keeps the decoded struct in a
// named variable while it uses such views.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Letter(char letter) {
    // Where char is signed, a byte such as 0xE9 is negative; the cast brings back its value from 0
    // to 255. Text copies it before this local goes away.
    const auto byte = static_cast<std::uint8_t>(letter);
    return CommandPayload::Text(std::span<const std::uint8_t>(&byte, 1));
}

// Fields uses this to choose between a step angle and plain filler, so a move left out of the list
// would be logged as hex only.
bool IsManualMove(CommandCode code) {
    switch (code) {
        case CommandCode::AzimuthCw:
        case CommandCode::AzimuthCcw:
        case CommandCode::ElevationUp:
        case CommandCode::ElevationDown:
        case CommandCode::PolarizationCw:
        case CommandCode::PolarizationCcw:
            return true;
        default:
            return false;
    }
}

// "direct" or "indirect", or the byte itself when it is no search mode.
nlohmann::ordered_json SearchModeField(std::uint8_t mode) {
    // The JSON field is a string for the two known modes and a number for any other value, so
    // whoever reads the log must accept both.
    if (mode == static_cast<std::uint8_t>(SearchMode::Direct)) {
        return "direct";
    }
    if (mode == static_cast<std::uint8_t>(SearchMode::Indirect)) {
        return "indirect";
    }
    return mode;
}

bool IsCompensation(CommandCode code) {
    return code == CommandCode::SetAzimuthOffset || code == CommandCode::SetElevationOffset ||
           code == CommandCode::SetPolarizationOffset;
}

}  // namespace

std::optional<SearchFields> CommandPayload::Search(std::span<const std::uint8_t> payload) {
    if (!Complete(payload, CommandCode::SearchTarget)) {
        return std::nullopt;
    }
    // The order of the reads is the layout: each one moves the position from which the next
    // starts, so a swapped or missing read shifts every field after it.
    PayloadReader reader(payload);
    SearchFields fields;
    fields.sourceSatellite = reader.Byte();
    fields.sourceHemisphere = reader.Letter();
    fields.sourcePosition = reader.Text(kOrbitPositionDigits);
    fields.sourcePolarization = reader.Letter();
    fields.beaconFrequency = reader.Text(kBeaconFrequencyDigits);
    // Kept as a raw byte, so that an undefined mode still reaches the log with its value.
    fields.searchMode = reader.Byte();
    fields.targetSatellite = reader.Byte();
    fields.targetHemisphere = reader.Letter();
    fields.targetPosition = reader.Text(kOrbitPositionDigits);
    fields.targetPolarization = reader.Letter();
    return fields;
}

std::optional<LocationFields> CommandPayload::Location(std::span<const std::uint8_t> payload) {
    if (!Complete(payload, CommandCode::SetLocation)) {
        return std::nullopt;
    }
    PayloadReader reader(payload);
    LocationFields fields;
    fields.longitudeHemisphere = reader.Letter();
    fields.longitude = reader.Text(kLongitudeDigits);
    fields.latitudeHemisphere = reader.Letter();
    fields.latitude = reader.Text(kLatitudeDigits);
    return fields;
}

std::optional<CompensationFields> CommandPayload::Compensation(
    std::span<const std::uint8_t> payload) {
    // The three compensation commands share one payload layout.
    if (!Complete(payload, CommandCode::SetAzimuthOffset)) {
        return std::nullopt;
    }
    PayloadReader reader(payload);
    CompensationFields fields;
    fields.sign = reader.Letter();
    fields.angle = reader.Text(kCompensationDigits);
    return fields;
}

std::optional<std::string> CommandPayload::StepAngle(std::span<const std::uint8_t> payload) {
    // The six manual moves share one payload layout.
    if (!Complete(payload, CommandCode::AzimuthCw)) {
        return std::nullopt;
    }
    // Only the leading step angle is returned; Fields takes the filler behind it from the payload
    // itself.
    return PayloadReader(payload).Text(kStepAngleDigits);
}

std::string CommandPayload::Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // High half first: 0x2E gives "2" and then "E".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::string CommandPayload::Text(std::span<const std::uint8_t> bytes) {
    std::string text;
    // JSON output must be valid UTF-8, and the library's dump throws by default when a string is
    // not. A byte of 0x80 or more therefore becomes two: 0xE9 is written as C3 A9. Control
    // characters stay single bytes here and are escaped by dump.
    for (std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // The code point U+0080 to U+00FF in UTF-8.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

nlohmann::ordered_json CommandPayload::Fields(std::optional<CommandCode> code,
                                              std::span<const std::uint8_t> payload) {
    // Made an object explicitly because a default JSON value is null, and an unknown code or short
    // payload must give {} instead.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    if (!code) {
        return fields;
    }
    if (*code == CommandCode::SearchTarget) {
        // A payload that is too short adds nothing. It does not fall through to the hex branch at
        // the end, so its bytes appear only in the frame's own hex.
        if (const auto search = Search(payload)) {
            fields["sourceSatellite"] = search->sourceSatellite;
            fields["sourceHemisphere"] = Letter(search->sourceHemisphere);
            fields["sourcePosition"] = Text(AsBytes(search->sourcePosition));
            fields["sourcePolarization"] = Letter(search->sourcePolarization);
            fields["beaconFrequency"] = Text(AsBytes(search->beaconFrequency));
            fields["searchMode"] = SearchModeField(search->searchMode);
            fields["targetSatellite"] = search->targetSatellite;
            fields["targetHemisphere"] = Letter(search->targetHemisphere);
            fields["targetPosition"] = Text(AsBytes(search->targetPosition));
            fields["targetPolarization"] = Letter(search->targetPolarization);
        }
    } else if (*code == CommandCode::SetLocation) {
        if (const auto location = Location(payload)) {
            fields["longitudeHemisphere"] = Letter(location->longitudeHemisphere);
            fields["longitude"] = Text(AsBytes(location->longitude));
            fields["latitudeHemisphere"] = Letter(location->latitudeHemisphere);
            fields["latitude"] = Text(AsBytes(location->latitude));
        }
    } else if (IsCompensation(*code)) {
        if (const auto compensation = Compensation(payload)) {
            fields["sign"] = Letter(compensation->sign);
            fields["angle"] = Text(AsBytes(compensation->angle));
        }
    } else if (IsManualMove(*code)) {
        if (const auto step = StepAngle(payload)) {
            fields["stepAngle"] = Text(AsBytes(*step));
            // This slice relies on the length check in StepAngle, since subspan checks no bounds
            // itself.
            fields["filler"] = Hex(payload.subspan(kStepAngleDigits, kManualMoveFillerCount));
        }
    } else if (!payload.empty()) {
        fields["filler"] = Hex(payload);
    }
    return fields;
}

}  // namespace velmora::antsim
