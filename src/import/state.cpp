/*
 * Holds the import's process-wide settings and results and keeps the list of reading groups. The
 * globals start with the same values that reset_import_state() puts back, so a variable added here
 * needs its line there too. add_reading_group() copies the key fields of a header into a group,
 * then either merges it with a listed one or appends it. Nothing here locks, so the variables suit
 * use by one thread at a time.
 */
#include "import/state.h"

namespace importer {

FileHeader current_file_header;
int current_file_format = format_fixed_column;
float current_frequency = 0.0f;
int line_is_local_east = 0;
int convert_reference_coordinates = 0;
int use_sectid_as_station = 0;
std::array<FileNameDecodeRule, 5> file_name_decode_rules;
std::vector<ListedFile> listed_files;
int current_sample_file = 0;
ScannedValues scanned_values;
std::vector<ReadingGroup> imported_reading_groups;
void (*import_progress)(int percent) = nullptr;

QString decode_row_caption(int row) {
    switch (row) {
        case row_line:
            return QStringLiteral("Line Number");
        case row_station:
            return QStringLiteral("Station Number");
        case row_event:
            return QStringLiteral("Event");
        case row_sample_rate:
            return QStringLiteral("Sample Rate");
        default:
            return QString();
    }
}

QString ListedFile::path() const {
    if (folder.isEmpty()) return name;
    // Either kind of slash at the end counts as a separator, so "a/" and "a" both give "a/x.raw"
    // for the name "x.raw".
    if (folder.endsWith('/') || folder.endsWith('\\')) return folder + name;
    return folder + '/' + name;
}

bool ReadingGroup::same_group(const ReadingGroup& o) const {
    return LineNumber == o.LineNumber && Station == o.Station && ReferenceType == o.ReferenceType &&
           SampleRate == o.SampleRate && DipoleLength == o.DipoleLength;
}

void add_reading_group(const FileHeader& header, unsigned components) {
    ReadingGroup g;
    g.LineNumber = header.LineNumber;
    g.Station = header.Station;
    g.ReferenceType = header.ReferenceType;
    g.SampleRate = header.SampleRate;
    g.DipoleLength = header.DipoleLength;
    g.components = components;
    for (auto& listed : imported_reading_groups)
        if (listed.same_group(g)) {
            // Merging by OR keeps one entry per group: components 2 listed first and 4 added later
            // leave a single entry with 6.
            listed.components |= components;
            return;
        }
    imported_reading_groups.push_back(std::move(g));
}

void reset_import_state() {
    current_file_header = FileHeader{};
    current_file_format = format_fixed_column;
    current_frequency = 0.0f;
    line_is_local_east = 0;
    convert_reference_coordinates = 0;
    use_sectid_as_station = 0;
    file_name_decode_rules = {};
    listed_files.clear();
    current_sample_file = 0;
    scanned_values = ScannedValues{};
    imported_reading_groups.clear();
    import_progress = nullptr;
}

}  // namespace importer
