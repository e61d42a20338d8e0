/*
 * Checks the JSON payloads and topic names that carry a site's state and events over MQTT. States
 * and events are encoded, decoded and compared whole, so a member lost in either direction shows
 * up. Malformed payloads must give an empty result, not a partly filled one. The remaining tests
 * pin down the time format used inside the payloads and the rule that a site name fills exactly
 * one topic level.
 */
#include "telemetry/TelemetryJson.h"

#include <gtest/gtest.h>

#include <string>

#include "telemetry/Topics.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;
using TimePoint = SiteSnapshot::TimePoint;

SiteSnapshot FullSnapshot() {
    SiteSnapshot state;
    // The non-ASCII name makes the round trip cover UTF-8 text as well.
    state.fields = {{"CurrentAzimuth", "12.5"}, {"SatelliteName", "亚洲7号"}};
    state.signalBar = 512;
    state.locked = true;
    state.lockPane = ColouredLine{"Locked satellite", kBlue};
    state.workingState = 29;
    // The leading blank is part of the text and has to survive the round trip.
    state.workingStateText = " Antenna already locked satellite";
    state.compassEnabled = false;
    state.lastEvent = ColouredLine{"2024-03-05 14:07:09 GPS unlocated", Rgb{1, 2, 255}};
    // Milliseconds since the epoch, equal to 2024-03-05T06:07:09.502Z; the stamp in the event text
    // above reads eight hours later and is plain text to the encoder.
    state.reportTime = TimePoint(milliseconds(1709618829502));
    state.rate = 2.5;
    state.eventsDropped = 3;
    return state;
}

TEST(TelemetryJsonTest, StatesAndEventsReadBackAsWritten) {
    const SiteSnapshot full = FullSnapshot();
    const std::string payload = EncodeState("roof", full);
    EXPECT_NE(payload.find("\"time\":\"2024-03-05T06:07:09.502Z\""), std::string::npos);
    std::optional<DecodedState> decoded = DecodeState(payload);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->site, "roof");
    EXPECT_EQ(decoded->state, full);

    // Nothing reported yet: only the site, the rate and the empty fields.
    decoded = DecodeState(EncodeState("roof", SiteSnapshot{}));
    ASSERT_TRUE(decoded);
    // Members that were never reported must come back absent, not as zero or false.
    EXPECT_EQ(decoded->state, SiteSnapshot{});

    // Five milliseconds needs its leading zeros: written as .005 it reads back as 5, while .5
    // would read back as 500.
    const SiteEvent event{"2024-03-05 14:07:09 Beacon OK", kGreen, TimePoint(milliseconds(5))};
    const std::optional<DecodedEvent> back = DecodeEvent(EncodeEvent("roof", event));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->site, "roof");
    EXPECT_EQ(back->event, event);
}

TEST(TelemetryJsonTest, PayloadsThatDoNotParseAreRefused) {
    // In the rows that name the site "roof", the site itself is acceptable, so the refusal has to
    // come from what follows it. The signal_bar of 99999999999 is a valid JSON number but does not
    // fit a 32-bit integer.
    const char* const states[] = {
        "",
        "online",
        "[1,2]",
        "{\"site\":\"roof\"",
        "{\"fields\":{}}",                             // no site
        "{\"site\":7}",                                // site not text
        "{\"site\":\"roof\",\"time\":\"yesterday\"}",  // time
        "{\"site\":\"roof\",\"time\":\"2024-13-05T06:07:09Z\"}",
        "{\"site\":\"roof\",\"rate\":\"fast\"}",
        "{\"site\":\"roof\",\"rate\":-1}",
        "{\"site\":\"roof\",\"fields\":{\"CurrentAzimuth\":12.5}}",  // a field as a number
        "{\"site\":\"roof\",\"fields\":[]}",
        "{\"site\":\"roof\",\"signal_bar\":\"512\"}",
        "{\"site\":\"roof\",\"signal_bar\":99999999999}",
        "{\"site\":\"roof\",\"lock\":{\"text\":\"x\",\"colour\":\"blue\"}}",  // no locked
        "{\"site\":\"roof\",\"lock\":{\"locked\":true,\"text\":\"x\",\"colour\":\"mauve\"}}",
        "{\"site\":\"roof\",\"working_state\":{\"text\":\"x\"}}",
        "{\"site\":\"roof\",\"working_state\":{\"code\":3}}",
        "{\"site\":\"roof\",\"compass\":true}",
        "{\"site\":\"roof\",\"last_event\":\"x\"}",
        "{\"site\":\"roof\",\"events_dropped\":-2}",
        "{\"site\":\"ro\xff\"}",  // not UTF-8
    };
    for (const char* payload : states) {
        EXPECT_FALSE(DecodeState(payload)) << payload;
    }
    // The second row differs from a usable time only in lacking the Z or an offset, so it names no
    // definite instant.
    const char* const events[] = {
        "{\"site\":\"roof\",\"time\":\"2024-03-05T06:07:09Z\",\"text\":\"x\"}",  // no colour
        "{\"site\":\"roof\",\"time\":\"2024-03-05T06:07:09\",\"text\":\"x\",\"colour\":\"red\"}",
        "{\"site\":\"roof\",\"time\":\"2024-03-05T06:07:09Z\",\"text\":1,\"colour\":\"red\"}",
    };
    for (const char* payload : events) {
        EXPECT_FALSE(DecodeEvent(payload)) << payload;
    }
}

TEST(TelemetryJsonTest, TimesWithOffsetsAndFractionsAreUtc) {
    const TimePoint expected(milliseconds(1709618829502));
    EXPECT_EQ(ParseRfc3339("2024-03-05T06:07:09.502Z"), expected);
    // 14:07:09 at +08:00 is 06:07:09 UTC, the same instant as above.
    EXPECT_EQ(ParseRfc3339("2024-03-05T14:07:09.502+08:00"), expected);
    // Digits past the milliseconds count: .5020001 s is 502 ms plus 100 ns.
    EXPECT_EQ(ParseRfc3339("2024-03-05T06:07:09.5020001Z"),
              expected + std::chrono::nanoseconds(100));
    // A decimal point needs at least one digit after it.
    EXPECT_FALSE(ParseRfc3339("2024-03-05T06:07:09.Z"));
    EXPECT_FALSE(ParseRfc3339("2024-03-05 06:07:09Z"));
    // Beyond what the clock can hold.
    EXPECT_FALSE(ParseRfc3339("8151-03-05T14:07:09.5+08:00"));
    // One second before the epoch is already refused.
    EXPECT_FALSE(ParseRfc3339("1969-12-31T23:59:59Z"));
    EXPECT_EQ(Rfc3339(expected), "2024-03-05T06:07:09.502Z");
}

TEST(TopicsTest, SiteNamesAreOneTopicLevel) {
    for (const char* good : {"roof", "站点-1", "a.b_c"}) {
        EXPECT_TRUE(IsValidSiteName(good)) << good;
        // Building a topic and parsing it must give back both the site and the kind.
        const std::optional<ParsedTopic> parsed =
            ParseTopic(TopicOf(good, SiteTopic::CommandResult));
        ASSERT_TRUE(parsed) << good;
        EXPECT_EQ(parsed->site, good);
        EXPECT_EQ(parsed->kind, SiteTopic::CommandResult);
    }
    // A slash would add a level, + and # are MQTT wildcards, and "\xc3" is a UTF-8 lead byte with
    // nothing after it.
    for (const char* bad : {"", "a/b", "a+", "#", "two words", "tab\t", "\xc3"}) {
        EXPECT_FALSE(IsValidSiteName(bad)) << bad;
    }
    EXPECT_FALSE(IsValidSiteName(std::string(65, 'a')));
    // The + matches exactly one level, which works because a site name cannot contain a slash.
    EXPECT_EQ(EverySite(SiteTopic::State), "velmora/+/state");
    EXPECT_FALSE(ParseTopic("velmora/roof/other"));
    EXPECT_FALSE(ParseTopic("other/roof/state"));
}

}  // namespace
}  // namespace velmora
