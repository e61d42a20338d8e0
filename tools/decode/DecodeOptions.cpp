#include "tools/decode/DecodeOptions.h"

#include "serial/ComPorts.h"
#include "serial/LineSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// "YYYY-MM-DD HH:MM:SS" with month, day, hour, minute and second in their ranges.
bool IsTimeStamp(std::string_view text) {
    constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kPattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) {
            return false;
        }
    }
    const auto number = [&text](std::size_t at) {
        return (text[at] - '0') * 10 + text[at + 1] - '0';
    };
    const int month = number(5);
    const int day = number(8);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(11) <= 23 &&
           number(14) <= 59 && number(17) <= 60;
}

// The products' baud rates, each once, in the order of the products: "9600 or 115200".
std::string ProductBaudRates() {
    std::vector<unsigned> rates;
    for (const Product& product : kProducts) {
        if (std::find(rates.begin(), rates.end(), product.baudRate) == rates.end()) {
            rates.push_back(product.baudRate);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[i]);
    }
    return text;
}

// One option of the command line. A new mode (a live port, a catalogue file) is one more row and
// one more member of DecodeOptions; the parsing loop stays as it is.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    // Applies the option; returns an error message, or an empty text when the value is good.
    std::string (*apply)(DecodeOptions& options, std::string_view value);
};

constexpr OptionSpec kOptions[] = {
    {"--lang", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         if (value == "en") {
             options.language = Language::English;
         } else if (value == "zh") {
             options.language = Language::Chinese;
         } else {
             return "--lang takes en or zh, not '" + std::string(value) + "'";
         }
         return {};
     }},
    {"--clock", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         if (!IsTimeStamp(value)) {
             return "--clock takes a time stamp \"YYYY-MM-DD HH:MM:SS\", not '" +
                    std::string(value) + "'";
         }
         options.clock = std::string(value);
         return {};
     }},
    {"--name", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         options.satelliteNames.emplace_back(value);
         return {};
     }},
    {"--catalogue", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         options.cataloguePath = std::string(value);
         return {};
     }},
    {"--port", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         options.port = ComPortNumber(std::string(value));
         if (!options.port) {
             return "--port takes a port name COM1 to COM255, not '" + std::string(value) + "'";
         }
         return {};
     }},
    {"--baud", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         for (const Product& product : kProducts) {
             if (value == std::to_string(product.baudRate)) {
                 options.baudRate = product.baudRate;
                 return {};
             }
         }
         return "--baud takes " + ProductBaudRates() + ", not '" + std::string(value) + "'";
     }},
    {"--frames", true,
     [](DecodeOptions& options, std::string_view value) -> std::string {
         unsigned long count = 0;
         const auto [end, error] =
             std::from_chars(value.data(), value.data() + value.size(), count);
         if (error != std::errc() || end != value.data() + value.size() || count == 0) {
             return "--frames takes a positive number, not '" + std::string(value) + "'";
         }
         options.frames = count;
         return {};
     }},
    {"--json", false,
     [](DecodeOptions& options, std::string_view) -> std::string {
         options.json = true;
         return {};
     }},
    {"--help", false,
     [](DecodeOptions& options, std::string_view) -> std::string {
         options.help = true;
         return {};
     }},
};

const OptionSpec* FindOption(std::string_view name) {
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [name](const OptionSpec& spec) { return spec.name == name; });
    return found == std::end(kOptions) ? nullptr : found;
}

}  // namespace

DecodeOptionsResult ParseDecodeOptions(std::span<const char* const> arguments,
                                       Language defaultLanguage) {
    DecodeOptions options;
    options.language = defaultLanguage;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.inputFiles.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const OptionSpec* spec = FindOption(name);
        if (spec == nullptr) {
            return {std::nullopt, "unknown option '" + std::string(name) + "'"};
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            if (!spec->takesValue) {
                return {std::nullopt, std::string(name) + " takes no value"};
            }
            value = argument.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 == arguments.size()) {
                return {std::nullopt, std::string(name) + " needs a value"};
            }
            value = arguments[++i];
        }
        std::string error = spec->apply(options, value);
        if (!error.empty()) {
            return {std::nullopt, std::move(error)};
        }
    }
    if (options.port && !options.inputFiles.empty()) {
        return {std::nullopt, "--port reads the port, not files; give one or the other"};
    }
    if (!options.port && (options.frames || options.baudRate)) {
        return {std::nullopt, "--baud and --frames need --port"};
    }
    if (options.cataloguePath && !options.satelliteNames.empty()) {
        return {std::nullopt, "--catalogue and --name both give the satellite names; use one"};
    }
    return {std::move(options), {}};
}

std::string DecodeUsage() {
    return "usage: velmora-decode [options] [FILE...]\n"
           "       velmora-decode [options] --port COM<n> [--baud 9600|115200] [--frames N]\n"
           "Decodes antenna controller status frames the way the Velmora console does.\n"
           "Reads the FILEs one after the other as one byte stream, or standard input.\n"
           "  --lang en|zh      language of the texts (default: from the locale)\n"
           "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
           "                    time stamp of every line (default: local time at decoding)\n"
           "  --name NAME       next satellite name of the catalogue, in order (repeatable)\n"
           "  --catalogue PATH  take the satellite names from a satinfo.ini file\n"
           "                    (default without --name: ./satinfo.ini when it exists)\n"
           "  --json            one JSON object a line per received 16-byte block\n"
           "  --port COM<n>     live monitor: open the port as the console does and print\n"
           "                    every block until SIGINT or SIGTERM\n"
           "  --baud RATE       line speed of --port: 9600 (default) or 115200\n"
           "  --frames N        with --port: stop after N blocks\n"
           "  --help            this text\n";
}

}  // namespace velmora
