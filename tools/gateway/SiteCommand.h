#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "catalogue/SatelliteCatalogue.h"
#include "protocol/CommandFrame.h"
#include "protocol/Polarization.h"

namespace velmora {

// A command for one site, as it arrives on velmora/<site>/command:
//   {"command":"stop"}   {"command":"stow"}
//   {"command":"search","satellite":"AsiaSat 7","polarization":"V"}
// A search is a direct search for a satellite of the site's catalogue (polarization H, V, L or R,
// default H), sent exactly as the console's Search page sends it with that satellite on both
// sides. An optional "id" (a string or a number) is given back in the answer. Payloads over
// kMaxCommandSize bytes are refused unread.
inline constexpr std::size_t kMaxCommandSize = 4096;

struct CommandOutcome {
    nlohmann::json id;                  // null when the command gave none
    std::string command;                // the command's name, when it had one
    std::optional<CommandFrame> frame;  // the frame to send; nothing when refused
    std::string error;                  // why it was refused
};

// The catalogue entry of a satellite by name and its index in the catalogue: nothing when the
// catalogue has no such satellite.
struct CatalogueEntry {
    int index = 0;
    std::string name;
    std::string position;  // as stored under kPositionKey, "E105.50"
    // As stored under BeaconFrequencyKey of each polarization, in the order of Polarization.
    std::array<std::string, kPolarizationCount> beaconFrequencies;
};
using CatalogueLookup = std::function<std::optional<CatalogueEntry>(const std::string& name)>;

// Reads and checks a command; a malformed or unknown one gives an error and no frame.
CommandOutcome ParseSiteCommand(std::string_view payload, const CatalogueLookup& lookup);

// The answer on velmora/<site>/command/result: {"id":...,"command":"stop","ok":true}, or with
// "ok":false and "error":"...".
std::string EncodeCommandResult(const CommandOutcome& outcome);

// The entry of `name` in the satinfo.ini at `path`, read now: an exact name first, then one that
// matches without regard to case, as the file's own sections do.
std::optional<CatalogueEntry> LookUpSatellite(const std::string& path, const std::string& name);

}  // namespace velmora
