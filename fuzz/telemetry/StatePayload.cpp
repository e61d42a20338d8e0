// The payloads the fleet window reads from the broker, from anyone who may publish there: a state
// or an event either does not parse or parses into values that, written back, read back the same
// and are valid UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzCheck.h"
#include "telemetry/TelemetryJson.h"
#include "telemetry/Topics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    if (const std::optional<DecodedState> state = DecodeState(payload)) {
        const std::string again = EncodeState(state->site, state->state);
        FUZZ_CHECK(fuzz::IsValidUtf8(again), "a state written back is not UTF-8");
        const std::optional<DecodedState> back = DecodeState(again);
        FUZZ_CHECK(back.has_value(), "a state written back does not parse");
        FUZZ_CHECK(back->site == state->site, "the site changed on the way back");
        // Times are written to the millisecond, so only what they cannot change is compared.
        SiteSnapshot expected = state->state;
        SiteSnapshot got = back->state;
        expected.reportTime.reset();
        got.reportTime.reset();
        FUZZ_CHECK(got == expected, "a state written back reads back otherwise");
    }
    if (const std::optional<DecodedEvent> event = DecodeEvent(payload)) {
        const std::optional<DecodedEvent> back =
            DecodeEvent(EncodeEvent(event->site, event->event));
        FUZZ_CHECK(back.has_value(), "an event written back does not parse");
        FUZZ_CHECK(
            back->event.text == event->event.text && back->event.colour == event->event.colour,
            "an event written back reads back otherwise");
    }
    if (const std::optional<ParsedTopic> topic = ParseTopic(payload)) {
        FUZZ_CHECK(IsValidSiteName(topic->site), "a topic gave a site that is no topic level");
        FUZZ_CHECK(TopicOf(topic->site, topic->kind) == payload, "a topic does not read back");
    }
    return 0;
}
