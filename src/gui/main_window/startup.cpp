// The main window's Load: the program's start-up sequence.
#include "gui/main_window/startup.h"

#include <QLabel>

#include "base/debug_log.h"
#include "base/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/preferences.h"
#include "gui/frame/startup.h"
#include "gui/frame/state.h"
#include "gui/main_window/state.h"
#include "gui/main_window/survey_state.h"
#include "gui/main_window/undo.h"
#include "output/rhoplus_settings.h"
#include "outside/dialogs.h"
#include "outside/services.h"

namespace main_window {

// The order of the steps below matters, because later ones use what earlier ones set.
void Form_main_Load(frame::Form_main& form) {
    base::debug_level = 0;
    base::debug_log_viewer = [](const QString& line) {
        outside::message_box(line, outside::vbOKOnly);
    };
    // Taken before read_preferences, which may resize the window, so that the layout kept is the
    // design one.
    form.wdReSizer.CaptureLayout();
    base::version_text =
        frame::make_version_text(outside::version_major(), outside::version_minor());
    form.Label_version->setText(QStringLiteral("Pelorin Version ") + base::version_text);
    std::int32_t status = 0;
    frame::initialise_globals(status);
    frame::read_preferences();
    hide_masked_data = 0;
    plan_coordinates = PlanCoordinates{0, 1, 2};
    frame::main_window_size = frame::WindowSize{form.width_twips(), form.height_twips()};
    // The stack needs its room before reset_survey_state, which empties it through
    // clear_undo_stack.
    size_undo_stack(32);
    output::load_rhoplus_settings();
    // Comes last, since it applies the preferences read above and leaves busy_flag at 0, so the
    // handlers respond from here on.
    reset_survey_state();
}

}  // namespace main_window
