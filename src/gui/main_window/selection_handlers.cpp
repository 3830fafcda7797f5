/*
 * Keeps current_selection, the lists of the main window, the graphs and the site map in step when
 * the user picks other data, another station or another map view. The list handlers leave early
 * when the choice is not new; otherwise they store it in current_selection first and then have the
 * station or its repeats loaded from there. While code changes a control, busy_flag is set, and
 * the handlers that test it do not answer the signal. Signals connected here pass through
 * run_handler, which turns an exception into a message. The functions that follow a recalculation
 * find the shown station again in a station cache whose rows may have moved.
 */
#include "gui/main_window/selection_handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <exception>
#include <functional>

#include "base/number_format.h"
#include "display_data/plan_view.h"
#include "display_data/state.h"
#include "display_data/survey_lists.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/graphs.h"
#include "gui/displays/messages.h"
#include "gui/displays/site_map.h"
#include "gui/displays/survey_lists.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/state.h"
#include "gui/main_window/survey_state.h"
#include "gui/main_window/undo.h"
#include "outside/dialogs.h"
#include "outside/picture_box.h"
#include "reduction/reduced_records.h"

namespace main_window {

using display_data::current_selection;
using display_data::station_cache;

// Exceptions must not leave a Qt slot, so they end here as a message made of the failure text and
// the reason.
void run_handler(const std::function<void()>& handler, const QString& failure) {
    try {
        handler();
    } catch (const std::exception& e) {
        // A handler may have thrown between setting and clearing busy_flag, as
        // HScroll_repeat_Change can while it loads a station. Without this reset the handlers that
        // test the flag would stay dead. It comes before the message box, so the window is usable
        // again whatever happens there.
        busy_flag = 0;
        outside::message_box(failure + QString::fromLocal8Bit(e.what()), outside::vbCritical);
    } catch (...) {
        busy_flag = 0;
        outside::message_box(failure + QStringLiteral("unknown failure"), outside::vbCritical);
    }
}

void connect_selection_handlers(frame::Form_main& form) {
    // Wraps a handler without arguments; the values the signals carry are dropped, and the
    // handlers read the controls themselves. activated and clicked come from the user alone,
    // whereas valueChanged and textChanged also follow changes made by code, which is where
    // busy_flag matters most.
    auto on = [&form](auto* sender, auto signal, void (*handler)()) {
        QObject::connect(sender, signal, &form, [handler] { run_handler(handler); });
    };
    on(form.Combo_reference_type, &QComboBox::activated, &Combo_reference_type_Click);
    on(form.Combo_data_type, &QComboBox::activated, &Combo_data_type_Click);
    on(form.Combo_dipole, &QComboBox::activated, &Combo_dipole_Click);
    on(form.Combo_line, &QComboBox::activated, &Combo_line_Click);
    on(form.Combo_scan_rate, &QComboBox::activated, &Combo_scan_rate_Click);
    on(form.Combo_multi_side, &QComboBox::activated, &reselect_current_station);
    on(form.HScroll_repeat, &QScrollBar::valueChanged, &HScroll_repeat_Change);
    on(form.Check_fixed_scale, &QCheckBox::clicked, &Check_fixed_scale_Click);
    on(form.Check_hide_masked_data, &QCheckBox::clicked, &Check_hide_masked_data_Click);
    on(form.Check_multi_station, &QCheckBox::clicked, &reselect_current_station);
    on(form.Check_multi_all, &QCheckBox::clicked, &reselect_current_station);
    on(form.Text_multi_count, &QLineEdit::textChanged, &Text_multi_count_Change);
    on(form.Combo_coords, &QComboBox::activated, &Combo_coords_Click);
    on(form.HScroll_x_centre, &QScrollBar::valueChanged, &HScroll_x_centre_Change);
    on(form.VScroll_y_centre, &QScrollBar::valueChanged, &VScroll_y_centre_Change);
    on(form.VScroll_scale, &QScrollBar::valueChanged, &VScroll_scale_Change);
    // The map signals carry a position the handlers need, so they are connected without the
    // helper. The zeros fill the button and shift arguments, which the handlers ignore.
    QObject::connect(
        form.Picture_site_map, &outside::PictureBox::MouseMoved, &form,
        [](double x, double y) { run_handler([=] { Picture_site_map_MouseMove(0, 0, x, y); }); });
    QObject::connect(form.Picture_site_map, &outside::PictureBox::Clicked, &form,
                     [](double x, double y, int button) {
                         run_handler([=] { Picture_site_map_MouseDown(button, 0, x, y); });
                     });
}

// Leaves the selection matching no station or line, so that the next select_current_reading starts
// afresh. line_index is kept, since callers still use it to find the line's first row.
void forget_shown_station() {
    auto& sel = current_selection;
    sel.station = display_data::no_station_value;
    sel.station_row = -1;
    sel.line_text.clear();
    display_data::repeat_graph_data.repeat_count = 0;
}

// Settles the data type and dipole length for a line from the merged data it holds, given the
// present choice. Call it before a station of that line is selected, because loading works from
// the values set here.
void choose_data_of_line(int line_index) {
    frame::Form_main* f = frame::main_form();
    const int first = station_cache.first_row(line_index);
    // Cache rows count from 1 to station_count, so anything outside means there is no station to
    // take the line's text from.
    if (!f || first < 1 || first > station_cache.station_count) return;
    QStringList types;
    for (int i = 0; i < f->Combo_data_type->count(); ++i) types << f->Combo_data_type->itemText(i);
    std::vector<float> dipoles;
    for (int i = 0; i < f->Combo_dipole->count(); ++i)
        dipoles.push_back(f->Combo_dipole->itemData(i).toFloat());
    auto& sel = current_selection;
    const QString line = station_cache.line_texts[static_cast<size_t>(first)];
    const auto chosen =
        display_data::choose_line_data(display_data::merged_data_of_line(line, sel.reference_type),
                                       types, dipoles, {sel.data_type, sel.dipole_length});
    if (!chosen) return;  // the graphs stay empty; the status bar says why
    sel.data_type = chosen->data_type;
    sel.dipole_length = chosen->dipole_length;
    // The lists follow (from code: their handlers do not run).
    const int type_entry = f->Combo_data_type->findText(sel.data_type);
    // findText gives -1 for a type missing from the list; the selection then still holds the type,
    // and the list keeps its entry.
    if (type_entry >= 0) f->Combo_data_type->setCurrentIndex(type_entry);
    for (int i = 0; i < f->Combo_dipole->count(); ++i)
        if (f->Combo_dipole->itemData(i).toFloat() == sel.dipole_length) {
            f->Combo_dipole->setCurrentIndex(i);
            break;
        }
}

namespace {

// The first station of the current line shown again with everything
// rebuilt, of merged data the line holds: after a list changed what is
// shown, or a recalculation left the station shown without data.
void show_first_station_again() {
    // Callers put their change in current_selection beforehand. The selection of the row comes
    // last, once the data type and dipole length suit the line and the old station is forgotten.
    auto& sel = current_selection;
    choose_data_of_line(sel.line_index);
    forget_shown_station();
    displays::select_current_reading(station_cache.first_row(sel.line_index));
}

// The handlers for reference type, data type, line and dipole call this only once they know the
// choice is new, so picking the same entry again keeps the undo entries.
void forget_edits() {
    clear_undo_stack();
    close_rhoplus_window();
}

// The frequency list of the reference type shown read again; a failure to
// read it is told.
void reload_frequency_lists() {
    // An empty text means success. After a failure the callers carry on with showing the station.
    const QString failure = reduction::create_frequency_lists();
    if (!failure.isEmpty()) outside::message_box(failure);
}

// Where the station shown stands after the station cache was made anew.
enum class StationFound { Again, LineOnly, Gone };

// The cache read again after a recalculation removed stations left without
// any reading: the line list refilled, and the line and station shown
// found in it again by their texts and numbers.
StationFound find_shown_station_again() {
    std::optional<QStringList> entries;
    try {
        entries = display_data::refresh_station_cache(plan_coordinates.choice);
    } catch (const survey_db::DbError&) {
        // Read again from the start, as the lists are loaded.
        return StationFound::Gone;
    }
    auto& sel = current_selection;
    // No entries means there is nothing to refill, so the stored line and row are kept.
    if (!entries) return StationFound::Again;
    const int line = static_cast<int>(entries->indexOf(sel.line_text)) + 1;
    if (line > 0) {
        sel.line_index = line;
        sel.stations_on_line = station_cache.stations_on_line(line);
    }
    if (frame::Form_main* f = frame::main_form()) {
        // A lower maximum can push the bar's value down, from 12 to 9 when three of twelve
        // stations are gone. That emits valueChanged, and without the flag HScroll_repeat_Change
        // would load a station in the middle of this search.
        busy_flag = -1;
        f->Combo_line->clear();
        f->Combo_line->addItems(*entries);
        if (line > 0) {
            f->Combo_line->setCurrentIndex(line - 1);
            f->HScroll_repeat->setMaximum(std::max(sel.stations_on_line, 1));
        }
        busy_flag = 0;
    }
    // Tested only after the refill, so the line list shows the new entries even when the shown
    // line is gone.
    if (line < 1) return StationFound::Gone;
    // A line's rows end just before the next line's first row: with first rows 5 and 9, rows 5 to
    // 8 are searched. The row is stored anew because stations removed further up shift those
    // below.
    for (int row = station_cache.first_row(line); row < station_cache.first_row(line + 1); ++row)
        if (station_cache.station_values[static_cast<size_t>(row)] == sel.station) {
            sel.station_row = row;
            return StationFound::Again;
        }
    return StationFound::LineOnly;
}

}  // namespace

// Stays as close as it can to what was shown: the same station, else the first of its line, else
// the first of the survey. The map is redrawn on each of these ways.
void show_recalculated_records() {
    auto& sel = current_selection;
    const auto show_first_of_survey = [] {
        displays::load_survey_lists();
        displays::display_site_map();
    };
    // With no valid row there is no shown station to look for.
    if (sel.station_row < 1 || sel.station_row > station_cache.station_count)
        return show_first_of_survey();
    switch (find_shown_station_again()) {
        case StationFound::Gone:
            return show_first_of_survey();
        case StationFound::LineOnly:
            // The station shown had no reading left: the first of its line.
            reload_frequency_lists();
            show_first_station_again();
            displays::display_site_map();
            reinvert_if_window_open();
            return;
        case StationFound::Again:
            break;
    }
    // Merging may have added frequencies to the list.
    reload_frequency_lists();
    // Remembers whether the station had a column in the profile before the reload. If it had one
    // and lost it, the line's first station is shown, or the survey's first when the profile has
    // no stations left. A station that had none before stays selected.
    const bool had_data = sel.profile_column > 0;
    show_current_station_again();
    if (had_data && sel.profile_column < 1) {
        if (display_data::profile_data.station_count < 1) return show_first_of_survey();
        show_first_station_again();
    }
    displays::display_site_map();
    reinvert_if_window_open();
}

void Combo_reference_type_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const int entry = f->Combo_reference_type->currentIndex();
    if (entry < 0) return;
    // The reference type is the number stored with the entry, not its text; an entry without data
    // is ignored.
    const QVariant data = f->Combo_reference_type->itemData(entry);
    if (!data.isValid()) return;
    auto& sel = current_selection;
    if (data.toInt() == sel.reference_type) return;
    forget_edits();
    // Set before the frequency lists are read, because they are those of the reference type shown.
    sel.reference_type = data.toInt();
    reload_frequency_lists();
    show_first_station_again();
}

void Combo_data_type_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f || busy_flag) return;
    const QString chosen = f->Combo_data_type->currentText();
    if (f->Combo_data_type->currentIndex() < 0 || chosen == current_selection.data_type) return;
    forget_edits();
    current_selection.data_type = chosen;
    show_first_station_again();
}

void Combo_line_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f || busy_flag) return;
    const int entry = f->Combo_line->currentIndex();
    if (entry < 0 || f->Combo_line->currentText() == current_selection.line_text) return;
    forget_edits();
    current_selection.line_index = entry + 1;
    show_first_station_again();
}

void Combo_dipole_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f || busy_flag || f->Combo_dipole->currentIndex() < 0) return;
    bool ok = false;
    // The C locale reads the text with a decimal point whatever the system's settings are. Text
    // that is no number leaves the selection alone.
    const float dipole = QLocale::c().toFloat(f->Combo_dipole->currentText().trimmed(), &ok);
    if (!ok || dipole == current_selection.dipole_length) return;
    forget_edits();
    current_selection.dipole_length = dipole;
    // The graphs and any edit must never act on the old length's readings:
    // the current station is shown again, its profile rebuilt.
    const int row = current_selection.station_row;
    // The row had to be saved first, as this call sets it to -1. Unlike the other data lists, a
    // new dipole length keeps the station instead of going to the line's first.
    forget_shown_station();
    if (row > 0) displays::select_current_reading(row);
}

void Combo_scan_rate_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f || f->Combo_scan_rate->currentIndex() < 0) return;
    const QString text = f->Combo_scan_rate->currentText().trimmed();
    bool ok = false;
    const float rate = QLocale::c().toFloat(text, &ok);
    auto& sel = current_selection;
    // Compares the rate as text, in the form str_number gives it, so choosing the shown rate again
    // loads nothing.
    if (!ok || text == base::str_number(sel.sample_rate)) return;
    sel.sample_rate = rate;
    // Only the repeats are loaded and drawn for the new rate; the profile and the undo entries are
    // left alone.
    displays::holding_messages([&] {
        displays::retrieve_repeat_data(sel.line_text, sel.station, sel.reference_type, rate,
                                       sel.data_type, sel.dipole_length);
        displays::display_repeat_data();
    });
}

void HScroll_repeat_Change() {
    frame::Form_main* f = frame::main_form();
    if (!f || busy_flag) return;
    // The bar takes no input from the user until the station is shown.
    f->HScroll_repeat->setEnabled(false);
    const auto& sel = current_selection;
    const int first = station_cache.first_row(sel.line_index);
    const int position = f->HScroll_repeat->value();
    // Position 1 is the line's first station. With first row 5, position 3 means row 7; if row 7
    // is already shown, 7 - 5 + 1 is 3 as well and nothing is loaded.
    if (first >= 1 && position != sel.station_row - first + 1) {
        busy_flag = -1;
        displays::select_current_reading(first + position - 1);
        displays::display_site_map();
        busy_flag = 0;
    }
    f->HScroll_repeat->setEnabled(true);
}

void Check_fixed_scale_Click() {
    if (current_selection.station_row <= 0) return;
    displays::display_station_data();
    displays::display_repeat_data();
}

void Check_hide_masked_data_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    // Stored before the three graphs are drawn, so that they follow the new setting.
    hide_masked_data = f->Check_hide_masked_data->isChecked() ? 1 : 0;
    displays::display_profile();
    displays::display_station_data();
    displays::display_repeat_data();
}

// Selects the same row again after marking no station as shown, so that it is handled like a new
// one. The line text is kept here, unlike in forget_shown_station.
void reselect_current_station() {
    const int row = current_selection.station_row;
    if (row <= 0) return;
    current_selection.station_row = -1;
    current_selection.station = display_data::no_station_value;
    displays::select_current_reading(row);
}

void Text_multi_count_Change() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    bool ok = false;
    const double n = QLocale::c().toDouble(f->Text_multi_count->text().trimmed(), &ok);
    // Runs at each change of the text, so an empty or half-typed entry must pass quietly. Zero is
    // accepted.
    if (!ok || n < 0) return;
    reselect_current_station();
}

void Combo_coords_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f || busy_flag) return;
    const int choice = f->Combo_coords->currentIndex();
    if (choice < 0 || choice == plan_coordinates.choice) return;
    // Each choice has its own pair of coordinate columns. A click on the map searches the stations
    // by this same pair, so it must change together with the plan window.
    plan_coordinates = choice == 1 ? PlanCoordinates{1, 3, 4} : PlanCoordinates{0, 1, 2};
    auto& e = display_data::plan_extents;
    e.zoom_factor = 0.0f;  // a new base extent, the scale bar back at 0
    display_data::set_plan_window(e, choice);
    displays::display_site_map();
}

namespace {

// A pan bar moves the window by a tenth of its range per step and rests
// at 0 again.
void pan(QScrollBar* bar, bool along_x) {
    // The bar's value is read before it is set back. Setting it to 0 emits valueChanged and would
    // enter this function again for a needless redraw; busy_flag stops that. With a range of 500,
    // one step moves the centre by 50.
    if (busy_flag) return;
    auto& e = display_data::plan_extents;
    if (along_x)
        e.x_centre = display_data::panned_centre(e.x_centre, e.x_range, bar->value());
    else
        e.y_centre = display_data::panned_centre(e.y_centre, e.y_range, bar->value());
    displays::display_site_map();
    busy_flag = -1;
    bar->setValue(0);
    busy_flag = 0;
}

}  // namespace

void HScroll_x_centre_Change() {
    if (frame::Form_main* f = frame::main_form()) pan(f->HScroll_x_centre, true);
}

void VScroll_y_centre_Change() {
    if (frame::Form_main* f = frame::main_form()) pan(f->VScroll_y_centre, false);
}

void VScroll_scale_Change() {
    // Code that moves the bar while busy_flag is set causes no redraw from here.
    if (!busy_flag) displays::display_site_map();
}

void Picture_site_map_MouseMove(int /*button*/, int /*shift*/, double x, double y) {
    frame::Form_main* f = frame::main_form();
    const auto& e = display_data::plan_extents;
    // Without a positive scale a position on the picture cannot be turned into plan coordinates.
    // Written this way, the test also turns away a scale that is not a number.
    if (!f || !(e.x_scale > 0)) return;
    const auto at = display_data::picture_to_plan(e, f->Picture_site_map->ScaleHeight(), x, y);
    f->Status_site_map_panels[1]->setText(base::format_number(at.x, QStringLiteral("0.0")));
    f->Status_site_map_panels[2]->setText(base::format_number(at.y, QStringLiteral("0.0")));
}

void Picture_site_map_MouseDown(int /*button*/, int /*shift*/, double x, double y) {
    frame::Form_main* f = frame::main_form();
    const auto& e = display_data::plan_extents;
    if (!f || !(e.x_scale > 0) || station_cache.station_count < 1) return;
    const auto at = display_data::picture_to_plan(e, f->Picture_site_map->ScaleHeight(), x, y);
    const int row = display_data::nearest_station_row(station_cache, plan_coordinates.x_column,
                                                      plan_coordinates.y_column, at.x, at.y);
    // A row below 1 means no station was found, and a click on the station already shown changes
    // nothing.
    if (row < 1 || row == current_selection.station_row) return;
    // A station of another line: its line shows merged data it holds.
    if (station_cache.line_texts[static_cast<size_t>(row)] != current_selection.line_text)
        choose_data_of_line(station_cache.line_of_row(row));
    // Selected after the line's data is settled and before the map is drawn, so that the map is
    // drawn for the new station.
    displays::select_current_reading(row);
    displays::display_site_map();
}

}  // namespace main_window
