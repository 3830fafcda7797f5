// The Help menu's diagnostics open their windows modally from the main
// window; the Select Frequencies command does nothing without a survey.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "gui/frame/form_about.h"
#include "gui/frame/form_find_file.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui_test_env.h"

namespace {

// Closes the next modal dialog as soon as it shows and returns its title.
QString close_next_modal_after(QAction* action) {
    QString title;
    QTimer::singleShot(0, [&title] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            title = w->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    });
    action->trigger();
    return title;
}

}  // namespace

class MenuHandlers : public testenv::ScriptedDialogs {};

TEST_F(MenuHandlers, HelpItemsOpenTheirWindowsModally) {
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    form.show();
    EXPECT_EQ(close_next_modal_after(form.menu_about), "About Pelorin");
    EXPECT_EQ(close_next_modal_after(form.menu_find_file), "Check File Path");
    EXPECT_TRUE(script().shown.empty());
}

TEST_F(MenuHandlers, SelectFrequenciesWithoutASurveyDoesNothing) {
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    form.menu_thresholds->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(script().shown.empty());
}
