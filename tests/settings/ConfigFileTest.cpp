/*
 * Checks how configuration text is parsed, how switch words are read, how load errors are told
 * apart and where the path comes from. The file tests work in a fresh temporary folder, and the
 * path test changes the process environment.
 */
#include "settings/ConfigFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

TEST(ConfigFileTest, ReadsSectionsKeysAndValuesAsAnAdministratorWritesThem) {
    const ConfigFile config = ConfigFile::Parse(
        "stray = before any section\n"
        "# a comment\n"
        "[Maintenance]\r\n"
        "  MaintenancePassword =  $y$j9T$abc$def  \r\n"
        "; another comment = not a key\n"
        "[ports]\n"
        "COM7 = rfc2217://antenna.example:2217\n"
        "no equals sign here\n"
        "COM7 = socket://second:1\n"
        "[site Roof West]\n"
        "port=COM3\n"
        "[unclosed\n"
        "lost = yes\n");

    // "[unclosed" starts no section, and the key before the first header creates none.
    ASSERT_EQ(config.Sections().size(), 3u);
    // Names are compared without regard to case, and the blanks and the carriage return around a
    // value are trimmed.
    EXPECT_EQ(config.Value("maintenance", "maintenancepassword"), "$y$j9T$abc$def");
    // Of two equal keys the first one wins, but both stay in `entries`.
    EXPECT_EQ(config.Value("PORTS", "com7"), "rfc2217://antenna.example:2217");
    const ConfigFile::Section* ports = config.Find("ports");
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->entries.size(), 2u);
    EXPECT_EQ(ports->entries[1].value, "socket://second:1");
    // Lines count from 1 and include comments and lines that were skipped.
    EXPECT_EQ(ports->entries[1].line, 9);
    EXPECT_EQ(config.Sections()[2].name, "site Roof West");
    EXPECT_EQ(config.Value("site Roof West", "port"), "COM3");
    EXPECT_EQ(config.Value("maintenance", "lost"), std::nullopt);
    EXPECT_EQ(config.Value("missing", "key"), std::nullopt);
}

// The text is not trimmed here, so "on " is refused; nullopt keeps an unknown word apart from a
// plain "off".
TEST(ConfigFileTest, SwitchesTakeTheUsualWordsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    for (const Case& c :
         {Case{"on", true}, Case{"TRUE", true}, Case{"Yes", true}, Case{"1", true},
          Case{"off", false}, Case{"False", false}, Case{"no", false}, Case{"0", false},
          Case{"", std::nullopt}, Case{"enabled", std::nullopt}, Case{"on ", std::nullopt}}) {
        EXPECT_EQ(ConfigFile::ParseSwitch(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ConfigFileTest, AMissingFileIsAnEmptyConfigurationThatSaysWhy) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-config-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs a writable string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const ConfigFile::Loaded missing = ConfigFile::Load((folder / "absent.conf").string());
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_TRUE(missing.file.Sections().empty());

    const auto path = folder / "present.conf";
    // The temporary stream is closed at the end of the statement, so Load finds the text on disk.
    std::ofstream(path) << "[recording]\nenabled = off\n";
    const ConfigFile::Loaded present = ConfigFile::Load(path.string());
    EXPECT_EQ(present.error, 0);
    EXPECT_EQ(present.file.Value("recording", "enabled"), "off");

    // A folder named by mistake (--config /etc/velmora) is an error, not an empty configuration.
    const ConfigFile::Loaded folderRead = ConfigFile::Load(folder.string());
    EXPECT_EQ(folderRead.error, EISDIR);
    std::filesystem::remove_all(folder);
}

TEST(ConfigFileTest, PathFromTheEnvironmentOrTheDefault) {
    unsetenv("VELMORA_CONFIG");
    EXPECT_EQ(ConfigFile::PathFromEnvironment(), "/etc/velmora/velmora.conf");
    // A variable that is set but empty counts as unset.
    setenv("VELMORA_CONFIG", "", 1);
    EXPECT_EQ(ConfigFile::PathFromEnvironment(), "/etc/velmora/velmora.conf");
    setenv("VELMORA_CONFIG", "/tmp/elsewhere.conf", 1);
    EXPECT_EQ(ConfigFile::PathFromEnvironment(), "/tmp/elsewhere.conf");
    // The environment is shared by the whole process, so the variable is removed for later tests.
    unsetenv("VELMORA_CONFIG");
}

}  // namespace
}  // namespace velmora
