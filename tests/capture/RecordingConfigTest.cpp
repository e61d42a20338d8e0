// Section [recording] of the configuration file: the switch, the size cap, and what the console
// must tell about values that cannot be and keys the section does not know.

#include "capture/RecordingConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace velmora {
namespace {

using Kind = RecordingConfig::Problem::Kind;

// The file has settings for another section alone: its enabled = off must not reach the recording
// switch, and a missing section is not a problem.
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
    // Both ends of the range are tried from inside and outside: 1 and 1048576 are taken, 0 and
    // 1048577 are not. A refused cap goes back to 200, not to the nearest bound. Letter case
    // matters neither in keys nor in No.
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
        // ASSERT, not EXPECT: problems[0] below would be out of bounds if the problem were
        // missing.
        ASSERT_EQ(config.problems.size(), c.problem ? 1u : 0u) << c.body;
        if (c.problem) {
            EXPECT_EQ(config.problems[0].kind, Kind::BadValue) << c.body;
            // Lines count from 1 and the comment line counts too: the comment is 1, [recording] is
            // 2, the body 3.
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
    // The first line decides even when its value is bad: lots makes the cap fall back to 200, and
    // the valid 10 below it is not used.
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

// The examples an administrator copies: the README's section, and the packaged settings file's
// commented-out one with its leading "; " taken away. Both must read without a problem.
TEST(RecordingConfig, TheDocumentedExamplesReadAsWritten) {
    std::ifstream readme(VELMORA_SOURCE_DIR "/README.md");
    std::string fromReadme;
    bool inside = false;
    // A fence line flips inside and empties the text, so fromReadme holds one block at a time. The
    // closing fence is checked before that happens, and the break leaves the wanted block whole.
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("```")) {
            if (inside && fromReadme.find("size_cap_mib = 500") != std::string::npos) {
                break;
            }
            fromReadme.clear();
            inside = !inside;
        } else if (inside) {
            fromReadme += line + "\n";
        }
    }
    const RecordingConfig documented = RecordingConfig::Read(ConfigFile::Parse(fromReadme));
    EXPECT_TRUE(documented.problems.empty()) << fromReadme;
    // Both values differ from the defaults, so a README without the block, which would read as an
    // empty configuration, fails here.
    EXPECT_FALSE(documented.enabled);
    EXPECT_EQ(documented.sizeCapMib, 500u);

    std::ifstream packaged(VELMORA_SOURCE_DIR "/packaging/velmora.conf");
    std::string uncommented;
    for (std::string line; std::getline(packaged, line);) {
        // Nothing is gathered until the [recording] line; after it the first line without the
        // prefix ends the example. The prefix is six characters long, the same six that substr
        // drops.
        if (line.starts_with(";     ") &&
            (line.find("[recording]") != std::string::npos || !uncommented.empty())) {
            uncommented += line.substr(6) + "\n";
        } else if (!uncommented.empty()) {
            break;
        }
    }
    const RecordingConfig shipped = RecordingConfig::Read(ConfigFile::Parse(uncommented));
    EXPECT_TRUE(shipped.problems.empty()) << uncommented;
    // The packaged example must read as the defaults, so a new kDefaultSizeCapMib needs the
    // packaged file changed with it.
    EXPECT_TRUE(shipped.enabled);
    EXPECT_EQ(shipped.sizeCapMib, RecordingConfig::kDefaultSizeCapMib);
}

}  // namespace
}  // namespace velmora
