#include "gui/main_window/undo.h"

#include <QAction>
#include <cmath>
#include <exception>

#include "display_data/state.h"
#include "display_data/undo_stack.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/site_map.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/state.h"
#include "outside/dialogs.h"
#include "survey_db/reading_edits.h"
#include "survey_db/reading_values.h"

namespace main_window {

namespace {

void enable_undo(bool on) {
    if (frame::Form_main* form = frame::main_form()) form->menu_undo->setEnabled(on);
}

void enable_undo_while_entries() { enable_undo(undo_stack.entry_count > 0); }

// The row's values as the top entry saved them.
survey_db::ReadingEdit restoring_edit(const display_data::UndoTop& top, QString& why) {
    survey_db::ReadingEdit e;
    e.reading_id = top.entry.reading_id;
    switch (top.entry.kind) {
        case display_data::undo_use_flags:
            e.use_reading = top.use_flags.use_reading;
            e.use_resistivity = top.use_flags.use_resistivity;
            e.use_phase = top.use_flags.use_phase;
            break;
        case display_data::undo_mask: {
            // An entry without bytes (a reading without frequencies) writes
            // nothing but is still taken off.
            const int n = static_cast<int>(std::lround(top.mask_bytes.size() / 8.0));
            if (n > 0) {
                std::vector<std::int32_t> flags;
                if (survey_db::flags_from_mask_bytes(top.mask_bytes, n, flags, &why))
                    e.mask = std::move(flags);
            }
            break;
        }
        case display_data::undo_static_shift:
            e.res_offset = top.res_offset;
            break;
        default:
            break;
    }
    return e;
}

// The first station row other than the current one with the line text and
// station of the selection; the current row when there is none.
int station_row_of_selection() {
    const auto& sel = display_data::current_selection;
    const auto& cache = display_data::station_cache;
    for (int r = 1; r <= cache.station_count; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (r != sel.station_row && cache.line_texts[i] == sel.line_text &&
            cache.station_values[i] == sel.station)
            return r;
    }
    return sel.station_row;
}

void take_back(const display_data::UndoTop& top) {
    QString why;
    const survey_db::ReadingEdit edit = restoring_edit(top, why);
    if (!why.isEmpty()) {
        display_data::pop_undo(undo_stack);
        outside::message_box(
            QStringLiteral("The last edit cannot be taken back and has been dropped: ") + why);
        return;
    }
    const survey_db::EditReport report =
        survey_db::write_reading_edits({edit}, survey_db::MissingRow::Skip);
    if (report.failure == survey_db::EditFailure::Database) {
        // The entry stays: the survey may be writable again later.
        outside::message_box(QStringLiteral("An error occurred while undoing the last edit: ") +
                             report.why);
        return;
    }
    if (!report.committed() || report.before.empty() || !report.before.front().found) {
        // The reading is gone or no longer fits what was saved: the entry
        // goes, nothing is written and the selection stays.
        display_data::pop_undo(undo_stack);
        outside::message_box(
            QStringLiteral("The reading of the last edit is no longer in the survey as it was; "
                           "that edit has been dropped") +
            (report.why.isEmpty() ? QString() : QStringLiteral(": ") + report.why));
        return;
    }
    const survey_db::ReadingBefore& b = report.before.front();
    display_data::pop_undo(undo_stack);

    // A repeat's flags or mask change its average, an average's the merge.
    Recalculate recompute = Recalculate::None;
    if (top.entry.kind != display_data::undo_static_shift) {
        if (b.reduction_type == survey_db::reduction_raw)
            recompute = Recalculate::Average;
        else if (b.reduction_type == survey_db::reduction_averaged)
            recompute = Recalculate::Merged;
    }

    auto& sel = display_data::current_selection;
    const int shown_row = sel.station_row;
    sel.line_text = b.line;
    sel.station = b.station;
    sel.sample_rate = b.sample_rate;
    sel.station_row = station_row_of_selection();
    const int row = sel.station_row;
    if (recompute != Recalculate::None && row >= 1) {
        const auto& cache = display_data::station_cache;
        sel.line_text = cache.line_texts[static_cast<std::size_t>(row)];
        sel.station = cache.station_values[static_cast<std::size_t>(row)];
    }
    if (recompute == Recalculate::Average)
        displays::recalculate_current_average();
    else if (recompute == Recalculate::Merged)
        displays::recalculate_current_merged();

    // Everything drawn again for the restored station and sample rate; the
    // plan map when that is another station.
    show_current_station_again();
    if (sel.station_row != shown_row) displays::display_site_map();
    // An open rho+ window shows the stored data again, as after the edit.
    reinvert_if_window_open();
}

}  // namespace

void size_undo_stack(std::int32_t capacity) { display_data::size_undo_stack(undo_stack, capacity); }

void clear_undo_stack() {
    display_data::clear_undo_stack(undo_stack);
    enable_undo(false);
}

void push_undo_use_flags(std::int32_t reading_id, bool use_reading, bool use_resistivity,
                         bool use_phase) {
    display_data::push_undo_use_flags(undo_stack, reading_id, use_reading, use_resistivity,
                                      use_phase);
    enable_undo(true);
}

void push_undo_mask(std::int32_t reading_id, std::int32_t n, const QByteArray& mask_bytes) {
    display_data::push_undo_mask(undo_stack, reading_id, n, mask_bytes);
    enable_undo(true);
}

void push_undo_static_shift(std::int32_t reading_id, float res_offset) {
    display_data::push_undo_static_shift(undo_stack, reading_id, res_offset);
    enable_undo(true);
}

void undo_last_edit() {
    try {
        if (undo_stack.entry_count <= 0) {
            enable_undo(false);
            return;
        }
        const std::optional<display_data::UndoTop> top = display_data::undo_top(undo_stack);
        if (top)
            take_back(*top);
        else
            display_data::pop_undo(undo_stack);  // an entry without its values
    } catch (const std::exception& e) {
        busy_flag = 0;
        outside::message_box(QStringLiteral("An error occurred while undoing the last edit: ") +
                             QString::fromLocal8Bit(e.what()));
    }
    enable_undo_while_entries();
}

void menu_undo_Click() { undo_last_edit(); }

void connect_undo_handlers(frame::Form_main& form) {
    QObject::connect(form.menu_undo, &QAction::triggered, &form, [] { menu_undo_Click(); });
}

}  // namespace main_window
