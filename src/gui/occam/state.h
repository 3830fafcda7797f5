// What the Occam2D windows share between handlers: the open results viewer.
#pragma once

#include <QPointer>

namespace occam {

class Form_occam_inversion;

// The results viewer while it is open (it deletes itself when closed).
extern QPointer<Form_occam_inversion> form_occam_inversion;

// Closes the viewer; for tests.
void reset_occam_gui_state();

}  // namespace occam
