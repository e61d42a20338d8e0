#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/ControlIds.h"
#include "resources/StringEntry.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace velmora {
namespace {

struct NamedString {
    int id;
    const char* name;
};

// Every string name as the code sees it, through the constants of StringIds.h.
const NamedString kNamedStrings[] = {
#define VELMORA_STRING(id, name, chinese, english) {str::k##name, #name},
#include "resources/Strings.def"
#undef VELMORA_STRING
};

struct NamedControl {
    const char* dialog;
    int id;
    const char* name;
};

const NamedControl kNamedControls[] = {
#define VELMORA_CONTROL(dialog, id, name) {#dialog, ctl::dialog::k##name, #name},
#include "resources/Controls.def"
#undef VELMORA_CONTROL
};

TEST(IdNamesTest, EveryStringNameHasItsTextInBothLanguages) {
    ASSERT_EQ(std::size(kNamedStrings), StringEntries().size());
    for (const NamedString& named : kNamedStrings) {
        EXPECT_FALSE(StringTable::Text(named.id, Language::Chinese).empty()) << named.name;
        EXPECT_FALSE(StringTable::Text(named.id, Language::English).empty()) << named.name;
    }
}

// A control whose number is a string's shows that string as its caption and is known by the
// string's name; a second name for the same number would let the two drift apart.
TEST(IdNamesTest, NoControlNameTakesTheNumberOfAString) {
    for (const NamedControl& named : kNamedControls) {
        EXPECT_TRUE(StringTable::Text(named.id, Language::Chinese).empty())
            << named.dialog << "::" << named.name << " " << named.id;
        EXPECT_TRUE(StringTable::Text(named.id, Language::English).empty())
            << named.dialog << "::" << named.name << " " << named.id;
    }
}

// The numbers are the dialog's own: within one dialog each names one control.
TEST(IdNamesTest, ControlNumbersAreUniqueWithinTheirDialog) {
    std::map<std::pair<std::string, int>, std::string> seen;
    for (const NamedControl& named : kNamedControls) {
        const auto [entry, added] = seen.emplace(std::pair(named.dialog, named.id), named.name);
        EXPECT_TRUE(added) << named.dialog << " " << named.id << ": " << entry->second << " and "
                           << named.name;
    }
}

}  // namespace
}  // namespace velmora
