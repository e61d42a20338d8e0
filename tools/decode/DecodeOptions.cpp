/*
 * Turns the argument list into DecodeOptions with CLI11, wrapped by ToolCommandLine. An option
 * with a restricted value has a check that refuses bad text with a message, and a callback that
 * converts what passed, usually with the same helper, so the callbacks need no error path. Rules
 * that involve several options are tested after the parse, when all values are known. The help
 * page is plain data, apart from the option texts that are built from the product table.
 */
#include "tools/decode/DecodeOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "tools/cli/ToolCommandLine.h"

namespace velmora {
namespace {

// "YYYY-MM-DD HH:MM:SS" with month, day, hour, minute and second in their ranges.
bool IsTimeStamp(std::string_view text) {
    // A 'd' stands for any digit and every other character for itself. The length is compared
    // first, which keeps the fixed offsets used below inside the text.
    constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kPattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which bytes from
        // 0x80 up would be where char is signed.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) {
            return false;
        }
    }
    // Reads the two digits at `at`, known to be digits by now: '0' and '7' give 0 * 10 + 7 = 7.
    const auto number = [&text](std::size_t at) {
        return (text[at] - '0') * 10 + text[at + 1] - '0';
    };
    // The offsets are those of the pattern: month at 5, day at 8, hour at 11, minute at 14, second
    // at 17. Hour, minute and second may be 0 and so need only an upper limit; 60 seconds leaves
    // room for a leap second. The year may be any four digits.
    const int month = number(5);
    const int day = number(8);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(11) <= 23 &&
           number(14) <= 59 && number(17) <= 60;
}

// The products' baud rates, each once, in the order of the products: "9600 or 115200".
std::string ProductBaudRates() {
    std::vector<unsigned> rates;
    // Searching the list, instead of sorting it, keeps the rates in the order in which the
    // products first name them.
    for (const Product& product : kProducts) {
        if (std::find(rates.begin(), rates.end(), product.baudRate) == rates.end()) {
            rates.push_back(product.baudRate);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        // Only the last rate gets " or ": three rates A, B and C give "A, B or C", two give "A or
        // B", and a single one stands alone.
        text += (i == 0 ? "" : i + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[i]);
    }
    return text;
}

// from_chars skips no blanks and takes no sign, so " 5", "+5" and "-5" are refused. Comparing
// `end` refuses "12x", the error code covers an empty text and a number too large for the type,
// and 0 is refused by the last test.
std::optional<unsigned long> PositiveNumber(const std::string& text) {
    unsigned long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count == 0) {
        return std::nullopt;
    }
    return count;
}

// A check whose message is "OPTION takes WHAT, not 'VALUE'".
template <typename Test>
CLI::Validator Takes(std::string option, std::string what, Test test) {
    // The strings are moved into the lambda because the validator is used after this function has
    // returned. An empty result means the value is accepted; "0" for --frames gives "--frames
    // takes a positive number, not '0'".
    return ToolCommandLine::Check([option = std::move(option), what = std::move(what),
                                   test](const std::string& value) -> std::string {
        return test(value) ? "" : option + " takes " + what + ", not '" + value + "'";
    });
}

// The texts carry their own line breaks. The usage line spells out the baud rates, whereas the
// help of --baud takes them from kProducts, so a new rate there has to be added here by hand.
ToolCommandLine::Page DecodePage() {
    return {
        .program = "velmora-decode",
        .usage =
            {"[OPTIONS] [FILE...]",
             "[OPTIONS] --port COM<n>|rfc2217://HOST:PORT|socket://HOST:PORT\n"
             "               [--baud 9600|115200] [--frames N] [--config PATH] [--record FILE]"},
        .description =
            "Decodes antenna controller status frames the way the Velmora console does and\n"
            "prints what the console would show. Reads the FILEs one after the other as one\n"
            "byte stream, or standard input when there are none (or for \"-\"); with --port it\n"
            "monitors a live serial port instead.\n"
            "A FILE that is a pcap or pcapng capture of link type 250 (RTAC serial), as the\n"
            "console records its sessions, is decoded on its own: the received data with\n"
            "each block's recorded time, the command frames sent and the status changes.\n",
        .exitCodes = {{"0", "the end of the input or of the monitoring"},
                      {"1", "the port cannot be opened"},
                      {"2",
                       "a wrong command line, an unreadable file, a\ndamaged capture, or a "
                       "recording (--record)\nthat could not be written whole"}},
        .environment = {{"LC_ALL, LC_MESSAGES, LANG",
                         "the first one set chooses the default language:\n"
                         "Chinese for zh_CN, English for every other"},
                        {"VELMORA_PORTS_DIR",
                         "a directory whose entries COM<n> are the whole\n"
                         "port mapping (instead of the fixed device blocks)"},
                        {"VELMORA_CONFIG",
                         "the configuration file without --config\n(default: "
                         "/etc/velmora/velmora.conf)"}},
    };
}

}  // namespace

CommandLineResult ParseDecodeOptions(std::span<const char* const> arguments,
                                     Language defaultLanguage, DecodeOptions& options) {
    // Clears what an earlier parse may have left. It has to come before the definitions below,
    // which bind to the fields of `options` and write to them during Parse.
    options = DecodeOptions{};
    options.language = defaultLanguage;
    ToolCommandLine commandLine(DecodePage());
    CLI::App& app = commandLine.app();

    // The check lets only "en" and "zh" through, so whatever is not "zh" here is English.
    app.add_option_function<std::string>(
           "--lang",
           [&options](const std::string& value) {
               options.language = value == "zh" ? Language::Chinese : Language::English;
           },
           "language of the texts (default: from the locale)")
        ->type_name("en|zh")
        ->check(Takes("--lang", "en or zh",
                      [](const std::string& value) { return value == "en" || value == "zh"; }));
    app.add_option_function<std::string>(
           "--clock", [&options](const std::string& value) { options.clock = value; },
           "time stamp of every line\n(default: local time at decoding, or the\nrecorded time of a "
           "capture)")
        ->type_name("\"YYYY-MM-DD HH:MM:SS\"")
        ->check(Takes("--clock", "a time stamp \"YYYY-MM-DD HH:MM:SS\"", IsTimeStamp));
    // By default CLI11 lets a list option take several values in a row; "--name A data.bin" would
    // then make data.bin a second name instead of an input file.
    app.add_option("--name", options.satelliteNames,
                   "next satellite name of the catalogue, in\norder (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    app.add_option_function<std::string>(
           "--catalogue", [&options](const std::string& value) { options.cataloguePath = value; },
           "take the satellite names from a satinfo.ini\nfile (default without --name: "
           "./satinfo.ini\nwhen it exists)")
        ->type_name("PATH");
    app.add_flag("--json", options.json,
                 "one JSON object a line per received\n16-byte block (and per frame sent "
                 "and\nstatus change of a capture)");
    // A COM name sets `port` to its number. A URL sets `remote` and makes `port` 0, so that a
    // present `port` means live monitoring in both cases.
    app.add_option_function<std::string>(
           "--port",
           [&options](const std::string& value) {
               options.port = ComPortNumber(value);
               if (!options.port) {
                   options.remote = ParseRemoteUrl(value);
                   options.port = 0;
               }
           },
           "live monitor: open the port as the console\ndoes and print every block until "
           "SIGINT\nor SIGTERM; a COM name (mapped to a remote\nport by [ports] of the "
           "configuration file)\nor a remote port's URL")
        ->type_name("PORT")
        ->check(ToolCommandLine::Check([](const std::string& value) -> std::string {
            // Tries the same two parsers as the callback. The URL parser's reason is added only
            // when the value contains "://"; for a mistyped COM name the general sentence says
            // enough.
            std::string why;
            if (ComPortNumber(value) || ParseRemoteUrl(value, &why)) {
                return "";
            }
            return "--port takes a port name COM1 to COM255 or a URL rfc2217://HOST:PORT or "
                   "socket://HOST:PORT, not '" +
                   value + "'" + (value.find("://") != std::string::npos ? ": " + why : "");
        }));
    app.add_option_function<std::string>(
           "--config", [&options](const std::string& value) { options.configPath = value; },
           "with --port: the configuration file whose\n[ports] maps COM names to remote ports\n"
           "(default: $VELMORA_CONFIG, else\n/etc/velmora/velmora.conf)")
        ->type_name("PATH");
    // Without --baud the field stays empty and the default is only named in the help text. The
    // test below relies on this to see whether the option was given.
    app.add_option_function<std::string>(
           "--baud",
           [&options](const std::string& value) { options.baudRate = ProductBaudRate(value); },
           "line speed of --port: " + ProductBaudRates() + "\n(default: " +
               std::to_string(kProducts.front().baudRate) + ", the first product's)")
        ->type_name("RATE")
        ->check(Takes("--baud", ProductBaudRates(),
                      [](const std::string& value) { return ProductBaudRate(value).has_value(); }));
    // The text is converted twice, once to check it and once to store it, so a stored count is at
    // least 1.
    app.add_option_function<std::string>(
           "--frames",
           [&options](const std::string& value) { options.frames = PositiveNumber(value); },
           "with --port: stop after N blocks")
        ->type_name("N")
        ->check(Takes("--frames", "a positive number",
                      [](const std::string& value) { return PositiveNumber(value).has_value(); }));
    app.add_option_function<std::string>(
           "--record", [&options](const std::string& value) { options.recordFile = value; },
           "with --port: record the session into FILE\n(pcapng, as the console records; an "
           "existing\nfile is emptied first)")
        ->type_name("FILE")
        ->check(Takes("--record", "a file name",
                      [](const std::string& value) { return !value.empty(); }));
    // A name without dashes makes this the positional argument. The empty group keeps it out of
    // the option list of the help, where the usage line already shows it.
    app.add_option("FILE", options.inputFiles)->group("");

    // Everything must be defined before this call. Any result but Run goes straight back, since
    // the options need not hold meaningful values then.
    CommandLineResult result = commandLine.Parse(arguments);
    if (result.action != CommandLineResult::Action::Run) {
        return result;
    }
    const auto usageError = [](std::string message) {
        return CommandLineResult{CommandLineResult::Action::UsageError, std::move(message)};
    };
    // Tests whether the optional holds a value, not the number in it, so port 0 of a URL counts as
    // given.
    if (options.port && !options.inputFiles.empty()) {
        return usageError("--port reads the port, not files; give one or the other");
    }
    // These options have no effect on files, so "--frames 10 data.bin" is refused instead of being
    // silently ignored.
    if (!options.port &&
        (options.frames || options.baudRate || options.configPath || options.recordFile)) {
        return usageError("--baud, --frames, --config and --record need --port");
    }
    if (options.cataloguePath && !options.satelliteNames.empty()) {
        return usageError("--catalogue and --name both give the satellite names; use one");
    }
    return result;
}

}  // namespace velmora
