/*
 * Defines the shared viewer pointer; a reset destroys a live viewer and leaves it null.
 */
#include "gui/occam/state.h"

#include "gui/occam/form_occam_inversion.h"

namespace occam {

QPointer<Form_occam_inversion> form_occam_inversion;

void reset_occam_gui_state() {
    if (form_occam_inversion) delete form_occam_inversion.data();
    form_occam_inversion = nullptr;
}

}  // namespace occam
