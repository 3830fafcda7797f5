#include "gui/main_window/use_flag_handlers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "base/number_format.h"
#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/state.h"
#include "survey_db/reading_edits.h"

namespace main_window {

using display_data::current_selection;
using display_data::profile_data;
using display_data::repeat_graph_data;
using display_data::station_graph_data;

namespace {

// Writes use flag `index` (0 UseReading, 1 UseResistivity, anything else
// UsePhase) of row `id` as `value`, once `show` has put it into the
// displays' data, and recalculates `recalculate`.
void store_use_flag(int id, int index, bool value, Recalculate recalculate, bool hold_busy,
                    const std::function<void()>& show) {
    EditCommand command;
    command.doing = QStringLiteral("setting the use flags");
    command.recalculate = recalculate;
    command.hold_busy = hold_busy;
    run_edit_command(command, [&]() -> std::vector<survey_db::ReadingEdit> {
        show();
        survey_db::ReadingEdit e;
        e.reading_id = id;
        if (index == 0)
            e.use_reading = value;
        else if (index == 1)
            e.use_resistivity = value;
        else
            e.use_phase = value;
        return {e};
    });
}

template <class Flags>
void set_slot_flag(Flags& use_reading, Flags& use_resistivity, Flags& use_phase, std::size_t slot,
                   int index, bool value) {
    Flags& flags = index == 0 ? use_reading : index == 1 ? use_resistivity : use_phase;
    if (slot < flags.size()) flags[slot] = value;
}

// The current station's column of the profile, 0 when it has none.
int current_column() {
    const int k = current_selection.profile_column;
    return k >= 1 && k <= profile_data.station_count &&
                   static_cast<std::size_t>(k) < profile_data.merged_ids.size()
               ? k
               : 0;
}

// The static-shift factor typed: a number in the user's form, above 0 and
// within single precision; nothing otherwise.
std::optional<float> typed_factor(const QString& typed) {
    bool ok = false;
    const double v = base::locale_number(typed.trimmed(), &ok);
    if (!ok || !(v > 0.0) || v > std::numeric_limits<float>::max()) return std::nullopt;
    const auto f = static_cast<float>(v);
    if (!(f > 0.0f)) return std::nullopt;
    return f;
}

}  // namespace

void Check_use_average_Click(int index) {
    frame::Form_main* form = frame::main_form();
    if (!form || busy_flag || current_selection.station_row <= 0) return;
    if (index < 0 || index > 2 || repeat_graph_data.slot_count < 1) return;
    const int id = repeat_graph_data.record_id[1];
    if (id <= 0) return;
    const bool value = form->Check_use_average[static_cast<std::size_t>(index)]->isChecked();
    store_use_flag(id, index, value, Recalculate::Average, true, [&] {
        auto& r = repeat_graph_data;
        set_slot_flag(r.use_reading, r.use_resistivity, r.use_phase, 1, index, value);
    });
}

void Check_use_merged_Click(int index) {
    frame::Form_main* form = frame::main_form();
    if (!form || busy_flag || current_selection.station_row <= 0) return;
    const int k = current_column();
    if (index < 0 || index > 2 || k == 0) return;
    const int id = profile_data.merged_ids[static_cast<std::size_t>(k)];
    if (id <= 0) return;
    const bool value = form->Check_use_merged[static_cast<std::size_t>(index)]->isChecked();
    store_use_flag(id, index, value, Recalculate::Merged, true, [&] {
        auto& p = profile_data;
        set_slot_flag(p.use_reading, p.use_resistivity, p.use_phase, static_cast<std::size_t>(k),
                      index, value);
        auto& g = station_graph_data;
        if (g.slot_count >= 1)
            set_slot_flag(g.use_reading, g.use_resistivity, g.use_phase, 1, index, value);
    });
}

void Grid_repeats_Click(int row, int column) {
    grid_click_cell = GridCell{row, column};
    frame::Form_main* form = frame::main_form();
    if (!form || column < 1 || row <= 0) return;
    auto& r = repeat_graph_data;
    const auto slot = static_cast<std::size_t>(row) + 1;
    if (row > r.repeat_count || slot >= r.record_id.size()) return;
    const int id = r.record_id[slot];
    if (id <= 0) return;
    QTableWidgetItem* cell = form->Grid_repeats->item(row, column);
    if (!cell) return;
    // The cell shows the ticked picture or the empty one; a click swaps them.
    const QPixmap ticked = form->PicChecked->pixmap();
    const QPixmap shown = cell->data(Qt::DecorationRole).value<QPixmap>();
    const bool value = shown.cacheKey() != ticked.cacheKey();
    const int index = column - 1;
    // The grid acts even while the program is busy: it neither looks at
    // the flag nor sets it (the redraws clear it, as they always do).
    store_use_flag(id, index, value, Recalculate::Average, false, [&] {
        cell->setData(Qt::DecorationRole, value ? ticked : form->PicUnchecked->pixmap());
        set_slot_flag(r.use_reading, r.use_resistivity, r.use_phase, slot, index, value);
    });
}

void Text_static_Change() {
    frame::Form_main* form = frame::main_form();
    if (!form || busy_flag || current_selection.station_row <= 0) return;
    const std::optional<float> factor = typed_factor(form->Text_static->text());
    if (!factor) return;
    const int k = current_column();
    if (k == 0) return;
    const int id = profile_data.merged_ids[static_cast<std::size_t>(k)];
    if (id <= 0) return;
    const float v = *factor;
    EditCommand command;
    command.doing = QStringLiteral("setting the static shift");
    command.recalculate = Recalculate::None;
    command.redraw = redraw_profile | redraw_station;
    // No busy pointer at every keystroke.
    command.hold_busy = false;
    run_edit_command(command, [&]() -> std::vector<survey_db::ReadingEdit> {
        const std::optional<survey_db::ReadingBefore> stored = survey_db::read_reading_before(id);
        if (!stored || stored->res_offset == v) return {};
        profile_data.static_shift[static_cast<std::size_t>(k)] = v;
        // The merged record and the averages of the station; the series of
        // neighbouring stations keep their own factors.
        auto& g = station_graph_data;
        const int last =
            std::min(g.computed_average_count + g.imported_average_count + 1, g.slot_count);
        for (int s = 1; s <= last && static_cast<std::size_t>(s) < g.static_shift.size(); ++s)
            g.static_shift[static_cast<std::size_t>(s)] = v;
        survey_db::ReadingEdit e;
        e.reading_id = id;
        e.res_offset = v;
        return {e};
    });
}

void connect_use_flag_handlers(frame::Form_main& form) {
    // Every handler runs its edit through run_edit_command, which shows its
    // failures; run_handler guards the steps before it.
    for (int i = 0; i < 3; ++i) {
        QObject::connect(form.Check_use_average[static_cast<std::size_t>(i)], &QCheckBox::clicked,
                         &form, [i] { run_handler([i] { Check_use_average_Click(i); }); });
        QObject::connect(form.Check_use_merged[static_cast<std::size_t>(i)], &QCheckBox::clicked,
                         &form, [i] { run_handler([i] { Check_use_merged_Click(i); }); });
    }
    QObject::connect(form.Grid_repeats, &QTableWidget::cellClicked, &form, [](int row, int column) {
        run_handler([=] { Grid_repeats_Click(row, column); });
    });
    QObject::connect(form.Text_static, &QLineEdit::textChanged, &form,
                     [] { run_handler(&Text_static_Change); });
}

}  // namespace main_window
