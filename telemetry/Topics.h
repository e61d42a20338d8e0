#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The MQTT topics of a site: velmora/<site>/state, /event, /availability, /command and
// /command/result.
enum class SiteTopic { State, Event, Availability, Command, CommandResult };

// What velmora/<site>/availability holds.
inline constexpr char kOnline[] = "online";
inline constexpr char kLinkLost[] = "link-lost";
inline constexpr char kOffline[] = "offline";

// True when `site` can be one level of a topic: not empty, at most 64 bytes, valid UTF-8 without
// "/", "+", "#", control characters or blanks, so it names exactly one site in every topic.
bool IsValidSiteName(std::string_view site);

// "velmora/<site>/<kind>".
std::string TopicOf(std::string_view site, SiteTopic kind);

// The topic filter of one kind for every site: "velmora/+/state".
std::string EverySite(SiteTopic kind);

struct ParsedTopic {
    std::string site;
    SiteTopic kind;
};

// The site and kind of a topic of this scheme; nothing for any other topic.
std::optional<ParsedTopic> ParseTopic(std::string_view topic);

}  // namespace velmora
