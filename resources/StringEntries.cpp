#include "resources/StringEntry.h"

#include <cstddef>
#include <iterator>

namespace velmora {
namespace {

constexpr StringEntry kEntries[] = {
#define VELMORA_STRING(id, name, chinese, english) {id, chinese, english},
#include "resources/Strings.def"
#undef VELMORA_STRING
};

constexpr bool SortedById() {
    for (std::size_t i = 1; i < std::size(kEntries); ++i) {
        if (kEntries[i - 1].id >= kEntries[i].id) {
            return false;
        }
    }
    return true;
}

// Lookups build maps from this table; a duplicate id would silently hide one of its rows, and
// give one number two names.
static_assert(SortedById(), "string table rows must be sorted by id, one row per id");

}  // namespace

std::span<const StringEntry> StringEntries() {
    return kEntries;
}

}  // namespace velmora
