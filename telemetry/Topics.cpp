/*
 * Builds and takes apart a site's MQTT topics, velmora/<site>/<kind>. One table of kinds serves
 * both directions, so a kind added there can be both built and parsed. Building does not check the
 * site name; parsing does, and gives nothing for a name that breaks the rules or a kind not in the
 * table.
 */
#include "telemetry/Topics.h"

#include <array>
#include <utility>

namespace velmora {
namespace {

constexpr std::string_view kRoot = "velmora/";
// Counted in bytes, not characters: a two-byte letter uses two.
constexpr std::size_t kMaxSiteName = 64;

constexpr std::array<std::pair<SiteTopic, std::string_view>, 5> kKinds = {{
    {SiteTopic::State, "state"},
    {SiteTopic::Event, "event"},
    {SiteTopic::Availability, "availability"},
    {SiteTopic::Command, "command"},
    {SiteTopic::CommandResult, "command/result"},
}};

std::string_view KindName(SiteTopic kind) {
    for (const auto& [each, name] : kKinds) {
        if (each == kind) {
            return name;
        }
    }
    return {};
}

// True for well-formed UTF-8 without overlong forms or surrogates.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Tested before the continuation bytes are read, so a sequence cut off at the end is
        // refused without reading past it.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length. C3 A9 gives (3 << 6) | 0x29 = 0xE9, not below
        // 0x80, and passes; C0 80 gives 0 and is refused as overlong.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

bool IsValidSiteName(std::string_view site) {
    if (site.empty() || site.size() > kMaxSiteName || !IsUtf8(site)) {
        return false;
    }
    for (const char c : site) {
        const auto byte = static_cast<unsigned char>(c);
        // A slash would shift the split in ParseTopic, and + and # are MQTT wildcards. The
        // comparison is unsigned so that the bytes of non-ASCII letters, 0x80 and up, pass.
        if (byte <= 0x20 || byte == 0x7F || c == '/' || c == '+' || c == '#') {
            return false;
        }
    }
    return true;
}

std::string TopicOf(std::string_view site, SiteTopic kind) {
    std::string topic(kRoot);
    topic += site;
    topic += '/';
    topic += KindName(kind);
    return topic;
}

std::string EverySite(SiteTopic kind) {
    // The + matches one topic level, which makes this a filter to subscribe with; ParseTopic
    // refuses it as a site name.
    return TopicOf("+", kind);
}

std::optional<ParsedTopic> ParseTopic(std::string_view topic) {
    if (!topic.starts_with(kRoot)) {
        return std::nullopt;
    }
    topic.remove_prefix(kRoot.size());
    // Only the first slash splits: velmora/roof/command/result gives the site roof and the rest
    // command/result, which is compared whole and so is not taken for command.
    const std::size_t slash = topic.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view site = topic.substr(0, slash);
    const std::string_view rest = topic.substr(slash + 1);
    if (!IsValidSiteName(site)) {
        return std::nullopt;
    }
    for (const auto& [kind, name] : kKinds) {
        if (rest == name) {
            return ParsedTopic{std::string(site), kind};
        }
    }
    return std::nullopt;
}

}  // namespace velmora
