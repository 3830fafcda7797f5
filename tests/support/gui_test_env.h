// Helpers for the tests of windows: those of every test, and scripted
// dialogs.
#pragma once

#include <QDir>
#include <QString>

#include "outside/dialogs.h"
#include "test_env.h"

namespace testenv {

// Pre-answers message boxes and file dialogs for the fixture's lifetime and
// fails the test if a prompt came that nobody expected.
class ScriptedDialogs : public ::testing::Test {
  protected:
    void SetUp() override { outside::begin_dialog_script(); }
    void TearDown() override {
        const auto& un = outside::dialog_script().unexpected;
        for (const auto& p : un) ADD_FAILURE() << "unexpected prompt: " << p.text.toStdString();
        outside::end_dialog_script();
    }
    outside::DialogScript& script() { return outside::dialog_script(); }
};

// The path of the screenshot `name` in the build's screenshots folder
// (made when missing).
inline QString screenshot_file(const QString& name) {
    const QString folder = QDir(QStringLiteral(PELORIN_BIN_DIR)).absoluteFilePath("../screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

}  // namespace testenv
