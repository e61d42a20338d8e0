#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "telemetry/SiteSnapshot.h"

namespace velmora {

// The payloads of a site's topics, JSON in UTF-8.
//
// velmora/<site>/state (retained):
//   {"site":"roof","time":"2024-03-05T06:07:09.502Z","rate":5,
//    "fields":{"CurrentAzimuth":"180.5","SignalLevel":"5.12",...},"signal_bar":512,
//    "lock":{"locked":true,"text":"Locked satellite","colour":"blue"},
//    "working_state":{"code":29,"text":" Antenna already locked satellite"},
//    "compass":{"enabled":true},"last_event":{"text":"2024-03-05 14:07:09 ...","colour":"blue"},
//    "events_dropped":0}
// Members not reported yet are left out; "time" is when the last report was taken.
// velmora/<site>/event: {"site":"roof","time":"...Z","text":"2024-03-05 14:07:09 ...",
//    "colour":"red"}

// "red", "green", "blue", or "#rrggbb" for any other colour.
std::string ColourName(Rgb colour);
std::optional<Rgb> ColourFromName(std::string_view name);

// RFC 3339 in UTC to the millisecond, "2024-03-05T06:07:09.502Z", and back. Parsing takes any
// fraction of a second and a "Z" or numeric offset, in the years 1970 to 2200.
std::string Rfc3339(SiteSnapshot::TimePoint time);
std::optional<SiteSnapshot::TimePoint> ParseRfc3339(std::string_view text);

std::string EncodeState(std::string_view site, const SiteSnapshot& state);
std::string EncodeEvent(std::string_view site, const SiteEvent& event);

// A state or an event read back; nothing when the payload is not JSON of that form (a member of
// the wrong type, a colour or time that does not parse). Members beyond the form are ignored, so
// a newer gateway's payloads still read.
struct DecodedState {
    std::string site;
    SiteSnapshot state;
};
std::optional<DecodedState> DecodeState(std::string_view payload);
struct DecodedEvent {
    std::string site;
    SiteEvent event;
};
std::optional<DecodedEvent> DecodeEvent(std::string_view payload);

}  // namespace velmora
