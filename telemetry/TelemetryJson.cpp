/*
 * Turns a site's snapshot or one of its events into compact JSON text and reads such text back.
 * Encoding copies the values that are set into a JSON object and dumps it. Decoding parses the
 * payload into an object, then reads members through typed helpers that tell an absent member from
 * one of the wrong type by raising a shared flag; a raised flag discards the whole result. Colours
 * and times go through their own text converters in both directions, and nothing is kept between
 * calls.
 */
#include "telemetry/TelemetryJson.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using Json = nlohmann::json;

// Both ends are inclusive and apply to the year as written, before the offset is taken off:
// 1970-01-01T00:00:00+01:00 is accepted and gives an instant one hour before the epoch.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2200;

constexpr std::pair<Rgb, const char*> kColourNames[] = {
    {kRed, "red"}, {kGreen, "green"}, {kBlue, "blue"}};

Json LineJson(const ColouredLine& line) {
    return Json{{"text", line.text}, {"colour", ColourName(line.colour)}};
}

// The string member `key`, when there is one; sets `bad` when it has another type.
std::optional<std::string> StringMember(const Json& object, const char* key, bool& bad) {
    // An absent member leaves `bad` alone, so the caller decides whether it is required. The flag
    // is raised here but never cleared, which lets several calls share it.
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        bad = true;
        return std::nullopt;
    }
    return found->get<std::string>();
}

// The line itself may be absent, but once present it must be whole: a missing text, a missing
// colour or a colour that does not parse raises `bad` just as a wrong type does.
std::optional<ColouredLine> LineMember(const Json& object, const char* key, bool& bad) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (!found->is_object()) {
        bad = true;
        return std::nullopt;
    }
    const std::optional<std::string> text = StringMember(*found, "text", bad);
    const std::optional<std::string> colour = StringMember(*found, "colour", bad);
    const std::optional<Rgb> rgb = colour ? ColourFromName(*colour) : std::nullopt;
    if (!text || !rgb) {
        bad = true;
        return std::nullopt;
    }
    return ColouredLine{*text, *rgb};
}

// An integer member that fits an int.
std::optional<int> IntMember(const Json& object, const char* key, bool& bad) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (!found->is_number_integer()) {
        bad = true;
        return std::nullopt;
    }
    const auto value = found->get<std::int64_t>();
    // Compared in 64 bits, before the cast: 2147483648 is one past the largest int and is refused
    // rather than narrowed.
    if (value < INT32_MIN || value > INT32_MAX) {
        bad = true;
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<bool> BoolMember(const Json& object, const char* key, bool& bad) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        bad = true;
        return std::nullopt;
    }
    return found->get<bool>();
}

std::optional<Json> ParseObject(std::string_view payload) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    // Arrays and bare values are refused too, since the callers look members up by name.
    Json json = Json::parse(payload, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}

// Reads exactly `count` decimal digits from `at`: "2024" builds up as 2, 20, 202, 2024. A
// non-digit or the end of the text raises `bad` and gives 0, so the result means nothing until
// `bad` has been tested.
int Digits(std::string_view text, std::size_t at, std::size_t count, bool& bad) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            bad = true;
            return 0;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string ColourName(Rgb colour) {
    for (const auto& [rgb, name] : kColourNames) {
        if (rgb == colour) {
            return name;
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// Hex digits may be in either case, and each pair gives one byte: "#ff8000" reads as 15 * 16 + 15
// = 255, then 8 * 16 + 0 = 128, then 0.
std::optional<Rgb> ColourFromName(std::string_view name) {
    for (const auto& [rgb, each] : kColourNames) {
        if (name == each) {
            return rgb;
        }
    }
    if (name.size() != 7 || name[0] != '#') {
        return std::nullopt;
    }
    std::uint8_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        for (const char c : name.substr(1 + 2 * static_cast<std::size_t>(i), 2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        parts[i] = static_cast<std::uint8_t>(value);
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

std::string Rfc3339(SiteSnapshot::TimePoint time) {
    using namespace std::chrono;
    const auto milliseconds = time_point_cast<std::chrono::milliseconds>(time);
    // Rounding down keeps the remainder within 0 to 999 even before 1970: -1 ms becomes second -1
    // plus 999 ms, where truncation would leave a negative remainder.
    const auto seconds = floor<std::chrono::seconds>(milliseconds);
    const std::time_t whole = system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ",
                  static_cast<int>((milliseconds - seconds).count()));
    return text;
}

std::optional<SiteSnapshot::TimePoint> ParseRfc3339(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    bool bad = text.size() < 20 || text[4] != '-' || text[7] != '-' ||
               (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':';
    if (bad) {
        return std::nullopt;
    }
    // A tm counts years from 1900 and months from 0, hence the subtractions; a month written 00
    // becomes -1 and fails the range test below.
    std::tm utc{};
    utc.tm_year = Digits(text, 0, 4, bad) - 1900;
    utc.tm_mon = Digits(text, 5, 2, bad) - 1;
    utc.tm_mday = Digits(text, 8, 2, bad);
    utc.tm_hour = Digits(text, 11, 2, bad);
    utc.tm_min = Digits(text, 14, 2, bad);
    utc.tm_sec = Digits(text, 17, 2, bad);
    // The clock's nanoseconds cover 1678 to 2262; a report time outside this span is no time of
    // ours.
    if (bad || utc.tm_year < kFirstYear - 1900 || utc.tm_year > kLastYear - 1900 ||
        utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 ||
        utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) {
        return std::nullopt;
    }
    // The first character after the seconds; the length test at the top guarantees that it exists.
    std::size_t at = 19;
    std::chrono::nanoseconds fraction{0};
    if (text[at] == '.') {
        ++at;
        // The first digit is worth this many nanoseconds, each next one a tenth of that: ".502"
        // adds 500000000, 0 and 2000000. After nine digits the scale is 0, so further digits are
        // accepted but add nothing.
        long long scale = 100000000;
        const std::size_t begin = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += std::chrono::nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == begin) {
            return std::nullopt;
        }
    }
    int offsetMinutes = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') &&
               text[at + 3] == ':') {
        // Exactly six characters are left here, so both digit pairs lie inside the text. "+08:00"
        // gives 480 minutes, "-03:30" gives -210.
        const int sign = text[at] == '+' ? 1 : -1;
        offsetMinutes = sign * (Digits(text, at + 1, 2, bad) * 60 + Digits(text, at + 4, 2, bad));
        at += 6;
    } else {
        return std::nullopt;
    }
    if (bad || at != text.size()) {
        return std::nullopt;
    }
    // timegm reads the fields as UTC whatever the local time zone; a second of 60 carries into the
    // next minute. The offset is then subtracted: 14:07:09+08:00 becomes 06:07:09 UTC.
    const std::time_t whole = timegm(&utc);
    return std::chrono::time_point_cast<SiteSnapshot::TimePoint::duration>(
        std::chrono::system_clock::from_time_t(whole) + fraction -
        std::chrono::minutes(offsetMinutes));
}

// Rate, fields and the dropped count are written every time, an empty field map as {}; the rest
// depend on their optionals. DecodeState insists on the inner members of "lock" and
// "working_state", so these get false or an empty text when the snapshot lacks them.
std::string EncodeState(std::string_view site, const SiteSnapshot& state) {
    Json json = Json::object();
    json["site"] = site;
    if (state.reportTime) {
        json["time"] = Rfc3339(*state.reportTime);
    }
    json["rate"] = state.rate;
    json["fields"] = state.fields;
    if (state.signalBar) {
        json["signal_bar"] = *state.signalBar;
    }
    if (state.lockPane) {
        Json lock = LineJson(*state.lockPane);
        lock["locked"] = state.locked.value_or(false);
        json["lock"] = std::move(lock);
    }
    if (state.workingState) {
        json["working_state"] =
            Json{{"code", *state.workingState}, {"text", state.workingStateText.value_or("")}};
    }
    if (state.compassEnabled) {
        json["compass"] = Json{{"enabled", *state.compassEnabled}};
    }
    if (state.lastEvent) {
        json["last_event"] = LineJson(*state.lastEvent);
    }
    json["events_dropped"] = state.eventsDropped;
    // Texts come from the decoder as UTF-8; anything else is replaced rather than refused.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// DecodeEvent requires all four members. The time loses what is below a millisecond, so an event
// read back may not compare equal to the one encoded.
std::string EncodeEvent(std::string_view site, const SiteEvent& event) {
    const Json json{{"site", site},
                    {"time", Rfc3339(event.time)},
                    {"text", event.text},
                    {"colour", ColourName(event.colour)}};
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Of the top-level members only the site is required; the others may be absent and keep their
// defaults. Some errors return at once, the rest gather in `bad`, tested at the end, so no
// half-read state gets out.
std::optional<DecodedState> DecodeState(std::string_view payload) {
    const std::optional<Json> json = ParseObject(payload);
    if (!json) {
        return std::nullopt;
    }
    bool bad = false;
    DecodedState decoded;
    const std::optional<std::string> site = StringMember(*json, "site", bad);
    if (!site) {
        return std::nullopt;
    }
    decoded.site = *site;
    SiteSnapshot& state = decoded.state;
    if (const std::optional<std::string> time = StringMember(*json, "time", bad)) {
        state.reportTime = ParseRfc3339(*time);
        // Keeps an error raised earlier; assigning the second test alone would clear it.
        bad = bad || !state.reportTime;
    }
    if (const auto rate = json->find("rate"); rate != json->end()) {
        if (!rate->is_number() || !std::isfinite(rate->get<double>()) || rate->get<double>() < 0) {
            return std::nullopt;
        }
        state.rate = rate->get<double>();
    }
    if (const auto fields = json->find("fields"); fields != json->end()) {
        if (!fields->is_object()) {
            return std::nullopt;
        }
        for (const auto& [key, value] : fields->items()) {
            if (!value.is_string()) {
                return std::nullopt;
            }
            state.fields[key] = value.get<std::string>();
        }
    }
    state.signalBar = IntMember(*json, "signal_bar", bad);
    state.lockPane = LineMember(*json, "lock", bad);
    if (state.lockPane) {
        // at() throws for a missing member, but a lock pane was just read, so "lock" exists and is
        // an object.
        state.locked = BoolMember(json->at("lock"), "locked", bad);
        bad = bad || !state.locked;
    }
    if (const auto working = json->find("working_state"); working != json->end()) {
        if (!working->is_object()) {
            return std::nullopt;
        }
        state.workingState = IntMember(*working, "code", bad);
        state.workingStateText = StringMember(*working, "text", bad);
        bad = bad || !state.workingState || !state.workingStateText;
    }
    if (const auto compass = json->find("compass"); compass != json->end()) {
        if (!compass->is_object()) {
            return std::nullopt;
        }
        state.compassEnabled = BoolMember(*compass, "enabled", bad);
    }
    state.lastEvent = LineMember(*json, "last_event", bad);
    if (const auto dropped = json->find("events_dropped"); dropped != json->end()) {
        // The parser holds a whole number without a minus sign as unsigned, so 0 passes while -1
        // and 1.5 do not.
        if (!dropped->is_number_unsigned()) {
            return std::nullopt;
        }
        state.eventsDropped = dropped->get<std::uint64_t>();
    }
    if (bad) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<DecodedEvent> DecodeEvent(std::string_view payload) {
    const std::optional<Json> json = ParseObject(payload);
    if (!json) {
        return std::nullopt;
    }
    bool bad = false;
    const std::optional<std::string> site = StringMember(*json, "site", bad);
    const std::optional<std::string> time = StringMember(*json, "time", bad);
    const std::optional<std::string> text = StringMember(*json, "text", bad);
    const std::optional<std::string> colour = StringMember(*json, "colour", bad);
    if (bad || !site || !time || !text || !colour) {
        return std::nullopt;
    }
    const std::optional<SiteSnapshot::TimePoint> at = ParseRfc3339(*time);
    const std::optional<Rgb> rgb = ColourFromName(*colour);
    if (!at || !rgb) {
        return std::nullopt;
    }
    return DecodedEvent{*site, SiteEvent{*text, *rgb, *at}};
}

}  // namespace velmora
