#include "tools/decode/TimeTexts.h"

#include <chrono>
#include <cstdio>

namespace velmora {
namespace {

std::time_t Second(CaptureTime time) {
    return static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count());
}

std::string Micros(CaptureTime time) {
    const auto micros = (time - std::chrono::floor<std::chrono::seconds>(time)).count();
    char text[8];
    std::snprintf(text, sizeof text, ".%06d", static_cast<int>(micros));
    return text;
}

}  // namespace

const std::string& TimeTexts::Seconds(Cache& cache, std::time_t second, bool utc) {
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
    return cache.text;
}

const std::string& TimeTexts::LocalSeconds(CaptureTime time) {
    return Seconds(local_, Second(time), false);
}

std::string TimeTexts::Local(CaptureTime time) {
    return LocalSeconds(time) + Micros(time);
}

std::string TimeTexts::Utc(CaptureTime time) {
    return Seconds(utc_, Second(time), true) + Micros(time) + "Z";
}

}  // namespace velmora
