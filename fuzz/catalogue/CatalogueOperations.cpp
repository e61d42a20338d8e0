// The satellite catalogue on arbitrary file bytes, then listing, reading, writing and deleting
// with names, keys and values from the input, on a real file in a temporary directory. Holds the
// catalogue to its promises: a write that succeeds reads back exactly and changes nothing outside
// its section, a refused or failed write leaves the file byte for byte as it was, no temporary
// file and no descriptor is left behind.
//
// A change of several steps (a rename: removal, then a write under the new name) is held to
// reaching the file exactly as the same calls one by one would leave it, or not at all.
//
// Input: the file's bytes, then operations, each after a 0x1E byte: an operation letter and up to
// three fields (name, key, value) separated by 0x1F bytes. L lists, R reads, W writes with create
// true, w with create false, D deletes, M renames `name` to `value` and writes `key` there, X
// removes the file; other letters are taken modulo 7. A name field of 0x1D and one byte n stands
// for the n-th listed name.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AtomicFile.h"
#include "catalogue/SatelliteCatalogue.h"
#include "fuzz/support/FuzzCheck.h"
#include "resources/GbkCodec.h"

namespace velmora {
namespace {

constexpr char kOperationSeparator = '\x1E';
constexpr char kFieldSeparator = '\x1F';
constexpr char kListedName = '\x1D';
constexpr int kMaxOperations = 16;
constexpr std::string_view kNoneValue = "!*&*none-value*&!*";

std::string NewTemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/velmora-fuzz-catalogue-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "no temporary directory");
    return pattern;
}

const std::string& Directory() {
    static const std::string directory = NewTemporaryDirectory();
    return directory;
}

// Where a change of several steps is made again one call after the other, for comparison.
const std::string& ReferenceDirectory() {
    static const std::string directory = NewTemporaryDirectory();
    return directory;
}

// The file's bytes, or nothing when there is no file.
std::optional<std::string> Contents(const std::string& path) {
    std::string bytes;
    const int error = AtomicFile::Read(path, bytes);
    FUZZ_CHECK(error == 0 || error == ENOENT, "the catalogue cannot be read back");
    return error == 0 ? std::optional<std::string>(bytes) : std::nullopt;
}

void Store(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot write the input file");
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
               "cannot write the input file");
    ::close(fd);
}

std::size_t CountEntries(const char* directory) {
    DIR* listing = ::opendir(directory);
    FUZZ_CHECK(listing != nullptr, "cannot list a directory");
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        count += name != "." && name != ".." ? 1 : 0;
    }
    ::closedir(listing);
    return count;
}

// Where the sections of a file lie, found the way the private-profile format is written down,
// independently of the catalogue's own parser: a line (up to LF, a CR before it belonging to the
// line end) whose first non-blank byte is "[" and which holds a "]" later on, the second byte of
// a GBK double-byte character never counting, is a header; the name between "[" and the last
// "]", trimmed.
struct Section {
    std::size_t begin;  // offset of the header line
    std::size_t end;    // offset of the next header line, or the file's size
    std::string name;   // UTF-8
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<Section> Sections(std::string_view bytes) {
    std::vector<Section> sections;
    for (std::size_t lineStart = 0; lineStart < bytes.size();) {
        std::size_t lineEnd = bytes.find('\n', lineStart);
        const std::size_t next = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
        lineEnd = lineEnd == std::string_view::npos ? bytes.size() : lineEnd;
        if (lineEnd > lineStart && bytes[lineEnd - 1] == '\r' && lineEnd < bytes.size()) {
            --lineEnd;
        }
        std::string_view line = bytes.substr(lineStart, lineEnd - lineStart);
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        if (first < line.size() && line[first] == '[') {
            std::size_t close = std::string_view::npos;
            for (std::size_t i = first + 1; i < line.size();) {
                const auto byte = static_cast<unsigned char>(line[i]);
                if (line[i] == ']') {
                    close = i;
                }
                i += byte >= 0x81 && byte <= 0xFE && i + 1 < line.size() ? 2 : 1;
            }
            if (close != std::string_view::npos) {
                std::string_view name = line.substr(first + 1, close - first - 1);
                while (!name.empty() && IsBlank(name.front())) {
                    name.remove_prefix(1);
                }
                while (!name.empty() && IsBlank(name.back())) {
                    name.remove_suffix(1);
                }
                if (!sections.empty()) {
                    sections.back().end = lineStart;
                }
                sections.push_back({lineStart, bytes.size(), GbkToUtf8Lossy(name)});
            }
        }
        lineStart = next;
    }
    return sections;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<Section> FindSection(std::string_view bytes, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    for (const Section& section : Sections(bytes)) {
        if (SameIgnoringAsciiCase(section.name, name)) {
            return section;
        }
    }
    return std::nullopt;
}

bool IsRefusal(int result) {
    return result >= kRefusedEmpty && result <= kRefusedUndecodableName;
}

bool HasReplacementCharacter(std::string_view name) {
    return name.find("\xEF\xBF\xBD") != std::string_view::npos;
}

// The rename `name` -> `newName` (writing `key` there) as one Apply, against the same calls one by
// one on a copy: the same file when those all succeed, otherwise the first refusal and the file
// untouched, though the calls one by one would have removed the satellite already.
void RenameAsOneChange(SatelliteCatalogue& catalogue, const std::string& path,
                       const std::optional<std::string>& before, const std::string& name,
                       const std::string& newName, const std::string& key) {
    const std::string referencePath = ReferenceDirectory() + "/satinfo.ini";
    ::unlink(referencePath.c_str());
    if (before) {
        Store(referencePath, *before);
    }
    SatelliteCatalogue reference;
    reference.BindForWriting(referencePath);
    const bool existed = before.has_value() && FindSection(*before, name).has_value();
    int expected = reference.DeleteSatellite(name);
    if (expected == 0) {
        expected = reference.WriteValue(newName, key, "moved", true);
    }
    FUZZ_CHECK(expected == 0 || IsRefusal(expected), "a step failed in a healthy directory");

    const ChangeResult result = catalogue.Apply(
        {CatalogueStep::Delete(name), CatalogueStep::Write(newName, key, "moved", true)});
    FUZZ_CHECK(result.error == expected, "a change of several steps fails unlike its steps");
    if (expected != 0) {
        FUZZ_CHECK(result.changedSteps == 0 && Contents(path) == before,
                   "a refused change of several steps changed the file");
        return;
    }
    FUZZ_CHECK(result.changedSteps == (existed ? 2u : 1u), "a change miscounts its steps");
    FUZZ_CHECK(Contents(path) == Contents(referencePath),
               "a change of several steps differs from its steps one by one");
}

// The bytes outside `section` are the same in `before` and `after`.
bool OnlySectionChanged(std::string_view before, std::string_view after, const Section& section) {
    const std::size_t tail = before.size() - section.end;
    return after.size() >= section.begin + tail &&
           after.substr(0, section.begin) == before.substr(0, section.begin) &&
           after.substr(after.size() - tail) == before.substr(section.end);
}

struct Operation {
    char letter = 'L';
    std::string name;
    std::string key;
    std::string value;
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

void Run(SatelliteCatalogue& catalogue, const std::string& path, const Operation& op) {
    const std::optional<std::string> before = Contents(path);
    const std::string old = before.value_or(std::string());
    std::string name = op.name;
    if (name.size() == 2 && name[0] == kListedName) {
        std::vector<std::string> names;
        catalogue.ListNames(names);
        name = names.empty() ? std::string()
                             : names[static_cast<unsigned char>(name[1]) % names.size()];
    }
    int result = 0;
    switch (op.letter) {
        case 'L': {
            std::vector<std::string> names{"stale"};
            const int count = catalogue.ListNames(names);
            FUZZ_CHECK(count == static_cast<int>(names.size()), "ListNames miscounts");
            for (const std::string& listed : names) {
                FUZZ_CHECK(!listed.empty() && fuzz::IsValidUtf8(listed), "a bad listed name");
            }
            break;
        }
        case 'R':
            FUZZ_CHECK(fuzz::IsValidUtf8(catalogue.ReadValue(name, op.key)),
                       "a value is not UTF-8");
            break;
        case 'W':
        case 'w': {
            const std::string previous = catalogue.ReadValue(name, op.key);
            result = catalogue.WriteValue(name, op.key, op.value, op.letter == 'W');
            FUZZ_CHECK(result == 0 || result == 1 || IsRefusal(result),
                       "a write in a healthy directory failed");
            if (result == 1) {
                FUZZ_CHECK(op.letter == 'w' && (previous.empty() || previous == kNoneValue),
                           "a present key counted as absent");
            }
            if (result == 0) {
                const std::optional<std::string> after = Contents(path);
                FUZZ_CHECK(after.has_value(), "a successful write left no file");
                FUZZ_CHECK(catalogue.ReadValue(name, op.key) == op.value,
                           "a successful write does not read back exactly");
                if (const std::optional<Section> section = FindSection(old, name)) {
                    FUZZ_CHECK(OnlySectionChanged(old, *after, *section),
                               "a write changed bytes outside its section");
                } else {
                    // A new section is appended; everything before it stays.
                    const std::string kept = old.empty() || old.back() == '\n' ? old : old + "\r\n";
                    FUZZ_CHECK(after->starts_with(kept + "[" + *Utf8ToGbk(name) + "]\r\n"),
                               "a new section is not appended to the unchanged file");
                }
            }
            break;
        }
        case 'D': {
            result = catalogue.DeleteSatellite(name);
            if (HasReplacementCharacter(name)) {
                FUZZ_CHECK(result == kRefusedUndecodableName,
                           "a delete under a name no section can have was not refused");
                break;
            }
            FUZZ_CHECK(result == 0, "a delete in a healthy directory failed");
            const std::optional<Section> section = FindSection(old, name);
            if (section) {
                const std::optional<std::string> after = Contents(path);
                FUZZ_CHECK(after == old.substr(0, section->begin) + old.substr(section->end),
                           "a delete removed other bytes than its section");
            }
            result = section ? 0 : 1;
            break;
        }
        case 'M':
            RenameAsOneChange(catalogue, path, before, name, op.value, op.key);
            break;
        default:
            ::unlink(path.c_str());
            return;
    }
    if (result != 0) {
        FUZZ_CHECK(Contents(path) == before, "an operation that changed nothing changed the file");
    }
    FUZZ_CHECK(CountEntries(Directory().c_str()) <= 1, "a temporary file was left behind");
}

char Letter(char byte) {
    constexpr std::string_view kLetters = "LRWwDMX";
    return kLetters.find(byte) != std::string_view::npos
               ? byte
               : kLetters[static_cast<unsigned char>(byte) % kLetters.size()];
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    const std::string& directory = Directory();
    const std::string path = directory + "/satinfo.ini";
    const std::size_t descriptors = CountEntries("/proc/self/fd");

    const std::vector<std::string_view> parts =
        Split({reinterpret_cast<const char*>(data), size}, kOperationSeparator);
    Store(path, parts[0]);
    SatelliteCatalogue catalogue;
    FUZZ_CHECK(catalogue.Bind(path) == 0, "the catalogue does not bind");
    for (std::size_t i = 1; i < parts.size() && i <= kMaxOperations; ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = Split(parts[i].substr(1), kFieldSeparator);
        Operation op;
        op.letter = Letter(parts[i][0]);
        op.name = fields[0];
        op.key = fields.size() > 1 ? fields[1] : "satpstn";
        op.value = fields.size() > 2 ? fields[2] : "";
        Run(catalogue, path, op);
    }
    FUZZ_CHECK(CountEntries("/proc/self/fd") == descriptors, "a descriptor was left open");
    return 0;
}
