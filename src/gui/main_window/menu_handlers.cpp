/*
 * Connects menu actions and the Invert button to short handlers that open a dialog or pass the
 * command on to the reduction, occam, import and output code. Where a handler here tests for an
 * open survey, it does so at the click and returns without a message. Import drops the undo
 * entries and the rho+ window beforehand, while the two reduction commands are given a function
 * that refreshes the main window.
 */
#include "gui/main_window/menu_handlers.h"

#include <QAction>
#include <QPushButton>

#include "gui/displays/graphs.h"
#include "gui/frame/form_about.h"
#include "gui/frame/form_find_file.h"
#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "gui/import/form_import_mtdata.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/survey_state.h"
#include "gui/main_window/undo.h"
#include "gui/occam/form_occam.h"
#include "gui/occam/form_occam2d_mask_topo.h"
#include "gui/occam/occam_results.h"
#include "gui/output/form_rhoplus.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "gui/output/output_panel.h"
#include "gui/reduction/menu_commands.h"
#include "survey_db/state.h"

namespace main_window {

// Call this once per form: connections to lambdas are not recognised as duplicates, so a second
// call would run each handler twice per click. The form is the context object, so the connections
// end with it.
void connect_menu_handlers(frame::Form_main& form) {
    QObject::connect(form.menu_about, &QAction::triggered, &form, [] { menu_about_Click(); });
    QObject::connect(form.menu_find_file, &QAction::triggered, &form,
                     [] { menu_find_file_Click(); });
    QObject::connect(form.menu_Recalculate_merged, &QAction::triggered, &form,
                     [] { menu_Recalculate_merged_Click(); });
    QObject::connect(form.menu_thresholds, &QAction::triggered, &form,
                     [] { menu_thresholds_Click(); });
    QObject::connect(form.menu_rhoplus_options, &QAction::triggered, &form,
                     [] { menu_rhoplus_options_Click(); });
    QObject::connect(form.menu_occam2d_create, &QAction::triggered, &form,
                     [] { menu_occam2d_create_Click(); });
    QObject::connect(form.menu_occam2d, &QAction::triggered, &form, [] { menu_occam2d_Click(); });
    QObject::connect(form.menu_import_MT, &QAction::triggered, &form,
                     [] { menu_import_MT_Click(); });
    output::connect_output_panel(form);
    QObject::connect(form.menu_occam2d_topo_mask, &QAction::triggered, &form,
                     [] { menu_occam2d_topo_mask_Click(); });
    QObject::connect(form.Command_invert, &QPushButton::clicked, &form,
                     [] { Command_invert_Click(); });
}

void Command_invert_Click() {
    if (!survey_db::database_open) return;
    output::show_rhoplus_inversion_window();
}

void menu_about_Click() {
    // exec returns only when the dialog is closed, so the dialog can live on the stack.
    frame::frmAbout about(frame::main_form());
    about.exec();
}

void menu_find_file_Click() {
    frame::Form_find_file dialog(frame::main_form());
    dialog.exec();
}

void menu_Recalculate_merged_Click() {
    if (!survey_db::database_open) return;
    // The refresh has to reread the station cache and the frequency lists, because a recalculation
    // can remove stations and add frequencies.
    reduction::menu_Recalculate_merged_Click(frame::main_form(),
                                             [] { show_recalculated_records(); });
}

void menu_thresholds_Click() {
    // The command belongs to an open survey (its menu is hidden otherwise).
    // A saved change of the use flags redraws the graphs from the reloaded
    // list.
    if (!survey_db::database_open) return;
    // Changed use flags leave the stations as they are, so the selection is kept and redrawing is
    // enough. The inversion comes last, after the graphs.
    reduction::menu_thresholds_Click(frame::main_form(), [] {
        displays::display_profile();
        displays::display_station_data();
        displays::display_repeat_data();
        reinvert_if_window_open();
    });
}

void menu_rhoplus_options_Click() {
    output::Form_rhoplus dialog(frame::main_form());
    dialog.exec();
}

void menu_import_MT_Click() {
    if (!survey_db::database_open) return;
    // Both steps come before the dialog, so the undo entries are gone even when the user then
    // imports nothing.
    clear_undo_stack();
    close_rhoplus_window();
    importer::show_import_dialog(frame::main_form());
}

void menu_occam2d_create_Click() { occam::create_occam_Click(frame::main_form()); }

void menu_occam2d_Click() { occam::menu_occam2d_Click(frame::main_form()); }

void menu_occam2d_topo_mask_Click() {
    occam::Form_occam2d_mask_topo dialog(frame::main_form());
    dialog.exec();
}

}  // namespace main_window
