#pragma once

// The German locale, whose decimal separator is a comma, made the process's C locale for as long
// as the object lives. It is compiled for the test from the system's locale sources, so that no
// generated locale is needed on the machine.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora::testing {

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
        : dir_(std::filesystem::temp_directory_path() /
               ("velmora-locale-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
        const std::string compile =
            "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(compile.c_str()) != 0) {
            return;
        }
        setenv("LOCPATH", dir_.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // False when localedef could not build the locale here.
    bool active() const { return active_; }

    // How the C library writes 1.5 now: "1,5" while the locale is active.
    static std::string OneAndAHalf() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return text;
    }

private:
    std::filesystem::path dir_;
    bool active_ = false;
};

}  // namespace velmora::testing
