// Module state of the import: one instance each for the whole process.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "survey_db/file_header.h"

namespace importer {
using survey_db::FileHeader;
using survey_db::no_station;
}  // namespace importer

namespace importer {

// The format of a field data file as found from its head.
enum ImportFileFormat : int {
    format_fixed_column = 0,  // anything not recognised as another format
    format_edi_spectra = 1,   // ">=SPECTRASECT"
    format_edi_mt = 2,        // ">=MTSECT"
    format_unused = 3,
    format_em1dfm = 4,     // "FREQUENCY DOMAIN EM DATA"
    format_zonge_raw = 5,  // first line four digits
};

// The header of the file (and event) being imported; the stores of file
// headers and readings read it and never change it.
extern FileHeader current_file_header;

// The code of the file decoded last; the run chooses the importer by it.
extern int current_file_format;

// The frequency of the record being read.
extern float current_frequency;

// The import setting "Line is Local E, Station is Local N": nonzero when the
// line number is the local east coordinate and the station number the local
// north coordinate of a new station; 0 by default.
extern int line_is_local_east;
// 1 when "Convert Reference Coords" was ticked for the run, else 0.
extern int convert_reference_coordinates;
// 1 when "Use edi SECTID as station" was ticked for the run, else 0.
extern int use_sectid_as_station;

// One row of the file-name decode grid.
struct FileNameDecodeRule {
    bool use_file_name = false;  // the value is cut out of the file name
    int start_column = 0;        // first character of the cut, from 1
    int width = 0;               // characters cut
    QString specified_value;     // used when the file name is not
};
// Rows of the decode grid.
enum DecodeRow : int { row_line = 1, row_station = 2, row_event = 3, row_sample_rate = 4 };
// The four rules, addressed 1 to 4 (entry 0 is not used).
extern std::array<FileNameDecodeRule, 5> file_name_decode_rules;
// "Line Number", "Station Number", "Event", "Sample Rate" for rows 1 to 4.
QString decode_row_caption(int row);

// A file listed for import: its folder and its name.
struct ListedFile {
    QString folder;
    QString name;
    QString path() const;  // folder, a separator and the name
};
// The files the import dialog lists, in list order.
extern std::vector<ListedFile> listed_files;
// Position (from 1) in `listed_files` of the file being decoded.
extern int current_sample_file;

// What the settings panel shows under "Scanned values".
struct ScannedValues {
    QString sample_file;
    QString line;
    QString event;
    QString sample_rate;
    QString station;
    QString date;  // "dd-mmm-yyyy"
};
extern ScannedValues scanned_values;

// Component bits of a reading group: the data types its readings were
// stored under.
enum ComponentBits : unsigned {
    component_ExHx = 1u,
    component_ExHy = 2u,
    component_EyHx = 4u,
    component_EyHy = 8u,
    component_tensor = 15u,
    component_QP = 16u,
};

// One imported combination whose repeat readings the run averages.
struct ReadingGroup {
    QString LineNumber;
    double Station = 0.0;
    int ReferenceType = 0;
    float SampleRate = 0.0f;
    float DipoleLength = 0.0f;
    unsigned components = 0;  // the data types stored for it (ComponentBits)

    // Equal when the five fields are: lines character for character,
    // numbers exactly. The components play no part.
    bool same_group(const ReadingGroup& other) const;
};

// The groups of one run in the order they were first met.
extern std::vector<ReadingGroup> imported_reading_groups;

// Lists the group of the header's line, station, reference type, sample
// rate and dipole length with the given components; an equal group already
// listed only takes the components.
void add_reading_group(const FileHeader& header, unsigned components);

// Told the percentage of the file or run done, when it changes (the import
// dialog's progress bar; empty when nothing shows it).
extern void (*import_progress)(int percent);

// Back to the start-up values (for tests).
void reset_import_state();

}  // namespace importer
