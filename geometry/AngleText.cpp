/*
 * Turns text into optional degrees in layers. The longitude and latitude parsers pass their
 * hemisphere letters and limit to Coordinate, which strips blanks and a letter and gives the rest
 * to UnsignedNumber or SignedNumber. Nothing is kept between calls, and a layer that cannot read
 * its part returns nothing, which the layers above pass on.
 */
#include "geometry/AngleText.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "resources/Blanks.h"

namespace velmora {
namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Digits with at most one point and at least one digit, nothing else; the value is not negative.
std::optional<double> UnsignedNumber(std::string_view text) {
    int digits = 0;
    int points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." has no digit and "1.2.3" has two points, so both stop here, while ".5" and "5."
    // go on.
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The conversion must use up the whole text and stay within a double's range; a digit string
    // too long for that gives nothing.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> SignedNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        // Only one sign is taken off, so "+-5" still holds a "-" that UnsignedNumber refuses.
        text.remove_prefix(1);
    }
    const std::optional<double> value = UnsignedNumber(text);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

// A coordinate whose hemisphere is `positive` or `negative` (a letter before or after the digits,
// blanks allowed between them), or a signed number; its size at most `limit` degrees.
std::optional<double> Coordinate(std::string_view text, char positive, char negative,
                                 double limit) {
    text = TrimBlanks(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::optional<char> letter;
    const char first = Upper(text.front());
    const char last = Upper(text.back());
    // A leading letter wins and only one is removed: "E116.40E" keeps its last letter and fails as
    // a number.
    if (first == positive || first == negative) {
        letter = first;
        text.remove_prefix(1);
    } else if (last == positive || last == negative) {
        letter = last;
        text.remove_suffix(1);
    }
    text = TrimBlanks(text);
    std::optional<double> value;
    if (letter) {
        // After a letter no sign is allowed: "W030.00" gives -30.0, but "W-30" gives nothing.
        value = UnsignedNumber(text);
        if (value && *letter == negative) {
            value = -*value;
        }
    } else {
        value = SignedNumber(text);
    }
    // The limit itself passes: 180 is a longitude, 180.01 is not.
    if (!value || std::fabs(*value) > limit) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> ParseAngleText(std::string_view text) {
    return SignedNumber(TrimBlanks(text));
}

std::optional<double> ParseLongitudeText(std::string_view text) {
    return Coordinate(text, 'E', 'W', 180.0);
}

std::optional<double> ParseLatitudeText(std::string_view text) {
    return Coordinate(text, 'N', 'S', 90.0);
}

}  // namespace velmora
