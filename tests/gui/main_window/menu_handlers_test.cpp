// The Help menu's diagnostics open their windows modally from the main
// window; the Select Frequencies command does nothing without a survey.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "gui/frame/form_about.h"
#include "gui/frame/form_find_file.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui_test_env.h"
#include "survey_db/state.h"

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

// How many handlers a signal of `o` has (the count Qt keeps for an object's
// own use).
struct SignalPeek : QObject {
    using QObject::receivers;
};
int receivers(QObject* o, const char* signal) {
    return static_cast<SignalPeek*>(o)->receivers(signal);
}
bool connected(QObject* o, const char* signal) { return receivers(o, signal) > 0; }

// With a survey open, no menu item or button the user can reach does nothing
// without a word: each one that shows enabled has a handler.
TEST_F(MenuHandlers, EveryEnabledCommandHasAHandler) {
    frame::Form_main form;
    main_window::connect_form_main_handlers(form);
    main_window::connect_file_commands(form);
    form.show();
    script().file_answers.push_back(testenv::temp_dir() + "/commands.mdb");
    form.menu_database_file[0]->trigger();
    ASSERT_TRUE(survey_db::database_open);
    form.Picture_raw_data->show();
    QApplication::processEvents();

    // A menu keeps its own eye on its items: a handler is one more.
    QMenu probe_menu;
    QAction* probe = probe_menu.addAction(QStringLiteral("probe"));
    const int menu_own = receivers(probe, SIGNAL(triggered(bool)));
    QStringList silent;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
            if (a->menu()) {
                walk(a->menu());
            } else if (receivers(a, SIGNAL(triggered(bool))) <= menu_own) {
                silent << menu->title() + " > " + a->text();
            }
        }
    };
    for (QAction* a : form.menuBar()->actions()) {
        if (!a->isVisible() || !a->isEnabled()) continue;
        if (a->menu()) {
            // A menu without items shows nothing when chosen.
            if (a->menu()->actions().isEmpty()) silent << a->text();
            walk(a->menu());
        } else if (!connected(a, SIGNAL(triggered(bool)))) {
            silent << a->text();
        }
    }
    // "Res", "Phase" and "All" only choose what the mask and clip buttons
    // touch; those buttons read them when clicked.
    const auto choices = form.Option_outlier;
    for (QAbstractButton* b : form.client->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&form) || !b->isEnabled()) continue;
        if (std::find(choices.begin(), choices.end(), b) != choices.end()) continue;
        const bool handled =
            connected(b, SIGNAL(clicked(bool))) || connected(b, SIGNAL(toggled(bool))) ||
            (qobject_cast<QCheckBox*>(b) &&
             connected(b, SIGNAL(checkStateChanged(Qt::CheckState)))) ||
            (qobject_cast<QCheckBox*>(b) && connected(b, SIGNAL(stateChanged(int))));
        if (!handled) silent << b->objectName() + " \"" + b->text() + '"';
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.join(", ").toStdString();
    form.menu_database_file[2]->trigger();
}
