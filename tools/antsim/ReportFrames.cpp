#include "tools/antsim/ReportFrames.h"

#include <algorithm>
#include <cstdio>

namespace velmora::antsim {
namespace {

constexpr std::size_t kDataOffset = 7;
constexpr std::size_t kValueWidth = 6;
constexpr std::size_t kMaxTextBytes = 8;
constexpr std::size_t kWorkingStateOffset = 8;
constexpr std::size_t kRotationOffset = 8;

StatusFrame Blank(ReportType type) {
    StatusFrame frame{};
    std::copy(kStatusHeader.begin(), kStatusHeader.end(), frame.begin());
    frame[kReportTypeOffset] = static_cast<std::uint8_t>(type);
    return frame;
}

StatusFrame Sealed(StatusFrame frame) {
    frame[kStatusChecksumOffset] = StatusChecksum(frame);
    return frame;
}

void PutText(StatusFrame& frame, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::string_view FormatValue(double value, int decimals, char (&buffer)[16]) {
    // Six characters hold -99999 to 999999 without decimals; larger magnitudes are clamped.
    value = std::clamp(value, -99999.0, 999999.0);
    for (int places = std::max(decimals, 0); places >= 0; --places) {
        const int written = std::snprintf(buffer, sizeof buffer, "%6.*f", places, value);
        if (written == static_cast<int>(kValueWidth)) {
            return {buffer, kValueWidth};
        }
    }
    std::snprintf(buffer, sizeof buffer, "%6.0f", value);
    return {buffer, kValueWidth};
}

StatusFrame CodeReport(ReportType type, std::uint8_t code) {
    StatusFrame frame = Blank(type);
    frame[kDataOffset] = code;
    return Sealed(frame);
}

StatusFrame ValueReport(ReportType type, double value, int decimals) {
    StatusFrame frame = Blank(type);
    char buffer[16];
    PutText(frame, kDataOffset, FormatValue(value, decimals, buffer));
    return Sealed(frame);
}

StatusFrame TextReport(ReportType type, std::string_view text) {
    StatusFrame frame = Blank(type);
    PutText(frame, kDataOffset, text.substr(0, kMaxTextBytes));
    return Sealed(frame);
}

StatusFrame OrbitReport(char hemisphere, std::string_view position) {
    StatusFrame frame = Blank(ReportType::OrbitPosition);
    frame[kDataOffset] = static_cast<std::uint8_t>(hemisphere);
    PutText(frame, kDataOffset + 1, position.substr(0, 6));
    return Sealed(frame);
}

StatusFrame WorkingStateReport(std::uint8_t code) {
    StatusFrame frame = Blank(ReportType::WorkingState);
    frame[kWorkingStateOffset] = code;
    return Sealed(frame);
}

StatusFrame OutOfRangeReport(std::uint8_t code, int degrees) {
    StatusFrame frame = Blank(ReportType::CommandEvent);
    frame[kDataOffset] = code;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", std::clamp(degrees, 0, 999));
    PutText(frame, kRotationOffset, std::string_view(digits, 3));
    return Sealed(frame);
}

}  // namespace velmora::antsim
