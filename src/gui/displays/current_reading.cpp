/*
 * Moves the current reading to another station row and refreshes the graphs and controls that
 * depend on it. select_current_reading checks the row and passes it to select_row, which works
 * down from the line to the station to its repeats and reloads what has changed. A changed level
 * resets the marks of those below it, the station to no_station_value and repeat_count to 0, which
 * makes the later steps load again. The recalculation functions run their calculation first and
 * then pass its result to the controls and messages.
 */
#include "gui/displays/current_reading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <exception>

#include "base/number_format.h"
#include "display_data/profile_data.h"
#include "display_data/recalculation.h"
#include "display_data/state.h"
#include "display_data/survey_lists.h"
#include "gui/displays/graphs.h"
#include "gui/displays/messages.h"
#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"
#include "outside/dialogs.h"
#include "survey_db/reading_values.h"

namespace displays {

using display_data::current_selection;
using display_data::profile_data;
using display_data::repeat_graph_data;
using display_data::station_cache;

namespace {

// Runs `change` with busy_flag set, so that the handlers of the controls it
// changes stand still; the flag is cleared after.
template <class F>
void while_busy(F&& change) {
    // Calls must not be nested: the inner one would clear the flag while the outer one is still
    // changing controls.
    main_window::busy_flag = -1;
    change();
    main_window::busy_flag = 0;
}

void show_station_values(frame::Form_main& f, double station, int column) {
    f.Text_sample_station->setText(base::plain_number(station));
    const auto& p = profile_data;
    // Columns count from 1, and 0 means that the station is not in the profile. Each array access
    // below depends on this test, so column 0 gives unchecked boxes and an empty factor.
    const bool known = column >= 1 && column <= p.station_count;
    const auto c = static_cast<size_t>(column);
    while_busy([&] {
        // A station without a merged record of the shown kind shows no one
        // else's flags or factor.
        f.Check_use_merged[0]->setChecked(known && p.use_reading[c]);
        f.Check_use_merged[1]->setChecked(known && p.use_resistivity[c]);
        f.Check_use_merged[2]->setChecked(known && p.use_phase[c]);
        f.Text_static->setText(
            known ? base::format_number(p.static_shift[c], QStringLiteral("0.00")) : QString());
    });
}

// The status bar says so when the line shows nothing, and forgets it once
// a line shows data again (unless something else was put there since).
void tell_empty_line(frame::Form_main& f) {
    QString& told = empty_line_note;
    const auto& sel = current_selection;
    QString text;
    if (profile_data.station_count < 1)
        text = display_data::empty_line_text(
            sel.line_text, survey_db::reference_type_name(sel.reference_type),
            display_data::merged_data_of_line(sel.line_text, sel.reference_type),
            {sel.data_type, sel.dipole_length});
    QLabel* panel = f.Status_site_map_panels[3];
    if (!text.isEmpty())
        panel->setText(text);
    else if (!told.isEmpty() && panel->text() == told)
        panel->clear();
    told = text;
}

void select_row(int row) {
    auto& sel = current_selection;
    const auto& cache = station_cache;
    frame::Form_main* f = frame::main_form();
    const auto r = static_cast<size_t>(row);

    sel.station_row = row;
    sel.line_index = cache.line_of_row(row);
    sel.stations_on_line = cache.stations_on_line(sel.line_index);
    if (f) {
        while_busy([&] {
            QScrollBar* bar = f->HScroll_repeat;
            // Set back before the maximum drops, because Qt would otherwise pull the value down to
            // the new maximum: with value 9 and 5 stations the bar goes to 1, not to 5.
            if (bar->value() > sel.stations_on_line) bar->setValue(1);
            // Kept at or above the minimum, since Qt lowers the minimum as well when the maximum
            // falls below it.
            bar->setMaximum(std::max(sel.stations_on_line, bar->minimum()));
        });
    }

    if (cache.line_texts[r] != sel.line_text) {
        sel.line_text = cache.line_texts[r];
        if (f) while_busy([&] { f->Combo_line->setCurrentIndex(sel.line_index - 1); });
        // The station and repeats belong to the line just left. Without this reset, a station of
        // the same number on the new line would count as already shown and keep the old data.
        sel.station = display_data::no_station_value;
        repeat_graph_data.repeat_count = 0;
        tell(display_data::generate_profile_data(sel.line_text, sel.reference_type, sel.data_type,
                                                 sel.dipole_length));
        display_profile();
        if (f) tell_empty_line(*f);
    }

    // Stays 0 when the profile does not contain the station's id, which show_station_values takes
    // as unknown.
    sel.profile_column = 0;
    for (int k = 1; k <= profile_data.station_count; ++k)
        if (profile_data.station_ids[static_cast<size_t>(k)] == cache.station_ids[r]) {
            sel.profile_column = k;
            break;
        }

    const double station = cache.station_values[r];
    if (profile_data.station_count < 1) {
        // No merged record of the shown kind on this line: nothing of the
        // station shown before may stay on the station and repeat graphs.
        clear_station_displays();
        return;
    }
    // Loading is skipped only for a nonzero station equal to the one shown; a station at 0.0 is
    // loaded afresh each time.
    if (!(sel.station != 0.0 && sel.station == station)) {
        repeat_graph_data.repeat_count = 0;
        sel.station = station;
        if (f) {
            show_station_values(*f, station, sel.profile_column);
            draw_station_marker(station);
        }
        generate_station_data(sel.line_text, sel.station, sel.reference_type, sel.data_type,
                              sel.dipole_length);
        display_station_data();
    }
    // Reached with a count of 0 after a change of station, but also for an unchanged station that
    // has no repeats loaded.
    if (repeat_graph_data.repeat_count == 0) {
        retrieve_repeat_data(sel.line_text, sel.station, sel.reference_type, sel.sample_rate,
                             sel.data_type, sel.dipole_length);
        display_loaded_repeat_data();
    }
}

void after_recalculation(const display_data::RecalculationResult& result) {
    // The rate list is refilled only when the station data was rebuilt, and then no rate is
    // selected. Each item carries the number itself beside its text. The messages are told in
    // either case.
    if (result.station_data_rebuilt)
        if (frame::Form_main* f = frame::main_form()) {
            f->Combo_scan_rate->clear();
            for (const float rate : result.sample_rates)
                f->Combo_scan_rate->addItem(base::list_number_text(rate), rate);
            f->Combo_scan_rate->setCurrentIndex(-1);
        }
    tell(result.messages);
}

}  // namespace

void select_current_reading(int row) {
    // Choosing the row already current does nothing, and neither does a row outside 1 to
    // station_count, so select_row can index the cache without further checks.
    if (row == current_selection.station_row || station_cache.station_count < 1 || row < 1 ||
        row > station_cache.station_count)
        return;
    try {
        holding_messages([row] { select_row(row); });
    } catch (const std::exception& e) {
        // An exception thrown inside while_busy skips the line that clears the flag, and the
        // control handlers would then go on standing still.
        main_window::busy_flag = 0;
        outside::message_box(
            QStringLiteral("An error occurred while selecting the current reading: ") +
            QString::fromLocal8Bit(e.what()));
    }
}

void recalculate_current_average() {
    after_recalculation(display_data::recalculate_current_average());
}

void recalculate_current_merged() {
    after_recalculation(display_data::recalculate_current_merged());
}

}  // namespace displays
