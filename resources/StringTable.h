#pragma once

#include <string>

namespace velmora {

enum class Language { Chinese, English };

// The operator texts of the console, by string id, in both languages. Texts are UTF-8 and are
// kept exactly as the console shows them: leading, doubled and trailing blanks are part of them.
class StringTable {
public:
    explicit StringTable(Language language) : language_(language) {}

    Language language() const { return language_; }

    // The text of `id` in this table's language; an empty text when the id has none.
    const std::string& Text(int id) const;

    // The text of `id` in `language`, for tests and tools that need both.
    static const std::string& Text(int id, Language language);

    // The table of the language chosen at start-up. Load() is called once, before any window
    // exists; until then the English table is loaded.
    static const StringTable& Loaded();
    static void Load(Language language);

private:
    Language language_;
};

// The language the process locale asks for: LC_ALL, then LC_MESSAGES, then LANG, the first one
// that is set and not empty. Chinese (PRC, "zh_CN...") gives Chinese, everything else English.
Language LanguageFromEnvironment();

}  // namespace velmora
