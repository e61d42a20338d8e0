/*
 * Formats capture times by joining a cached text of the whole second with freshly made
 * microseconds; local time and UTC have separate caches, so using both in turn does not spoil
 * either.
 */
#include "tools/decode/TimeTexts.h"

#include <chrono>

namespace velmora {
namespace {

// Rounds down, not toward zero, so times before 1970 work too: -0.25 s gives second -1 and 750000
// microseconds.
std::time_t Second(CaptureTime time) {
    return static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count());
}

// Appends ".uuuuuu", the microseconds within the second.
void AppendMicros(std::string& out, CaptureTime time) {
    auto micros =
        static_cast<unsigned>((time - std::chrono::floor<std::chrono::seconds>(time)).count());
    char digits[7];
    digits[0] = '.';
    // Filled from the right to keep leading zeros: 4200 gives ".004200".
    for (int i = 6; i > 0; --i, micros /= 10) {
        digits[i] = static_cast<char>('0' + micros % 10);
    }
    out.append(digits, sizeof digits);
}

}  // namespace

const std::string& TimeTexts::Seconds(Cache& cache, std::time_t second, bool utc) {
    // `valid` is needed because the initial second, 0, is itself a real time.
    if (!cache.valid || cache.second != second) {
        std::tm parts{};
        utc ? gmtime_r(&second, &parts) : localtime_r(&second, &parts);
        char text[32];
        const std::size_t length = std::strftime(
            text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &parts);
        cache.text.assign(text, length);
        cache.second = second;
        cache.valid = true;
    }
    // The next call with another second overwrites this text.
    return cache.text;
}

const std::string& TimeTexts::LocalSeconds(CaptureTime time) {
    return Seconds(local_, Second(time), false);
}

void TimeTexts::AppendLocal(std::string& out, CaptureTime time) {
    out += LocalSeconds(time);
    AppendMicros(out, time);
}

void TimeTexts::AppendUtc(std::string& out, CaptureTime time) {
    out += Seconds(utc_, Second(time), true);
    AppendMicros(out, time);
    out += 'Z';
}

}  // namespace velmora
