// Occam2D startup and iteration files (OCCAMITER_1.0 and OCCAMITER_FLEX).
//
// Both variants are read by their labels: a header line is "<label>: value",
// lines whose label is not needed (the FLEX lines, "Misfit Reached",
// "!Model Limits", ...) are passed over, and the header ends at the
// parameter-count line, after which the parameter values follow in free
// format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "occam/formats/occam_text.h"

namespace occam::formats {

struct IterationFile {
    std::string format;   // the FORMAT value, e.g. "OCCAMITER_FLEX"
    std::string variant;  // text after its first underscore: "1.0", "FLEX"
    std::string description;
    std::string model_file;
    std::string data_file;
    std::string date_time;
    int iteration = 0;
    double lagrange = 0.0;   // PMU / Lagrange Value
    double roughness = 0.0;  // RLAST / Roughness Value
    double misfit = 0.0;     // TLAST / Misfit Value
    long parameter_count = 0;
    // Entries 0 to N when the values were read: entry p the log10
    // resistivity of parameter p, entry 0 always 0 (the value shown for a
    // block without a free parameter). Empty in header-only reading.
    std::vector<double> values;
};

// Reads an iteration (or startup) file. With `with_values` the N parameter
// values are read too. False with `report` filled when the file is not an
// OCCAMITER file, lacks a line the readers need, holds a non-number where a
// number belongs, or ends before its N values.
bool parse_iteration_file(std::string_view bytes, const std::string& file_name, bool with_values,
                          IterationFile& out, Report& report);

// Reads the model and data file names out of a startup file (either
// variant). Both must be present and non-empty.
bool parse_startup_file(std::string_view bytes, const std::string& file_name,
                        std::string& model_file, std::string& data_file, Report& report);

// What the set-up puts into a new startup file.
struct StartupSettings {
    std::string description;
    std::string model_file;
    std::string data_file;
    std::string date_text;          // "dd-mmmm-yyyy", see format_startup_date
    long max_iterations = 0;        // written as a whole number
    double required_tolerance = 0;  // written with a point
    long parameter_count = 0;
    double start_value = 0;  // log10 of the initial resistivity
};

// The startup file, lines ending in CR LF.
std::string format_startup_file(const StartupSettings& settings);
// Two-digit day, full English month name, four-digit year: "05-March-2012".
std::string format_startup_date(int year, int month, int day);

}  // namespace occam::formats
