// Section [recording] of the configuration file: the switch, the size cap, and what the console
// must tell about values that cannot be and keys the section does not know.

#include "capture/RecordingConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using Kind = RecordingConfig::Problem::Kind;

TEST(RecordingConfig, DefaultsWithoutTheSection) {
    const RecordingConfig config =
        RecordingConfig::Read(ConfigFile::Parse("[maintenance]\nenabled = off\n"));
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.SizeCapBytes(), 200ull * 1024 * 1024);
    EXPECT_TRUE(config.problems.empty());
}

TEST(RecordingConfig, ReadsEachValueOrKeepsItsDefaultAndSaysWhy) {
    struct Case {
        std::string body;
        bool enabled;
        std::uint64_t sizeCapMib;
        bool problem;
        std::string fallback;
    };
    const Case cases[] = {
        {"enabled = off", false, 200, false, ""},
        {"ENABLED = No", false, 200, false, ""},
        {"enabled = yes", true, 200, false, ""},
        {"enabled = sometimes", true, 200, true, "on"},
        {"enabled =", true, 200, true, "on"},
        {"size_cap_mib = 50", true, 50, false, ""},
        {"Size_Cap_MiB = 1", true, 1, false, ""},
        {"size_cap_mib = 1048576", true, 1048576, false, ""},
        {"size_cap_mib = 0", true, 200, true, "200"},
        {"size_cap_mib = 1048577", true, 200, true, "200"},
        {"size_cap_mib = -5", true, 200, true, "200"},
        {"size_cap_mib = +5", true, 200, true, "200"},
        {"size_cap_mib = 20 MiB", true, 200, true, "200"},
        {"size_cap_mib = 99999999999999999999999", true, 200, true, "200"},
    };
    for (const Case& c : cases) {
        const RecordingConfig config =
            RecordingConfig::Read(ConfigFile::Parse("# settings\n[recording]\n" + c.body + "\n"));
        EXPECT_EQ(config.enabled, c.enabled) << c.body;
        EXPECT_EQ(config.sizeCapMib, c.sizeCapMib) << c.body;
        ASSERT_EQ(config.problems.size(), c.problem ? 1u : 0u) << c.body;
        if (c.problem) {
            EXPECT_EQ(config.problems[0].kind, Kind::BadValue) << c.body;
            EXPECT_EQ(config.problems[0].line, 3) << c.body;
            EXPECT_EQ(config.problems[0].fallback, c.fallback) << c.body;
        }
    }
}

TEST(RecordingConfig, TheFirstLineOfAKeyCountsAndUnknownKeysAreTold) {
    const RecordingConfig config =
        RecordingConfig::Read(ConfigFile::Parse("[recording]\n"
                                                "enabled = off\n"
                                                "enable = on\n"
                                                "enabled = on\n"
                                                "size_cap_mib = lots\n"
                                                "size_cap_mib = 10\n"));
    EXPECT_FALSE(config.enabled);
    EXPECT_EQ(config.sizeCapMib, 200u);
    ASSERT_EQ(config.problems.size(), 2u);
    EXPECT_EQ(config.problems[0].kind, Kind::UnknownKey);
    EXPECT_EQ(config.problems[0].key, "enable");
    EXPECT_EQ(config.problems[0].line, 3);
    EXPECT_EQ(config.problems[1].kind, Kind::BadValue);
    EXPECT_EQ(config.problems[1].key, "size_cap_mib");
    EXPECT_EQ(config.problems[1].value, "lots");
    EXPECT_EQ(config.problems[1].line, 5);
}

}  // namespace
}  // namespace velmora
