// Loads the control library QNDProjection and creates its control
// Projection ("QNDProjection.Projection") on a form.
#pragma once

#include <QString>

#include "qnd_projection/projection_interface.h"

class QWidget;

namespace coordsys {

// Where the control library is looked for: PELORIN_PROJECTION_LIBRARY when
// set, else beside the executable, else in the program folder.
QString projection_library_path();

// A new control on `parent`, its messages going through the program's
// message boxes. nullptr, with `error` saying why, when the library cannot be
// loaded or is not the control library this program speaks to.
qnd::ProjectionControl* create_projection_control(QWidget* parent, QString& error);

}  // namespace coordsys
