/*
 * Turns codes, numbers and text into status frames. Each builder fills a fresh ReportData, and
 * Build hands its data bytes with the report type to BuildStatusFrame. Offsets passed to Put count
 * from the start of the frame, and text is cut or clamped to its field before it gets there.
 */
#include "tools/antsim/ReportFrames.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace velmora::antsim {
namespace {

// The data bytes of one report, zero where no field is written; fields are placed by their frame
// positions.
class ReportData {
public:
    void Put(std::size_t offset, std::string_view text) {
        // Replacing exactly as many bytes as the text has keeps bytes_ at kStatusDataSize,
        // provided the text fits behind its offset; a longer one would lengthen it.
        bytes_.replace(offset - kStatusDataOffset, text.size(), text);
    }
    void Put(std::size_t offset, std::uint8_t byte) {
        bytes_[offset - kStatusDataOffset] = static_cast<char>(byte);
    }
    StatusFrame Build(ReportType type) const {
        return BuildStatusFrame(static_cast<std::uint8_t>(type), bytes_);
    }

private:
    std::string bytes_ = std::string(kStatusDataSize, '\0');
};

}  // namespace

std::string_view FormatValue(double value, int decimals, char (&buffer)[16]) {
    // Six characters hold -99999 to 999999 without decimals; larger magnitudes are clamped.
    value = std::clamp(value, -99999.0, 999999.0);
    // Drops one decimal at a time until the text is six wide: 12345.67 with two decimals takes 8
    // characters, with one 7 (12345.7), and with none " 12346", which fits. The view returned
    // points into the caller's buffer.
    for (int places = std::max(decimals, 0); places >= 0; --places) {
        const int written = std::snprintf(buffer, sizeof buffer, "%6.*f", places, value);
        if (written == static_cast<int>(kValueLength)) {
            return {buffer, kValueLength};
        }
    }
    std::snprintf(buffer, sizeof buffer, "%6.0f", value);
    return {buffer, kValueLength};
}

StatusFrame CodeReport(ReportType type, std::uint8_t code) {
    ReportData data;
    data.Put(kStatusCodeOffset, code);
    return data.Build(type);
}

StatusFrame ValueReport(ReportType type, double value, int decimals) {
    ReportData data;
    char buffer[16];
    data.Put(kValueOffset, FormatValue(value, decimals, buffer));
    return data.Build(type);
}

StatusFrame TextReport(ReportType type, std::string_view text) {
    ReportData data;
    data.Put(kStatusDataOffset, text.substr(0, kStatusDataSize));
    return data.Build(type);
}

StatusFrame OrbitReport(char hemisphere, std::string_view position) {
    ReportData data;
    data.Put(kStatusCodeOffset, static_cast<std::uint8_t>(hemisphere));
    data.Put(kOrbitDigitsOffset, position.substr(0, kOrbitDigitsLength));
    return data.Build(ReportType::OrbitPosition);
}

StatusFrame WorkingStateReport(std::uint8_t code) {
    ReportData data;
    data.Put(kWorkingStateOffset, code);
    return data.Build(ReportType::WorkingState);
}

StatusFrame OutOfRangeReport(std::uint8_t code, int degrees) {
    ReportData data;
    data.Put(kStatusCodeOffset, code);
    char digits[16];
    // Clamping keeps the text at three digits, so 7 becomes 007 and 1200 becomes 999.
    std::snprintf(digits, sizeof digits, "%03d", std::clamp(degrees, 0, 999));
    data.Put(kRotationOffset, std::string_view(digits, kRotationLength));
    return data.Build(ReportType::CommandEvent);
}

}  // namespace velmora::antsim
