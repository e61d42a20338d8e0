/*
 * Carries out the outcome of command-line parsing: an empty optional lets the tool go on, anything
 * else is its exit status.
 */
#include "tools/cli/CommandLineResult.h"

#include <iostream>

namespace velmora {

std::optional<int> FinishCommandLine(const CommandLineResult& result, std::string_view program) {
    switch (result.action) {
        case CommandLineResult::Action::Run:
            return std::nullopt;
        case CommandLineResult::Action::Print:
            std::cout << result.text << std::flush;
            return 0;
        case CommandLineResult::Action::UsageError:
            std::cerr << program << ": " << result.text << "\nTry '" << program << " --help'.\n";
            return kUsageExitCode;
    }
    // Reached only if `action` holds none of the listed values; that counts as bad usage.
    return kUsageExitCode;
}

}  // namespace velmora
