#include "tools/cli/ToolCommandLine.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "resources/Version.h"

namespace velmora {
namespace {

// Width of the left column of the help text: option names, exit codes, variables.
constexpr std::size_t kColumnWidth = 26;

// A titled list of (name, meaning) rows; the names' column is as wide as the longest name needs,
// up to that of the options.
std::string Section(const std::string& title,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.empty()) {
        return {};
    }
    std::size_t width = 0;
    for (const auto& entry : entries) {
        width = std::max(width, entry.first.size() + 4);
    }
    std::ostringstream out;
    out << "\n" << title << ":\n";
    for (const auto& [name, meaning] : entries) {
        CLI::detail::format_help(out, name, meaning, std::min(width, kColumnWidth));
    }
    return out.str();
}

// CLI11 words a wrong count of values as "NAME: 1 required TYPE missing" and a value given to a
// flag as "NAME was given a disallowed flag override" (NAME without its dashes).
std::optional<std::string> MissingValueOption(const std::string& message) {
    const std::size_t colon = message.find(": ");
    if (colon == std::string::npos || !message.starts_with('-') ||
        message.find(" required ", colon) == std::string::npos || !message.ends_with(" missing")) {
        return std::nullopt;
    }
    return message.substr(0, colon);
}

std::optional<std::string> FlagWithValue(const std::string& message) {
    constexpr std::string_view kSuffix = " was given a disallowed flag override";
    if (!message.ends_with(kSuffix)) {
        return std::nullopt;
    }
    const std::string name = message.substr(0, message.size() - kSuffix.size());
    return (name.size() == 1 ? "-" : "--") + name;
}

}  // namespace

ToolCommandLine::ToolCommandLine(Page page) : page_(std::move(page)), app_("", page_.program) {
    // Unknown arguments are collected and reported in the tools' own words after parsing.
    app_.allow_extras();
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app_.option_defaults()->disable_flag_override();
    app_.set_help_flag("-h,--help", "show this text and exit");
    app_.set_version_flag("--version", page_.program + " " + kVersion,
                          "show the program's version and exit");
}

CommandLineResult ToolCommandLine::Parse(std::span<const char* const> arguments) {
    // CLI11 consumes the arguments from the back.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {CommandLineResult::Action::Print, Help()};
    } catch (const CLI::CallForVersion&) {
        return {CommandLineResult::Action::Print, page_.program + " " + kVersion + "\n"};
    } catch (const CLI::ParseError& error) {
        return UsageError(error);
    }
    for (const std::string& extra : app_.remaining()) {
        // CLI11 lists the "--" that ends the options among the left-overs.
        if (extra == "--") {
            continue;
        }
        if (extra.size() > 1 && extra.starts_with('-')) {
            return {CommandLineResult::Action::UsageError,
                    "unknown option '" + extra.substr(0, extra.find('=')) + "'"};
        }
        return {CommandLineResult::Action::UsageError, "unknown argument '" + extra + "'"};
    }
    return {};
}

CommandLineResult ToolCommandLine::UsageError(const CLI::ParseError& error) const {
    std::string message = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // "NAME: MESSAGE", where MESSAGE is whole already (see Check).
        const std::size_t colon = message.find(": ");
        if (colon != std::string::npos) {
            message.erase(0, colon + 2);
        }
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (const auto name = MissingValueOption(message)) {
            message = *name + " needs a value";
        } else if (const auto flag = FlagWithValue(message)) {
            message = *flag + " takes no value";
        }
    }
    return {CommandLineResult::Action::UsageError, std::move(message)};
}

std::string ToolCommandLine::Help() const {
    std::ostringstream out;
    for (std::size_t n = 0; n < page_.usage.size(); ++n) {
        out << (n == 0 ? "Usage: " : "  or:  ") << page_.program << " " << page_.usage[n] << "\n";
    }
    out << "\n" << page_.description;
    CLI::Formatter formatter;
    formatter.column_width(kColumnWidth);
    std::string options = formatter.make_groups(&app_, CLI::AppFormatMode::Normal);
    options.erase(options.find_last_not_of('\n') + 1);
    out << options << "\n";
    out << Section("Exit status", page_.exitCodes);
    out << Section("Environment", page_.environment);
    return out.str();
}

CLI::Validator ToolCommandLine::Check(std::function<std::string(const std::string&)> message) {
    return CLI::Validator(
        [message = std::move(message)](std::string& value) { return message(value); }, "");
}

}  // namespace velmora
