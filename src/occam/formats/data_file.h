// Occam2D data file (OCCAM2MTDATA_1.0).
//
// Read by its labels: a count follows the label's colon when there is one
// ("SITES:   47", as Occam2D 3.0 and other tools write it) and the label
// itself otherwise ("SITES             47", as this program writes it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "occam/formats/occam_text.h"

namespace occam::formats {

// One datum: site and frequency are 1-based positions in the file's lists.
// Type 1 log10 apparent resistivity and 2 phase of "EyHx", 5 and 6 the same
// of the other component.
struct DataRecord {
    int site = 0;
    int frequency = 0;
    int type = 0;
    double datum = 0.0;
    double error = 0.0;
};

struct DataFile {
    std::string title;
    std::vector<std::string> site_names;  // as read, blanks kept
    std::vector<double> offsets;          // position of each site along the line
    std::vector<double> frequencies;      // Hz (not read at DataReadLevel::Sites)
    long record_count = 0;                // from the header (DataReadLevel::Header on)
    std::vector<DataRecord> records;      // DataReadLevel::Full only
};

enum class DataReadLevel {
    Sites,   // title, site names and offsets
    Header,  // also the frequencies and the record count, through the column line
    Full,    // also every record
};

// Reads a data file, or the header at the top of a response file. Reports
// the program's messages for a wrong format line and for zero counts, and
// names the line of any other fault (a truncated list, a count or record
// that is not a number, a record outside the lists).
bool parse_data_file(std::string_view bytes, const std::string& file_name, DataReadLevel level,
                     DataFile& out, Report& report);
// The same on a reader already positioned at the file's start; on success
// the reader stands after the last line read.
bool parse_data_file(LineReader& reader, const std::string& file_name, DataReadLevel level,
                     DataFile& out, Report& report);

// Checks a record's 1-based site and frequency positions against lists of
// `site_count` sites and `frequency_count` frequencies; false with the fault
// in `report`, on line `line`. Data and response records are checked alike.
bool check_record_position(int site, long site_count, int frequency, long frequency_count,
                           const std::string& file_name, int line, Report& report);

// "station_" and the station number in the pattern "0.0".
std::string station_site_name(double station);

// One record line of 51 characters: site (6), frequency position (12),
// type in 8 and a blank, datum and error in "0.0000e+00" (12 each).
std::string format_data_record(int site, int frequency_index, int type, double datum, double error);
// The set-up's scratch form of a record: the frequency itself in columns 7
// to 18, in "0.0000e+00".
std::string format_scratch_record(int site, double frequency, int type, double datum, double error);
// A scratch record with columns 7 to 18 replaced by the frequency's
// position, right-aligned in 12 characters.
std::string renumber_scratch_record(const std::string& scratch_record, int frequency_index);

// The whole data file as this program writes it, lines ending in CR LF:
// site names as given, offsets "0.0" in 12 characters, frequencies
// "0.0000e+00" in 12, then the records (format_data_record).
std::string format_data_file(const DataFile& data);

}  // namespace occam::formats
