#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/ConfigFile.h"

namespace velmora {

// The console's recording settings, section [recording] of the configuration file:
//
//     [recording]
//     # off stops recording (also yes/no, true/false, 1/0)
//     enabled = on
//     # the most the recordings take together, in MiB (1 to 1048576)
//     size_cap_mib = 200
//
// The first line of a key counts. A value that cannot be, or a key the section does not know, is
// a Problem for the console to tell; the default stands in its place. Plain C++.
struct RecordingConfig {
    static constexpr char kSection[] = "recording";
    static constexpr char kEnabledKey[] = "enabled";
    static constexpr char kSizeCapKey[] = "size_cap_mib";
    static constexpr std::uint64_t kDefaultSizeCapMib = 200;
    static constexpr std::uint64_t kMostSizeCapMib = 1024 * 1024;

    struct Problem {
        enum class Kind {
            BadValue,    // `key` = `value` on `line` cannot be; `fallback` is used
            UnknownKey,  // `key` on `line` is not a setting of the section
        };
        Kind kind = Kind::BadValue;
        int line = 0;
        std::string key;  // as written
        std::string value;
        std::string fallback;  // the default's text, as the file would give it
    };

    bool enabled = true;
    std::uint64_t sizeCapMib = kDefaultSizeCapMib;
    std::vector<Problem> problems;

    std::uint64_t SizeCapBytes() const { return sizeCapMib * 1024 * 1024; }

    // The settings in `file`; the defaults when it has no such section.
    static RecordingConfig Read(const ConfigFile& file);
};

}  // namespace velmora
