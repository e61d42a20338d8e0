// What anyone allowed to publish to a site's command topic may send: a command either is refused
// with a reason and no frame, or gives exactly one whole command frame of the console's, and the
// answer is JSON in UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/support/FuzzCheck.h"
#include "tools/gateway/SiteCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    const CatalogueLookup lookup = [](const std::string& name) -> std::optional<CatalogueEntry> {
        if (name == "Alpha") {
            return CatalogueEntry{0, "Alpha", "E105.50", {"1000.000", "1100.000", "12", ""}};
        }
        if (name == "Far") {
            return CatalogueEntry{300, "Far", "W030.00", {"1000.000", "", "", ""}};
        }
        return std::nullopt;
    };
    const CommandOutcome outcome = ParseSiteCommand(payload, lookup);
    FUZZ_CHECK(outcome.frame.has_value() == outcome.error.empty(),
               "a command has both a frame and an error, or neither");
    if (outcome.frame) {
        FUZZ_CHECK(IsValidCommandFrame(outcome.frame->bytes()), "the frame is not a whole command");
    }
    const std::string answer = EncodeCommandResult(outcome);
    FUZZ_CHECK(fuzz::IsValidUtf8(answer), "the answer is not UTF-8");
    FUZZ_CHECK(!nlohmann::json::parse(answer, nullptr, false).is_discarded(),
               "the answer is not JSON");
    return 0;
}
