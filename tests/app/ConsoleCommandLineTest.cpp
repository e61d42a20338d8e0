// The console's command line: parsed before any window exists, so help, version and usage errors
// work without a display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/ConsoleCommandLine.h"
#include "resources/Version.h"

namespace velmora {
namespace {

using Action = ConsoleCommandLine::Action;

TEST(ConsoleCommandLineTest, ActionsAndMessages) {
    struct Case {
        QStringList arguments;
        Action action;
        QString text;  // the whole text, or for help a part of it
    };
    const QString version = QStringLiteral("velmora %1\n").arg(QLatin1String(kVersion));
    const Case cases[] = {
        {{}, Action::OpenWindow, {}},
        // Qt's own options go on to QApplication.
        {{"-platform", "offscreen"}, Action::OpenWindow, {}},
        {{"--style=fusion", "-reverse"}, Action::OpenWindow, {}},
        {{"--help"}, Action::Print, "Usage: velmora [options]\n"},
        {{"-h"}, Action::Print, "\nExit status:\n  0 "},
        {{"--version"}, Action::Print, version},
        {{"-v"}, Action::Print, version},
        {{"--bogus"}, Action::UsageError, "Unknown option 'bogus'."},
        {{"--help=yes"}, Action::UsageError, "Unexpected value after '--help'."},
        {{"-platform"}, Action::UsageError, "Missing value after '-platform'."},
        {{"satinfo.ini"}, Action::UsageError, "Unexpected argument 'satinfo.ini'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ConsoleCommandLine parsed =
            ParseConsoleCommandLine(QStringList{QStringLiteral("velmora")} + c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        if (c.action == Action::Print && c.text != version) {
            EXPECT_TRUE(parsed.text.contains(c.text)) << parsed.text.toStdString();
        } else {
            EXPECT_EQ(parsed.text, c.text);
        }
    }
}

TEST(ConsoleCommandLineTest, HelpNamesTheEnvironmentAndExitCodes) {
    const QString help = ConsoleHelp();
    for (const char* part : {"-h, --help", "-v, --version", "-platform NAME", "LC_MESSAGES",
                             "VELMORA_PORTS_DIR", "VELMORA_CONFIG", "\n  2 "}) {
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part << "\n" << help.toStdString();
    }
    // The hidden Qt options stay out of the list.
    EXPECT_FALSE(help.contains(QLatin1String("--stylesheet"))) << help.toStdString();
}

// The installed program on a terminal without a display: nothing may need one.
TEST(ConsoleCommandLineTest, TheProgramAnswersWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    };
    const Case cases[] = {
        {{"--version"}, 0, QStringLiteral("velmora %1\n").arg(QLatin1String(kVersion)), {}},
        {{"--bogus"}, 2, {}, "velmora: Unknown option 'bogus'.\nTry 'velmora --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMORA_CONSOLE_PATH), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), c.out);
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()), c.err);
    }
}

}  // namespace
}  // namespace velmora
