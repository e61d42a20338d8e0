#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// One QApplication for the whole run, on the offscreen platform so that no display is needed.
// User settings (window places) go to Qt's test location, never into the user's own, and so do
// the recordings of the link: into a state folder of this run's own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string state = (std::filesystem::temp_directory_path() / "velmora-app-state-XXXXXX");
    if (::mkdtemp(state.data()) == nullptr) {
        return 1;
    }
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    QStandardPaths::setTestModeEnabled(true);
    int status = 0;
    {
        QApplication application(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTests"));
        QCoreApplication::setApplicationName(QStringLiteral("app_tests"));
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return status;
}
