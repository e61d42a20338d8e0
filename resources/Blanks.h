#pragma once

#include <algorithm>
#include <string_view>

namespace velmora {

// The blanks of the files and texts the console reads: space, tab, and the line-end and
// page characters a file made on another system may leave at a line's end. They are the white
// space of the C locale, which atof skips.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

// `text` without the characters of `blanks` at its start.
constexpr std::string_view TrimLeadingBlanks(std::string_view text,
                                             std::string_view blanks = kBlanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// `text` without the characters of `blanks` at either end.
constexpr std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Whether `a` and `b` are the same ASCII text when case is not counted.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace velmora
