#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Bad usage, as for every program of the project.
inline constexpr int kConsoleUsageExitCode = 2;

// What the console's command line asks for. It is read before any window or display exists, so
// that --help, --version and a wrong command line work on a terminal without a display.
struct ConsoleCommandLine {
    enum class Action {
        OpenWindow,  // run the console
        Print,       // print `text` (help or version) on standard output and exit with 0
        UsageError,  // print `text` (one line) on standard error and exit with 2
    };
    Action action = Action::OpenWindow;
    QString text;
};

// Parses the console's arguments, the program name first. Qt's own options ("-platform NAME",
// "-style NAME", ...) are accepted and left for QApplication to take; any other unknown option,
// and any argument that is not an option, is a usage error.
ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

// The text of --help, ending in a newline.
QString ConsoleHelp();

}  // namespace velmora
