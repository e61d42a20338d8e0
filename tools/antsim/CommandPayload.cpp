#include "tools/antsim/CommandPayload.h"

namespace velmora::antsim {
namespace {

// Payload offsets (after CODE) of SearchTarget.
constexpr std::size_t kSearchSize = 27;
constexpr std::size_t kLocationSize = 13;
constexpr std::size_t kCompensationSize = 6;
constexpr std::size_t kManualSize = 8;
constexpr std::size_t kStepAngleSize = 4;

std::string Field(std::span<const std::uint8_t> payload, std::size_t offset, std::size_t size) {
    return std::string(payload.begin() + static_cast<std::ptrdiff_t>(offset),
                       payload.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Letter(char letter) {
    const auto byte = static_cast<std::uint8_t>(letter);
    return CommandPayload::Text(std::span<const std::uint8_t>(&byte, 1));
}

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

bool IsCompensation(CommandCode code) {
    return code == CommandCode::SetAzimuthOffset || code == CommandCode::SetElevationOffset ||
           code == CommandCode::SetPolarizationOffset;
}

}  // namespace

std::optional<SearchFields> CommandPayload::Search(std::span<const std::uint8_t> payload) {
    if (payload.size() < kSearchSize) {
        return std::nullopt;
    }
    SearchFields fields;
    fields.sourceSatellite = payload[0];
    fields.sourceHemisphere = static_cast<char>(payload[1]);
    fields.sourcePosition = Field(payload, 2, 6);
    fields.sourcePolarization = static_cast<char>(payload[8]);
    fields.beaconFrequency = Field(payload, 9, 8);
    fields.searchMode = payload[17];
    fields.targetSatellite = payload[18];
    fields.targetHemisphere = static_cast<char>(payload[19]);
    fields.targetPosition = Field(payload, 20, 6);
    fields.targetPolarization = static_cast<char>(payload[26]);
    return fields;
}

std::optional<LocationFields> CommandPayload::Location(std::span<const std::uint8_t> payload) {
    if (payload.size() < kLocationSize) {
        return std::nullopt;
    }
    LocationFields fields;
    fields.longitudeHemisphere = static_cast<char>(payload[0]);
    fields.longitude = Field(payload, 1, 6);
    fields.latitudeHemisphere = static_cast<char>(payload[7]);
    fields.latitude = Field(payload, 8, 5);
    return fields;
}

std::optional<CompensationFields> CommandPayload::Compensation(
    std::span<const std::uint8_t> payload) {
    if (payload.size() < kCompensationSize) {
        return std::nullopt;
    }
    return CompensationFields{static_cast<char>(payload[0]), Field(payload, 1, 5)};
}

std::optional<std::string> CommandPayload::StepAngle(std::span<const std::uint8_t> payload) {
    if (payload.size() < kManualSize) {
        return std::nullopt;
    }
    return Field(payload, 0, kStepAngleSize);
}

std::string CommandPayload::Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::string CommandPayload::Text(std::span<const std::uint8_t> bytes) {
    std::string text;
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
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    if (!code) {
        return fields;
    }
    if (*code == CommandCode::SearchTarget) {
        if (const auto search = Search(payload)) {
            fields["sourceSatellite"] = search->sourceSatellite;
            fields["sourceHemisphere"] = Letter(search->sourceHemisphere);
            fields["sourcePosition"] = Text(AsBytes(search->sourcePosition));
            fields["sourcePolarization"] = Letter(search->sourcePolarization);
            fields["beaconFrequency"] = Text(AsBytes(search->beaconFrequency));
            fields["searchMode"] = search->searchMode == 1 ? nlohmann::ordered_json("direct")
                                   : search->searchMode == 2
                                       ? nlohmann::ordered_json("indirect")
                                       : nlohmann::ordered_json(search->searchMode);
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
            fields["filler"] = Hex(payload.subspan(kStepAngleSize, kManualSize - kStepAngleSize));
        }
    } else if (!payload.empty()) {
        fields["filler"] = Hex(payload);
    }
    return fields;
}

}  // namespace velmora::antsim
