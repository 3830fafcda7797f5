// Occam2D response files: the data of one iteration with the model's
// response, datum by datum.
//
// Two forms. With its own header (the header of a data file, labels with
// colons) the records carry four values: observed, modelled, error and
// normalised misfit. Without header (Occam2D 3.0 ".resp" files and the
// numerical library's ".out" files) the records start on line 1 and carry an
// unused value, then observed, modelled and normalised misfit; the error is
// then observed less modelled, and the header comes from the run's data
// file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "occam/formats/data_file.h"
#include "occam/formats/occam_text.h"

namespace occam::formats {

inline constexpr float response_missing = -1e32f;

struct ResponseFile {
    std::vector<std::string> site_names;
    std::vector<double> offsets;
    std::vector<double> frequencies;
    bool own_header = false;
    long record_count = 0;
    // Records of data types other than 1, 2, 5 and 6 (tipper, linear
    // resistivity, ...): not shown as resistivity or phase, counted here.
    long skipped_records = 0;
    // Values by frequency, site, kind (1 resistivity, 2 phase) and quantity
    // (1 observed, 2 modelled, 3 error, 4 normalised misfit), all 1-based;
    // response_missing where no record gave one.
    std::vector<float> values;

    float value(int frequency, int site, int kind, int quantity) const {
        return values[index(frequency, site, kind, quantity)];
    }
    float& value(int frequency, int site, int kind, int quantity) {
        return values[index(frequency, site, kind, quantity)];
    }
    std::size_t index(int frequency, int site, int kind, int quantity) const {
        return ((static_cast<std::size_t>(frequency - 1) * site_names.size() +
                 static_cast<std::size_t>(site - 1)) *
                    2 +
                static_cast<std::size_t>(kind - 1)) *
                   4 +
               static_cast<std::size_t>(quantity - 1);
    }
};

// True when the file's first line holds "OCCAM2MTDATA_1.0".
bool response_has_own_header(std::string_view bytes);

// Reads a response file. A header-less file takes its sites, frequencies and
// record count from `data_header` (read at DataReadLevel::Header or Full from
// the run's data file); with its own header `data_header` is not used and may
// be null. Fails, naming the line, on a record with too few values or whose
// site or frequency is outside the lists, and when the records run out
// before the record count.
bool parse_response_file(std::string_view bytes, const std::string& file_name,
                         const DataFile* data_header, ResponseFile& out, Report& report);

// One record of the header-less form: site and frequency positions, data
// type, then observed, modelled and normalised misfit.
struct ResponseRecord {
    int site = 0;
    int frequency = 0;
    int type = 0;
    double observed = 0.0;
    double modelled = 0.0;
    double misfit = 0.0;
};

// The header-less form, lines ending in CR LF: site, frequency and type as
// whole numbers, then 0 and the three values with six significant decimals.
std::string format_response_records(const std::vector<ResponseRecord>& records);

}  // namespace occam::formats
