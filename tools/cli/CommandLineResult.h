#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Bad usage, for every program of the project.
inline constexpr int kUsageExitCode = 2;

// What a command line asks a tool to do.
struct CommandLineResult {
    enum class Action {
        Run,         // go on with the parsed options
        Print,       // print `text` (help or version) to standard output and exit with 0
        UsageError,  // report `text` (one line) on standard error and exit with kUsageExitCode
    };
    Action action = Action::Run;
    std::string text;
};

// Writes what `result` asks for and returns the exit status, or nothing when the tool is to run.
std::optional<int> FinishCommandLine(const CommandLineResult& result, std::string_view program);

}  // namespace velmora
