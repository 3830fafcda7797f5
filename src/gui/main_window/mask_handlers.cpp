/*
 * Turns clicks on the mask and clip buttons into row edits of the readings' flags. Each handler
 * checks the window, its index and, where needed, its text box, then gives run_mask_command a
 * function that works out the new flags and returns the readings to write. run_edit_command
 * receives one ReadingEdit per returned reading, so an empty list leaves no row to write. The
 * flags in repeat_graph_data change in the committed step, not in the handlers.
 */
#include "gui/main_window/mask_handlers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <vector>

#include "display_data/edit_readings.h"
#include "display_data/mask_rules.h"
#include "display_data/outlier_clipping.h"
#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/state.h"
#include "outside/dialogs.h"
#include "reduction/reduction_math.h"
#include "survey_db/reading_edits.h"

namespace main_window {

namespace {

using display_data::EditedReading;
using display_data::FlagChoice;

// Tests just the first two options, so every other state, even none checked, counts as both.
FlagChoice chosen_flags(const frame::Form_main& form) {
    if (form.Option_outlier[0]->isChecked()) return FlagChoice::resistivity;
    if (form.Option_outlier[1]->isChecked()) return FlagChoice::phase;
    return FlagChoice::both;
}

// The row edit that writes a reading's whole mask.
survey_db::ReadingEdit mask_edit(const EditedReading& e) {
    survey_db::ReadingEdit edit;
    edit.reading_id = e.record_id;
    // The mask alternates the two flag rows value by value: a count of three gives six entries,
    // flags[1][0], flags[2][0], flags[1][1] and so on.
    std::vector<std::int32_t> flags;
    flags.reserve(static_cast<size_t>(e.count()) * 2);
    for (int i = 0; i < e.count(); ++i) {
        flags.push_back(e.flags[1][static_cast<size_t>(i)]);
        flags.push_back(e.flags[2][static_cast<size_t>(i)]);
    }
    edit.mask = std::move(flags);
    return edit;
}

// Runs an edit of the readings' masks. The repeat graphs take the new
// flags only once the survey holds them; when it did not take them, the
// command shows the station again from the survey.
void run_mask_command(const QString& doing,
                      const std::function<std::vector<EditedReading>()>& edit) {
    // Filled by the edit step and read by the committed step. Both hold it by reference, so
    // neither may run after run_mask_command has returned.
    std::vector<EditedReading> edited;
    EditCommand command;
    command.doing = doing;
    command.recalculate = Recalculate::Average;
    command.committed = [&edited] {
        for (const EditedReading& e : edited)
            display_data::store_flags(display_data::repeat_graph_data, e);
    };
    run_edit_command(command, [&] {
        edited = edit();
        std::vector<survey_db::ReadingEdit> edits;
        for (const EditedReading& e : edited) edits.push_back(mask_edit(e));
        return edits;
    });
}

}  // namespace

// The loops follow the sizes of the form's button arrays. Each lambda copies i, because the loop
// variable is gone by the time of a click.
void connect_mask_handlers(frame::Form_main& form) {
    for (int i = 0; i < static_cast<int>(form.Command_clear_frequencies.size()); ++i)
        QObject::connect(form.Command_clear_frequencies[static_cast<size_t>(i)],
                         &QPushButton::clicked, &form, [i] { Command_clear_frequencies_Click(i); });
    for (int i = 0; i < static_cast<int>(form.Command_outliers.size()); ++i)
        QObject::connect(form.Command_outliers[static_cast<size_t>(i)], &QPushButton::clicked,
                         &form, [i] { Command_outliers_Click(i); });
}

void Command_clear_frequencies_Click(int index) {
    frame::Form_main* form = frame::main_form();
    if (busy_flag || !form || index < 0 || index > 7) return;
    const auto button = static_cast<display_data::MaskButton>(index);
    float current = 0.0f;
    // Buttons that need no current frequency pass 0 on and leave the box unread, so its text
    // cannot stop them.
    if (display_data::needs_frequency(button)) {
        const auto f = display_data::mask_frequency(form->Text_frequency->text());
        if (!f) return;
        current = *f;
    }
    const FlagChoice choice = chosen_flags(*form);

    run_mask_command(QStringLiteral("clearing the frequencies"), [&] {
        std::vector<EditedReading> readings =
            display_data::readings_to_edit(display_data::repeat_graph_data, true);
        std::vector<EditedReading> changed;
        // The result holds indexes into readings; copying just those keeps unchanged rows out of
        // the edit.
        for (const int k : display_data::apply_mask_button(readings, button, choice, current))
            changed.push_back(readings[static_cast<size_t>(k)]);
        return changed;
    });
}

void Command_outliers_Click(int index) {
    frame::Form_main* form = frame::main_form();
    if (busy_flag || !form || index < 0 || index > 2) return;
    const auto count = display_data::clip_count(form->Text_outliers->text());
    if (!count) return;
    const auto side = static_cast<display_data::ClipSide>(index);
    // Tested before the command starts, so a count too large for the repeats ends in a message
    // with no edit begun.
    if (!display_data::clip_count_fits(side, *count,
                                       display_data::repeat_graph_data.repeat_count)) {
        outside::message_box(QString::fromLatin1(display_data::kNotEnoughValuesMessage));
        return;
    }
    const FlagChoice choice = chosen_flags(*form);

    run_mask_command(QStringLiteral("clipping the outliers"), [&] {
        std::vector<EditedReading> repeats =
            display_data::readings_to_edit(display_data::repeat_graph_data, false);
        // Once anything is clipped, every repeat is written with its undo
        // entry, clipped or not.
        const bool angles = reduction::phase_is_angle(display_data::current_selection.data_type);
        // Emptying the list makes a clip without effect write nothing, as run_mask_command makes
        // one edit per reading returned.
        if (!display_data::clip_outliers(repeats, side, choice, *count, angles)) repeats.clear();
        return repeats;
    });
}

}  // namespace main_window
