#include "app/CVelmoraApp.h"

#include <QApplication>
#include <QIcon>

#include "app/CVelmoraDlg.h"
#include "resources/StringTable.h"

namespace velmora {

int CVelmoraApp::Run(int argc, char** argv) {
    // The language is fixed before any window exists: every page reads the loaded table once.
    StringTable::Load(LanguageFromEnvironment());

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    // Lets the desktop match the window to velmora.desktop and its icon. No display name is set:
    // X11 would append it to every window title, and an error box would read
    // "错误 — Velmora C&M Software" instead of its own caption.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));

    CVelmoraDlg window;
    window.show();
    return QApplication::exec();
}

}  // namespace velmora
