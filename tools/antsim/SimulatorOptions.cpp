/*
 * Turns the arguments into filled options, or into a result that tells the caller to stop. Options
 * are registered with the shared command-line wrapper, each with a check that parses the text
 * strictly before it is stored. Locations and faults go through the same parsing function twice,
 * once as the check and once to keep the value. Faults wait in a local list until parsing has
 * succeeded, and the ports directory is tested last, because it can come from the environment as
 * well as from the arguments.
 */
#include "tools/antsim/SimulatorOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "tools/cli/ToolCommandLine.h"

namespace velmora::antsim {
namespace {

// std::from_chars skips no blanks and takes no leading '+', and comparing `end` with the end of
// the text refuses trailing characters: "12" passes, while " 12", "12x" and the empty text fail. A
// number too large for the type fails through `status`. `value` may be set even when the result is
// false, as it is to 12 for "12x".
template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

// std::from_chars also reads "inf" and "nan" as numbers; the isfinite test refuses them, so range
// checks on the result compare ordinary values.
bool ParseReal(const std::string& text, double& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "E116.40,N39.90": hemisphere letters and degrees of longitude and latitude.
bool ParseLocation(const std::string& text, Site& site) {
    const std::size_t comma = text.find(',');
    // Demands a letter and at least one character on each side of the comma, which also keeps the
    // read of text[comma + 1] inside the text. "E1,N2" has its comma at 2 and a size of 5, so it
    // just passes; "E,N2" fails.
    if (comma == std::string::npos || comma < 2 || text.size() - comma < 3) {
        return false;
    }
    const char east = text[0];
    const char north = text[comma + 1];
    double longitude = 0.0;
    double latitude = 0.0;
    // The letter alone carries the direction, so a negative number such as "W-70" is refused. The
    // bounds themselves, 180 and 90, are accepted.
    if ((east != 'E' && east != 'W') || (north != 'N' && north != 'S') ||
        !ParseReal(text.substr(1, comma - 1), longitude) ||
        !ParseReal(text.substr(comma + 2), latitude) || longitude < 0.0 || longitude > 180.0 ||
        latitude < 0.0 || latitude > 90.0) {
        return false;
    }
    // `site` is written only after both halves have passed, so a failed parse leaves it unchanged.
    // "W70.5,S33" gives longitude -70.5 and latitude -33.
    site.longitude = east == 'E' ? longitude : -longitude;
    site.latitude = north == 'N' ? latitude : -latitude;
    return true;
}

// A check whose message is "invalid value 'VALUE' for OPTION".
template <typename Test>
CLI::Validator Valid(std::string option, Test test) {
    return ToolCommandLine::Check(
        [option = std::move(option), test](const std::string& value) -> std::string {
            return test(value) ? "" : "invalid value '" + value + "' for " + option;
        });
}

// A number option that must parse whole and lie in [low, high].
template <typename Number, typename Parse>
CLI::Validator Within(std::string option, Number low, Number high, Parse parse) {
    return Valid(std::move(option), [low, high, parse](const std::string& value) {
        Number number{};
        // The range is compared only when the parse succeeded, so a half-read number is never
        // judged.
        return parse(value, number) && number >= low && number <= high;
    });
}

// The fault names, wrapped to the width of the help text's description column.
std::string FaultNames() {
    constexpr std::size_t kWidth = 50;
    std::string text;
    std::size_t lineLength = 0;
    const std::vector<std::string> names = FaultPlan::Names();
    for (std::size_t n = 0; n < names.size(); ++n) {
        // The comma is part of the item, so it counts towards the width and stays at the end of
        // its line.
        const std::string item = names[n] + (n + 1 < names.size() ? "," : "");
        // The 1 is the separating space: after 40 characters an item of 9 still fits (50), one of
        // 10 starts a new line. Testing lineLength first keeps a name longer than the width from
        // leaving an empty line before it.
        if (lineLength > 0 && lineLength + 1 + item.size() > kWidth) {
            text += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += item;
        lineLength += item.size();
    }
    return text;
}

ToolCommandLine::Page SimulatorPage() {
    return {
        .program = "velmora-antsim",
        .usage = {"[OPTIONS]"},
        .description =
            "Simulates the antenna controller on a pseudo-terminal (or a serial device) and\n"
            "publishes it as COM<n> in a ports directory, for the console (VELMORA_PORTS_DIR)\n"
            "and velmora-decode. The first line of output is the COM name and the device.\n"
            "SIGINT, SIGTERM or SIGHUP stops it and withdraws the port.\n",
        .exitCodes = {{"0", "stopped by a signal"},
                      {"1", "the line cannot be opened, published, read or\nwritten"},
                      {"2", "a wrong command line"}},
        .environment = {{"VELMORA_PORTS_DIR",
                         "the ports directory when --ports-dir is not\ngiven"}},
    };
}

}  // namespace

CommandLineResult SimulatorOptions::Parse(std::span<const char* const> arguments,
                                          SimulatorOptions& options) {
    // Starts from the defaults, so options that are not given have their documented values
    // whatever the caller passed in.
    options = SimulatorOptions{};
    ToolCommandLine commandLine(SimulatorPage());
    CLI::App& app = commandLine.app();
    const auto nonEmpty = [](const std::string& value) { return !value.empty(); };

    app.add_option("--ports-dir", options.portsDir, "where to publish COM<n>")
        ->type_name("DIR")
        ->envname("VELMORA_PORTS_DIR")
        ->check(Valid("--ports-dir", nonEmpty));
    app.add_option("--com", options.com, "the port number, 1 to 255 (default 1)")
        ->type_name("N")
        ->check(Within("--com", 1u, 255u, ParseWhole<unsigned>));
    app.add_option("--device", options.device,
                   "use this serial device instead of a\npseudo-terminal")
        ->type_name("PATH")
        ->check(Valid("--device", nonEmpty));
    // Being within 1200 to 230400 is not enough: the number must equal an entry of kBaudRates, so
    // 14400 is refused.
    app.add_option("--baud", options.baud, "line speed (default 9600; 1200 to 230400)")
        ->type_name("RATE")
        ->check(Valid("--baud", [](const std::string& value) {
            int baud = 0;
            return ParseWhole(value, baud) &&
                   std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) !=
                       std::end(kBaudRates);
        }));
    app.add_option("--rate", options.rate,
                   "angle and signal reports per second\n(default 4, up to 50); settings and\n"
                   "targets go out a quarter as often")
        ->type_name("HZ")
        ->check(Valid("--rate", [](const std::string& value) {
            double rate = 0.0;
            return ParseReal(value, rate) && rate > 0.0 && rate <= 50.0;
        }));
    // Parsing as a 32-bit unsigned number sets the range: 4294967295 is accepted, 4294967296 and
    // -1 are not.
    app.add_option("--seed", options.seed, "seed of every random choice (default 1)")
        ->type_name("N")
        ->check(Valid("--seed", [](const std::string& value) {
            std::uint32_t seed = 0;
            return ParseWhole(value, seed);
        }));
    app.add_option("--speed", options.speed,
                   "run simulated time N times faster\n(default 1, up to 100)")
        ->type_name("N")
        ->check(Within("--speed", 1, 100, ParseWhole<int>));
    // The callback can ignore ParseLocation's result because the check below has already accepted
    // the same text; that check parses into a scratch Site and leaves the options alone.
    app.add_option_function<std::string>(
           "--location",
           [&options](const std::string& value) { ParseLocation(value, options.site); },
           "initial site, e.g. E116.40,N39.90 (the\ndefault)")
        ->type_name("LON,LAT")
        ->check(Valid("--location", [](const std::string& value) {
            Site site;
            return ParseLocation(value, site);
        }));
    std::vector<std::string> faults;
    // Without allow_extra_args(false) a list option would also take the words that follow its
    // value; this way each --fault takes one. The check uses the message from FaultPlan::Parse
    // instead of the general "invalid value" text, since it can say what is wrong.
    app.add_option("--fault", faults,
                   "inject a fault, at once or SEC simulated\nseconds after start; repeatable; "
                   "NAME is\none of:\n" +
                       FaultNames())
        ->type_name("NAME[@SEC]")
        ->allow_extra_args(false)
        ->check(ToolCommandLine::Check([](const std::string& value) -> std::string {
            std::string error;
            return FaultPlan::Parse(value, error) ? "" : "--fault: " + error;
        }));
    app.add_option("--garbage", options.garbage, "spoil this fraction (0 to 1) of the frames\nsent")
        ->type_name("RATE")
        ->check(Valid("--garbage", [](const std::string& value) {
            double garbage = 0.0;
            return ParseReal(value, garbage) && garbage >= 0.0 && garbage <= 1.0;
        }));
    app.add_option("--log-commands", options.logCommands,
                   "write one JSON line per received command\nframe")
        ->type_name("FILE")
        ->check(Valid("--log-commands", nonEmpty));

    CommandLineResult result = commandLine.Parse(arguments);
    if (result.action != CommandLineResult::Action::Run) {
        return result;
    }
    // Each text has passed FaultPlan::Parse in the option's check, which is what allows the result
    // to be dereferenced without a test. Faults are added in command-line order.
    for (const std::string& text : faults) {
        std::string error;
        options.faults.Add(*FaultPlan::Parse(text, error));
    }
    // Tested after the Run check above, so --help and --version work without a ports directory.
    if (options.portsDir.empty()) {
        return {CommandLineResult::Action::UsageError,
                "no ports directory: give --ports-dir DIR or set VELMORA_PORTS_DIR"};
    }
    return result;
}

}  // namespace velmora::antsim
