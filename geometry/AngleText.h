#pragma once

#include <optional>
#include <string_view>

namespace velmora {

// Reading angles and ground positions from the texts the antenna reports and the catalogue keeps.
// The texts are read tolerantly (blanks around them, either case of a hemisphere letter, the
// letter before or after the digits), but a text that is not wholly one angle gives nothing: the
// caller then treats the value as unknown rather than guessing. Decimal points only, never a
// locale's comma.

// A plain angle in degrees: an optional sign, digits with an optional point and fraction, blanks
// around them ("  12.5", "-3.25"). Nothing for an empty text, any other character, or a value
// that is not finite.
std::optional<double> ParseAngleText(std::string_view text);

// A longitude, degrees east (west negative): "E116.40", "W030.00", "116.40E", or a signed number
// ("-74.0"). The degrees after a letter lie in 0 to 180; a signed number in -180 to 180.
std::optional<double> ParseLongitudeText(std::string_view text);

// A latitude, degrees north (south negative): "N39.90 ", "S33.90", "39.9N", or a signed number.
// The degrees lie in 0 to 90 after a letter, -90 to 90 as a signed number.
std::optional<double> ParseLatitudeText(std::string_view text);

}  // namespace velmora
