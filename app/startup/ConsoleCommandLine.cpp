/*
 * Turns the program's arguments into checked answers for CVelmoraApp::Run and builds the texts of
 * --help and --version. The constructor registers the console's options and then Qt's own with one
 * parser; Parse runs that parser and adds the rules the parser cannot express, leaving a message
 * in error_ at the first failure. The getters for what was asked read the parser's stored result,
 * so they are meaningful only after Parse has returned true. Nothing here prints or ends the
 * process: that is left to the caller.
 */
#include "app/startup/ConsoleCommandLine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "resources/Version.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

// Qt's own options, which QApplication takes out of the arguments itself, with whether each
// takes a value.
constexpr std::pair<const char*, bool> kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"reverse", false},
    {"session", true},         {"display", true},
    {"geometry", true},        {"style", true},
    {"stylesheet", true},      {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

using Rows = std::vector<std::pair<QString, QString>>;

// Nothing ties these rows to the code: they have to be changed by hand together with the values
// CVelmoraApp::Run returns and with kUsageExitStatus.
Rows ExitCodes() {
    return {
        {QStringLiteral("0"),
         QStringLiteral("the window was closed, help or version shown, or the maintenance\n"
                        "password set")},
        {QStringLiteral("1"), QStringLiteral("the maintenance password could not be set")},
        {QStringLiteral("2"), QStringLiteral("a wrong command line")},
    };
}

Rows Environment() {
    return {
        {QStringLiteral("LC_ALL, LC_MESSAGES, LANG"),
         QStringLiteral("the first one set chooses the language: Chinese\n"
                        "for zh_CN, English for every other")},
        {QStringLiteral("VELMORA_PORTS_DIR"),
         QStringLiteral("a directory whose entries COM<n> are the whole\n"
                        "port mapping (instead of the fixed device blocks)")},
        {QStringLiteral("VELMORA_CONFIG"),
         QStringLiteral("the settings file to use instead of\n/etc/velmora/velmora.conf "
                        "(--config comes first)")},
        {QStringLiteral("XDG_STATE_HOME"),
         QStringLiteral("the link's sessions are recorded in\n$XDG_STATE_HOME/velmora/recordings "
                        "(default\n~/.local/state/velmora/recordings)")},
    };
}

// A titled list of (name, meaning) rows, the meanings in a column after the longest name.
QString Section(const QString& title, const Rows& rows) {
    // The 4 is two spaces before the name and at least two after it. The longest environment row
    // has 25 characters, which gives a width of 29; the one-digit exit codes give 5.
    qsizetype width = 0;
    for (const auto& row : rows) {
        width = std::max(width, row.first.size() + 4);
    }
    const QString indent(width, QLatin1Char(' '));
    QString text = QLatin1Char('\n') + title + QStringLiteral(":\n");
    for (const auto& [name, meaning] : rows) {
        QString right = meaning;
        // Continuation lines get as many blanks as the name column is wide, so a meaning with line
        // breaks stays in its own column.
        right.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += (QStringLiteral("  ") + name).leftJustified(width) + right + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

// The options are kept as members beside the parser, which copies what addOption gets, because
// Parse and the getters look their results up through them. A value name as the last argument
// (PATH, FILE, N|max) makes an option take a value; without one it is a plain switch.
ConsoleCommandLine::ConsoleCommandLine()
    : help_({QStringLiteral("h"), QStringLiteral("help")},
            QStringLiteral("show this text and exit")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("show the program's version and exit")),
      setPassword_(QStringLiteral("set-maintenance-password"),
                   QStringLiteral("ask for a new maintenance password (twice, without echo, on "
                                  "a terminal; otherwise one line of standard input) and store "
                                  "its hash in the settings file")),
      config_(QStringLiteral("config"),
              QStringLiteral("the settings file (maintenance password, remote ports in "
                             "[ports]) instead of $VELMORA_CONFIG or /etc/velmora/velmora.conf"),
              QStringLiteral("PATH")),
      replay_(QStringLiteral("replay"),
              QStringLiteral("show a recording of the link (pcapng or pcap, as the console "
                             "records its sessions) on every page as if it came live; nothing is "
                             "sent, Space pauses and resumes"),
              QStringLiteral("FILE")),
      speed_(QStringLiteral("speed"),
             QStringLiteral("with --replay: N times as fast as recorded (default 1), or max, as "
                            "fast as the console shows it"),
             QStringLiteral("N|max")),
      fleet_(QStringLiteral("fleet"),
             QStringLiteral("open the fleet window at start: every site that a velmora-gateway "
                            "publishes to the broker of the settings file's [fleet] section")) {
    // Qt's options are long options with one dash.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.setApplicationDescription(QStringLiteral(
        "The console for the controller of a motorised flat-panel satellite antenna:\n"
        "choose the product and the serial port on the Status page, open the link, then\n"
        "watch the antenna's live state and command it. The satellite catalogue is\n"
        "./satinfo.ini in the working directory. Every session of the link is recorded\n"
        "(section [recording] of the settings file: enabled = on|off, size_cap_mib = 200)."));
    parser_.addOption(help_);
    parser_.addOption(version_);
    parser_.addOption(setPassword_);
    parser_.addOption(config_);
    parser_.addOption(replay_);
    parser_.addOption(speed_);
    parser_.addOption(fleet_);
    // Without these entries the parser would refuse Qt's options as unknown. The value name
    // matters as well: in "-platform xcb" the word xcb would otherwise be left over as a
    // positional argument, which Parse rejects.
    for (const auto& [name, takesValue] : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(),
                                  takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
}

// Calls the parser's parse() and not process(), which would print the error and exit by itself.
// The checks stop at the first failure and also apply when help is asked for: "--help --speed 2"
// is a usage error, because --replay is absent.
bool ConsoleCommandLine::Parse(const QStringList& arguments) {
    error_.clear();
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return false;
    }
    if (!parser_.positionalArguments().isEmpty()) {
        error_ = QStringLiteral("Unexpected argument '%1'.").arg(parser_.positionalArguments()[0]);
        return false;
    }
    // The parser takes "--config=" as a value that happens to be empty, so emptiness is tested
    // here. When an option is repeated, value() gives the last one, both here and in the getters.
    for (const QCommandLineOption* option : {&config_, &replay_}) {
        if (parser_.isSet(*option) && parser_.value(*option).isEmpty()) {
            error_ = QStringLiteral("Empty value for '--%1'.").arg(option->names().constFirst());
            return false;
        }
    }
    if (parser_.isSet(speed_)) {
        if (!parser_.isSet(replay_)) {
            error_ = QStringLiteral("'--speed' needs '--replay'.");
            return false;
        }
        // Only validity matters at this point; the result is dropped and Speed() parses the same
        // text again.
        if (!ReplaySpeed::Parse(parser_.value(speed_).toStdString())) {
            error_ =
                QStringLiteral("'--speed' takes a number from 0.001 to 1000000 or max, not '%1'.")
                    .arg(parser_.value(speed_));
            return false;
        }
    }
    // CVelmoraApp::Run returns from the password command before it builds the replay request, so
    // without this check the recording would be ignored without a word.
    if (parser_.isSet(replay_) && parser_.isSet(setPassword_)) {
        error_ = QStringLiteral("'--replay' and '--set-maintenance-password' do not go together.");
        return false;
    }
    return true;
}

std::optional<QString> ConsoleCommandLine::ReplayFile() const {
    if (!parser_.isSet(replay_)) {
        return std::nullopt;
    }
    // Not empty after a successful Parse, which refuses an empty file name.
    return parser_.value(replay_);
}

ReplaySpeed ConsoleCommandLine::Speed() const {
    if (!parser_.isSet(speed_)) {
        return ReplaySpeed{};
    }
    // Parse has already refused a text that gives no speed, so the fallback only matters if
    // Speed() is called without a successful Parse.
    return ReplaySpeed::Parse(parser_.value(speed_).toStdString()).value_or(ReplaySpeed{});
}

QString ConsoleCommandLine::ConfigPath() const {
    if (parser_.isSet(config_)) {
        return parser_.value(config_);
    }
    return QString::fromStdString(ConfigFile::PathFromEnvironment());
}

QString ConsoleCommandLine::HelpText() const {
    // Without an application object Qt cannot name the program in its usage line.
    QString text = parser_.helpText();
    // Cuts Qt's usage line up to the first line break and keeps the break and the option list
    // after it. Each section appended below starts with a line break of its own, which leaves an
    // empty line before its title.
    text = QStringLiteral("Usage: velmora [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
    text += QStringLiteral(
        "\nQt's own options, such as -platform NAME and -style NAME, are passed on to Qt.\n");
    text += Section(QStringLiteral("Exit status"), ExitCodes());
    text += Section(QStringLiteral("Environment"), Environment());
    return text;
}

QString ConsoleCommandLine::VersionText() {
    return QStringLiteral("velmora %1\n").arg(QLatin1String(kVersion));
}

}  // namespace velmora
