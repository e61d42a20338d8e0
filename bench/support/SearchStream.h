#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ReportFrame.h"

namespace velmora::bench {

// The stream the benchmarks send: a searching antenna's reports, whose values change every
// cycle as they do during a search, so that what a program shows changes all the time.

// What the last frames written make the console show.
struct Shown {
    std::string azimuth;
    std::string signal;
    bool locked = false;
};

inline std::string Fixed(const char* format, double value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::string WithoutLeadingBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Frame `index` of a searching antenna's reports: every cycle of 16 reports moves the three axes
// and the signal level, flips the lock state and steps the working state (each a new alarm-log
// line), with link reports and an acknowledged command that are logged too.
inline std::vector<std::uint8_t> SearchFrame(long index, Shown& shown) {
    const long cycle = index / 16;
    switch (index % 16) {
        case 0: {
            const std::string azimuth =
                Fixed("%6.1f", 100.0 + static_cast<double>(cycle % 400) * 0.5);
            shown.azimuth = WithoutLeadingBlanks(azimuth);
            return testing::ReportFrame(19, azimuth);
        }
        case 1:
            return testing::ReportFrame(
                20, Fixed("%6.2f", 30.0 + static_cast<double>(cycle % 60) * 0.25));
        case 2:
            return testing::ReportFrame(
                21, Fixed("%6.2f", -10.0 + static_cast<double>(cycle % 80) * 0.25));
        case 3: {
            const std::string signal =
                Fixed("%6.2f", 1.0 + static_cast<double>(cycle % 300) * 0.01);
            shown.signal = WithoutLeadingBlanks(signal);
            return testing::ReportFrame(22, signal);
        }
        case 4:
            return testing::ReportFrame(16, " 120.0");
        case 5:
            return testing::ReportFrame(17, "  38.2");
        case 6:
            return testing::ReportFrame(18, "  10.0");
        case 7:
            shown.locked = cycle % 2 == 0;
            return testing::ReportFrame(23, std::string(1, shown.locked ? '\x03' : '\x01'));
        case 8:
            return testing::ReportFrame(41, std::string{'\0', static_cast<char>(11 + cycle % 6)});
        case 9:
            return testing::ReportFrame(24, std::string(1, '\0'));
        case 10:
            return testing::ReportFrame(26, std::string(1, '\0'));
        case 11:
            return testing::ReportFrame(39, std::string(1, '\x03'));
        case 12:
            return testing::ReportFrame(10, std::string(1, '\0'));
        case 13:
            return testing::ReportFrame(11, "E105.50");
        case 14:
            return testing::ReportFrame(13, "1000.000");
        default:
            return testing::ReportFrame(29, "   1.5");
    }
}

// Frame `index` of the stream, for a writer that does not look at what it shows.
inline std::vector<std::uint8_t> SearchFrame(long index) {
    Shown ignored;
    return SearchFrame(index, ignored);
}

}  // namespace velmora::bench
