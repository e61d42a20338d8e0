#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "protocol/StatusFrame.h"

namespace velmora::antsim {

// The controller's 16-byte reports, built with BuildStatusFrame: every builder fills the data
// bytes it names (the rest are zero) at the positions that protocol/StatusFrame.h names.

// Byte 7 holds `code` (lock state, link state, event, fault code, satellite number, compass mode).
StatusFrame CodeReport(ReportType type, std::uint8_t code);
// The same for a code of protocol/ReportCodes.h.
template <typename Code>
requires std::is_enum_v<Code> StatusFrame CodeReport(ReportType type, Code code) {
    return CodeReport(type, static_cast<std::uint8_t>(code));
}

// Bytes 7 to 12 hold `value` as a right-aligned six-character text with `decimals` decimals
// (" 123.4", "  7.85"); when the text would be wider, fewer decimals are used, and a value that
// does not fit even without decimals is clamped to the widest number that does.
StatusFrame ValueReport(ReportType type, double value, int decimals);

// The text (at most eight bytes) from byte 7 on: frequencies, longitudes, latitudes.
StatusFrame TextReport(ReportType type, std::string_view text);

// Report 11: the hemisphere letter in byte 7 and the six characters DDD.dd in bytes 8 to 13.
StatusFrame OrbitReport(char hemisphere, std::string_view position);

// Report 41: the working-state code in byte 8.
StatusFrame WorkingStateReport(std::uint8_t code);

// Report 39 with event 16 or 17 and the rotation in whole degrees (0 to 999) as three digits in
// bytes 8 to 10.
StatusFrame OutOfRangeReport(std::uint8_t code, int degrees);

// The six-character right-aligned text of ValueReport.
std::string_view FormatValue(double value, int decimals, char (&buffer)[16]);

}  // namespace velmora::antsim
