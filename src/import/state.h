// Module state of the import: one instance each for the whole process.
#pragma once

#include "import/file_header.h"

namespace importer {

// The header of the file (and event) being imported; the stores of file
// headers and readings read it and never change it.
extern FileHeader current_file_header;

// The import setting "Line is Local E, Station is Local N": nonzero when the
// line number is the local east coordinate and the station number the local
// north coordinate of a new station; 0 by default.
extern int line_is_local_east;

// Back to the start-up values (for tests).
void reset_import_state();

}  // namespace importer
