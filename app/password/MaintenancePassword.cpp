#include "app/password/MaintenancePassword.h"

#include <crypt.h>
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "catalogue/AtomicFile.h"
#include "resources/Blanks.h"

namespace velmora {
namespace {

constexpr std::string_view kSection = "maintenance";
constexpr std::string_view kKey = "MaintenancePassword";
constexpr char kYescryptPrefix[] = "$y$";
constexpr std::string_view kYescrypt = kYescryptPrefix;
constexpr std::string_view kSha512 = "$6$";
constexpr mode_t kConfigMode = 0644;

// Where the key is, and where a missing key would go, in one pass over the file's lines.
struct KeyPlace {
    // The key's line without its line end, when the key is there.
    std::optional<std::pair<std::size_t, std::size_t>> keyLine;
    // Just after the last non-blank line of the first [maintenance] section, when there is one.
    std::optional<std::size_t> sectionEnd;
    std::string_view value;
};

KeyPlace FindKey(std::string_view text) {
    KeyPlace place;
    bool inSection = false;
    bool firstSectionDone = false;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r') {
            --end;
        }
        const std::string_view line = TrimBlanks(text.substr(begin, end - begin));
        if (line.starts_with('[') && line.find(']') != std::string_view::npos) {
            if (inSection) {
                firstSectionDone = true;
            }
            const std::string_view name = TrimBlanks(line.substr(1, line.find(']') - 1));
            inSection = EqualsIgnoringCase(name, kSection);
            if (inSection && !firstSectionDone) {
                place.sectionEnd = next;
            }
        } else if (inSection && !line.empty()) {
            if (!firstSectionDone) {
                place.sectionEnd = next;
            }
            const std::size_t equals = line.find('=');
            if (!line.starts_with('#') && !line.starts_with(';') &&
                equals != std::string_view::npos &&
                EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), kKey)) {
                place.keyLine = std::make_pair(begin, end);
                place.value = TrimBlanks(line.substr(equals + 1));
                return place;
            }
        }
        begin = next;
    }
    return place;
}

// crypt(3) of `word` with `setting` (a full hash or a fresh setting); nothing when it fails.
std::optional<std::string> Crypt(std::string_view word, const std::string& setting) {
    std::string phrase(word);
    auto data = std::make_unique<crypt_data>();
    const char* result =
        crypt_rn(phrase.c_str(), setting.c_str(), data.get(), static_cast<int>(sizeof *data));
    std::optional<std::string> hash;
    if (result != nullptr) {
        hash = std::string(result);
    }
    // The work area and the copy hold the word.
    explicit_bzero(data.get(), sizeof *data);
    explicit_bzero(phrase.data(), phrase.size());
    return hash;
}

// crypt(3) of `word` with the settings of `hash`; nothing unless the result has the hash's own
// form: the same settings and salt and a hash part of the same length. A stored hash that fails
// this can never match any word, so it counts as no password at all.
std::optional<std::string> CheckedCrypt(std::string_view word, std::string_view hash) {
    std::optional<std::string> result = Crypt(word, std::string(hash));
    const std::size_t settingEnd = hash.rfind('$');
    if (!result.has_value() || result->size() != hash.size() ||
        settingEnd == std::string_view::npos ||
        std::string_view(*result).substr(0, settingEnd) != hash.substr(0, settingEnd)) {
        return std::nullopt;
    }
    return result;
}

bool HasUsableForm(std::string_view hash) {
    const auto allowed = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.' || c == '/' || c == '$' || c == '=';
    };
    const std::size_t hashPart = hash.rfind('$');
    return (hash.starts_with(kYescrypt) || hash.starts_with(kSha512)) &&
           std::all_of(hash.begin(), hash.end(), allowed) && hashPart + 1 < hash.size() &&
           hash.substr(hashPart + 1).find('=') == std::string_view::npos;
}

bool AcceptableWord(std::string_view word) {
    return !word.empty() && word.size() <= MaintenancePassword::kMaxWordBytes &&
           word.find('\0') == std::string_view::npos;
}

// Equal strings take as long to compare as strings that differ in their last byte.
bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

MaintenancePassword::MaintenancePassword(std::string configPath)
    : configPath_(std::move(configPath)) {}

bool MaintenancePassword::IsSet() const {
    std::string text;
    if (AtomicFile::Read(configPath_, text) != 0) {
        return false;
    }
    const std::optional<std::string> hash = FindHash(text);
    return hash.has_value() && IsUsableHash(*hash);
}

MaintenancePassword::Verdict MaintenancePassword::Verify(std::string_view word) const {
    std::string text;
    if (AtomicFile::Read(configPath_, text) != 0) {
        return Verdict::NotSet;
    }
    const std::optional<std::string> hash = FindHash(text);
    if (!hash.has_value() || !HasUsableForm(*hash)) {
        return Verdict::NotSet;
    }
    // One crypt(3) run answers both questions: whether the hash is usable, and the word's hash.
    const bool acceptable = AcceptableWord(word);
    const std::optional<std::string> typed = CheckedCrypt(acceptable ? word : "", *hash);
    if (!typed.has_value()) {
        return Verdict::NotSet;
    }
    return acceptable && ConstantTimeEquals(*typed, *hash) ? Verdict::Accepted : Verdict::Refused;
}

MaintenancePassword::SetResult MaintenancePassword::Set(std::string_view word) const {
    if (!AcceptableWord(word)) {
        return {Failure::Hash, EINVAL};
    }
    std::string text;
    if (const int error = AtomicFile::Read(configPath_, text); error != 0 && error != ENOENT) {
        return {Failure::Read, error};
    }
    errno = 0;
    const std::optional<std::string> hash = MakeHash(word);
    if (!hash.has_value()) {
        return {Failure::Hash, errno != 0 ? errno : EINVAL};
    }
    if (const int error = AtomicFile::Replace(configPath_, WithHash(text, *hash), kConfigMode);
        error != 0) {
        return {Failure::Write, error};
    }
    return {};
}

std::optional<std::string> MaintenancePassword::FindHash(std::string_view configText) {
    const KeyPlace place = FindKey(configText);
    if (!place.keyLine.has_value()) {
        return std::nullopt;
    }
    return std::string(place.value);
}

std::string MaintenancePassword::WithHash(std::string_view configText, std::string_view hash) {
    const std::string line = std::string(kKey) + " = " + std::string(hash);
    const KeyPlace place = FindKey(configText);
    if (place.keyLine.has_value()) {
        const auto [begin, end] = *place.keyLine;
        return std::string(configText.substr(0, begin)) + line +
               std::string(configText.substr(end));
    }
    if (place.sectionEnd.has_value()) {
        std::string before(configText.substr(0, *place.sectionEnd));
        if (!before.ends_with('\n')) {
            before += '\n';
        }
        return before + line + '\n' + std::string(configText.substr(*place.sectionEnd));
    }
    std::string text(configText);
    if (!text.empty()) {
        text += text.ends_with('\n') ? "\n" : "\n\n";
    }
    return text + '[' + std::string(kSection) + "]\n" + line + '\n';
}

bool MaintenancePassword::IsUsableHash(std::string_view hash) {
    return HasUsableForm(hash) && CheckedCrypt("", hash).has_value();
}

std::optional<std::string> MaintenancePassword::MakeHash(std::string_view word) {
    if (!AcceptableWord(word)) {
        errno = EINVAL;
        return std::nullopt;
    }
    char buffer[CRYPT_GENSALT_OUTPUT_SIZE];
    // Cost 0 is the library's default for yescrypt; the salt comes from the system's randomness.
    if (crypt_gensalt_rn(kYescryptPrefix, 0, nullptr, 0, buffer, sizeof buffer) == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::string> hash = Crypt(word, std::string(buffer));
    if (hash.has_value() && hash->starts_with(kYescrypt)) {
        return hash;
    }
    if (errno == 0) {
        errno = EINVAL;
    }
    return std::nullopt;
}

}  // namespace velmora
