// The maintenance password's settings file on arbitrary bytes: the hash is found without crash,
// and a new hash written into any file reads back as that hash, once and for all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/password/MaintenancePassword.h"
#include "fuzz/support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::MaintenancePassword;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> found = MaintenancePassword::FindHash(text);
    if (found) {
        FUZZ_CHECK(found->find('\n') == std::string::npos, "a hash that spans lines");
    }
    // A hash as crypt(3) writes it.
    constexpr std::string_view kHash =
        "$6$velmorafuzz$0123456789abcdefghijklmnopqrstuvwxyzABCDEF./";
    const std::string written = MaintenancePassword::WithHash(text, kHash);
    FUZZ_CHECK(MaintenancePassword::FindHash(written) == std::string(kHash),
               "a written hash does not read back");
    FUZZ_CHECK(MaintenancePassword::WithHash(written, kHash) == written,
               "writing the same hash again changes the file");
    return 0;
}
