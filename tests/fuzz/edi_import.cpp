// Fuzz harness: an EDI file imported into a survey as the program does it:
// the survey opened with the program's open, the file decoded, recognised
// by its head, scanned and imported by the import run (averaging and
// merging included). The survey is opened once (its open has a harness of
// its own) and emptied after each input.
#include <cstdint>

#include "import/import_run.h"
#include "import/state.h"
#include "program_support.h"
#include "survey_db/database_file.h"
#include "survey_db/schema.h"
#include "survey_db/state.h"

namespace {

QString survey;  // opened once; emptied after each input

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_program();
    survey = fuzz::qpath(fuzz::work_folder() / "survey.mdb");
    int status = 0;
    survey_db::create_database(survey, status);
    if (status != 0 || !survey_db::open_database(survey).isEmpty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::fresh_folder("import");
    fuzz::write_bytes(folder / "L100N_S120.edi",
                      std::string_view(reinterpret_cast<const char*>(data), size));
    importer::reset_import_state();
    using namespace importer;
    current_file_header.ReferenceType = 0;
    current_file_header.ReductionType = 0;
    file_name_decode_rules[row_line] = {true, 1, 4, {}};
    file_name_decode_rules[row_station] = {true, 7, 3, {}};
    file_name_decode_rules[row_event] = {false, 0, 0, QStringLiteral("0")};
    file_name_decode_rules[row_sample_rate] = {false, 0, 0, QStringLiteral("1")};
    listed_files.push_back({fuzz::qpath(folder), QStringLiteral("L100N_S120.edi")});
    ImportRunSettings settings;
    settings.use_sectid_as_station = size > 0 && (data[0] & 1);
    settings.import_directory = fuzz::qpath(folder);
    run_import(0, settings);
    run_import(1, settings);

    // The next input finds the survey empty again.
    for (const auto& table : survey_db::survey_tables())
        survey_db::survey_database.exec(std::string("DELETE FROM ") + table.name);
    return 0;
}
