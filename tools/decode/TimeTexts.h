#pragma once

#include <ctime>
#include <string>

#include "capture/CaptureFormat.h"

namespace velmora {

// The texts of a capture's time stamps, each second formatted once: a capture holds hundreds of
// packets per second, and local-time conversion is the slow part.
class TimeTexts {
public:
    // "2024-03-05 14:07:09" in local time, as the console stamps its lines.
    const std::string& LocalSeconds(CaptureTime time);
    // Appends "2024-03-05 14:07:09.500000" in local time.
    void AppendLocal(std::string& out, CaptureTime time);
    // Appends "2024-03-05T06:07:09.500000Z", RFC 3339 in UTC.
    void AppendUtc(std::string& out, CaptureTime time);

private:
    struct Cache {
        std::time_t second = 0;
        bool valid = false;
        std::string text;
    };
    static const std::string& Seconds(Cache& cache, std::time_t second, bool utc);

    Cache local_;
    Cache utc_;
};

}  // namespace velmora
