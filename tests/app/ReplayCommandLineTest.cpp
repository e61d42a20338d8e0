// --replay FILE [--speed N|max] on the console's command line.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/startup/ConsoleCommandLine.h"

namespace velmora {
namespace {

// Options may come in either order and as "--name value" or "--name=value". A value left out and
// an empty one are different errors.
TEST(ReplayCommandLineTest, ReplayAndSpeedOrWhatIsWrongWithThem) {
    struct Case {
        QStringList arguments;
        QString error;  // empty: parsed
        QString file;   // empty: no replay
        // Compared only when max is false; the row for "max" holds 1 merely to fill the column.
        double factor;
        bool max;
    };
    const Case cases[] = {
        {{}, {}, {}, 1, false},
        {{"--replay", "COM1_2024-03-05_14-07-09.pcapng"},
         {},
         "COM1_2024-03-05_14-07-09.pcapng",
         1,
         false},
        {{"--replay=a.pcap", "--speed", "10"}, {}, "a.pcap", 10, false},
        {{"--speed=0.5", "--replay", "a.pcap"}, {}, "a.pcap", 0.5, false},
        {{"--replay", "a.pcap", "--speed", "max"}, {}, "a.pcap", 1, true},
        {{"--replay"}, "Missing value after '--replay'.", {}, 1, false},
        {{"--replay="}, "Empty value for '--replay'.", {}, 1, false},
        {{"--speed", "2"}, "'--speed' needs '--replay'.", {}, 1, false},
        {{"--replay", "a.pcap", "--speed", "0"},
         "'--speed' takes a number from 0.001 to 1000000 or max, not '0'.",
         {},
         1,
         false},
        {{"--replay", "a.pcap", "--speed", "fast"},
         "'--speed' takes a number from 0.001 to 1000000 or max, not 'fast'.",
         {},
         1,
         false},
        {{"--replay", "a.pcap", "--set-maintenance-password"},
         "'--replay' and '--set-maintenance-password' do not go together.",
         {},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // A new parser for each row, so no error or option carries over from the row before.
        ConsoleCommandLine commandLine;
        const bool parsed = commandLine.Parse(QStringList{QStringLiteral("velmora")} + c.arguments);
        // Checked before the result, so an unexpected failure shows its message and not just a
        // wrong bool.
        EXPECT_EQ(commandLine.ErrorText(), c.error);
        ASSERT_EQ(parsed, c.error.isEmpty());
        // Rows with an error end here, so their file, factor and max columns are never compared.
        if (!parsed) {
            continue;
        }
        // No replay file is turned into an empty string to match the empty column.
        EXPECT_EQ(commandLine.ReplayFile().value_or(QString()), c.file);
        EXPECT_EQ(commandLine.Speed().asFastAsPossible, c.max);
        if (!c.max) {
            EXPECT_DOUBLE_EQ(commandLine.Speed().factor, c.factor);
        }
    }
    // The help has to be available from an object that has parsed nothing.
    const QString help = ConsoleCommandLine().HelpText();
    for (const char* part : {"--replay <FILE>", "--speed <N|max>", "XDG_STATE_HOME"}) {
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part << "\n" << help.toStdString();
    }
}

}  // namespace
}  // namespace velmora
