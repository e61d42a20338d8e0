#include "catalogue/SatelliteCatalogue.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "catalogue/AtomicFile.h"
#include "catalogue/ProfileFile.h"
#include "resources/Blanks.h"
#include "resources/GbkCodec.h"

namespace velmora {
namespace {

// The default of the existence test of WriteValue. A stored value equal to it also counts as an
// absent key, exactly as the console on Windows behaves.
constexpr std::string_view kNoneValue = "!*&*none-value*&!*";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool Contains(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

// Reading would take these blanks off, so the text would not read back as given.
bool HasOuterBlanks(std::string_view text) {
    return TrimBlanks(text, ProfileFile::kBlanks).size() != text.size();
}

// 0 when the key and the value read back from the file exactly as given, otherwise the kRefused
// code of the first fault found.
int CheckKeyAndValue(std::string_view key, std::string_view value) {
    if (key.empty()) {
        return kRefusedEmpty;
    }
    constexpr std::string_view kLineBreaks("\r\n\0", 3);
    if (Contains(key, kLineBreaks) || Contains(value, kLineBreaks)) {
        return kRefusedLineBreak;
    }
    if (Contains(key, "=") || key.front() == ';' || key.front() == '[') {
        return kRefusedKeySyntax;
    }
    if (HasOuterBlanks(key)) {
        return kRefusedBlanks;
    }
    const std::optional<std::string> gbkValue = Utf8ToGbk(value);
    if (!gbkValue || !Utf8ToGbk(key)) {
        return kRefusedNotGbk;
    }
    if (gbkValue->size() > ProfileFile::kMaxTextBytes) {
        return kRefusedTooLong;
    }
    return 0;
}

// 0 when `name`, written as a new section header, reads back exactly as given, otherwise the
// kRefused code of the first fault found.
int CheckNewSectionName(std::string_view name) {
    if (name.empty()) {
        return kRefusedEmpty;
    }
    if (Contains(name, std::string_view("\r\n\0", 3))) {
        return kRefusedLineBreak;
    }
    if (Contains(name, "[]")) {
        return kRefusedBracketInName;
    }
    if (HasOuterBlanks(name)) {
        return kRefusedBlanks;
    }
    const std::optional<std::string> gbkName = Utf8ToGbk(name);
    if (!gbkName) {
        return kRefusedNotGbk;
    }
    if (gbkName->size() > ProfileFile::kMaxTextBytes) {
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

void SatelliteCatalogue::BindForWriting(const std::string& path) {
    path_ = path;
}

int SatelliteCatalogue::WriteValue(const std::string& name, const std::string& key,
                                   const std::string& value, bool create) {
    const ChangeResult result = Apply({CatalogueStep::Write(name, key, value, create)});
    if (result.error != 0) {
        return result.error;
    }
    return result.changedSteps == 0 ? 1 : 0;
}

int SatelliteCatalogue::DeleteSatellite(const std::string& name) {
    return Apply({CatalogueStep::Delete(name)}).error;
}

ChangeResult SatelliteCatalogue::Apply(const std::vector<CatalogueStep>& steps) {
    return Apply(steps, {});
}

ChangeResult SatelliteCatalogue::AppendSatellite(const std::string& typedName,
                                                 const SatelliteParameters& values) {
    return Apply(
        {
            CatalogueStep::Write(typedName, kPositionKey, values.position, true),
            CatalogueStep::Write(typedName, kHorizontalKey, values.horizontalFrequency, true),
            CatalogueStep::Write(typedName, kVerticalKey, values.verticalFrequency, true),
            CatalogueStep::Write(typedName, kLeftCircularKey, kNewSatelliteCircularFrequency, true),
            CatalogueStep::Write(typedName, kRightCircularKey, kNewSatelliteCircularFrequency,
                                 true),
        },
        typedName);
}

ChangeResult SatelliteCatalogue::ModifySatellite(const std::string& name,
                                                 const SatelliteParameters& values) {
    return Apply({
        CatalogueStep::Write(name, kPositionKey, values.position, false),
        CatalogueStep::Write(name, kHorizontalKey, values.horizontalFrequency, false),
        CatalogueStep::Write(name, kVerticalKey, values.verticalFrequency, false),
    });
}

ChangeResult SatelliteCatalogue::RenameSatellite(const std::string& name,
                                                 const std::string& typedName,
                                                 const SatelliteParameters& values) {
    return Apply(
        {
            CatalogueStep::Delete(name),
            CatalogueStep::Write(typedName, kPositionKey, values.position, true),
            CatalogueStep::Write(typedName, kHorizontalKey, values.horizontalFrequency, true),
            CatalogueStep::Write(typedName, kVerticalKey, values.verticalFrequency, true),
        },
        typedName);
}

ChangeResult SatelliteCatalogue::RemoveSatellite(const std::string& name) {
    return Apply({CatalogueStep::Delete(name)});
}

ChangeResult SatelliteCatalogue::Apply(const std::vector<CatalogueStep>& steps,
                                       std::string_view typedName) {
    for (const CatalogueStep& step : steps) {
        if (step.name.find(kReplacementCharacter) != std::string::npos) {
            // ListNames puts U+FFFD where the file holds bytes that are not GBK; in a name the
            // operator typed it is just a character that GBK has not.
            const bool typed = step.kind == CatalogueStep::Kind::kWrite && step.name == typedName;
            return {typed ? kRefusedNotGbk : kRefusedUndecodableName, 0};
        }
        if (step.kind != CatalogueStep::Kind::kWrite) {
            continue;
        }
        if (const int refusal = CheckKeyAndValue(step.key, step.value); refusal != 0) {
            return {refusal, 0};
        }
        if (path_.empty()) {
            // Without a file every section written would be new.
            if (const int refusal = CheckNewSectionName(step.name); refusal != 0) {
                return {refusal, 0};
            }
        }
    }
    if (path_.empty()) {
        return {ENOENT, 0};
    }
    std::string bytes;
    // A file that has gone since Bind is written anew; one that cannot be read must not be
    // replaced by a file that holds only this change.
    if (const int error = AtomicFile::Read(path_, bytes); error != 0 && error != ENOENT) {
        return {error, 0};
    }
    ProfileFile file(bytes);
    std::size_t changed = 0;
    for (const CatalogueStep& step : steps) {
        if (step.kind == CatalogueStep::Kind::kDelete) {
            changed += file.DeleteSection(step.name) ? 1 : 0;
            continue;
        }
        if (!file.HasSection(step.name)) {
            if (const int refusal = CheckNewSectionName(step.name); refusal != 0) {
                return {refusal, 0};
            }
        }
        if (!step.create &&
            file.GetString(step.name, step.key).value_or(std::string(kNoneValue)) == kNoneValue) {
            continue;
        }
        if (!file.SetString(step.name, step.key, step.value)) {
            return {kRefusedNotGbk, 0};
        }
        ++changed;
    }
    if (changed == 0) {
        return {0, 0};
    }
    if (const int error = AtomicFile::Replace(path_, file.Bytes()); error != 0) {
        return {error, 0};
    }
    return {0, changed};
}

CatalogueStep CatalogueStep::Write(std::string name, std::string key, std::string value,
                                   bool create) {
    return {Kind::kWrite, std::move(name), std::move(key), std::move(value), create};
}

CatalogueStep CatalogueStep::Delete(std::string name) {
    return {Kind::kDelete, std::move(name), {}, {}, false};
}

}  // namespace velmora
