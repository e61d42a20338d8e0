/*
 * Turns INI text into a list of sections, each with its entries in file order, and answers lookups
 * by scanning that list without regard to case. Load reads a whole file into memory and hands it
 * to Parse, which skips lines it cannot place instead of failing. Repeated sections and keys stay
 * in the list, and a lookup takes the first.
 */
#include "settings/ConfigFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "resources/Blanks.h"

namespace velmora {

std::string ConfigFile::PathFromEnvironment() {
    const char* path = std::getenv(kPathVariable);
    return path != nullptr && *path != '\0' ? std::string(path) : std::string(kDefaultPath);
}

ConfigFile ConfigFile::Parse(std::string_view text) {
    ConfigFile config;
    Section* section = nullptr;
    int lineNumber = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = TrimBlanks(text.substr(begin, end - begin));
        // After a last line without a newline this is one past the size, which ends the loop
        // before substr could see it.
        begin = end + 1;
        if (line.empty() || line.starts_with('#') || line.starts_with(';')) {
            continue;
        }
        if (line.starts_with('[')) {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                // A header without its bracket closes the current section, so the entries below it
                // are not credited to the section above.
                section = nullptr;
                continue;
            }
            // For "[ab]" the bracket is at 3, so two characters are taken from position 1; text
            // after the bracket is ignored.
            config.sections_.push_back(
                Section{std::string(TrimBlanks(line.substr(1, close - 1))), lineNumber, {}});
            // push_back may move the sections, so the pointer is taken anew after each one and not
            // kept across it.
            section = &config.sections_.back();
            continue;
        }
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        const std::size_t equals = line.find('=');
        if (section == nullptr || equals == std::string_view::npos) {
            continue;
        }
        section->entries.push_back(Entry{std::string(TrimBlanks(line.substr(0, equals))),
                                         std::string(TrimBlanks(line.substr(equals + 1))),
                                         lineNumber});
    }
    return config;
}

ConfigFile::Loaded ConfigFile::Load(const std::string& path) {
    // Cleared so that an errno left by an earlier call is not reported as the reason here.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Loaded{ConfigFile(), errno != 0 ? errno : ENOENT};
    }
    // A folder opens, and reads as nothing without an error.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return Loaded{ConfigFile(), EISDIR};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets failbit on `text`, not on `in`, and so still loads as an empty
    // configuration.
    if (in.bad()) {
        return Loaded{ConfigFile(), errno != 0 ? errno : EIO};
    }
    return Loaded{Parse(text.str()), 0};
}

const ConfigFile::Section* ConfigFile::Find(std::string_view sectionName) const {
    for (const Section& section : sections_) {
        if (EqualsIgnoringCase(section.name, sectionName)) {
            return &section;
        }
    }
    return nullptr;
}

std::optional<std::string> ConfigFile::Value(std::string_view sectionName,
                                             std::string_view key) const {
    const Section* section = Find(sectionName);
    if (section == nullptr) {
        return std::nullopt;
    }
    for (const Entry& entry : section->entries) {
        if (EqualsIgnoringCase(entry.key, key)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

std::optional<bool> ConfigFile::ParseSwitch(std::string_view text) {
    for (const std::string_view on : {"on", "true", "yes", "1"}) {
        if (EqualsIgnoringCase(text, on)) {
            return true;
        }
    }
    for (const std::string_view off : {"off", "false", "no", "0"}) {
        if (EqualsIgnoringCase(text, off)) {
            return false;
        }
    }
    return std::nullopt;
}

}  // namespace velmora
