/*
 * Looks up operator texts by id and language, and holds the table the process currently uses. The
 * rows of StringEntries are copied once into one map per language; StringTable objects share those
 * maps and store only their language. Loaded and Load work on one static pointer, which is not
 * synchronised, so Load must finish before another thread calls Loaded.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "resources/StringEntry.h"

namespace velmora {
namespace {

struct Texts {
    std::unordered_map<int, std::string> chinese;
    std::unordered_map<int, std::string> english;
};

const Texts& AllTexts() {
    static const Texts texts = [] {
        Texts t;
        for (const StringEntry& entry : StringEntries()) {
            // If an id occurred twice, emplace would keep the first row.
            t.chinese.emplace(entry.id, entry.chinese);
            t.english.emplace(entry.id, entry.english);
        }
        return t;
    }();
    return texts;
}

// Returns the pointer itself by reference, so that Load can redirect it.
const StringTable*& LoadedTable() {
    static const StringTable english(Language::English);
    static const StringTable* loaded = &english;
    return loaded;
}

}  // namespace

const std::string& StringTable::Text(int id) const {
    return Text(id, language_);
}

const std::string& StringTable::Text(int id, Language language) {
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const std::string empty;
    const auto& map = language == Language::Chinese ? AllTexts().chinese : AllTexts().english;
    const auto found = map.find(id);
    return found == map.end() ? empty : found->second;
}

const StringTable& StringTable::Loaded() {
    return *LoadedTable();
}

void StringTable::Load(Language language) {
    static const StringTable chinese(Language::Chinese);
    static const StringTable english(Language::English);
    LoadedTable() = language == Language::Chinese ? &chinese : &english;
}

Language LanguageFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives
        // English.
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("zh_CN") ? Language::Chinese
                                                                : Language::English;
        }
    }
    return Language::English;
}

}  // namespace velmora
