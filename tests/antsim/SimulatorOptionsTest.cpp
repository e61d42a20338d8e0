// The simulator's command line: every option's value, its checks and the messages of bad usage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resources/Version.h"
#include "tools/antsim/SimulatorOptions.h"

namespace velmora::antsim {
namespace {

using Action = CommandLineResult::Action;

// Parses `arguments` with VELMORA_PORTS_DIR set to `portsDir` (unset when empty).
CommandLineResult Parse(std::vector<std::string> arguments, SimulatorOptions& options,
                        const char* portsDir = "") {
    if (*portsDir == '\0') {
        unsetenv("VELMORA_PORTS_DIR");
    } else {
        setenv("VELMORA_PORTS_DIR", portsDir, 1);
    }
    // The pointers borrow the buffers of the strings in `arguments`, so that vector must stay
    // alive and unchanged until the call below has returned. No program name goes in front: the
    // first entry is already an option.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    const CommandLineResult result = SimulatorOptions::Parse(pointers, options);
    // The variable belongs to the whole process, so it is cleared again to keep one test's
    // directory from reaching the next.
    unsetenv("VELMORA_PORTS_DIR");
    return result;
}

TEST(SimulatorOptionsTest, EveryOptionSetsItsValue) {
    SimulatorOptions options;
    const CommandLineResult result =
        Parse({"--ports-dir",  "/p",      "--com",   "3",          "--com=7",   "--device",
               "/dev/ttyUSB0", "--baud",  "115200",  "--rate",     "2.5",       "--seed",
               "4294967295",   "--speed", "25",      "--location", "W10.5,S20", "--fault",
               "gps@30",       "--fault", "compass", "--garbage",  "0.01",      "--log-commands",
               "/tmp/log"},
              options);
    ASSERT_EQ(result.action, Action::Run) << result.text;
    EXPECT_EQ(options.portsDir, "/p");
    // `--com` was given as 3 and then, in the `--com=7` spelling, as 7, so this also covers both
    // ways of attaching a value.
    EXPECT_EQ(options.com, 7u);  // The last of a repeated option counts.
    EXPECT_EQ(options.device, "/dev/ttyUSB0");
    EXPECT_EQ(options.baud, 115200);
    EXPECT_EQ(options.rate, 2.5);
    // 4294967295 is 2^32 - 1, the largest value 32 unsigned bits can hold, so a parser going
    // through a signed int would fail here.
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.speed, 25);
    // West and south come out negative: W10.5 is longitude -10.5 and S20 is latitude -20.
    EXPECT_EQ(options.site.longitude, -10.5);
    EXPECT_EQ(options.site.latitude, -20.0);
    // `gps@30` starts the fault at 30 seconds inclusive, so 29.9 is still before it. `compass` has
    // no time and is active from 0.
    EXPECT_FALSE(options.faults.IsActive(FaultKind::Gps, 29.9));
    EXPECT_TRUE(options.faults.IsActive(FaultKind::Gps, 30.0));
    EXPECT_TRUE(options.faults.IsActive(FaultKind::Compass, 0.0));
    EXPECT_EQ(options.garbage, 0.01);
    EXPECT_EQ(options.logCommands, "/tmp/log");
}

TEST(SimulatorOptionsTest, PortsDirectoryFromTheEnvironmentUnlessGiven) {
    SimulatorOptions options;
    ASSERT_EQ(Parse({}, options, "/from-env").action, Action::Run);
    EXPECT_EQ(options.portsDir, "/from-env");
    // Neither option was given, so 1 and 9600 are the defaults.
    EXPECT_EQ(options.com, 1u);
    EXPECT_EQ(options.baud, 9600);
    // `options` still holds "/from-env" from the first call, and the variable is set again, so
    // "/given" has to win over both.
    ASSERT_EQ(Parse({"--ports-dir", "/given"}, options, "/from-env").action, Action::Run);
    EXPECT_EQ(options.portsDir, "/given");
}

TEST(SimulatorOptionsTest, BadUsageSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The rows sit at or just past a limit, or are nearly right: `7x` starts with a valid number,
    // `nan` makes every ordered comparison false and so slips past a plain `<= 0` check, and
    // `N39.9,E116.4` has the latitude first. The message quotes only the offending part, such as
    // `-1` out of `gps@-1`.
    const Case cases[] = {
        {{}, "no ports directory: give --ports-dir DIR or set VELMORA_PORTS_DIR"},
        {{"--ports-dir", ""}, "invalid value '' for --ports-dir"},
        {{"--com", "0"}, "invalid value '0' for --com"},
        {{"--com", "256"}, "invalid value '256' for --com"},
        {{"--com", "7x"}, "invalid value '7x' for --com"},
        {{"--baud", "1000"}, "invalid value '1000' for --baud"},
        {{"--rate", "0"}, "invalid value '0' for --rate"},
        {{"--rate", "nan"}, "invalid value 'nan' for --rate"},
        {{"--seed", "-1"}, "invalid value '-1' for --seed"},
        {{"--speed", "101"}, "invalid value '101' for --speed"},
        {{"--location", "N39.9,E116.4"}, "invalid value 'N39.9,E116.4' for --location"},
        {{"--fault", "meteor"}, "--fault: unknown fault 'meteor'"},
        {{"--fault", "gps@-1"}, "--fault: fault time '-1' is not a number of seconds (0 or more)"},
        {{"--garbage", "1.5"}, "invalid value '1.5' for --garbage"},
        {{"--com"}, "--com needs a value"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unknown argument 'stray'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = c.arguments;
        // Rows that are not about the directory get a valid one, as its absence is an error in
        // itself. It goes in front because a trailing `--com` must stay last to lack its value:
        // with the pair appended, `--ports-dir` would follow it.
        if (c.message.find("no ports directory") == std::string::npos &&
            c.message.find("--ports-dir") == std::string::npos) {
            arguments.insert(arguments.begin(), {"--ports-dir", "/p"});
        }
        // Fresh options for each row keep values set by an earlier row out of this one.
        SimulatorOptions options;
        const CommandLineResult result = Parse(arguments, options);
        EXPECT_EQ(result.action, Action::UsageError);
        EXPECT_EQ(result.text, c.message);
    }
}

TEST(SimulatorOptionsTest, HelpAndVersion) {
    SimulatorOptions options;
    // No directory is given here, by option or environment, yet the result is Print and not the
    // usage error an empty command line gets.
    const CommandLineResult alone = Parse({"--help"}, options);
    ASSERT_EQ(alone.action, Action::Print);
    for (const char* part : {"Usage: velmora-antsim [OPTIONS]", "--fault NAME[@SEC]",
                             "out-of-range-ccw", "\nExit status:\n  0 ", "VELMORA_PORTS_DIR"}) {
        EXPECT_NE(alone.text.find(part), std::string::npos) << part << "\n" << alone.text;
    }
    const CommandLineResult version = Parse({"--version"}, options);
    EXPECT_EQ(version.action, Action::Print);
    EXPECT_EQ(version.text, std::string("velmora-antsim ") + kVersion + "\n");
}

}  // namespace
}  // namespace velmora::antsim
