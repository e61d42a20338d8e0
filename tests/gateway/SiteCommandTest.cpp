/*
 * Feeds JSON command payloads to ParseSiteCommand and checks that the outcome holds either a frame
 * to send or an error text without a frame. EncodeCommandResult then turns the same outcome into
 * the JSON reply. Satellite names are resolved through a lookup function passed to the parser, so
 * the command tests need no catalogue file. The last test reads a real file with LookUpSatellite
 * instead.
 */
#include "tools/gateway/SiteCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

// Beta is found but has four empty strings, which is what lets a search reach the "no usable
// orbital position or beacon" error rather than "no satellite".
std::optional<CatalogueEntry> TwoSatellites(const std::string& name) {
    if (name == "Alpha") {
        return CatalogueEntry{0, "Alpha", "E105.50", {"1000.000", "1100.000", "", ""}};
    }
    if (name == "Beta") {
        return CatalogueEntry{1, "Beta", "W030.00", {"", "", "", ""}};
    }
    return std::nullopt;
}

TEST(SiteCommandTest, StopStowAndSearchGiveTheConsolesFrames) {
    CommandOutcome outcome = ParseSiteCommand(R"({"command":"stop","id":"a"})", TwoSatellites);
    ASSERT_TRUE(outcome.frame);
    EXPECT_EQ(outcome.frame->size(), 10u);
    // Byte 7 tells the two commands apart here: 0x82 for stop, 0x83 for stow.
    EXPECT_EQ(outcome.frame->data()[7], 0x82);
    EXPECT_EQ(EncodeCommandResult(outcome), R"({"command":"stop","id":"a","ok":true})");

    outcome = ParseSiteCommand(R"({"command":"stow"})", TwoSatellites);
    ASSERT_TRUE(outcome.frame);
    EXPECT_EQ(outcome.frame->data()[7], 0x83);

    outcome = ParseSiteCommand(R"({"command":"search","satellite":"Alpha","polarization":"V"})",
                               TwoSatellites);
    ASSERT_TRUE(outcome.frame) << outcome.error;
    SearchRequest request;
    // Source and target are the same satellite. Polarization V picks "1100.000", the second of
    // Alpha's strings, as the beacon, where "1000.000" is the first.
    request.sourceIndex = request.targetIndex = 0;
    request.sourcePosition = request.targetPosition = "E105.50";
    request.sourcePolarization = request.targetPolarization = Polarization::Vertical;
    request.beaconFrequency = "1100.000";
    const std::optional<CommandFrame> expected = BuildSearchTarget(request);
    ASSERT_TRUE(expected);
    // The four-iterator form of std::equal also compares lengths, so a shortened frame fails too.
    EXPECT_TRUE(std::equal(outcome.frame->bytes().begin(), outcome.frame->bytes().end(),
                           expected->bytes().begin(), expected->bytes().end()));
}

TEST(SiteCommandTest, MalformedAndUnknownCommandsAreRefusedWithoutAFrame) {
    // Each message is a fragment searched for in the error, so the wording around it may change.
    const std::pair<std::string, const char*> cases[] = {
        {"stop", "malformed command: not a JSON object"},
        {"[\"stop\"]", "malformed command: not a JSON object"},
        {R"({"id":[1],"command":"stop"})", "\"id\" must be"},
        {R"({"command":3})", "no \"command\" text"},
        {R"({"cmd":"stop"})", "no \"command\" text"},
        {R"({"command":"STOP"})", "unknown command 'STOP'"},
        {R"({"command":"search"})", "search needs \"satellite\""},
        {R"({"command":"search","satellite":"Gamma"})", "no satellite 'Gamma'"},
        {R"({"command":"search","satellite":"Alpha","polarization":"X"})", "H, V, L or R"},
        {R"({"command":"search","satellite":"Beta"})", "no usable orbital position or beacon"},
        {"{\"command\":\"stop\",\"pad\":\"" + std::string(5000, 'x') + "\"}", "4096 bytes"},
    };
    for (const auto& [payload, message] : cases) {
        const CommandOutcome outcome = ParseSiteCommand(payload, TwoSatellites);
        EXPECT_FALSE(outcome.frame) << payload;
        EXPECT_NE(outcome.error.find(message), std::string::npos)
            << payload.substr(0, 80) << ": " << outcome.error;
        EXPECT_NE(EncodeCommandResult(outcome).find("\"ok\":false"), std::string::npos);
    }
}

TEST(SiteCommandTest, TheCatalogueIsReadAsTheConsoleReadsIt) {
    // mkdtemp replaces the X characters in place, so the path must sit in a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-catalogue-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "satinfo.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(file, std::ios::binary)
        << "[Alpha]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\n[Beta]\r\nsatpstn=W030.00\r\n";
    // Section names match whatever their case, and the index counts sections from 0, so "beta"
    // gives 1.
    std::optional<CatalogueEntry> entry = LookUpSatellite(file, "beta");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->index, 1);
    EXPECT_EQ(entry->position, "W030.00");
    EXPECT_FALSE(LookUpSatellite(file, "Gamma"));
    EXPECT_FALSE(LookUpSatellite((std::filesystem::path(pattern) / "none.ini").string(), "Alpha"));
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace velmora
