// The console's command line: parsed before any window exists, so help, version and usage errors
// work without a display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "app/startup/ConsoleCommandLine.h"
#include "resources/Version.h"

namespace velmora {
namespace {

// The one result expected of a case. UsageError means that Parse returns false; OpenWindow means
// that it returns true with none of the three request flags set.
enum class Outcome { OpenWindow, Help, Version, SetPassword, UsageError };

TEST(ConsoleCommandLineTest, OutcomesAndMessages) {
    struct Case {
        QStringList arguments;
        Outcome outcome;
        QString error;
    };
    const Case cases[] = {
        {{}, Outcome::OpenWindow, {}},
        // Qt's own options go on to QApplication.
        {{"-platform", "offscreen"}, Outcome::OpenWindow, {}},
        {{"--style=fusion", "-reverse"}, Outcome::OpenWindow, {}},
        {{"--help"}, Outcome::Help, {}},
        {{"-h"}, Outcome::Help, {}},
        {{"--version"}, Outcome::Version, {}},
        {{"-v"}, Outcome::Version, {}},
        {{"--bogus"}, Outcome::UsageError, "Unknown option 'bogus'."},
        {{"--help=yes"}, Outcome::UsageError, "Unexpected value after '--help'."},
        {{"-platform"}, Outcome::UsageError, "Missing value after '-platform'."},
        {{"satinfo.ini"}, Outcome::UsageError, "Unexpected argument 'satinfo.ini'."},
        {{"--set-maintenance-password"}, Outcome::SetPassword, {}},
        {{"--config", "/tmp/v.conf", "--set-maintenance-password"}, Outcome::SetPassword, {}},
        {{"--config=/tmp/v.conf"}, Outcome::OpenWindow, {}},
        {{"--config"}, Outcome::UsageError, "Missing value after '--config'."},
        {{"--config="}, Outcome::UsageError, "Empty value for '--config'."},
        {{"--set-maintenance-password=x"},
         Outcome::UsageError,
         "Unexpected value after '--set-maintenance-password'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        ConsoleCommandLine commandLine;
        // Parse takes the list as argv has it, with the program name first, so the name is put
        // before the arguments of the case.
        const bool parsed = commandLine.Parse(QStringList{QStringLiteral("velmora")} + c.arguments);
        EXPECT_EQ(parsed, c.outcome != Outcome::UsageError);
        // Checked after a successful parse too, where the text must be empty.
        EXPECT_EQ(commandLine.ErrorText(), c.error);
        // The request flags are compared only after a successful parse. All three are checked each
        // time, so "--help" must set the help flag and leave the version and password flags clear.
        if (parsed) {
            EXPECT_EQ(commandLine.HelpRequested(), c.outcome == Outcome::Help);
            EXPECT_EQ(commandLine.VersionRequested(), c.outcome == Outcome::Version);
            EXPECT_EQ(commandLine.SetMaintenancePasswordRequested(),
                      c.outcome == Outcome::SetPassword);
        }
    }
}

TEST(ConsoleCommandLineTest, HelpNamesTheOptionsEnvironmentAndExitCodes) {
    // Nothing has been parsed here: the help text must be available from a fresh object.
    const QString help = ConsoleCommandLine().HelpText();
    EXPECT_TRUE(help.startsWith(QLatin1String("Usage: velmora [options]\n"))) << help.toStdString();
    // The leading newlines tie the exit status heading and the code 2 entry to the start of a
    // line, so a stray "2" elsewhere in the text does not match.
    for (const char* part : {"-h, --help", "-v, --version", "--set-maintenance-password",
                             "--config <PATH>", "-platform NAME", "\nExit status:\n  0 ", "\n  2 ",
                             "LC_MESSAGES", "VELMORA_PORTS_DIR", "VELMORA_CONFIG"}) {
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part << "\n" << help.toStdString();
    }
    // The hidden Qt options stay out of the list.
    EXPECT_FALSE(help.contains(QLatin1String("--stylesheet"))) << help.toStdString();
    EXPECT_EQ(ConsoleCommandLine::VersionText(),
              QStringLiteral("velmora %1\n").arg(QLatin1String(kVersion)));
}

// The option wins over the variable, and the variable over the built-in path. A variable set to an
// empty string counts as unset, and a relative path is returned as given.
TEST(ConsoleCommandLineTest, TheConfigurationFileComesFromTheOptionThenTheEnvironment) {
    const struct {
        const char* variable;  // nullptr: unset
        QStringList arguments;
        QString path;
    } cases[] = {
        {nullptr, {}, "/etc/velmora/velmora.conf"},
        {"", {}, "/etc/velmora/velmora.conf"},
        {"/srv/velmora.conf", {}, "/srv/velmora.conf"},
        {"/srv/velmora.conf", {"--config", "/tmp/other.conf"}, "/tmp/other.conf"},
        {nullptr, {"--config=relative.conf"}, "relative.conf"},
    };
    for (const auto& c : cases) {
        if (c.variable == nullptr) {
            // Removes what the shell or an earlier case left behind; otherwise the first case
            // could see a foreign path instead of the default.
            unsetenv("VELMORA_CONFIG");
        } else {
            setenv("VELMORA_CONFIG", c.variable, 1);
        }
        // A new object for each case, made once the environment is in place, so no path carries
        // over from the case before.
        ConsoleCommandLine commandLine;
        ASSERT_TRUE(commandLine.Parse(QStringList{QStringLiteral("velmora")} + c.arguments));
        EXPECT_EQ(commandLine.ConfigPath(), c.path);
    }
    // The environment belongs to the whole test process, so the variable must not stay set for
    // later tests.
    unsetenv("VELMORA_CONFIG");
}

// The installed program on a terminal without a display: nothing may need one.
TEST(ConsoleCommandLineTest, TheProgramAnswersWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    };
    // Output and errors are expected on separate streams and compared whole: the version goes to
    // standard output with code 0, a usage error to standard error with code 2.
    const Case cases[] = {
        {{"--version"}, 0, ConsoleCommandLine::VersionText(), {}},
        {{"--bogus"}, 2, {}, "velmora: Unknown option 'bogus'.\nTry 'velmora --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        // Starts out empty, so the child gets PATH and nothing else. It inherits neither a display
        // variable nor the offscreen platform setting that the test program's main puts into its
        // own environment, which would hide a need for a display.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMORA_CONSOLE_PATH), c.arguments);
        // Also false when the program could not be started. The test stops here then, as the exit
        // code and output would mean nothing.
        ASSERT_TRUE(process.waitForFinished(60000));
        // Tells a normal exit from a crash; the exit code is meaningful only after a normal one.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), c.out);
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()), c.err);
    }
}

}  // namespace
}  // namespace velmora
