// Runs the built console's `--set-maintenance-password` the way an administrator does: at a
// terminal, or with the word on standard input.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/password/MaintenancePassword.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RandomWord.h"

namespace velmora {
namespace {

using testing::ProgramResult;
using testing::RandomWord;
using testing::RunProgram;
using testing::TerminalProcess;

// The English prompts, as the tests at a terminal run the command with LANG=C.
constexpr char kNewPrompt[] = "New maintenance password: ";
constexpr char kRepeatPrompt[] = "Repeat the new maintenance password: ";

// Each test gets an empty folder of its own. The fixture names the configuration file but does not
// create it, so a test can tell whether the command did.
class SetPasswordCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cli-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "velmora.conf").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The variables passed to the command. VELMORA_CONFIG is not among them, so a test that wants
    // it has to add it.
    std::vector<std::string> Environment(const std::string& lang = "C") const {
        return {"PATH=/usr/bin:/bin", "LANG=" + lang};
    }
    // An empty environment stands for the default one, so a test cannot run the command with no
    // variables at all through this helper.
    ProgramResult Run(std::vector<std::string> arguments, const std::string& input,
                      std::vector<std::string> environment = {}) const {
        if (environment.empty()) {
            environment = Environment();
        }
        return RunProgram(VELMORA_CONSOLE_PATH, std::move(arguments), std::move(environment),
                          input);
    }
    // Read in binary, so that the comparison covers every byte. A file that is not there reads as
    // an empty string.
    std::string ReadConfig() const {
        std::ifstream file(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Builds a new checker from the path on each call, so the answer comes from what the command
    // left in the file.
    MaintenancePassword::Verdict Verify(const std::string& word) const {
        return MaintenancePassword(path_).Verify(word);
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(SetPasswordCommandTest, AWordOnStandardInputIsStoredAsAHash) {
    // The section already holds a comment line, and the new setting must go in below it with the
    // text above unchanged.
    std::ofstream(path_) << "# Velmora console\n[maintenance]\n# set with velmora\n";
    const std::string word = RandomWord();
    const ProgramResult result =
        Run({"--set-maintenance-password", "--config", path_}, word + "\n");
    EXPECT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_EQ(result.out, "Maintenance password set in " + path_ + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Verify(word), MaintenancePassword::Verdict::Accepted);
    const std::string text = ReadConfig();
    EXPECT_TRUE(
        text.starts_with("# Velmora console\n[maintenance]\n# set with velmora\n"
                         "MaintenancePassword = $y$"))
        << text;
    // The word itself must not appear anywhere in the file.
    EXPECT_EQ(text.find(word), std::string::npos);
    struct stat status {};
    ASSERT_EQ(stat(path_.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits, so the mode must be
    // exactly 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(SetPasswordCommandTest, ConfigOptionComesBeforeTheEnvironment) {
    const std::string fromEnvironment = (dir_ / "environment.conf").string();
    std::vector<std::string> environment = Environment();
    environment.push_back("VELMORA_CONFIG=" + fromEnvironment);
    const std::string first = RandomWord();
    // Without --config, the file is the one VELMORA_CONFIG names.
    EXPECT_EQ(Run({"--set-maintenance-password"}, first + "\n", environment).exitCode(), 0);
    EXPECT_EQ(MaintenancePassword(fromEnvironment).Verify(first),
              MaintenancePassword::Verdict::Accepted);
    const std::string second = RandomWord();
    // The same environment, now with --config, given ahead of the other option this time. The
    // input ends in "\r\n", and the word is accepted below without the carriage return, so both
    // characters count as the line's end.
    EXPECT_EQ(Run({"--config", path_, "--set-maintenance-password"}, second + "\r\n", environment)
                  .exitCode(),
              0);
    EXPECT_EQ(Verify(second), MaintenancePassword::Verdict::Accepted);
    // The first word still works in the other file, so the second run did not write there.
    EXPECT_EQ(MaintenancePassword(fromEnvironment).Verify(first),
              MaintenancePassword::Verdict::Accepted);
}

TEST_F(SetPasswordCommandTest, AtATerminalTheWordIsAskedTwiceWithoutEcho) {
    const std::string word = RandomWord();
    TerminalProcess terminal(VELMORA_CONSOLE_PATH,
                             {"--set-maintenance-password", "--config", path_}, Environment());
    // The prompt must be seen before anything is typed. Input sent earlier could be echoed by the
    // terminal and put the word into the transcript.
    ASSERT_TRUE(terminal.ReadUntil(kNewPrompt)) << terminal.transcript();
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type(word + "\n");
    ASSERT_TRUE(terminal.ReadUntil(kRepeatPrompt)) << terminal.transcript();
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type(word + "\n");
    const int status = terminal.Wait();
    // Wait returns the raw status of waitpid, so the exit code has to be taken out with the
    // macros.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal.transcript();
    // The command must switch the echo back on before it ends, or the user's shell would be left
    // without it.
    EXPECT_TRUE(terminal.Echoes());
    EXPECT_NE(terminal.transcript().find("Maintenance password set in " + path_),
              std::string::npos);
    EXPECT_EQ(terminal.transcript().find(word), std::string::npos) << terminal.transcript();
    EXPECT_EQ(Verify(word), MaintenancePassword::Verdict::Accepted);
}

TEST_F(SetPasswordCommandTest, DifferentEntriesAtATerminalChangeNothing) {
    std::ofstream(path_) << "[maintenance]\n";
    const std::string word = RandomWord();
    TerminalProcess terminal(VELMORA_CONSOLE_PATH,
                             {"--set-maintenance-password", "--config", path_}, Environment());
    ASSERT_TRUE(terminal.ReadUntil(kNewPrompt));
    terminal.Type(word + "\n");
    ASSERT_TRUE(terminal.ReadUntil(kRepeatPrompt));
    // Differs from the first entry by one added letter, so the command must stop with code 1.
    terminal.Type(word + "x\n");
    const int status = terminal.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(terminal.transcript().find("velmora: The two entries differ"), std::string::npos)
        << terminal.transcript();
    EXPECT_EQ(terminal.transcript().find(word), std::string::npos);
    // Not even the section's heading may be rewritten when the entries differ.
    EXPECT_EQ(ReadConfig(), "[maintenance]\n");
}

TEST_F(SetPasswordCommandTest, CtrlCAtThePromptRestoresTheEcho) {
    TerminalProcess terminal(VELMORA_CONSOLE_PATH,
                             {"--set-maintenance-password", "--config", path_}, Environment());
    ASSERT_TRUE(terminal.ReadUntil(kNewPrompt));
    EXPECT_FALSE(terminal.Echoes());
    // The terminal turns the byte 0x03, Ctrl+C, into SIGINT while the word is half typed.
    terminal.Type("abc\x03");
    const int status = terminal.Wait();
    // The command must end by the signal itself and not with an exit code, so that its caller can
    // see it was interrupted. The echo has to be back on by then.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(terminal.Echoes());
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(SetPasswordCommandTest, UnfitWordsAreRefused) {
    const char* const kNotUtf8 = "velmora: The password is not UTF-8 text";
    // The messages are compared as beginnings. One text covers words that are too long, have a
    // blank at either end or hold control characters; for length, 257 bytes is the first size
    // refused. A carriage return counts as part of the line's end just before the newline, so in
    // "\rx\n" it belongs to the word and is refused.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {"", "velmora: No password was given; the maintenance password is unchanged.\n"},
        {"\n", "velmora: No password was given; the maintenance password is unchanged.\n"},
        {" " + RandomWord() + "\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord() + " \n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord() + "\xe3\x80\x80\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord() + "\tx\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord(257) + "\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord(256) + "\rx\n", "velmora: A maintenance password is at most 256 bytes"},
        // C1 control characters (U+0080, U+0085, U+009F) cannot be typed in the dialog either.
        {RandomWord() + "\xc2\x80x\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord() + "\xc2\x85x\n", "velmora: A maintenance password is at most 256 bytes"},
        {RandomWord() + "\xc2\x9f\n", "velmora: A maintenance password is at most 256 bytes"},
        // Bytes that are not UTF-8: the dialog hands over UTF-8 only, so they could never match.
        {RandomWord() + "\xff\n", kNotUtf8},
        {"\x80" + RandomWord() + "\n", kNotUtf8},
        {RandomWord() + "\xe5\xaf\n", kNotUtf8},          // cut short
        {RandomWord() + "\xe5\xaf\x86\x80\n", kNotUtf8},  // one continuation too many
        {RandomWord() + "\xc0\xaf\n", kNotUtf8},          // overlong "/"
        {RandomWord() + "\xed\xa0\x80\n", kNotUtf8},      // a surrogate half
        {RandomWord() + "\xf4\x90\x80\x80\n", kNotUtf8},  // beyond U+10FFFF
        {RandomWord() + "\xb5\xc8\n", kNotUtf8},          // GBK, from a terminal set to it
    };
    for (const auto& c : cases) {
        const ProgramResult result =
            Run({"--set-maintenance-password", "--config", path_}, c.input);
        EXPECT_EQ(result.exitCode(), 1) << c.input;
        EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
        EXPECT_EQ(result.out, "");
        // No case may create the file. It is checked after each run, so the first case that did so
        // is the first to be reported.
        EXPECT_FALSE(std::filesystem::exists(path_));
    }

    // Next to the refused ones: U+00A0 right after the C1 block, and characters of every length.
    const std::string word = RandomWord() + "\xc2\xa0\xc3\xa9\xe5\xaf\x86\xf0\x9f\x94\x91x";
    // The file still does not exist here, so this run also shows that the command creates it.
    const ProgramResult accepted =
        Run({"--set-maintenance-password", "--config", path_}, word + "\n");
    EXPECT_EQ(accepted.exitCode(), 0) << accepted.err;
    EXPECT_EQ(Verify(word), MaintenancePassword::Verdict::Accepted);
}

TEST_F(SetPasswordCommandTest, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
    const std::string missing = (dir_ / "missing" / "velmora.conf").string();
    // The command must not create the missing folder; it fails with the system's reason for
    // ENOENT.
    const ProgramResult noDirectory =
        Run({"--set-maintenance-password", "--config", missing}, RandomWord() + "\n");
    EXPECT_EQ(noDirectory.exitCode(), 1);
    EXPECT_EQ(noDirectory.err, "velmora: Cannot write the configuration file " + missing +
                                   ": No such file or directory\n");

    // A folder given as the file fails on reading instead of writing. The Chinese locale selects
    // the Chinese message, and the system's reason after the colon is not compared.
    const ProgramResult directory = Run({"--set-maintenance-password", "--config", dir_.string()},
                                        RandomWord() + "\n", Environment("zh_CN.UTF-8"));
    EXPECT_EQ(directory.exitCode(), 1);
    EXPECT_TRUE(directory.err.starts_with("velmora: 无法读取配置文件 " + dir_.string() + ": "))
        << directory.err;
    // Neither run may leave anything behind, such as the missing folder or a half-written file.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(SetPasswordCommandTest, BadUsageExitsWithTwo) {
    // An unknown option, a stray word, an option without its value, one with an empty value, and a
    // password given as an argument, which the command does not take.
    const std::vector<std::vector<std::string>> usages = {
        {"--bogus"}, {"extra"}, {"--config"}, {"--config="}, {"--set-maintenance-password", "x"},
    };
    for (const std::vector<std::string>& arguments : usages) {
        const ProgramResult result = Run(arguments, "");
        // Wrong usage has a code of its own, 2, while a password that is refused or cannot be
        // stored gives 1.
        EXPECT_EQ(result.exitCode(), 2) << arguments[0];
        EXPECT_TRUE(result.err.starts_with("velmora: ")) << result.err;
        EXPECT_TRUE(result.err.ends_with("\nTry 'velmora --help'.\n")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace velmora
