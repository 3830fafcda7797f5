/*
 * Runs one edit of stored readings from the caller's row list to the refreshed displays. Rows from
 * `prepare` go to the survey in a single write, and the report that comes back decides the rest:
 * its old values feed the undo entries, and only a write that changed something reaches the
 * recalculation and the redraws. A failed or empty write instead reselects the current station.
 * The busy flag is shared with the rest of the window, so a guard object holds it for the length
 * of the run.
 */
#include "gui/main_window/edit_command.h"

#include <exception>

#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/graphs.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "gui/main_window/undo.h"
#include "output/state.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "survey_db/state.h"

namespace main_window {

namespace {

// The busy guard of one command: set on entry, cleared (with the default
// pointer) however the command ends.
class BusyGuard {
  public:
    explicit BusyGuard(bool hold) : hold_(hold) {
        if (!hold_) return;
        busy_flag = -1;
        outside::set_busy_pointer(true);
    }
    ~BusyGuard() {
        if (!hold_) return;
        busy_flag = 0;
        outside::set_busy_pointer(false);
    }
    // A copy would clear the flag and the pointer when it died, while the command was still
    // running.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

  private:
    bool hold_;
};

void tell_failure(const QString& doing, const QString& why) {
    // A failed write is told while the guard still lives, so the flag is cleared here, before the
    // message box waits for the user.
    busy_flag = 0;
    outside::message_box(QStringLiteral("An error occurred while ") + doing + QStringLiteral(": ") +
                         why);
}

// The undo entries of committed rows: one per kind of value each edit
// gives, from its row's old values.
void push_undo_entries(const std::vector<survey_db::ReadingEdit>& edits,
                       const std::vector<survey_db::ReadingBefore>& before) {
    // Edits and old values pair up by index. An edit that gives both a mask and a static shift
    // pushes two entries, the mask first.
    for (std::size_t i = 0; i < edits.size() && i < before.size(); ++i) {
        const survey_db::ReadingEdit& e = edits[i];
        const survey_db::ReadingBefore& b = before[i];
        if (!b.found) continue;
        if (e.changes_use_flags())
            push_undo_use_flags(b.reading_id, b.use_reading, b.use_resistivity, b.use_phase);
        if (e.mask) push_undo_mask(b.reading_id, b.num_frequencies, b.mask_bytes);
        if (e.res_offset) push_undo_static_shift(b.reading_id, b.res_offset);
    }
}

}  // namespace

void show_current_station_again() {
    const int row = display_data::current_selection.station_row;
    if (row < 1) return;
    forget_shown_station();
    displays::select_current_reading(row);
}

void reinvert_if_window_open() {
    if (output::rhoplus_window_open && reinvert_current_station) reinvert_current_station();
}

bool run_edit_command(const EditCommand& command,
                      const std::function<std::vector<survey_db::ReadingEdit>()>& prepare) {
    bool wrote = false;
    try {
        BusyGuard guard(command.hold_busy);
        const std::vector<survey_db::ReadingEdit> edits = prepare();
        if (edits.empty()) return false;
        const survey_db::EditReport report = survey_db::write_reading_edits(edits, command.missing);
        // A commit that wrote no row, as when every row was missing and passed over, ends here
        // too, but without a message.
        if (!report.committed() || !report.wrote_any()) {
            if (!report.committed()) tell_failure(command.doing, report.why);
            // The in-memory data may hold what `prepare` changed: shown
            // again as the survey holds it (a closed survey has nothing to
            // show, and must not add a second message).
            if (survey_db::survey_database.is_open()) show_current_station_again();
            return false;
        }
        // Set before the later steps: if a redraw throws, the failure is shown, yet the result is
        // still true because the rows are stored.
        wrote = true;
        push_undo_entries(edits, report.before);
        if (command.committed) command.committed();
        if (command.recalculate == Recalculate::Average)
            displays::recalculate_current_average();
        else if (command.recalculate == Recalculate::Merged)
            displays::recalculate_current_merged();
        // The flags are bits: 5 (1 + 4) draws the profile and the repeats but not the station.
        if (command.redraw & redraw_profile) displays::display_profile();
        if (command.redraw & redraw_station) displays::display_station_data();
        if (command.redraw & redraw_repeats) displays::display_repeat_data();
        if (command.reinvert) reinvert_if_window_open();
        if (command.after) command.after();
    } catch (const std::exception& e) {
        // Unwinding has already destroyed the guard, so the default pointer is back before this
        // message appears.
        tell_failure(command.doing, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        tell_failure(command.doing, QStringLiteral("unknown failure"));
    }
    return wrote;
}

}  // namespace main_window
