#include "import/state.h"

namespace importer {

FileHeader current_file_header;
int line_is_local_east = 0;

void reset_import_state() {
    current_file_header = FileHeader{};
    line_is_local_east = 0;
}

}  // namespace importer
