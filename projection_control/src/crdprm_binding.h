// The control's own binding of CRDPRM in the numerical library
// QND_Intel_Win32, found by name beside this library (or on the loader's
// search path) at the call.
#pragma once

#include <QString>

#include "qnd_projection/coord_system.h"

namespace qnd {

// Derives cs.derived_parameters from the definition's fields. False, with
// `error` set, when the library or its entry cannot be found; the record is
// then unchanged.
bool call_crdprm(CoordSystem& cs, QString& error);

}  // namespace qnd
