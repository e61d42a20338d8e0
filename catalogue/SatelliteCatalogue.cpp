#include "catalogue/SatelliteCatalogue.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "catalogue/AtomicFile.h"
#include "catalogue/ProfileFile.h"
#include "resources/GbkCodec.h"

namespace velmora {
namespace {

// The default of the existence test of WriteValue. A stored value equal to it also counts as an
// absent key, exactly as the console on Windows behaves.
constexpr std::string_view kNoneValue = "!*&*none-value*&!*";

bool Contains(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

bool HasOuterBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\v\f";
    return !text.empty() && (Contains(text.substr(0, 1), kBlanks) ||
                             Contains(text.substr(text.size() - 1), kBlanks));
}

// 0 when the name, key and value read back from the file exactly as given, otherwise the
// kRefused code of the first fault found.
int CheckStorable(std::string_view name, std::string_view key, std::string_view value) {
    if (name.empty() || key.empty()) {
        return kRefusedEmpty;
    }
    constexpr std::string_view kLineBreaks("\r\n\0", 3);
    if (Contains(name, kLineBreaks) || Contains(key, kLineBreaks) || Contains(value, kLineBreaks)) {
        return kRefusedLineBreak;
    }
    if (Contains(name, "[]")) {
        return kRefusedBracketInName;
    }
    if (Contains(key, "=") || key.front() == ';' || key.front() == '[') {
        return kRefusedKeySyntax;
    }
    if (HasOuterBlanks(name) || HasOuterBlanks(key)) {
        return kRefusedBlanks;
    }
    const std::optional<std::string> gbkName = Utf8ToGbk(name);
    const std::optional<std::string> gbkValue = Utf8ToGbk(value);
    if (!gbkName || !gbkValue || !Utf8ToGbk(key)) {
        return kRefusedNotGbk;
    }
    if (gbkName->size() > ProfileFile::kMaxTextBytes ||
        gbkValue->size() > ProfileFile::kMaxTextBytes) {
        return kRefusedTooLong;
    }
    return 0;
}

// The bound file's contents; a file that is missing or cannot be read gives an empty catalogue.
ProfileFile ReadForLookup(const std::string& path) {
    std::string bytes;
    if (path.empty() || AtomicFile::Read(path, bytes) != 0) {
        return ProfileFile();
    }
    return ProfileFile(bytes);
}

}  // namespace

int SatelliteCatalogue::Bind(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return 1;
    }
    path_ = path;
    return 0;
}

int SatelliteCatalogue::ListNames(std::vector<std::string>& names) {
    names = ReadForLookup(path_).SectionNames();
    return static_cast<int>(names.size());
}

std::string SatelliteCatalogue::ReadValue(const std::string& name, const std::string& key) {
    return ReadForLookup(path_).GetString(name, key).value_or(std::string());
}

int SatelliteCatalogue::WriteValue(const std::string& name, const std::string& key,
                                   const std::string& value, bool create) {
    if (const int refusal = CheckStorable(name, key, value); refusal != 0) {
        return refusal;
    }
    if (path_.empty()) {
        return ENOENT;
    }
    std::string bytes;
    // A file that has gone since Bind is written anew; one that cannot be read must not be
    // replaced by a file that holds only this key.
    if (const int error = AtomicFile::Read(path_, bytes); error != 0 && error != ENOENT) {
        return error;
    }
    ProfileFile file(bytes);
    if (!create && file.GetString(name, key).value_or(std::string(kNoneValue)) == kNoneValue) {
        return 1;
    }
    if (!file.SetString(name, key, value)) {
        return kRefusedNotGbk;
    }
    return AtomicFile::Replace(path_, file.Bytes());
}

int SatelliteCatalogue::DeleteSatellite(const std::string& name) {
    if (path_.empty()) {
        return ENOENT;
    }
    std::string bytes;
    if (const int error = AtomicFile::Read(path_, bytes); error != 0) {
        return error == ENOENT ? 0 : error;
    }
    ProfileFile file(bytes);
    if (!file.DeleteSection(name)) {
        return 0;
    }
    return AtomicFile::Replace(path_, file.Bytes());
}

}  // namespace velmora
