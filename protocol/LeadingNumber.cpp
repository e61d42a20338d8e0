#include "protocol/LeadingNumber.h"

#include <locale.h>
#include <stdlib.h>

#include <new>
#include <string>

#include "resources/Blanks.h"

namespace velmora {

std::size_t LeadingNumberLength(std::string_view text) {
    const auto digitsFrom = [&text](std::size_t i) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i;
    };
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t integerEnd = digitsFrom(i);
    std::size_t digits = integerEnd - i;
    i = integerEnd;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionEnd = digitsFrom(i + 1);
        digits += fractionEnd - (i + 1);
        i = fractionEnd;
    }
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const std::size_t exponentEnd = digitsFrom(j);
        if (exponentEnd > j) {
            i = exponentEnd;
        }
    }
    return i;
}

double LeadingNumber(std::string_view text) {
    text = TrimLeadingBlanks(text);
    // Only the decimal number itself reaches strtod, so "inf", "nan" and "0x" forms stay 0; the
    // C locale's strtod rounds, overflows and underflows exactly as atof does.
    static const locale_t cLocale = [] {
        const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
        if (locale == locale_t{}) {
            throw std::bad_alloc();  // the C locale is built in; only memory can be missing
        }
        return locale;
    }();
    const std::string number(text.substr(0, LeadingNumberLength(text)));
    if (number.empty()) {
        return 0.0;
    }
    return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace velmora
