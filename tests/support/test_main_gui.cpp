// Test main of the window tests: every test process gets an offscreen
// QApplication and its own settings file and per-user folder, so no test
// touches the user's.
#include <gtest/gtest.h>

#include <QApplication>

#include "test_env.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::use_own_user_folders();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
