#include "tools/antsim/SimulatorOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace velmora::antsim {
namespace {

template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

bool ParseReal(const std::string& text, double& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "E116.40,N39.90": hemisphere letters and degrees of longitude and latitude.
bool ParseLocation(const std::string& text, Site& site) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma < 2 || text.size() - comma < 3) {
        return false;
    }
    const char east = text[0];
    const char north = text[comma + 1];
    double longitude = 0.0;
    double latitude = 0.0;
    if ((east != 'E' && east != 'W') || (north != 'N' && north != 'S') ||
        !ParseReal(text.substr(1, comma - 1), longitude) ||
        !ParseReal(text.substr(comma + 2), latitude) || longitude < 0.0 || longitude > 180.0 ||
        latitude < 0.0 || latitude > 90.0) {
        return false;
    }
    site.longitude = east == 'E' ? longitude : -longitude;
    site.latitude = north == 'N' ? latitude : -latitude;
    return true;
}

}  // namespace

std::string SimulatorOptions::Usage() {
    // The fault names, wrapped under the option's description.
    constexpr std::string_view kIndent = "                        ";
    std::string faults(kIndent);
    std::size_t lineLength = kIndent.size();
    const std::vector<std::string> names = FaultPlan::Names();
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string item = names[n] + (n + 1 < names.size() ? "," : "");
        if (lineLength > kIndent.size() && lineLength + 1 + item.size() > 78) {
            faults += "\n" + std::string(kIndent);
            lineLength = kIndent.size();
        } else if (lineLength > kIndent.size()) {
            faults += ' ';
            ++lineLength;
        }
        faults += item;
        lineLength += item.size();
    }
    return "Usage: velmora-antsim [options]\n"
           "Simulates the antenna controller on a pseudo-terminal (or a serial device) and\n"
           "publishes it as COM<n> in a ports directory, for the console (VELMORA_PORTS_DIR)\n"
           "and velmora-decode. The first line of output is the COM name and the device.\n"
           "\n"
           "  --ports-dir DIR       where to publish COM<n> (default: $VELMORA_PORTS_DIR)\n"
           "  --com N               the port number, 1 to 255 (default 1)\n"
           "  --device PATH         use this serial device instead of a pseudo-terminal\n"
           "  --baud RATE           line speed (default 9600; 1200 to 230400)\n"
           "  --rate HZ             angle and signal reports per second (default 4, up to 50);\n"
           "                        settings and targets go out a quarter as often\n"
           "  --seed N              seed of every random choice (default 1)\n"
           "  --speed N             run simulated time N times faster (default 1, up to 100)\n"
           "  --location LON,LAT    initial site, e.g. E116.40,N39.90 (the default)\n"
           "  --fault NAME[@SEC]    inject a fault, at once or SEC simulated seconds after start;\n"
           "                        repeatable; NAME is one of:\n" +
           faults +
           "\n"
           "  --garbage RATE        spoil this fraction (0 to 1) of the frames sent\n"
           "  --log-commands FILE   write one JSON line per received command frame\n"
           "  --help                show this text\n";
}

std::optional<SimulatorOptions> SimulatorOptions::Parse(const std::vector<std::string>& arguments,
                                                        const std::string& portsDirDefault,
                                                        std::string& error) {
    SimulatorOptions options;
    options.portsDir = portsDirDefault;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return options;
        }
        if (i + 1 >= arguments.size()) {
            error = option.starts_with("--") ? option + " needs a value"
                                             : "unknown argument '" + option + "'";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        bool ok = true;
        if (option == "--ports-dir") {
            options.portsDir = value;
            ok = !value.empty();
        } else if (option == "--com") {
            ok = ParseWhole(value, options.com) && options.com >= 1 && options.com <= 255;
        } else if (option == "--device") {
            options.device = value;
            ok = !value.empty();
        } else if (option == "--baud") {
            ok = ParseWhole(value, options.baud) &&
                 std::find(std::begin(kBaudRates), std::end(kBaudRates), options.baud) !=
                     std::end(kBaudRates);
        } else if (option == "--rate") {
            ok = ParseReal(value, options.rate) && options.rate > 0.0 && options.rate <= 50.0;
        } else if (option == "--seed") {
            ok = ParseWhole(value, options.seed);
        } else if (option == "--speed") {
            ok = ParseWhole(value, options.speed) && options.speed >= 1 && options.speed <= 100;
        } else if (option == "--location") {
            ok = ParseLocation(value, options.site);
        } else if (option == "--fault") {
            std::string faultError;
            const std::optional<Fault> fault = FaultPlan::Parse(value, faultError);
            if (!fault) {
                error = "--fault: " + faultError;
                return std::nullopt;
            }
            options.faults.Add(*fault);
        } else if (option == "--garbage") {
            ok = ParseReal(value, options.garbage) && options.garbage >= 0.0 &&
                 options.garbage <= 1.0;
        } else if (option == "--log-commands") {
            options.logCommands = value;
            ok = !value.empty();
        } else {
            error = "unknown option '" + option + "'";
            return std::nullopt;
        }
        if (!ok) {
            error = "invalid value '" + value + "' for " + option;
            return std::nullopt;
        }
    }
    if (options.portsDir.empty()) {
        error = "no ports directory: give --ports-dir DIR or set VELMORA_PORTS_DIR";
        return std::nullopt;
    }
    return options;
}

}  // namespace velmora::antsim
