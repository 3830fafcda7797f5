#include "gui/reduction/menu_commands.h"

#include <QProgressDialog>

#include "gui/reduction/form_frequency.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/services.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"

namespace reduction {

namespace {

// The failures of single records, each told once: a failure that many
// records met alike is one message with their number.
QStringList told_once(const QStringList& failures) {
    QStringList distinct;
    std::vector<int> times;
    for (const QString& f : failures) {
        const auto at = distinct.indexOf(f);
        if (at >= 0) {
            ++times[static_cast<size_t>(at)];
            continue;
        }
        distinct << f;
        times.push_back(1);
    }
    for (qsizetype k = 0; k < distinct.size(); ++k)
        if (times[static_cast<size_t>(k)] > 1)
            distinct[k] += QStringLiteral(" (%1 records)").arg(times[static_cast<size_t>(k)]);
    return distinct;
}

}  // namespace

void menu_Recalculate_merged_Click(QWidget* parent, const std::function<void()>& redraw) {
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
    // A record that could not be calculated is told, and so is a damaged
    // reading that was left out; the run went on.
    outside::show_messages(told_once(report.messages) + report.left_out.texts());
    if (redraw) redraw();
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
