#pragma once

// Passwords for tests are made when the test runs, so that no word stands in the source next to
// the code that checks it.

#include <random>
#include <string>

namespace velmora::testing {

// `length` lowercase ASCII letters, different on every call.
inline std::string RandomWord(std::size_t length = 7) {
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string word;
    for (std::size_t i = 0; i < length; ++i) {
        word += static_cast<char>(letter(engine));
    }
    return word;
}

}  // namespace velmora::testing
