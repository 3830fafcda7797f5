/*
 * Reads startup and iteration files by label and writes new startup files. read_header gathers the
 * wanted values as text with their line numbers, and the two body functions then decide which must
 * be present and usable. The iteration reader converts five of them to numbers and can go on to
 * the parameter values with the same reader; the startup reader needs just the two file names. The
 * format line must come first and the parameter count ends the header, while the lines between may
 * stand in any order. Results reach the caller only after a complete read.
 */
#include "occam/formats/iteration_file.h"

#include <array>
#include <cstdio>

namespace occam::formats {

namespace {

// These are whole labels in upper case, so they match only if label_of delivers that form. A match
// ends the header, and text below it is no longer read as labels.
bool is_count_label(const std::string& label) {
    return label == "NO. PARMS" || label == "PARAM COUNT" || label == "NO. PARAMS" ||
           label == "PARAMETER COUNT" || label == "NO.PARMS";
}

// Header lines by label, up to and including the parameter-count line.
struct Header {
    std::string format;
    std::string description, model_file, data_file, date_time;
    // Tell a missing line from one with an empty value, which the text alone cannot show.
    bool has_model = false, has_data = false;
    std::string iteration, lagrange, roughness, misfit, count;
    // 0 means that the line was not met, which number_field reports. Otherwise the number lets a
    // later report name the right line, although the reader has moved on.
    int iteration_line = 0, lagrange_line = 0, roughness_line = 0, misfit_line = 0, count_line = 0;
};

// With need_count the read succeeds only at the parameter count line. Without it, both file names
// are enough, but a count line still ends the read with success even if a name is missing, so the
// caller must check the flags. A label that occurs twice keeps its last value.
bool read_header(LineReader& reader, const std::string& file, bool need_count, Header& h,
                 Report& report) {
    std::string line;
    if (!reader.next(line) || trim(line).empty()) return fail(report, file, 1, "The file is empty");
    if (upper(line).find("OCCAMITER") == std::string::npos)
        return fail(report, file, 1, "The file does not have the correct format");
    h.format = value_after_colon(line);
    {
        // "OCCAMITER_FLEX" gives "FLEX". Without an underscore, find returns npos and adding 1
        // wraps to 0, so substr takes the whole text without throwing and the next test refuses
        // it.
        const std::string variant = upper(h.format.substr(h.format.find('_') + 1));
        if (h.format.find('_') == std::string::npos || (variant != "1.0" && variant != "FLEX"))
            return fail(report, file, 1, "The file does not have the correct format");
    }
    while (reader.next_filled(line)) {
        const std::string label = label_of(line);
        const std::string value = value_after_colon(line);
        const int n = reader.line_number();
        if (label.empty())
            return fail(report, file, n, "The line is not a labelled line (\"LABEL: value\")");
        if (label == "DESCRIPTION")
            h.description = value;
        else if (label == "MODEL FILE") {
            h.model_file = value;
            h.has_model = true;
        } else if (label == "DATA FILE") {
            h.data_file = value;
            h.has_data = true;
        } else if (label == "DATE/TIME")
            h.date_time = value;
        else if (label == "ITERATION") {
            h.iteration = value;
            h.iteration_line = n;
        } else if (label == "PMU" || label == "LAGRANGE VALUE") {
            // Old and new spellings share one field, so later code need not know which the file
            // used.
            h.lagrange = value;
            h.lagrange_line = n;
        } else if (label == "RLAST" || label == "ROUGHNESS VALUE") {
            h.roughness = value;
            h.roughness_line = n;
        } else if (label == "TLAST" || label == "MISFIT VALUE") {
            h.misfit = value;
            h.misfit_line = n;
        } else if (is_count_label(label)) {
            h.count = value;
            h.count_line = n;
            // Stopping here leaves the reader directly behind the count line, where the parameter
            // values begin.
            return true;
        }
        // Any other label (MAX ITER, IRUF, the FLEX lines, "Misfit Reached",
        // "!Model Limits", ...) is not needed here.
        if (!need_count && h.has_model && h.has_data) return true;
    }
    return fail(report, file, reader.line_number(),
                need_count ? "The file ends before its parameter count line"
                           : "The file ends before its MODEL FILE and DATA FILE lines");
}

bool number_field(const std::string& file, const std::string& text, int line, const char* what,
                  double& out, Report& report) {
    // Tested before the text, so an absent line is reported as absent and not as a bad number.
    if (line == 0) return fail(report, file, 0, std::string("The file has no ") + what + " line");
    if (!has_number(text))
        return fail(report, file, line, std::string("The ") + what + " value is not a number");
    out = lenient_value(text);
    return true;
}

}  // namespace

static bool parse_iteration_file_body(std::string_view bytes, const std::string& file_name,
                                      bool with_values, IterationFile& out, Report& report) {
    report = Report{};
    LineReader reader(bytes);
    Header h;
    if (!read_header(reader, file_name, true, h, report)) return false;

    double iteration = 0, count = 0;
    IterationFile f;
    // The chain stops at the first field that fails, so the report describes that one. Iteration
    // and count pass through doubles because number_field delivers doubles; they are rounded to
    // whole numbers below.
    if (!number_field(file_name, h.iteration, h.iteration_line, "ITERATION", iteration, report) ||
        !number_field(file_name, h.lagrange, h.lagrange_line, "PMU (Lagrange value)", f.lagrange,
                      report) ||
        !number_field(file_name, h.roughness, h.roughness_line, "RLAST (roughness)", f.roughness,
                      report) ||
        !number_field(file_name, h.misfit, h.misfit_line, "TLAST (misfit)", f.misfit, report) ||
        !number_field(file_name, h.count, h.count_line, "parameter count", count, report))
        return false;
    const long n = round_half_even(count);
    // Zero is accepted. A negative count would turn into a huge size in the cast for read_values.
    if (n < 0) return fail(report, file_name, h.count_line, "The parameter count is negative");
    f.format = h.format;
    // read_header has already made sure that there is an underscore.
    f.variant = h.format.substr(h.format.find('_') + 1);
    f.description = h.description;
    f.model_file = h.model_file;
    f.data_file = h.data_file;
    f.date_time = h.date_time;
    f.iteration = static_cast<int>(round_half_even(iteration));
    f.parameter_count = n;

    if (with_values) {
        std::vector<double> values;
        if (!read_values(reader, static_cast<std::size_t>(n), values)) {
            fail(report, file_name, reader.line_number(),
                 "The file ends after " + std::to_string(values.size()) + " of its " +
                     std::to_string(n) + " parameter values");
            return false;
        }
        // The leading 0 makes the parameter number the index: for three parameters values holds
        // four entries, 0 and then the three read, while parameter_count stays 3.
        f.values.assign(1, 0.0);
        f.values.insert(f.values.end(), values.begin(), values.end());
    }
    out = std::move(f);
    return true;
}

static bool parse_startup_file_body(std::string_view bytes, const std::string& file_name,
                                    std::string& model_file, std::string& data_file,
                                    Report& report) {
    report = Report{};
    LineReader reader(bytes);
    Header h;
    // The read normally stops once both names are known, so faults further down the file, such as
    // a bad count, are not noticed here.
    if (!read_header(reader, file_name, false, h, report)) return false;
    // The flag covers a header that reached its count line without this name, the second test a
    // label with nothing after it.
    if (!h.has_model || h.model_file.empty())
        return fail(report, file_name, 0, "The file does not name a model file");
    if (!h.has_data || h.data_file.empty())
        return fail(report, file_name, 0, "The file does not name a data file");
    // Assigned after both checks, so the caller gets both names or keeps both old values.
    model_file = h.model_file;
    data_file = h.data_file;
    return true;
}

std::string format_startup_date(int year, int month, int day) {
    static const std::array<const char*, 12> months = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    char buf[64];
    // A month outside 1 to 12 must not index the table; its name is left empty, so day 5, month
    // 13, year 2012 gives "05--2012".
    const char* name = (month >= 1 && month <= 12) ? months[month - 1] : "";
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d", day, name, year);
    return buf;
}

std::string format_startup_file(const StartupSettings& s) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + crlf; };
    std::string tolerance = format_shortest(s.required_tolerance);
    // A tolerance formatted as "1" becomes "1.0", while "1.5" or "1e-05" already shows that it is
    // not a whole number and stays as it is.
    if (tolerance.find_first_of(".e") == std::string::npos) tolerance += ".0";
    line("FORMAT:           OCCAMITER_1.0");
    line("DESCRIPTION:      " + trim(s.description));
    line("MODEL FILE:       " + trim(s.model_file));
    line("DATA FILE:        " + trim(s.data_file));
    line("DATE/TIME:        " + s.date_text);
    line("MAX ITER:         " + std::to_string(s.max_iterations));
    line("REQ TOL:          " + tolerance);
    line("IRUF:             1");
    line("DEBUG LEVEL:      1");
    // The starting state is the same for every new file and does not come from the settings.
    // parse_iteration_file refuses a file that lacks ITERATION, PMU, RLAST or TLAST.
    line("ITERATION:        0");
    line("PMU:              5.0");
    line("RLAST:            1.e+07");
    line("TLAST:            100");
    line("IFFTOL:           0");
    // Has to be the last header line, because readers take everything after it as parameter
    // values.
    line("NO. PARMS:        " + std::to_string(s.parameter_count));
    // All parameters start from the same value, so its text is made once, with four decimals in 15
    // characters.
    const std::string field = pad_to_width(format_fixed(s.start_value, 4), 15);
    std::string values;
    for (long i = 0; i < s.parameter_count; ++i) {
        values += field;
        // Four fields of 15 characters fill a line of 60, so ten parameters give lines of 4, 4 and
        // 2 values.
        if (values.size() >= 60) {
            line(values);
            values.clear();
        }
    }
    // Writes the incomplete last line. With eight parameters nothing is left over and no blank
    // line is added; with none, the file ends at the count line.
    if (!values.empty()) line(values);
    return out;
}

bool parse_iteration_file(std::string_view bytes, const std::string& file_name, bool with_values,
                          IterationFile& out, Report& report) {
    return guarded(report, file_name, [&] {
        return parse_iteration_file_body(bytes, file_name, with_values, out, report);
    });
}

bool parse_startup_file(std::string_view bytes, const std::string& file_name,
                        std::string& model_file, std::string& data_file, Report& report) {
    return guarded(report, file_name, [&] {
        return parse_startup_file_body(bytes, file_name, model_file, data_file, report);
    });
}

}  // namespace occam::formats
