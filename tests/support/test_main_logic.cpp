// Test main of the tests without windows: a core application (no window
// system) and a settings file and per-user folder of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "test_env.h"

int main(int argc, char** argv) {
    testenv::use_own_user_folders();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
