/*
 * Turns the shared display records into the three pairs of graphs and the labels, boxes and grid
 * beside them. Each drawing routine clears its graphs, stops early when its record is empty, has
 * display_data fill the record's graph arrays, and hands limits, data, symbols and styles to the
 * control before Redraw. The two loaders pass a selection to display_data and report through tell.
 * Everything travels through profile_data, station_graph_data and repeat_graph_data, so a record
 * must be loaded before the routine that draws it runs. Without a main window the drawing routines
 * return at once, while the loaders still call display_data.
 */
#include "gui/displays/graphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <type_traits>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "display_data/graph_limits.h"
#include "display_data/profile_data.h"
#include "display_data/repeat_data.h"
#include "display_data/state.h"
#include "display_data/station_data.h"
#include "display_data/survey_lists.h"
#include "gui/displays/messages.h"
#include "gui/frame/form_main.h"
#include "gui/frame/grids.h"
#include "gui/main_window/state.h"
#include "outside/colors.h"
#include "outside/graph_control.h"
#include "reduction/state.h"

namespace displays {

using display_data::current_selection;
using display_data::profile_data;
using display_data::repeat_graph_data;
using display_data::station_graph_data;

// The arrays filled by display_data go to the graph control without conversion, which needs both
// modules to name the same type. A change on one side alone stops the build here.
static_assert(std::is_same_v<display_data::GraphDataArray, outside::GraphDataArray>);
static_assert(std::is_same_v<display_data::PointSymbolArray, outside::PointSymbolArray>);

namespace {

bool hiding() { return main_window::hide_masked_data != 0; }

// A missing check box counts as unticked.
bool fixed_scale(const frame::Form_main& f) {
    return f.Check_fixed_scale && f.Check_fixed_scale->isChecked();
}

// The limits stay readable on the control afterwards: draw_station_marker takes the ends of its
// line from the Y range stored here.
void set_limits(outside::GraphControl& g, const display_data::GraphLimits& l) {
    g.xaxismin = l.x.min;
    g.xaxismax = l.x.max;
    g.yaxismin = l.y.min;
    g.yaxismax = l.y.max;
}

void set_styles(outside::GraphControl& g, const std::vector<display_data::SeriesStyle>& styles) {
    for (const auto& s : styles)
        g.SetSeriesStyle(s.group, s.series, s.colour, QString(), 0, 1, s.style);
}

QString station_caption(double station) {
    return base::format_number(station, QStringLiteral("0"));
}

// Sets a box from code with busy_flag at -1, so that a handler testing the flag can tell this from
// a click. The flag ends at 0 whatever it was before, so a caller that still needs it held must
// set it again.
void busy_check(QCheckBox* box, bool on) {
    main_window::busy_flag = -1;
    box->setChecked(on);
    main_window::busy_flag = 0;
}

// The repeats grid: the title row, then one row per repeat in its colour
// with a ticked or empty box for each of its three use flags.
void fill_repeats_grid(frame::Form_main& f) {
    const auto& r = repeat_graph_data;
    QTableWidget* grid = f.Grid_repeats;
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setColumnCount(4);
    // The extra row holds the titles, which puts repeat i in row i: 3 repeats give 4 rows, 0 to 3.
    grid->setRowCount(r.repeat_count + 1);
    frame::share_column_widths(grid);
    const char* titles[4] = {"", "Data", "Res", "Phz"};
    // The grid takes ownership of every item given to setItem, so the items made here and below
    // are never deleted by hand.
    for (int c = 0; c < 4; ++c) grid->setItem(0, c, new QTableWidgetItem(QLatin1String(titles[c])));
    const QPixmap ticked = f.PicChecked->pixmap();
    const QPixmap empty = f.PicUnchecked->pixmap();
    for (int i = 1; i <= r.repeat_count; ++i) {
        auto* number = new QTableWidgetItem(QString::number(i));
        number->setBackground(outside::color_from_packed(base::colour_for_index(i)));
        grid->setItem(i, 0, number);
        // Slot 1 of the flag arrays belongs to the average, as draw_repeats reads it, so repeat i
        // is found in slot i + 1: repeat 1 in slot 2, repeat 3 in slot 4.
        const auto s = static_cast<size_t>(i) + 1;
        const bool flags[3] = {r.use_reading[s], r.use_resistivity[s], r.use_phase[s]};
        for (int c = 1; c <= 3; ++c) {
            auto* cell = new QTableWidgetItem;
            // The box is a picture in the decoration role, not a check state, so a click does not
            // alter it by itself. A changed flag shows once the grid is filled again.
            cell->setData(Qt::DecorationRole, flags[c - 1] ? ticked : empty);
            grid->setItem(i, c, cell);
        }
    }
}

// Works on the record as it stands and loads nothing. Graphs and grid are emptied before the slot
// test, so the early return leaves no curves or rows of the repeats shown before.
void draw_repeats(frame::Form_main& f) {
    auto& r = repeat_graph_data;
    for (auto* g : f.wdgraph_raw_data) g->ClearGraph();
    f.Grid_repeats->setRowCount(0);
    if (r.slot_count < 1) {
        f.Picture_raw_data->hide();
        return;
    }
    // Comes before the limits, data and symbols, which are all taken from the record filled here.
    display_data::fill_repeat_graphs(r, reduction::master_frequencies, hiding());
    const auto styles = display_data::repeat_series_styles(r);
    outside::GraphControl& res = *f.wdgraph_raw_data[0];
    set_limits(res, display_data::repeat_resistivity_limits(r, profile_data, fixed_scale(f)));
    res.SetGraphData(r.resistivity_graph);
    res.SetPointSymbols(r.resistivity_symbols);
    set_styles(res, styles);
    res.Redraw();
    outside::GraphControl& phase = *f.wdgraph_raw_data[1];
    set_limits(phase, display_data::repeat_phase_limits(r, profile_data, fixed_scale(f)));
    phase.SetGraphData(r.phase_graph);
    phase.SetPointSymbols(r.phase_symbols);
    set_styles(phase, styles);
    phase.Redraw();

    // These are the average's flags from slot 1. They go through busy_check because showing a
    // record must not pass for the user changing it.
    busy_check(f.Check_use_average[0], r.use_reading[1]);
    busy_check(f.Check_use_average[1], r.use_resistivity[1]);
    busy_check(f.Check_use_average[2], r.use_phase[1]);
    fill_repeats_grid(f);
    f.Picture_raw_data->show();
    // Showing the panel keeps its place in the stacking order; raising it also puts it above
    // sibling widgets that overlap it.
    f.Picture_raw_data->raise();
}

// Common body of the two public repeat routines. The old picture is cleared first and draw_repeats
// runs last, so a load that leaves no slots ends with the panel hidden.
void repeat_display(bool load_when_empty) {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    for (auto* g : f->wdgraph_raw_data) g->ClearGraph();
    f->Grid_repeats->setRowCount(0);
    // Must stay a reference: retrieve_repeat_data may store a sample rate in current_selection,
    // and the scan-rate box below has to show that new value.
    const auto& sel = current_selection;
    f->Label_raw->setText(QStringLiteral("Average/raw for ") + station_caption(sel.station));
    f->Label_raw_graph->clear();
    if (load_when_empty && repeat_graph_data.repeat_count == 0)
        retrieve_repeat_data(sel.line_text, sel.station, sel.reference_type, sel.sample_rate,
                             sel.data_type, sel.dipole_length);
    // The sample rate shown, once the load has taken it from the list.
    f->Combo_scan_rate->setEditText(base::str_number(sel.sample_rate));
    draw_repeats(*f);
}

}  // namespace

void draw_station_marker(double station) {
    // 16711680 is 0xFF0000: packed colours keep blue in the highest of the three bytes and red in
    // the lowest.
    constexpr long kMarkerColour = 16711680;  // blue
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    for (outside::GraphControl* g : f->wdgraph_Profile) {
        // Removes the marker of the station before, so that each graph carries one marker at a
        // time.
        g->ClearLines();
        // The line spans the limits the control has now, so the marker must be drawn after the
        // limits are set and again whenever they change.
        const float lo = g->yaxismin, hi = g->yaxismax;
        const auto x = static_cast<float>(station);
        g->AddLine(x, lo, x, hi, kMarkerColour, 1);
        g->Redraw();
    }
}

// The marker comes last because it reads the Y limits set here for both graphs. It needs a profile
// column of at least 1 as well as a station, since a current station without a column has no place
// on this profile.
void display_profile() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    for (auto* g : f->wdgraph_Profile) g->ClearGraph();
    auto& p = profile_data;
    if (p.station_count < 1) {
        // Drawn empty: a cleared graph still shows its last picture.
        for (auto* g : f->wdgraph_Profile) g->Redraw();
        return;
    }
    display_data::fill_profile_graphs(p, reduction::master_frequencies, hiding());
    const auto styles = display_data::profile_series_styles(p);
    const float dipole = current_selection.dipole_length;
    outside::GraphControl& res = *f->wdgraph_Profile[0];
    set_limits(res, display_data::profile_resistivity_limits(p, dipole));
    res.SetGraphData(p.resistivity_graph);
    res.SetPointSymbols(p.resistivity_symbols);
    set_styles(res, styles);
    res.Redraw();
    outside::GraphControl& phase = *f->wdgraph_Profile[1];
    set_limits(phase, display_data::profile_phase_limits(p, dipole));
    phase.SetGraphData(p.phase_graph);
    phase.SetPointSymbols(p.phase_symbols);
    set_styles(phase, styles);
    phase.Redraw();
    // Redrawn graphs keep showing where the current station is.
    if (current_selection.profile_column >= 1 &&
        current_selection.station != display_data::no_station_value)
        draw_station_marker(current_selection.station);
}

void display_station_data() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    for (auto* g : f->wdgraph_station) g->ClearGraph();
    // Set before the slot test, so a station without data still has its own name over the empty
    // graphs.
    f->Label_station->setText(QStringLiteral("Merge/averages for ") +
                              station_caption(current_selection.station));
    f->Label_station_graph->clear();
    auto& s = station_graph_data;
    if (s.slot_count < 1) {
        // Drawn empty: a cleared graph still shows its last picture.
        for (auto* g : f->wdgraph_station) g->Redraw();
        return;
    }
    display_data::fill_station_graphs(s, reduction::master_frequencies, hiding());
    const auto styles = display_data::station_series_styles(s, current_selection.station_row);
    outside::GraphControl& res = *f->wdgraph_station[0];
    set_limits(res, display_data::station_resistivity_limits(s, profile_data, fixed_scale(*f)));
    res.SetGraphData(s.resistivity_graph);
    res.SetPointSymbols(s.resistivity_symbols);
    set_styles(res, styles);
    res.Redraw();
    outside::GraphControl& phase = *f->wdgraph_station[1];
    set_limits(phase, display_data::station_phase_limits(s, profile_data, fixed_scale(*f)));
    phase.SetGraphData(s.phase_graph);
    phase.SetPointSymbols(s.phase_symbols);
    set_styles(phase, styles);
    phase.Redraw();
}

// One hold spans loading and drawing: tell only queues what retrieve_repeat_data reports, and the
// box opens after draw_repeats has finished.
void display_repeat_data() {
    holding_messages([] { repeat_display(true); });
}

// Needs no hold, because nothing on the path without loading calls tell.
void display_loaded_repeat_data() { repeat_display(false); }

void retrieve_repeat_data(const QString& line, double station, int reference_type,
                          float sample_rate, const QString& data_type, float dipole_length) {
    frame::Form_main* f = frame::main_form();
    // With no window or an empty list the rate stays 0 and is passed on like that.
    if (sample_rate == 0.0f && f && f->Combo_scan_rate->count() > 0) {
        // currentIndex is -1 while nothing is selected, as generate_station_data leaves the list;
        // max turns that into entry 0, the first rate.
        const int entry = std::max(f->Combo_scan_rate->currentIndex(), 0);
        const QVariant value = f->Combo_scan_rate->itemData(entry);
        // Entries added by generate_station_data carry the rate itself as item data, which avoids
        // the rounding of a displayed text. The text is parsed only for an entry without data.
        sample_rate = value.isValid() ? value.toFloat()
                                      : static_cast<float>(base::locale_number(
                                            f->Combo_scan_rate->itemText(entry).trimmed()));
        // Stored only when the rate came from the list; a nonzero rate given by the caller leaves
        // the selection as it is.
        current_selection.sample_rate = sample_rate;
    }
    tell(display_data::retrieve_repeat_data(line, station, reference_type, sample_rate, data_type,
                                            dipole_length));
}

void generate_station_data(const QString& line, double station, int reference_type,
                           const QString& data_type, float dipole_length) {
    frame::Form_main* f = frame::main_form();
    // Without a window these settings go on with their default values.
    display_data::MultiStationSettings settings;
    if (f) {
        settings.on = f->Check_multi_station->isChecked();
        settings.all = f->Check_multi_all->isChecked();
        settings.count_text = f->Text_multi_count->text();
        settings.side = f->Combo_multi_side->currentIndex();
    }
    const display_data::StationDataResult result = display_data::generate_station_data(
        line, station, reference_type, data_type, dipole_length, settings);
    if (f) {
        f->Combo_scan_rate->clear();
        for (const float rate : result.sample_rates)
            f->Combo_scan_rate->addItem(base::list_number_text(rate), rate);
        // Adding to an empty combo box makes its first entry current, so the selection is taken
        // back after the loop. A later load with a rate of 0 then starts from the first entry.
        f->Combo_scan_rate->setCurrentIndex(-1);
        if (result.count_text_reset) f->Text_multi_count->setText(QStringLiteral("2"));
    }
    // Told after the list is refilled, so that a box opened at once does not stand over the rates
    // of the station before.
    tell(result.messages);
}

void clear_station_displays() {
    // The records are reset even without a window: they are shared, and a later drawing would
    // otherwise bring the old station back.
    station_graph_data = display_data::StationGraphData{};
    repeat_graph_data = display_data::RepeatGraphData{};
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    for (auto* g : f->wdgraph_station) {
        g->ClearGraph();
        g->Redraw();
    }
    // Unlike the station graphs these get no Redraw: their panel is hidden below, and draw_repeats
    // redraws them before showing it again.
    for (auto* g : f->wdgraph_raw_data) g->ClearGraph();
    f->Label_station->setText(QStringLiteral("Station"));
    f->Label_station_graph->clear();
    f->Text_sample_station->clear();
    f->Text_static->clear();
    for (QCheckBox* box : f->Check_use_merged) busy_check(box, false);
    f->Grid_repeats->setRowCount(0);
    f->Combo_scan_rate->clear();
    f->Picture_raw_data->hide();
}

}  // namespace displays
