// Fuzz harness: the program's open of a survey file (and of the journal or
// write-ahead log a killed program may have left beside it), then what the
// program reads first of an open survey.
//
// Input: the survey file's bytes; optionally a part separator and a second
// part whose first byte says what it is ('j' a rollback journal, 'w' a
// write-ahead log) followed by its bytes.
#include <cstdint>

#include "program_support.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_program();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::split_parts(data, size);
    const auto folder = fuzz::fresh_folder("open");
    const auto survey = folder / "survey.mdb";
    fuzz::write_bytes(survey, parts[0]);
    if (parts.size() > 1 && !parts[1].empty()) {
        const char* tail = parts[1][0] == 'w' ? "-wal" : "-journal";
        fuzz::write_bytes(folder / ("survey.mdb" + std::string(tail)),
                          std::string_view(parts[1]).substr(1));
    }
    survey_db::reset_survey_db_state();
    if (survey_db::open_database(fuzz::qpath(survey)).isEmpty()) {
        try {
            // The readings and file rows as the displays read them.
            survey_db::Statement st = survey_db::survey_database.prepare(
                "SELECT ID FROM ReadingsDataTable ORDER BY ID LIMIT 50");
            while (st.step()) {
                survey_db::ReadingRow row;
                survey_db::read_reading_row(st.get_int(0), row);
            }
            st = survey_db::survey_database.prepare("SELECT ID FROM FileTable LIMIT 50");
            while (st.step()) {
                survey_db::FileHeader header;
                survey_db::read_file_header(st.get_int(0), header);
            }
        } catch (const survey_db::DbError&) {
            // A row the store refuses is reported to the user; no fault.
        }
    }
    survey_db::reset_survey_db_state();
    return 0;
}
