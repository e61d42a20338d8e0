/*
 * Checks MaintenancePassword on two levels: FindHash and WithHash on literal texts, and the whole
 * object on a real file in a fresh temporary directory. The fixture writes a configuration and
 * hands out a new object for its path, so what Set stores is examined both through Verify and by
 * reading the file back. Words come from RandomWord, so expectations are built from the word or
 * from the hash found in the file. The last two tests take their input from the source tree
 * instead, below VELMORA_SOURCE_DIR.
 */
#include "app/password/MaintenancePassword.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/RandomWord.h"

namespace velmora {
namespace {

using Verdict = MaintenancePassword::Verdict;
using testing::RandomWord;

// A file that cannot be opened yields an empty string, not an error, so a missing file shows only
// in the checks made on the text.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A directory of the test's own with the configuration file `velmora.conf` in it.
class MaintenancePasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-conf-XXXXXX");
        // mkdtemp writes the chosen name over the six X in place, so the string has to be writable
        // and is copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "velmora.conf";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void WriteConfig(const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next call reads it. Truncating lets a loop write one configuration after
        // another.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    }
    // A new object for each call, so a check depends on the file alone and not on anything an
    // earlier object may have kept.
    MaintenancePassword Password() const { return MaintenancePassword(path_.string()); }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

// Section and key match in any letter case and with blanks around them, lines starting with # or ;
// are skipped, and the first key wins. The value is returned as it stands, even when it is no
// hash, such as "first".
TEST(MaintenancePasswordConfig, FindsTheFirstKeyOfTheMaintenanceSection) {
    const struct {
        const char* text;
        // A key without a value gives an empty string, while nullopt means that the section has no
        // such key.
        std::optional<std::string> hash;
    } cases[] = {
        {"", std::nullopt},
        {"[maintenance]\n", std::nullopt},
        {"MaintenancePassword = $6$a$b\n", std::nullopt},  // outside any section
        {"[other]\nMaintenancePassword = $6$a$b\n", std::nullopt},
        {"[maintenance]\n# MaintenancePassword = $6$a$b\n", std::nullopt},
        {"[maintenance]\n; MaintenancePassword = $6$a$b\n", std::nullopt},
        {"[maintenance]\nMaintenancePassword = $6$a$b\n", "$6$a$b"},
        {"[maintenance]\nMaintenancePassword=$6$a$b", "$6$a$b"},
        {"[maintenance]\r\nMaintenancePassword = $6$a$b\r\n", "$6$a$b"},
        {" [ Maintenance ] \n\tmaintenancepassword\t=\t$y$x$y \n", "$y$x$y"},
        {"[maintenance]\nMaintenancePassword =\n", ""},
        {"[maintenance]\nOther = 1\nMaintenancePassword = first\nMaintenancePassword = second\n",
         "first"},
        {"[a]\nk=v\n[maintenance]\nMaintenancePassword = $6$a$b\n[b]\n", "$6$a$b"},
        {"[maintenance]\n[other]\nMaintenancePassword = $6$a$b\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaintenancePassword::FindHash(c.text), c.hash) << '"' << c.text << '"';
    }
}

// An existing key line is rewritten whole, losing its indentation and spelling but keeping its
// line ending, \r\n or none at all. A new key goes after the section's last line that is not
// blank, so the gap before [other] stays. Without a section, one is appended, after a blank line
// unless the text was empty.
TEST(MaintenancePasswordConfig, WritingTheHashKeepsEveryOtherLine) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[maintenance]\nMaintenancePassword = H\n"},
        {"# comment", "# comment\n\n[maintenance]\nMaintenancePassword = H\n"},
        {"# comment\n", "# comment\n\n[maintenance]\nMaintenancePassword = H\n"},
        {"# Velmora\n[maintenance]\n# set with velmora "
         "--set-maintenance-password\n\n[other]\nk=v\n",
         "# Velmora\n[maintenance]\n# set with velmora --set-maintenance-password\n"
         "MaintenancePassword = H\n\n[other]\nk=v\n"},
        {"[maintenance]", "[maintenance]\nMaintenancePassword = H\n"},
        {"[maintenance]\nMaintenancePassword = old\nOther = 1\n",
         "[maintenance]\nMaintenancePassword = H\nOther = 1\n"},
        {"[Maintenance]\r\n  maintenancepassword=old\r\nx=1\r\n",
         "[Maintenance]\r\nMaintenancePassword = H\r\nx=1\r\n"},
        {"[maintenance]\nMaintenancePassword = old", "[maintenance]\nMaintenancePassword = H"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaintenancePassword::WithHash(c.before, "H"), c.after) << '"' << c.before << '"';
        // The two functions have to agree: whatever WithHash writes, FindHash must find again.
        EXPECT_EQ(MaintenancePassword::FindHash(MaintenancePassword::WithHash(c.before, "H")), "H");
    }
}

TEST_F(MaintenancePasswordTest, YescryptAndSha512HashesAreChecked) {
    const std::string word = RandomWord();
    ASSERT_EQ(Password().Set(word).failure, MaintenancePassword::Failure::None);
    // value_or turns a missing key into a failed assertion instead of an exception.
    ASSERT_TRUE(MaintenancePassword::FindHash(ReadAll(path_)).value_or("").starts_with("$y$"));

    // SHA-512 made by OpenSSL, as an administrator may do by hand.
    const std::string other = RandomWord();
    // With -stdin openssl takes a line of its input as the password, so the added newline ends the
    // word and is not hashed.
    const testing::ProgramResult openssl = testing::RunProgram(
        "/usr/bin/openssl", {"passwd", "-6", "-stdin"}, {"PATH=/usr/bin:/bin"}, other + "\n");
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.err;
    std::string sha512 = openssl.out;
    // The hash is spliced into a configuration line below, so the newline openssl prints after it
    // has to go.
    while (!sha512.empty() && sha512.back() == '\n') {
        sha512.pop_back();
    }
    ASSERT_TRUE(sha512.starts_with("$6$")) << sha512;

    // Both pairs are built before the first pass, so the hash stored by Set is already out of the
    // file when WriteConfig overwrites it.
    for (const auto& [hash, right] :
         {std::pair{MaintenancePassword::FindHash(ReadAll(path_)).value(), word},
          std::pair{sha512, other}}) {
        SCOPED_TRACE(hash.substr(0, 3));
        WriteConfig("# test\n[maintenance]\nMaintenancePassword = " + hash + "\n");
        EXPECT_TRUE(Password().IsSet());
        EXPECT_TRUE(MaintenancePassword::IsUsableHash(hash));
        EXPECT_EQ(Password().Verify(right), Verdict::Accepted);
        std::string upper = right;
        // Shifts a lower-case letter to its capital, 'b' to 'B' for example; this relies on the
        // word starting with a letter from a to z.
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        // Near misses of the right word. The one with a NUL at its end would be accepted if the
        // word went to a hash function as a plain C string, which stops at the NUL. All must be
        // Refused rather than NotSet, because a usable hash is present.
        const std::string cases[] = {
            upper,
            "",
            right + "x",
            right.substr(1),
            " " + right,
            right + std::string(1, '\0'),
            right + std::string(300, 'a'),
        };
        for (const std::string& wrong : cases) {
            EXPECT_EQ(Password().Verify(wrong), Verdict::Refused) << wrong.size();
        }
    }
}

TEST_F(MaintenancePasswordTest, ConfigurationsWithoutAUsableHashMeanNoPasswordIsSet) {
    const std::string word = RandomWord();
    // A hash of the very word tried below, so a reader that overlooked one of the defects around
    // it would accept the word and fail the test.
    const std::string good = MaintenancePassword::MakeHash(word).value();
    const std::string broken[] = {
        "",
        "# nothing here\n",
        "[maintenance]\n",
        "[maintenance]\nMaintenancePassword =\n",
        "[maintenance]\nMaintenancePassword = " + word + "\n",                // a word, not a hash
        "[maintenance]\nMaintenancePassword = $1$abc$def\n",                  // MD5: not accepted
        "[maintenance]\nMaintenancePassword = !" + good + "\n",               // locked
        "[maintenance]\nMaintenancePassword = " + good.substr(0, 30) + "\n",  // cut short
        "[maintenance]\nMaintenancePassword = " + good + "x\n",               // one character more
        "[maintenance]\nMaintenancePassword = " + good + " # set today\n",
        "[maintenance]\nMaintenancePassword = $6$\n",
        "[other]\nMaintenancePassword = " + good + "\n",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        WriteConfig(text);
        EXPECT_FALSE(Password().IsSet());
        EXPECT_EQ(Password().Verify(word), Verdict::NotSet);
        // An empty word must not match an empty value either.
        EXPECT_EQ(Password().Verify(""), Verdict::NotSet);
    }
    // A configuration that is missing or unreadable counts as one without a password; Verify has
    // no separate result for it here.
    std::filesystem::remove(path_);
    EXPECT_EQ(Password().Verify(word), Verdict::NotSet);
    EXPECT_EQ(MaintenancePassword(dir_.string()).Verify(word), Verdict::NotSet);  // a directory
}

TEST_F(MaintenancePasswordTest, SetReplacesTheFileAtomicallyWithMode0644) {
    const std::string comments = "# Velmora console\n[display]\nscale = 2\n\n[maintenance]\n";
    WriteConfig(comments + "MaintenancePassword = $6$old$old\n[after]\nx = 1\n");
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    // Neither the old mode 0600 nor this mask may show in the result: a file merely created with
    // 0644 under 077 would end up as 0600.
    const mode_t previousMask = umask(077);
    const std::string word = RandomWord();
    const MaintenancePassword::SetResult result = Password().Set(word);
    // The mask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(previousMask);
    ASSERT_EQ(result.failure, MaintenancePassword::Failure::None);

    struct stat status {};
    ASSERT_EQ(stat(path_.c_str(), &status), 0);
    // The mask 07777 drops the file type bits: 0100644 becomes 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    const std::string text = ReadAll(path_);
    const std::string hash = MaintenancePassword::FindHash(text).value();
    EXPECT_EQ(text, comments + "MaintenancePassword = " + hash + "\n[after]\nx = 1\n");
    EXPECT_EQ(text.find(word), std::string::npos);
    EXPECT_EQ(Password().Verify(word), Verdict::Accepted);
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(MaintenancePasswordTest, SetFailsWithoutTouchingAnything) {
    const std::string word = RandomWord();
    // A missing file alone is no error, since Set creates it in an earlier test. Here its
    // directory is missing too, so reading passes and writing fails.
    const MaintenancePassword::SetResult missingDirectory =
        MaintenancePassword((dir_ / "missing" / "velmora.conf").string()).Set(word);
    EXPECT_EQ(missingDirectory.failure, MaintenancePassword::Failure::Write);
    EXPECT_EQ(missingDirectory.error, ENOENT);

    const MaintenancePassword::SetResult directory = MaintenancePassword(dir_.string()).Set(word);
    EXPECT_EQ(directory.failure, MaintenancePassword::Failure::Read);
    EXPECT_EQ(directory.error, EISDIR);

    // An empty word, one with a NUL inside and one of 257 characters cannot be hashed. The
    // explicit length 3 keeps the NUL in the string.
    for (const std::string& unfit :
         {std::string(), std::string("a\0b", 3), std::string(257, 'a')}) {
        EXPECT_EQ(Password().Set(unfit).failure, MaintenancePassword::Failure::Hash);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// The file the package installs as /etc/velmora/velmora.conf: no password until one is set, and
// setting one keeps every line of its explanation.
TEST_F(MaintenancePasswordTest, TheShippedConfigurationTakesAPasswordAndKeepsItsText) {
    const std::string shipped =
        ReadAll(std::filesystem::path(VELMORA_SOURCE_DIR) / "packaging" / "velmora.conf");
    // Without this section Set would add a heading as well, and the check for a single new line
    // below would fail for another reason.
    ASSERT_NE(shipped.find("[maintenance]"), std::string::npos);
    WriteConfig(shipped);
    EXPECT_FALSE(Password().IsSet());
    const std::string word = RandomWord();
    ASSERT_EQ(Password().Set(word).failure, MaintenancePassword::Failure::None);
    const std::string text = ReadAll(path_);
    EXPECT_TRUE(text.starts_with(shipped)) << text;
    // The first newline of the added part must be its last character, so exactly one line was
    // added. For "MaintenancePassword = H\n", 24 characters, both sides are 23.
    EXPECT_EQ(text.substr(shipped.size()).find('\n'), text.size() - shipped.size() - 1);
    EXPECT_EQ(Password().Verify(word), Verdict::Accepted);
}

// The word run.sh prints for the demo opens the demo's configuration.
TEST(MaintenancePasswordDemo, TheDemoWordMatchesTheDemoConfiguration) {
    const std::string script = ReadAll(std::filesystem::path(VELMORA_SOURCE_DIR) / "run.sh");
    std::smatch match;
    // The word must fill its line, in lower-case letters without quotes. The match points into
    // script, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_search(script, match, std::regex("\\ndemo_password=([a-z]+)\\n")));
    const std::string word = match[1];
    EXPECT_EQ(word.size(), 7u);
    const MaintenancePassword demo(std::string(VELMORA_SOURCE_DIR) + "/demo/velmora.conf");
    EXPECT_EQ(demo.Verify(word), Verdict::Accepted);
}

}  // namespace
}  // namespace velmora
