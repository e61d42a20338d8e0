/*
 * Turns a JSON payload into a frame for the link or a refusal, and the outcome into the JSON
 * answer. ParseSiteCommand fills a single CommandOutcome as it reads, so a refusal carries
 * whatever was understood before it. A search asks the caller's lookup for the satellite, and
 * LookUpSatellite answers such a question from a catalogue file. The answer's "ok" is just an
 * empty error text, so a refusal must give a reason.
 */
#include "tools/gateway/SiteCommand.h"

#include <vector>

#include "catalogue/CatalogueKeys.h"
#include "protocol/Polarization.h"
#include "resources/Blanks.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

// The highest satellite number the link can carry distinctly.
constexpr int kLastAddressableSatellite = 255;

struct PolarizationKey {
    char letter;
    Polarization polarization;
};

constexpr PolarizationKey kPolarizations[] = {
    {'H', Polarization::Horizontal},
    {'V', Polarization::Vertical},
    {'L', Polarization::LeftCircular},
    {'R', Polarization::RightCircular},
};

// Keeps the id and command already read, so the sender can match the refusal to its request, and
// drops the frame so that none goes out beside an error.
CommandOutcome Refused(CommandOutcome outcome, std::string error) {
    outcome.frame.reset();
    outcome.error = std::move(error);
    return outcome;
}

std::string Trimmed(const std::string& text) {
    return std::string(TrimBlanks(text, " \t\r\n"));
}

CommandOutcome Search(CommandOutcome outcome, const Json& json, const CatalogueLookup& lookup) {
    const auto satellite = json.find("satellite");
    if (satellite == json.end() || !satellite->is_string() ||
        satellite->get<std::string>().empty()) {
        return Refused(std::move(outcome), "search needs \"satellite\": a name of the catalogue");
    }
    // H stands only when the key is absent. Once it is present the choice starts from nothing, so
    // "v", "HV" or a number is refused instead of searching on H.
    const PolarizationKey* chosen = &kPolarizations[0];
    if (const auto polarization = json.find("polarization"); polarization != json.end()) {
        chosen = nullptr;
        if (polarization->is_string() && polarization->get<std::string>().size() == 1) {
            const char letter = polarization->get<std::string>()[0];
            for (const PolarizationKey& key : kPolarizations) {
                if (key.letter == letter) {
                    chosen = &key;
                }
            }
        }
        if (chosen == nullptr) {
            return Refused(std::move(outcome), "\"polarization\" takes H, V, L or R");
        }
    }
    const std::string name = satellite->get<std::string>();
    // Calling an empty std::function would throw, so a missing lookup counts as a satellite not
    // found.
    const std::optional<CatalogueEntry> entry = lookup ? lookup(name) : std::nullopt;
    if (!entry) {
        return Refused(std::move(outcome), "no satellite '" + name + "' in the catalogue");
    }
    // The index counts from 0: 255, the 256th satellite, still passes and 256 is refused.
    if (entry->index > kLastAddressableSatellite) {
        return Refused(std::move(outcome),
                       "'" + name +
                           "' lies beyond the first 256 satellites of the catalogue, "
                           "which are all the link can address");
    }
    SearchRequest request;
    request.mode = SearchMode::Direct;
    request.sourceIndex = entry->index;
    request.targetIndex = entry->index;
    request.sourcePosition = Trimmed(entry->position);
    request.targetPosition = request.sourcePosition;
    request.sourcePolarization = chosen->polarization;
    request.targetPolarization = chosen->polarization;
    // The polarization's enum value is the array index here and in LookUpSatellite, which fills
    // the array; the two must stay in step.
    request.beaconFrequency =
        Trimmed(entry->beaconFrequencies[static_cast<std::size_t>(chosen->polarization)]);
    outcome.frame = BuildSearchTarget(request);
    if (!outcome.frame) {
        return Refused(std::move(outcome), "the catalogue entry of '" + name +
                                               "' has no usable orbital position or beacon "
                                               "frequency for that polarization");
    }
    return outcome;
}

}  // namespace

CommandOutcome ParseSiteCommand(std::string_view payload, const CatalogueLookup& lookup) {
    CommandOutcome outcome;
    // Checked before parsing, so this refusal carries neither id nor command. Exactly 4096 bytes
    // still pass.
    if (payload.size() > kMaxCommandSize) {
        return Refused(std::move(outcome), "malformed command: longer than 4096 bytes");
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches together with arrays and bare values.
    const Json json = Json::parse(payload, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return Refused(std::move(outcome), "malformed command: not a JSON object");
    }
    // Read before the command, so that later refusals can give it back. An explicit null is
    // refused, while a missing id is fine.
    if (const auto id = json.find("id"); id != json.end()) {
        if (!id->is_string() && !id->is_number()) {
            return Refused(std::move(outcome),
                           "malformed command: \"id\" must be a string or a "
                           "number");
        }
        outcome.id = *id;
    }
    const auto command = json.find("command");
    if (command == json.end() || !command->is_string()) {
        return Refused(std::move(outcome), "malformed command: no \"command\" text");
    }
    // Stored before it is recognised, so the answer to an unknown command names it too.
    outcome.command = command->get<std::string>();
    if (outcome.command == "stop") {
        outcome.frame = BuildSimpleCommand(CommandCode::Stop);
        return outcome;
    }
    if (outcome.command == "stow") {
        outcome.frame = BuildSimpleCommand(CommandCode::Stow);
        return outcome;
    }
    if (outcome.command == "search") {
        return Search(std::move(outcome), json, lookup);
    }
    return Refused(std::move(outcome),
                   "unknown command '" + outcome.command + "' (stop, stow and search are known)");
}

std::string EncodeCommandResult(const CommandOutcome& outcome) {
    Json json = Json::object();
    if (!outcome.id.is_null()) {
        json["id"] = outcome.id;
    }
    if (!outcome.command.empty()) {
        json["command"] = outcome.command;
    }
    json["ok"] = outcome.error.empty();
    if (!outcome.error.empty()) {
        json["error"] = outcome.error;
    }
    // Written compactly on one line; bytes that are not valid UTF-8 are replaced, where the
    // default handler would throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The index returned is the name's place in ListNames, which Search puts into the request. With
// the names "ABC" and "abc", asking for "abc" gives 1, because the exact pass runs over the whole
// list before case is ignored. Within a pass the first match wins.
std::optional<CatalogueEntry> LookUpSatellite(const std::string& path, const std::string& name) {
    if (path.empty()) {
        return std::nullopt;
    }
    SatelliteCatalogue catalogue;
    if (catalogue.Bind(path) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    catalogue.ListNames(names);
    int found = -1;
    for (std::size_t i = 0; i < names.size() && found < 0; ++i) {
        if (names[i] == name) {
            found = static_cast<int>(i);
        }
    }
    // Runs only when the exact pass found nothing, since the loop condition also tests found.
    for (std::size_t i = 0; i < names.size() && found < 0; ++i) {
        if (EqualsIgnoringCase(names[i], name)) {
            found = static_cast<int>(i);
        }
    }
    if (found < 0) {
        return std::nullopt;
    }
    const std::string& section = names[static_cast<std::size_t>(found)];
    CatalogueEntry entry;
    entry.index = found;
    entry.name = section;
    entry.position = catalogue.ReadValue(section, kPositionKey);
    for (const PolarizationKey& key : kPolarizations) {
        entry.beaconFrequencies[static_cast<std::size_t>(key.polarization)] =
            catalogue.ReadValue(section, BeaconFrequencyKey(key.polarization));
    }
    return entry;
}

}  // namespace velmora
