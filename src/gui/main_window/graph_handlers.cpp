/*
 * Turns cursor moves and point clicks on the profile, repeat and station graphs into status bar
 * text, selection changes and stored mask edits. A click is first resolved through display_data
 * into what the point is; the handler shows that and then, depending on what is already selected,
 * moves the selection or toggles a flag through run_edit_command. A toggle changes the point flags
 * held in memory for the graph, and these are then applied to a row freshly read from the survey,
 * whose mask becomes the edit. The handlers share current_selection, station_cache and the graph
 * data of display_data.
 */
#include "gui/main_window/graph_handlers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "display_data/graph_clicks.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/graphs.h"
#include "gui/displays/site_map.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/graph_control.h"
#include "survey_db/reading_edits.h"
#include "survey_db/reading_rows.h"

namespace main_window {

using display_data::current_selection;
using display_data::GraphArea;
using display_data::station_cache;

namespace {

const QString kFlagFailure = QStringLiteral("An error occurred while setting the flag: ");
const QString kStationFailure =
    QStringLiteral("An error occurred while selecting the station data: ");

// Panels are counted from 1 and the array from 0, so panel 4 is element 3. The number is not
// checked; callers pass 1 to 4.
void set_panel(frame::Form_main& f, int panel, const QString& text) {
    f.Status_site_map_panels[static_cast<size_t>(panel - 1)]->setText(text);
}

// Fills panels 1 to 3 and leaves panel 4 alone, which keeps the frequency of the last profile
// click while the cursor moves.
void show_cursor(GraphArea area, int index, long outside_plot, float x, float y) {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const auto r = display_data::cursor_readout(area, index, outside_plot, x, y);
    set_panel(*f, 1, r.quantity);
    set_panel(*f, 2, r.x);
    set_panel(*f, 3, r.y);
}

// Only graphs 0 and 1 have an option of their own to follow. Another index leaves the choice as it
// is and does not reach the array.
void choose_outlier_option(frame::Form_main& f, int index) {
    if (index == 0 || index == 1) f.Option_outlier[static_cast<size_t>(index)]->setChecked(true);
}

// Runs a point handler: a failure is shown once in the handler's words,
// the busy guard cleared and the normal pointer back.
void guarded(const QString& failure, const std::function<void()>& handler) {
    QString why;
    try {
        handler();
        // On success the busy flag and the pointer stay as the handler left them; only a failure
        // resets them below.
        return;
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("unknown failure");
    }
    // Reset before the message is shown, so that it does not wait under a busy pointer. A flag
    // left set would also make Form_main_Resize ignore resizes and repeat clicks stop short of
    // toggling.
    busy_flag = 0;
    outside::set_busy_pointer(false);
    outside::message_box(failure + why, outside::vbOKOnly);
}

// The stored row of a reading whose mask a click changes: its frequencies
// and mask as they are now. Throws when the row has gone, so that the
// command tells it and changes nothing.
survey_db::ReadingRow row_to_edit(int record_id) {
    survey_db::ReadingRow row;
    if (!survey_db::read_reading_row(record_id, row))
        throw std::runtime_error("the reading is no longer in the survey");
    return row;
}

// Only the reading's ID and its mask are filled in; the other fields of the edit keep their
// defaults.
survey_db::ReadingEdit mask_edit(const survey_db::ReadingRow& row) {
    survey_db::ReadingEdit edit;
    edit.reading_id = row.ID;
    edit.mask = row.values.mask;
    return edit;
}

// The main window, with the outlier option following the clicked graph.
frame::Form_main* clicked_form(int index) {
    frame::Form_main* f = frame::main_form();
    if (f) choose_outlier_option(*f, index);
    return f;
}

// The reading behind a clicked point, its file shown.
display_data::ReadingSource show_source(frame::Form_main& f, int record_id) {
    display_data::ReadingSource source = display_data::reading_source(record_id);
    // The file box is written whether or not the reading was found; callers that go on to toggle
    // have `found` tested by flag_to_switch.
    f.Text_file->setText(source.file);
    return source;
}

// The flag that a click on point `point` of graph `index` switches: 0 for
// a graph without one, or a reading that has gone or holds fewer points.
int flag_to_switch(int index, const display_data::ReadingSource& source, int point) {
    const int flag = display_data::flag_of_graph(index);
    // A point equal to the frequency count still passes: with 20 frequencies, point 20 can be
    // switched, while point 21 gives 0.
    return source.found && point <= source.frequency_count ? flag : 0;
}

// What a click on a repeat or station graph's point stores, besides its
// toggle: the command's words, recalculation and redraws, and the caption
// its graph's label shows again after the redraw.
struct PointEdit {
    QString doing;
    Recalculate recalculate = Recalculate::Average;
    unsigned redraw = redraw_all;
    // A pointer to member rather than to the label itself, so the label is taken from the form
    // that exists when the redraw is over. It has to be set, because store_point_toggle uses it
    // without a null test.
    QLabel* frame::Form_main::*caption_label = nullptr;
    QString caption;
    int record_id = 0;
};

// Stores the flag of a repeat or station graph's point: the row read
// again, the point toggled by `toggle` and the group's point flags copied
// into the row's mask.
template <class Toggle>
void store_point_toggle(const PointEdit& point_edit,
                        const std::array<std::vector<std::vector<std::int32_t>>, 3>& point_mask,
                        int group, Toggle&& toggle) {
    EditCommand command;
    command.doing = point_edit.doing;
    command.recalculate = point_edit.recalculate;
    command.redraw = point_edit.redraw;
    // The redraw cleared the graph's caption: it shows the point again.
    command.after = [label = point_edit.caption_label, caption = point_edit.caption] {
        if (frame::Form_main* form = frame::main_form()) (form->*label)->setText(caption);
    };
    run_edit_command(command, [&]() -> std::vector<survey_db::ReadingEdit> {
        // The row is read before anything is toggled: when the reading has gone, row_to_edit
        // throws and the point flags in memory are still unchanged.
        survey_db::ReadingRow row = row_to_edit(point_edit.record_id);
        // A toggle that changed nothing gives an empty list, so there is no edit to store.
        if (!toggle()) return {};
        // Must follow the toggle, since `point_mask` refers to the same flags the toggle has just
        // changed; copied earlier, the row would get the old mask.
        display_data::copy_point_flags(point_mask, group, row.values);
        return {mask_edit(row)};
    });
}

}  // namespace

void connect_graph_handlers(frame::Form_main& form) {
    using outside::GraphControl;
    // Builds the connection for one graph. The graph's index comes with the signal, so one handler
    // serves both graphs of an area, and the integer arguments after the index are not used.
    auto cursor = [&form](GraphControl* g, void (*handler)(int, long, float, float)) {
        QObject::connect(
            g, &GraphControl::CursorMoved, &form,
            [handler](int index, int, int, int, int, long outside_plot, float x, float y) {
                guarded(QStringLiteral("An error occurred: "),
                        [=] { handler(index, outside_plot, x, y); });
            });
    };
    auto click = [&form](GraphControl* g, void (*handler)(int, int, int, int)) {
        QObject::connect(g, &GraphControl::PointClicked, &form,
                         [handler](int index, int group, int series, int point) {
                             // Each handler reports its own failures; nothing gets past it.
                             handler(index, group, series, point);
                         });
    };
    for (GraphControl* g : form.wdgraph_Profile) {
        cursor(g, &wdgraph_Profile_CursorMoved);
        click(g, &wdgraph_Profile_PointClicked);
    }
    for (GraphControl* g : form.wdgraph_raw_data) {
        cursor(g, &wdgraph_raw_data_CursorMoved);
        click(g, &wdgraph_raw_data_PointClicked);
    }
    for (GraphControl* g : form.wdgraph_station) {
        cursor(g, &wdgraph_station_CursorMoved);
        click(g, &wdgraph_station_PointClicked);
    }
}

void wdgraph_Profile_CursorMoved(int index, long outside_plot, float x, float y) {
    show_cursor(GraphArea::profile, index, outside_plot, x, y);
}
void wdgraph_raw_data_CursorMoved(int index, long outside_plot, float x, float y) {
    show_cursor(GraphArea::repeats, index, outside_plot, x, y);
}
void wdgraph_station_CursorMoved(int index, long outside_plot, float x, float y) {
    show_cursor(GraphArea::station, index, outside_plot, x, y);
}

void wdgraph_Profile_PointClicked(int index, int /*group*/, int series, int point) {
    guarded(kFlagFailure, [=] {
        frame::Form_main* f = frame::main_form();
        if (!f) return;
        using Step = display_data::ProfileClick::Step;
        // A reference, so that the toggle below changes the shared profile data the graph is drawn
        // from and not a copy.
        auto& profile = display_data::profile_data;
        // The text in the frequency box is part of the decision: it tells whether the clicked
        // point is already the selected one, and so whether this click selects or toggles.
        const auto click = display_data::resolve_profile_click(
            profile, station_cache, current_selection, series, point, f->Text_frequency->text());
        if (click.frequency_text.isEmpty()) return;
        set_panel(*f, 4, click.frequency_text);
        // A selecting click ends here without an edit. It leaves the point's frequency in the box,
        // which is what lets a second click on the same point resolve to a toggle.
        if (click.step == Step::select) {
            f->Text_frequency->setText(click.frequency_text);
            displays::select_current_reading(click.station_row);
            displays::display_site_map();
            return;
        }
        const int flag = display_data::flag_of_graph(index);
        // Besides a step other than toggle, a graph without a flag or a record ID below 1 leaves
        // nothing to store. The frequency in panel 4 has been updated by then.
        if (click.step != Step::toggle || flag == 0 || click.record_id < 1) return;

        EditCommand command;
        command.doing = QStringLiteral("setting the flag");
        command.hold_busy = false;
        command.recalculate = Recalculate::None;
        // The command itself redraws only the profile; the station and repeat graphs come back
        // through reselect_current_station in the `after` step.
        command.redraw = redraw_profile;
        command.reinvert = false;
        command.after = [=] {
            // The station and repeat graphs of the same (current) station
            // built again.
            reselect_current_station();
            displays::display_site_map();
            // The outlier option follows the graph here only after an edit, whereas repeat and
            // station clicks set it at once through clicked_form.
            if (frame::Form_main* form = frame::main_form()) choose_outlier_option(*form, index);
        };
        run_edit_command(command, [&]() -> std::vector<survey_db::ReadingEdit> {
            // Read first, so that a reading that has gone throws before the profile's flags are
            // touched.
            survey_db::ReadingRow row = row_to_edit(click.record_id);
            const auto toggle = display_data::toggle_profile_point(profile, flag, series, point);
            if (!toggle) return {};
            // A frequency the merged record does not hold: nothing is stored.
            if (!display_data::apply_profile_flags(profile, series, point, row.values)) {
                // The flag in memory is already switched at this point. Taking it back keeps the
                // graph in step with the stored mask, which stays unchanged.
                toggle.take_back();
                return {};
            }
            return {mask_edit(row)};
        });
    });
}

void wdgraph_raw_data_PointClicked(int index, int group, int /*series*/, int point) {
    guarded(kFlagFailure, [=] {
        // From here to the test of `busy_flag` the click only shows the point, so the outlier
        // option, caption, file, event and frequency follow it even when nothing can be toggled.
        frame::Form_main* f = clicked_form(index);
        if (!f) return;
        auto& repeats = display_data::repeat_graph_data;
        const auto click = display_data::resolve_repeat_click(repeats, group, point);
        if (click.caption.isEmpty()) return;
        f->Label_raw_graph->setText(click.caption);
        const auto source = show_source(*f, click.record_id);
        f->Text_event->setText(source.event);
        if (!click.frequency_text.isEmpty() && f->Text_frequency->text() != click.frequency_text)
            f->Text_frequency->setText(click.frequency_text);
        const int flag = flag_to_switch(index, source, point);
        if (busy_flag || !click.valid || flag == 0) return;

        store_point_toggle(
            {.doing = QStringLiteral("setting the flag"),
             .recalculate = Recalculate::Average,
             .redraw = redraw_all,
             .caption_label = &frame::Form_main::Label_raw_graph,
             .caption = click.caption,
             .record_id = click.record_id},
            repeats.point_mask, group,
            [&] { return display_data::toggle_repeat_point(repeats, flag, group, point); });
    });
}

void wdgraph_station_PointClicked(int index, int group, int /*series*/, int point) {
    guarded(kStationFailure, [=] {
        frame::Form_main* f = clicked_form(index);
        if (!f) return;
        auto& station = display_data::station_graph_data;
        const auto click =
            display_data::resolve_station_click(station, station_cache, group, point);
        if (click.kind == display_data::StationClick::Kind::none) return;
        const auto source = show_source(*f, click.record_id);
        // Cleared so that the event of an earlier repeat click does not stand beside this point's
        // file.
        f->Text_event->clear();
        f->Label_station_graph->setText(click.caption);
        if (!click.editable()) return;

        auto& sel = current_selection;
        // An average of another sample rate becomes the selected one, and its repeats are fetched
        // before the frequency is looked at, so that the repeat data belong to the average that
        // was clicked.
        if (click.average() && sel.sample_rate != click.sample_rate) {
            sel.sample_rate = click.sample_rate;
            displays::retrieve_repeat_data(sel.line_text, sel.station, sel.reference_type,
                                           sel.sample_rate, sel.data_type, sel.dipole_length);
        }
        if (click.frequency_text.isEmpty()) return;
        // Both the frequency box and the scan rate list must already show this point before a
        // click may toggle. If the list shows another rate, even a click on the frequency in the
        // box only brings up the repeats and returns.
        if (f->Text_frequency->text() != click.frequency_text ||
            !display_data::scan_rate_text_shows(f->Combo_scan_rate->currentText(),
                                                sel.sample_rate)) {
            displays::display_repeat_data();
            f->Text_frequency->setText(click.frequency_text);
            return;
        }
        const int flag = flag_to_switch(index, source, point);
        if (flag == 0) return;

        // Group 1 is the merged record: toggling it recalculates that record and redraws the
        // profile and station graphs only. Another editable group, such as 2, is an average, so
        // the average is recalculated and everything is redrawn.
        store_point_toggle(
            {.doing = QStringLiteral("selecting the station data"),
             .recalculate = group == 1 ? Recalculate::Merged : Recalculate::Average,
             .redraw = group == 1 ? (redraw_profile | redraw_station) : redraw_all,
             .caption_label = &frame::Form_main::Label_station_graph,
             .caption = click.caption,
             .record_id = click.record_id},
            station.point_mask, group,
            [&] { return display_data::toggle_station_point(station, flag, group, point); });
    });
}

}  // namespace main_window
