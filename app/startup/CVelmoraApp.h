#pragma once

namespace velmora {

// The console's start-up: reads the command line (help, version and usage errors need no
// display), chooses the language from the process locale, creates the application and the main
// window, and runs until the main window closes.
class CVelmoraApp {
public:
    // Returns the process exit status: 0 when the main window was closed or help or version was
    // printed, 2 for a wrong command line.
    int Run(int argc, char** argv);
};

}  // namespace velmora
