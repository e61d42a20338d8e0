#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The length of the decimal number at the start of `text`: an optional sign, digits with an
// optional point and fraction (at least one digit in all), then an exponent only when digits
// follow its "e". 0 when `text` does not start with one; white space is not skipped.
std::size_t LeadingNumberLength(std::string_view text);

// Reads `text` the way the C library's atof does, but never with the locale's decimal separator:
// leading white space is skipped, then the longest leading decimal number is taken ("12." is 12,
// "105.5abc" is 105.5). 0 when there is none; hexadecimal, "inf" and "nan" are not numbers here.
// A value too large for a double is +/-HUGE_VAL, one too small 0. Any thread.
double LeadingNumber(std::string_view text);

}  // namespace velmora
