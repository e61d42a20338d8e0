#pragma once

#include <optional>

namespace velmora {

// The four polarizations in the fixed order of the polarization lists; the list index is the
// enumerator's value.
enum class Polarization { Horizontal = 0, Vertical = 1, LeftCircular = 2, RightCircular = 3 };

inline constexpr int kPolarizationCount = 4;

// The letter on the link: 'H', 'V', 'L', 'R'.
char PolarizationLetter(Polarization polarization);
// The string id of the operator's name: str::kHorizontalLinear ... str::kRightCircular.
int PolarizationStringId(Polarization polarization);
// Horizontal and vertical are linear; the two circular ones are not.
bool IsLinear(Polarization polarization);
// The polarization of a link letter; nothing for any other byte.
std::optional<Polarization> PolarizationFromLetter(char letter);

}  // namespace velmora
