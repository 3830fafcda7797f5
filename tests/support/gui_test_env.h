// Helpers for the tests of windows: those of every test, and scripted
// dialogs.
#pragma once

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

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

// Runs `action` with the dialog script off: the first message box it shows
// is grabbed into the screenshot `name` (and `window`, when given, into
// `window_name`) and answered OK. Returns the box's text, empty when none
// came. The script is on again afterwards, emptied.
inline QString answer_real_message_box(const std::function<void()>& action, const QString& name,
                                       QWidget* window = nullptr, const QString& window_name = {}) {
    outside::end_dialog_script();
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        shown = box->text();
        EXPECT_TRUE(box->grab().save(screenshot_file(name)));
        if (window) {
            EXPECT_TRUE(window->grab().save(screenshot_file(window_name)));
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    action();
    outside::begin_dialog_script();
    return shown;
}

}  // namespace testenv
