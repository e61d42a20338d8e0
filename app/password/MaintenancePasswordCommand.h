#pragma once

#include <string>

#include "resources/StringTable.h"

namespace velmora {

// `velmora --set-maintenance-password`: asks for a new maintenance password and stores its hash
// in the configuration file. On a terminal the word is typed twice without echo; otherwise one
// line is read from the input. The word itself is never written anywhere but into crypt(3), and
// the buffers that held it are wiped. Plain C++ without Qt.
class MaintenancePasswordCommand {
public:
    // Messages come from `texts` (the loaded language).
    MaintenancePasswordCommand(std::string configPath, const StringTable& texts);

    // Reads from `input`, prompts on `errors` (terminal only), reports success on `output` and
    // every failure on `errors`. Returns 0 when the hash was stored, 1 otherwise (nothing
    // written). Ctrl+C or a hang-up while the echo is off restores the terminal first and then
    // ends the process by that signal.
    int Run(int input, int output, int errors);

private:
    std::string configPath_;
    const StringTable& texts_;
};

}  // namespace velmora
