// Helpers every test can use.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "outside/dialogs.h"

namespace testenv {

// A fresh, empty folder for this test process (removed at exit).
QString temp_dir();
// The path of a fixture file under tests/data.
QString data_path(const QString& relative);
// Copies a fixture into temp_dir() and returns the copy's path.
QString copy_fixture(const QString& relative, const QString& new_name = QString());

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

}  // namespace testenv
