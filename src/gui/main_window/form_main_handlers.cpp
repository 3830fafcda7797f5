/*
 * Ties the main window's signals to free functions and does the window-level work of resizing,
 * remembering the layout, leaving and uncovering the plan. A resize scales the controls through
 * wdReSizer and records the size, while a moved splitter only starts Timer_resizer, whose timeout
 * makes the present layout the reference. Leaving goes through QueryUnload, where a bool passed by
 * pointer carries a refusal back to the form.
 */
#include "gui/main_window/form_main_handlers.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <initializer_list>

#include "gui/displays/site_map.h"
#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/graph_handlers.h"
#include "gui/main_window/mask_handlers.h"
#include "gui/main_window/menu_handlers.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "gui/main_window/undo.h"
#include "gui/main_window/use_flag_handlers.h"
#include "outside/dialogs.h"
#include "outside/splitter.h"
#include "survey_db/state.h"

namespace main_window {

void connect_form_main_handlers(frame::Form_main& form) {
    using frame::Form_main;
    using frame::Panel;
    // The form is also the context object of these connections, so Qt drops them when it is
    // destroyed.
    QObject::connect(&form, &Form_main::Resize, &form, [] { Form_main_Resize(); });
    QObject::connect(form.Splitter_profile, &outside::Splitter::SplitterMoved, &form,
                     [] { Splitter_profile_SplitterMoved(); });
    QObject::connect(form.Splitter_map, &outside::Splitter::SplitterMoved, &form,
                     [] { Splitter_map_SplitterMoved(); });
    QObject::connect(form.Timer_resizer, &QTimer::timeout, &form, [] { Timer_resizer_Timer(); });
    QObject::connect(form.menu_whats_new, &QAction::triggered, &form,
                     [] { menu_whats_new_Click(); });
    QObject::connect(form.menu_exit, &QAction::triggered, &form, [] { menu_exit_Click(); });
    // The slot answers by writing through `cancel`, so it has to run inside the emit, as a direct
    // connection does; a queued one would answer too late.
    QObject::connect(&form, &Form_main::QueryUnload, &form, [](bool* cancel) {
        // A close that failed on the way keeps the window open.
        bool done = false;
        run_handler(
            [&] {
                Form_main_QueryUnload(*cancel);
                // Reached only when Form_main_QueryUnload returned without throwing; a refusal it
                // made itself is already in `*cancel` by then and is kept.
                done = true;
            },
            QStringLiteral("An error occurred while closing database: "));
        if (!done) *cancel = true;
    });
    QObject::connect(form.Command_show_plan, &QPushButton::clicked, &form,
                     [] { Command_show_plan_Click(); });

    QObject::connect(form.Picture_profile, &Panel::Resize, &form, [] { Picture_profile_Resize(); });
    QObject::connect(form.Picture_stats, &Panel::Resize, &form, [] { Picture_stats_Resize(); });
    QObject::connect(form.Picture_station, &Panel::Resize, &form, [] { Picture_station_Resize(); });
    QObject::connect(form.Picture_plan_group, &Panel::Resize, &form,
                     [] { Picture_plan_group_Resize(); });
    QObject::connect(form.Picture_plan, &Panel::Resize, &form, [] { Picture_plan_Resize(); });
    QObject::connect(form.Picture_raw_data, &Panel::Resize, &form,
                     [] { Picture_raw_data_Resize(); });
    QObject::connect(form.Picture_repeats, &Panel::Resize, &form, [] { Picture_repeats_Resize(); });
    connect_menu_handlers(form);
    connect_selection_handlers(form);
    connect_undo_handlers(form);
    connect_use_flag_handlers(form);
    connect_mask_handlers(form);
    connect_graph_handlers(form);
    disable_commands_not_built(form);
}

// Disabling a menu's own action greys its title in the parent menu, so the submenu cannot be
// opened at all.
void disable_commands_not_built(frame::Form_main& form) {
    // Commands without work behind them never show enabled and silent.
    form.menu_display_database->menuAction()->setEnabled(false);
    form.menu_delete->menuAction()->setEnabled(false);
}

void Form_main_Resize() {
    frame::Form_main* form = frame::main_form();
    // Without the minimised test, the size of a minimised window would be recorded as the
    // preferred one.
    if (!form || form->isMinimized() || busy_flag) return;
    form->wdReSizer.ResizeControls();
    const float w = form->width_twips();
    const float h = form->height_twips();
    frame::main_window_size = frame::WindowSize{w, h};
    frame::user_preferences.preferred_width = w;
    frame::user_preferences.preferred_height = h;
}

void Splitter_profile_SplitterMoved() {
    // Starting a running QTimer restarts its interval, so a continued drag keeps putting the
    // timeout off and the layout is captured once the splitter rests.
    if (frame::Form_main* form = frame::main_form()) form->Timer_resizer->start();
}

void Splitter_map_SplitterMoved() {
    if (frame::Form_main* form = frame::main_form()) form->Timer_resizer->start();
}

void Timer_resizer_Timer() {
    frame::Form_main* form = frame::main_form();
    if (!form) return;
    form->Timer_resizer->stop();
    form->wdReSizer.CaptureLayout();
    // The plan map picture has a new size.
    if (survey_db::database_open) displays::display_site_map();
}

void menu_whats_new_Click() {
    frame::Form_Whats_New dialog(frame::main_form());
    dialog.exec();
}

void menu_exit_Click() {
    if (frame::Form_main* form = frame::main_form()) form->close();
}

// `cancel` is set here but not cleared, so with no open survey, or after a successful close, the
// caller's value stands.
void Form_main_QueryUnload(bool& cancel) {
    if (!survey_db::database_open) return;
    int status = 0;
    close_database(status);
    if (status < 0) {
        outside::message_box(
            QStringLiteral("The survey could not be closed; the program stays open."));
        cancel = true;
        return;
    }
    // With the flag down, a second close request returns at the first test and does not call
    // close_database again.
    survey_db::database_open = false;
}

void Command_show_plan_Click() {
    if (frame::Form_main* form = frame::main_form()) form->Picture_raw_data->hide();
}

}  // namespace main_window
