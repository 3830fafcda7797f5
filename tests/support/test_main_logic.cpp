// Test main of the tests without windows: a core application (no window
// system) and a settings file and per-user folder of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "outside/settings_store.h"

int main(int argc, char** argv) {
    static QTemporaryDir home;
    const QString base = home.path();
    QDir().mkpath(base + "/user");
    QDir().mkpath(base + "/program");
    qputenv("PELORIN_USER_FOLDER", (base + "/user").toLocal8Bit());
    qputenv("PELORIN_SETTINGS_FILE", (base + "/settings.ini").toLocal8Bit());
    if (qgetenv("PELORIN_PROGRAM_FOLDER").isEmpty())
        qputenv("PELORIN_PROGRAM_FOLDER", (base + "/program").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (base + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + "/data").toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
