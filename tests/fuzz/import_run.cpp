// Fuzz harness: a field data file imported into a survey as the program
// does it: the file decoded, recognised by its head, scanned and imported
// by the import run with the importer of its format (EDI MT and spectra,
// fixed-column, EM1DFM, Zonge raw), averaging and merging included. The
// survey is opened once with the program's open (which has a harness of
// its own) and emptied after each input.
#include "import/import_run.h"

#include <cstdint>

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
    // The file, and a second part as the station file a Zonge raw file
    // takes from beside it.
    const auto parts = fuzz::split_parts(data, size);
    const auto folder = fuzz::fresh_folder("import");
    fuzz::write_bytes(folder / "L100N_S120.edi", parts[0]);
    if (parts.size() > 1) fuzz::write_bytes(folder / "L100N_S120.stn", parts[1]);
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
