#include "app/startup/CVelmoraApp.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/password/MaintenancePasswordCommand.h"
#include "app/startup/ConsoleCommandLine.h"
#include "app/startup/ToolkitTranslation.h"
#include "app/window/CVelmoraDlg.h"
#include "resources/StringTable.h"
#include "serial/RemotePorts.h"

namespace velmora {

int CVelmoraApp::Run(int argc, char** argv) {
    // The command line is read before the application object exists: help, version, usage errors
    // and setting the maintenance password need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    ConsoleCommandLine commandLine;
    if (!commandLine.Parse(arguments)) {
        std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n",
                     commandLine.ErrorText().toLocal8Bit().constData());
        return ConsoleCommandLine::kUsageExitStatus;
    }
    if (commandLine.HelpRequested() || commandLine.VersionRequested()) {
        const QString text = commandLine.HelpRequested() ? commandLine.HelpText()
                                                         : ConsoleCommandLine::VersionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // The language is fixed before any window exists: every page reads the loaded table once.
    StringTable::Load(LanguageFromEnvironment());

    const std::string configPath = QFile::encodeName(commandLine.ConfigPath()).toStdString();
    if (commandLine.SetMaintenancePasswordRequested()) {
        return MaintenancePasswordCommand(configPath, StringTable::Loaded())
            .Run(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    }

    // Bad [ports] entries are told on standard error once, here, and left out of the port list.
    LoadRemotePorts(configPath, "velmora");

    QApplication application(argc, argv);
    const ToolkitTranslation toolkitTexts(StringTable::Loaded().language());
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    // Lets the desktop match the window to its desktop entry and icon. No display name is set:
    // X11 would append it to every window title, and an error box would read
    // "错误 — Velmora C&M Software" instead of its own caption.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora.console"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));

    std::optional<ReplayRequest> replay;
    if (const std::optional<QString> file = commandLine.ReplayFile()) {
        replay = ReplayRequest{QFile::encodeName(*file).toStdString(), commandLine.Speed()};
    }
    CVelmoraDlg window(configPath, nullptr, std::move(replay));
    window.show();
    if (commandLine.FleetRequested()) {
        window.OpenFleetWindow();
    }
    return QApplication::exec();
}

}  // namespace velmora
