#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// One QApplication for the whole run, on the offscreen platform so that no display is needed.
// User settings (window places) go to Qt's test location, never into the user's own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("app_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
