/*
 * Fills the main window's selection lists from a single load result, replacing a list only when
 * its part was read, then picks the starting entries and runs the reference-type handler directly.
 * busy_flag is -1 while lists and entries change and 0 at both exits. The dipole length, data type
 * and line are selected before the handler runs, so that it finds a complete selection.
 */
#include "gui/displays/survey_lists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include "base/number_format.h"
#include "display_data/state.h"
#include "display_data/survey_lists.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "survey_db/reading_values.h"

namespace displays {

namespace {

// Selects an entry from code; a long text shows from its beginning.
void select_entry(QComboBox* list, int entry) {
    list->setCurrentIndex(entry);
    if (QLineEdit* edit = list->lineEdit()) edit->setCursorPosition(0);
}

}  // namespace

void load_survey_lists() {
    using main_window::busy_flag;
    busy_flag = -1;
    const display_data::SurveyListsLoad load =
        display_data::load_survey_lists_data(main_window::plan_coordinates.choice);
    frame::Form_main* f = frame::main_form();
    if (f) {
        if (load.reference_types_read) {
            f->Combo_reference_type->clear();
            for (const int code : load.reference_types)
                f->Combo_reference_type->addItem(survey_db::reference_type_name(code), code);
        }
        if (load.data_types_read) {
            f->Combo_data_type->clear();
            f->Combo_data_type->addItems(load.data_types);
        }
        if (load.dipole_lengths_read) {
            f->Combo_dipole->clear();
            for (const float length : load.dipole_lengths)
                f->Combo_dipole->addItem(base::list_number_text(length), length);
        }
        if (load.stations_read) {
            f->Combo_line->clear();
            f->Combo_line->addItems(load.line_entries);
        }
    }
    // A survey whose reference types are all unknown has no entry to select.
    if (!load.complete || (f && f->Combo_reference_type->count() == 0)) {
        busy_flag = 0;
        return;
    }
    if (f) {
        select_entry(f->Combo_dipole, 0);
        select_entry(f->Combo_data_type, load.data_type_entry);
        select_entry(f->Combo_line, 0);
        select_entry(f->Combo_reference_type, 0);
    }
    // The reference type's handler does not wait for busy_flag: it shows
    // the first station of the first line.
    main_window::Combo_reference_type_Click();
    auto& cache = display_data::station_cache;
    auto& sel = display_data::current_selection;
    // The distance between the first rows of two neighbouring lines is the first line's station
    // count: first rows 1 and 9 give 8 stations.
    sel.stations_on_line = cache.first_row(2) - cache.first_row(1);
    if (f) {
        // Set again because the handler call may have left the flag at 0, as busy_check does when
        // the graphs' boxes are set.
        busy_flag = -1;
        select_entry(f->Combo_coords, main_window::plan_coordinates.choice);
        f->HScroll_repeat->setValue(1);
        // The maximum is kept at 1 or more, so a line without stations does not push the bar below
        // the value 1 just set.
        f->HScroll_repeat->setMaximum(std::max(sel.stations_on_line, 1));
    }
    busy_flag = 0;
}

}  // namespace displays
