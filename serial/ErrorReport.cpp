#include "serial/ErrorReport.h"

#include <cstdio>

namespace velmora {

namespace {

constexpr const char* kErrorReportFormat =
    "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n";

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string ComposeErrorReport(std::string_view step, std::string_view systemText,
                               unsigned portNumber) {
    const std::string stepText(step);
    const std::string errorText(systemText);
    const int length = std::snprintf(nullptr, 0, kErrorReportFormat, stepText.c_str(),
                                     errorText.c_str(), static_cast<int>(portNumber));
    if (length <= 0) {
        return {};
    }
    std::string report(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(report.data(), report.size(), kErrorReportFormat, stepText.c_str(),
                  errorText.c_str(), static_cast<int>(portNumber));
    report.resize(static_cast<std::size_t>(length));
    // The limit counts characters: a localised system text holds multi-byte characters, and a cut
    // by bytes would drop the port line of a report that is well within the limit.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (!IsUtf8Continuation(report[i]) && characters++ == kMaxErrorReportLength) {
            report.resize(i);
            break;
        }
    }
    return report;
}

}  // namespace velmora
