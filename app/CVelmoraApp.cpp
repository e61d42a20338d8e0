#include "app/CVelmoraApp.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "app/CVelmoraDlg.h"
#include "app/ConsoleCommandLine.h"
#include "resources/StringTable.h"

namespace velmora {

int CVelmoraApp::Run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const ConsoleCommandLine commandLine = ParseConsoleCommandLine(arguments);
    switch (commandLine.action) {
        case ConsoleCommandLine::Action::Print:
            std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
            return 0;
        case ConsoleCommandLine::Action::UsageError:
            std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n",
                         commandLine.text.toLocal8Bit().constData());
            return kConsoleUsageExitCode;
        case ConsoleCommandLine::Action::OpenWindow:
            break;
    }

    // The language is fixed before any window exists: every page reads the loaded table once.
    StringTable::Load(LanguageFromEnvironment());

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    // Lets the desktop match the window to its desktop entry and icon. No display name is set:
    // X11 would append it to every window title, and an error box would read
    // "错误 — Velmora C&M Software" instead of its own caption.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora.console"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));

    CVelmoraDlg window;
    window.show();
    return QApplication::exec();
}

}  // namespace velmora
