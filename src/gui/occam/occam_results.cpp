/*
 * Takes a chosen control file through to a visible viewer in one pass, moving the opened run into
 * the one window that form_occam_inversion keeps between calls.
 */
#include "gui/occam/occam_results.h"

#include <QLayout>

#include "gui/frame/file_dialogs.h"
#include "gui/occam/form_occam_inversion.h"
#include "gui/occam/state.h"
#include "occam/results_run.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"

namespace occam {

void menu_occam2d_Click(QWidget* owner) {
    QString path = QStringLiteral("startup");
    int result = -1;
    frame::select_file_to_open(path, QStringLiteral("OCCAM2D inversion control file (*.*)|*.*"),
                               QStringLiteral("Select the Occam2d control file"), result);
    if (result < 0 || path.isEmpty()) return;

    outside::set_busy_pointer(true);
    occam::RunOpening opening = occam::open_occam_run(path);
    outside::set_busy_pointer(false);
    // Shown before the test of ok, so a run that opens with messages still reports them.
    for (const QString& message : opening.messages)
        outside::message_box(message, outside::vbOKOnly);
    if (!opening.ok) return;

    // Copied out now because load_run below takes opening.run by move.
    const QString caption = opening.run.run_folder + QLatin1Char('/');
    Form_occam_inversion* form = form_occam_inversion.data();
    if (!form) {
        form = new Form_occam_inversion(owner);
        form_occam_inversion = form;
    }
    // Shown first, so that the pictures are drawn at their laid-out size.
    form->show();
    // Qt would otherwise put the layout off to a later event, after load_run has drawn.
    form->layout()->activate();
    form->load_run(std::move(opening.run));
    form->setWindowTitle(caption);
    form->raise();
    form->activateWindow();
}

}  // namespace occam
