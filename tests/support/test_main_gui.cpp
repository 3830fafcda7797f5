// Test main of the window tests: every test process gets an offscreen
// QApplication and its own settings file and per-user folder, so no test
// touches the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "outside/settings_store.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
