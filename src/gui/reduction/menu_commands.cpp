#include "gui/reduction/menu_commands.h"

#include <QProgressDialog>

#include "gui/displays/site_map.h"
#include "gui/displays/survey_lists.h"
#include "gui/reduction/form_frequency.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/services.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"

namespace reduction {

void menu_Recalculate_merged_Click(QWidget* parent) {
    QProgressDialog progress(QStringLiteral("Recalculating the averaged and merged data..."),
                             QString(), 0, 1, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    outside::set_busy_pointer(true);
    const RecalculationReport report = recalculate_all([&](int done, int total) {
        if (progress.maximum() != total) progress.setMaximum(total);
        progress.setValue(done);
        outside::process_events();
    });
    progress.close();
    outside::set_busy_pointer(false);
    if (report.failed) {
        outside::message_box(
            QStringLiteral("An error occurred while recalculating the merged data: ") +
            report.failure);
        return;
    }
    // The lists and graphs show the recalculated records, from the first
    // station on.
    displays::load_survey_lists();
    displays::display_site_map();
}

void menu_thresholds_Click(QWidget* parent, const std::function<void()>& redraw) {
    if (shown_reference_type() < 0) return;
    frequencies_changed = false;
    // The form reads the list (and reports a failure to read it); without a
    // list it is never shown.
    Form_frequency form(parent);
    form.exec();
    if (!frequencies_changed) return;
    create_frequency_lists();
    if (redraw) redraw();
}

}  // namespace reduction
