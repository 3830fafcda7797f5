#include "gui/main_window/survey_state.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QWidget>

#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/preferences.h"
#include "gui/main_window/state.h"
#include "gui/main_window/undo.h"
#include "output/state.h"
#include "survey_db/state.h"

namespace main_window {

void show_database_menus(bool visible) {
    frame::Form_main* form = frame::main_form();
    if (!form) return;
    form->menu_database_file[2]->setVisible(visible);
    form->menu_saveas->setVisible(visible);
    frame::Form_main::set_menu_visible(form->menu_edit, visible);
    frame::Form_main::set_menu_visible(form->menu_database, visible);
    // "View Data" has no items: it stays hidden.
    frame::Form_main::set_menu_visible(form->menu_view_data, false);
    form->menu_thresholds->setVisible(visible);
    // The Occam2D set-up works on the open survey's current line.
    form->menu_occam2d_create->setVisible(visible);
    frame::Form_main::set_menu_visible(form->menu_output, visible);
    form->Frame_display->setVisible(visible);
    if (visible) {
        form->Frame_display->move(0, 0);
        form->Frame_display->raise();
    } else {
        form->clear_survey_pictures();
        // The output panel belongs to the survey it was opened for.
        form->Frame_store->hide();
    }
    form->menu_database_file[0]->setVisible(true);
    form->menu_database_file[0]->setEnabled(true);
    form->menu_import->menuAction()->setVisible(true);
    form->menu_import->menuAction()->setEnabled(true);
}

void close_rhoplus_window() {
    if (!output::rhoplus_window_open) return;
    output::rhoplus_window_open = 0;
    output::rhoplus_inversion_running = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form_rhoplus_inversion")) w->close();
}

void reset_survey_state() {
    busy_flag = -1;
    show_database_menus(false);
    frame::apply_preferences();
    // The in-memory survey header: blank texts of their widths (the name
    // "0" and blanks), every number 0.
    survey_db::SurveyHeaderValues& h = survey_db::survey_header_values;
    h = survey_db::SurveyHeaderValues{};
    h.SurveyName = QStringLiteral("0").leftJustified(32, u' ');
    h.SurveyMapProjection = QString(20, u' ');
    h.SurveyHemisphere = QString(20, u' ');
    h.SurveyMapDatum = QString(20, u' ');
    h.SurveySpheroid = QString(20, u' ');
    // Nothing of the survey closed stays on show or in the selection: every
    // module forgets what it held of it.
    displays::forget_shown_survey();
    clear_undo_stack();
    grid_click_cell = GridCell{};
    close_rhoplus_window();
    output::empty_rhoplus_exchange();
    busy_flag = 0;
}

}  // namespace main_window
