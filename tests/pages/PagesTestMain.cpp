#include <gtest/gtest.h>

#include <QApplication>

// The page tests need one QApplication for the whole run, on the offscreen platform so that they
// run without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
