#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

#include "capture/ReplayPacer.h"

namespace velmora {

// The console's command line: "velmora [options]"; with --set-maintenance-password it stores a
// new maintenance password instead of opening the window, with --replay FILE [--speed N|max] the
// window shows a recording instead of a link, and --config PATH names the configuration file. It is
// parsed before any window or display exists, so that --help, --version and a wrong command line
// work on a terminal without a display. Qt's own options ("-platform NAME", "-style NAME", ...) are
// accepted and left for QApplication to take. Every option of the console is declared in the
// constructor, and the help text's exit codes and environment variables are listed beside it in
// ConsoleCommandLine.cpp.
class ConsoleCommandLine {
public:
    // Bad usage ends the program with this status.
    static constexpr int kUsageExitStatus = 2;

    ConsoleCommandLine();

    // Parses the program's arguments, the program name first. False on bad usage (an unknown
    // option, a missing value, an argument that is not an option); ErrorText() says which.
    bool Parse(const QStringList& arguments);
    // One line: what is wrong with the command line.
    QString ErrorText() const { return error_; }

    // What a command line that parsed asks for.
    bool HelpRequested() const { return parser_.isSet(help_); }
    bool VersionRequested() const { return parser_.isSet(version_); }
    bool SetMaintenancePasswordRequested() const { return parser_.isSet(setPassword_); }
    // --fleet: the fleet window opens beside the main window at start.
    bool FleetRequested() const { return parser_.isSet(fleet_); }
    // The configuration file: --config when given, otherwise $VELMORA_CONFIG, otherwise
    // /etc/velmora/velmora.conf.
    QString ConfigPath() const;
    // The recording to replay (--replay); nothing for a console on a link.
    std::optional<QString> ReplayFile() const;
    // How fast (--speed; 1 when not given).
    ReplaySpeed Speed() const;

    // The text of --help and of --version, each ending in a newline.
    QString HelpText() const;
    static QString VersionText();

private:
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
    QCommandLineOption setPassword_;
    QCommandLineOption config_;
    QCommandLineOption replay_;
    QCommandLineOption speed_;
    QCommandLineOption fleet_;
    QString error_;
};

}  // namespace velmora
