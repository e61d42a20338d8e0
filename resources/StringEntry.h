#pragma once

#include <span>

namespace velmora {

// One row of the string table. The texts live in C++ string literals so that no editor can strip
// their leading or trailing blanks.
struct StringEntry {
    int id;
    const char* chinese;
    const char* english;
};

// Every operator text, sorted by id.
std::span<const StringEntry> StringEntries();

}  // namespace velmora
