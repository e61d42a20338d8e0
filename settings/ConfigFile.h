#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The configuration file of the console and of the gateway: an INI text of sections and keys in
// UTF-8. Section and key names are matched without regard to case (the name after a section's
// first word, as in "[site roof]", keeps its case); lines that start with "#" or ";" are comments;
// values are taken without surrounding blanks; CR LF line ends are read too. Read-only: each
// feature reads its own section. Plain C++ without Qt; no state besides what was read.
class ConfigFile {
public:
    static constexpr char kDefaultPath[] = "/etc/velmora/velmora.conf";
    static constexpr char kPathVariable[] = "VELMORA_CONFIG";

    struct Entry {
        std::string key;
        std::string value;
        int line = 0;  // 1-based, for messages that name the line
    };
    struct Section {
        std::string name;  // as written between the brackets, without surrounding blanks
        int line = 0;
        std::vector<Entry> entries;  // in file order; a repeated key is kept as written
    };

    // The path in VELMORA_CONFIG when it is set and not empty, otherwise kDefaultPath.
    static std::string PathFromEnvironment();

    // The sections of `text`. Entries before the first section header are left out, as are lines
    // that are neither a header, a comment nor "key = value".
    static ConfigFile Parse(std::string_view text);

    // Reads and parses the file at `path`. A file that does not exist reads as an empty
    // configuration with `error` ENOENT; another failure (EISDIR for a folder) also leaves it
    // empty with its errno.
    struct Loaded;
    static Loaded Load(const std::string& path);

    const std::vector<Section>& Sections() const { return sections_; }
    // The first section of that name; nullptr when there is none.
    const Section* Find(std::string_view sectionName) const;
    // The first value of `key` in the first section named `sectionName`.
    std::optional<std::string> Value(std::string_view sectionName, std::string_view key) const;

    // "on", "true", "yes", "1" and "off", "false", "no", "0", without regard to case; nothing for
    // any other text.
    static std::optional<bool> ParseSwitch(std::string_view text);

private:
    std::vector<Section> sections_;
};

struct ConfigFile::Loaded {
    ConfigFile file;
    int error = 0;  // the errno of the failed read; 0 when the file was read
};

}  // namespace velmora
