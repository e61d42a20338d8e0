#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/cli/CommandLineResult.h"

namespace velmora {

// The command-line conventions of the tools, on top of CLI11: "-h", "--help" and "--version"; a
// help text with the usage lines, a description, the options, the exit codes and the environment
// variables the tool reads; and error messages in the tools' own words ("unknown option '--x'",
// "--lang needs a value"), which scripts and operators already know.
class ToolCommandLine {
public:
    // What the help text says beyond the options. Pairs are (name, meaning).
    struct Page {
        std::string program;             // "velmora-decode"
        std::vector<std::string> usage;  // the synopsis lines after the program name
        std::string description;         // paragraphs separated by blank lines
        std::vector<std::pair<std::string, std::string>> exitCodes;
        std::vector<std::pair<std::string, std::string>> environment;
    };

    explicit ToolCommandLine(Page page);

    // The CLI11 application to add the tool's options to. Every option added keeps the last of
    // repeated values, as the tools always did; a list option keeps them all.
    CLI::App& app() { return app_; }

    // Parses the arguments after the program name. Positional arguments the tool does not take
    // and unknown options are usage errors.
    CommandLineResult Parse(std::span<const char* const> arguments);

    std::string Help() const;

    // A check of an option's value. `message` returns the whole error message for a bad value
    // ("--lang takes en or zh, not 'fr'"), or an empty text for a good one.
    static CLI::Validator Check(std::function<std::string(const std::string& value)> message);

private:
    CommandLineResult UsageError(const CLI::ParseError& error) const;

    Page page_;
    CLI::App app_;
};

}  // namespace velmora
