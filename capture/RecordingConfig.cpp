/*
 * Turns the recording section of a parsed configuration file into settings. Read starts from the
 * defaults and overwrites a field only with a value that parses, so a bad value leaves its default
 * in place and adds an entry to problems. Key names match without regard to case.
 */
#include "capture/RecordingConfig.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Digits only, no sign or blank, within the cap's range.
bool ParseSizeCap(std::string_view text, std::uint64_t& mib) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    // The empty test comes first because front() needs a character. The end test turns away
    // trailing text: "200 MB" parses to 200 but stops at the blank. On failure mib stays
    // untouched, which Read relies on to keep the default.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
        read.ec != std::errc() || read.ptr != end || value == 0 ||
        value > RecordingConfig::kMostSizeCapMib) {
        return false;
    }
    mib = value;
    return true;
}

}  // namespace

RecordingConfig RecordingConfig::Read(const ConfigFile& file) {
    RecordingConfig config;
    const ConfigFile::Section* section = file.Find(kSection);
    if (section == nullptr) {
        return config;
    }
    bool enabledSeen = false;
    bool sizeCapSeen = false;
    for (const ConfigFile::Entry& entry : section->entries) {
        const auto bad = [&](std::string fallback) {
            config.problems.push_back(
                {Problem::Kind::BadValue, entry.line, entry.key, entry.value, std::move(fallback)});
        };
        if (SameName(entry.key, kEnabledKey)) {
            // Marked as seen before the value is judged, so after a bad first line a later good
            // one is skipped too, without a problem.
            if (std::exchange(enabledSeen, true)) {
                continue;
            }
            if (const std::optional<bool> on = ConfigFile::ParseSwitch(entry.value)) {
                config.enabled = *on;
            } else {
                bad("on");
            }
        } else if (SameName(entry.key, kSizeCapKey)) {
            if (std::exchange(sizeCapSeen, true)) {
                continue;
            }
            if (!ParseSizeCap(entry.value, config.sizeCapMib)) {
                bad(std::to_string(kDefaultSizeCapMib));
            }
        } else {
            config.problems.push_back(
                {Problem::Kind::UnknownKey, entry.line, entry.key, entry.value, {}});
        }
    }
    return config;
}

}  // namespace velmora
