#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/CommandFrame.h"

namespace velmora::antsim {

// The payload of a command, field by field. Texts are the bytes as received (not checked to be
// numbers); single letters are the byte as a character.
struct SearchFields {
    std::uint8_t sourceSatellite = kNothingSelected;
    char sourceHemisphere = 'E';
    std::string sourcePosition;  // DDD.dd
    char sourcePolarization = 'H';
    std::string beaconFrequency;  // DDDD.ddd
    std::uint8_t searchMode = 0;  // SearchMode::Direct or SearchMode::Indirect.
    std::uint8_t targetSatellite = kNothingSelected;
    char targetHemisphere = 'E';
    std::string targetPosition;
    char targetPolarization = 'H';
};

struct LocationFields {
    char longitudeHemisphere = 'E';
    std::string longitude;  // DDD.dd
    char latitudeHemisphere = 'N';
    std::string latitude;  // DD.dd
};

struct CompensationFields {
    char sign = '+';
    std::string angle;  // DD.dd
};

// Decoders for the payload of one command (the bytes after CODE, without the checksum). Each
// returns nothing when the payload is shorter than its command's.
class CommandPayload {
public:
    static std::optional<SearchFields> Search(std::span<const std::uint8_t> payload);
    static std::optional<LocationFields> Location(std::span<const std::uint8_t> payload);
    static std::optional<CompensationFields> Compensation(std::span<const std::uint8_t> payload);
    // The step angle text DD.d of a manual move.
    static std::optional<std::string> StepAngle(std::span<const std::uint8_t> payload);

    // Every field of the payload of `code` as a JSON object; bytes without a field of their own
    // (fillers) appear as hex under "filler". An unknown code gives an empty object.
    static nlohmann::ordered_json Fields(std::optional<CommandCode> code,
                                         std::span<const std::uint8_t> payload);
    // Upper-case hex without separators, as in "2474617669780282AA2E".
    static std::string Hex(std::span<const std::uint8_t> bytes);
    // The bytes as a JSON-safe text: printable ASCII as it is, every other byte as the code point
    // of the same value, so that nothing is lost and the log stays valid UTF-8.
    static std::string Text(std::span<const std::uint8_t> bytes);
};

}  // namespace velmora::antsim
