/*
 * Turns the text of an OCCAM2MTDATA_1.0 file into a DataFile and writes one back. Both parse
 * overloads lead to parse_data_file_body, which moves the reader forward only: format line, title,
 * site names, offsets and then, depending on the read level, frequencies, record count, column
 * line and records. Each count fixes how many items the following list takes, so the label test
 * after a list also reveals a wrong count. The first fault ends the read and is put into the
 * report. On the writing side all record forms share record_line, and renumber_scratch_record
 * depends on its column widths.
 */
#include "occam/formats/data_file.h"

#include <cmath>

namespace occam::formats {

namespace {

// The count of a label line, read after its colon, or after the label when
// the line has none; 0 when there is no number.
long count_of(const std::string& line) {
    // Stays empty for a bare label without colon or blank, which then counts as 0.
    std::string text;
    if (line.find(':') != std::string::npos) {
        text = value_after_colon(line);
    } else {
        // "SITES             47" is cut at its first blank, leaving the blanks and 47. In this
        // form the label must be a single word, as NO.DATABLOCKS is.
        const std::string rest = trim(line);
        const std::size_t gap = rest.find_first_of(" \t");
        if (gap != std::string::npos) text = rest.substr(gap);
    }
    return has_number(text) ? round_half_even(lenient_value(text)) : 0;
}

// Only the line is put in upper case, so the label has to be passed in upper case. rfind from
// position 0 tests the beginning alone, so "FREQ" also accepts FREQUENCIES.
bool starts_with_label(const std::string& line, const char* label) {
    return upper(trim(line)).rfind(label, 0) == 0;
}

// Reads the next line; fails with a clear report at the end of the file.
bool required_line(LineReader& reader, const std::string& file, const char* what, std::string& line,
                   Report& report) {
    if (!reader.next(line))
        return fail(report, file, reader.line_number(),
                    std::string("The file ends before ") + what);
    return true;
}

// Reads a labelled count that must be at least 1. A zero, a negative and a missing number all end
// in none_message, because count_of gives 0 when it finds no number.
bool count_line(LineReader& reader, const std::string& file, const char* label, const char* what,
                const char* none_message, long& count, Report& report) {
    std::string line;
    if (!required_line(reader, file, what, line, report)) return false;
    if (!starts_with_label(line, label))
        return fail(report, file, reader.line_number(),
                    std::string("Expected the ") + label + " line here");
    count = count_of(line);
    if (count <= 0) return fail(report, file, reader.line_number(), none_message);
    return true;
}

// Callers pass a count that count_line has found positive, so the cast to an unsigned size cannot
// wrap. When the file runs out early, the size of values tells the report how far the list got.
bool list_values(LineReader& reader, const std::string& file, long n, const char* what,
                 std::vector<double>& values, Report& report) {
    if (!read_values(reader, static_cast<std::size_t>(n), values))
        return fail(report, file, reader.line_number(),
                    "The file ends after " + std::to_string(values.size()) + " of its " +
                        std::to_string(n) + " " + what);
    return true;
}

}  // namespace

bool parse_data_file(std::string_view bytes, const std::string& file_name, DataReadLevel level,
                     DataFile& out, Report& report) {
    LineReader reader(bytes);
    return parse_data_file(reader, file_name, level, out, report);
}

static bool parse_data_file_body(LineReader& reader, const std::string& file_name,
                                 DataReadLevel level, DataFile& out, Report& report) {
    // Removes what an earlier read may have left, as callers can reuse one report.
    report = Report{};
    DataFile d;
    std::string line;
    if (!reader.next(line) || trim(line).empty())
        return fail(report, file_name, 1, "The file is empty");
    // Searched anywhere in the line, so it matches with or without a colon after the label. Unlike
    // the labels below, it has to match in case.
    if (line.find("OCCAM2MTDATA_1.0") == std::string::npos)
        return fail(report, file_name, 1, "The file does not have the correct format");

    if (!required_line(reader, file_name, "its TITLE line", line, report)) return false;
    // next_token takes the first word off the line and what remains is the title. The word itself
    // is not compared with TITLE.
    next_token(line);  // the label
    d.title = trim(line);

    long n = 0;
    if (!count_line(reader, file_name, "SITES", "its SITES line",
                    "The file does not have any sites defined", n, report))
        return false;
    // Takes exactly n lines, one per site. Blank lines are not skipped here, so one would count as
    // a name and shift the rest.
    for (long i = 0; i < n; ++i) {
        if (!required_line(reader, file_name, "all its site names are listed", line, report))
            return false;
        d.site_names.push_back(line);
    }
    if (!required_line(reader, file_name, "its OFFSETS line", line, report)) return false;
    // With a count of 2 and three names listed, the third name arrives here. With a count of 4,
    // OFFSETS has already been taken as a name and the first offset arrives instead.
    if (!starts_with_label(line, "OFFSETS"))
        return fail(report, file_name, reader.line_number(),
                    "Expected the OFFSETS line here (is the site count right?)");
    if (!list_values(reader, file_name, n, "site offsets", d.offsets, report)) return false;

    // At the Sites level the read ends with the offsets; frequencies stay empty and record_count
    // stays 0.
    if (level != DataReadLevel::Sites) {
        long m = 0;
        if (!count_line(reader, file_name, "FREQ", "its FREQUENCIES line",
                        "The file does not have any frequencies defined", m, report))
            return false;
        if (!list_values(reader, file_name, m, "frequencies", d.frequencies, report)) return false;
        if (!required_line(reader, file_name, "its data count line", line, report)) return false;
        // DATA may stand anywhere, since NO.DATABLOCKS does not begin with it and would not pass
        // the prefix test of count_line. If the frequency count is too low, a leftover frequency
        // lands here and is refused.
        if (upper(line).find("DATA") == std::string::npos)
            return fail(report, file_name, reader.line_number(),
                        "Expected the data count line here (is the frequency count right?)");
        const long r = count_of(line);
        if (r <= 0)
            return fail(report, file_name, reader.line_number(),
                        "The file does not have any data values defined");
        d.record_count = r;
        // The column names are passed over unchecked. At the Header level the reader is left just
        // behind them, at the first record.
        if (!required_line(reader, file_name, "its column header line", line, report)) return false;

        if (level == DataReadLevel::Full) {
            for (long k = 0; k < r; ++k) {
                // Blank lines between records are skipped and do not count towards r.
                if (!reader.next_filled(line))
                    return fail(report, file_name, reader.line_number(),
                                "The file ends after " + std::to_string(k) + " of its " +
                                    std::to_string(r) + " data records");
                const int at = reader.line_number();
                std::string tokens[5];
                // Words after the fifth are ignored. All five are tested before any is converted,
                // so no partly filled record is stored.
                for (auto& t : tokens) t = next_token(line);
                for (const auto& t : tokens)
                    if (!has_number(t))
                        return fail(report, file_name, at,
                                    "The data record does not hold site, frequency, type, "
                                    "datum and error");
                DataRecord rec;
                rec.site = static_cast<int>(round_half_even(lenient_value(tokens[0])));
                rec.frequency = static_cast<int>(round_half_even(lenient_value(tokens[1])));
                rec.type = static_cast<int>(round_half_even(lenient_value(tokens[2])));
                rec.datum = lenient_value(tokens[3]);
                rec.error = lenient_value(tokens[4]);
                // n and m are also the lengths of the lists read above, so for every stored record
                // site - 1 and frequency - 1 are valid indexes into site_names and frequencies.
                if (!check_record_position(rec.site, n, rec.frequency, m, file_name, at, report))
                    return false;
                d.records.push_back(rec);
            }
        }
    }
    // Reached only when every step has succeeded; after a failed read the caller's DataFile is as
    // it was.
    out = std::move(d);
    return true;
}

// Both ends of each range are included: with 47 sites, 1 and 47 pass while 0 and 48 fail. The site
// is tested first, so a record wrong in both positions is reported for its site.
bool check_record_position(int site, long site_count, int frequency, long frequency_count,
                           const std::string& file_name, int line, Report& report) {
    if (site < 1 || site > site_count)
        return fail(report, file_name, line,
                    "The site number " + std::to_string(site) + " is outside the site list (1 to " +
                        std::to_string(site_count) + ")");
    if (frequency < 1 || frequency > frequency_count)
        return fail(report, file_name, line,
                    "The frequency number " + std::to_string(frequency) +
                        " is outside the frequency list (1 to " + std::to_string(frequency_count) +
                        ")");
    return true;
}

std::string station_site_name(double station) { return "station_" + format_fixed(station, 1); }

namespace {

// A record line with the text of its frequency column given.
std::string record_line(int site, const std::string& frequency, int type, double datum,
                        double error) {
    // The widths add up to 6 + 12 + 8 + 1 + 12 + 12 = 51 when each text fits its column. The
    // frequency then begins at index 6, where renumber_scratch_record replaces it.
    return pad_to_width(std::to_string(site), 6) + pad_to_width(frequency, 12) +
           pad_to_width(std::to_string(type), 8) + " " + pad_to_width(format_e4(datum), 12) +
           pad_to_width(format_e4(error), 12);
}

}  // namespace

std::string format_data_record(int site, int frequency_index, int type, double datum,
                               double error) {
    return record_line(site, std::to_string(frequency_index), type, datum, error);
}

// Has the same columns as format_data_record apart from the frequency text, so replacing that one
// field gives the final record.
std::string format_scratch_record(int site, double frequency, int type, double datum,
                                  double error) {
    return record_line(site, format_e4(frequency), type, datum, error);
}

std::string renumber_scratch_record(const std::string& scratch_record, int frequency_index) {
    std::string out = scratch_record;
    // A short record is first filled with blanks to the end of the frequency column. This keeps
    // index 6 inside the string, as replace needs, and makes the full 12 characters available.
    // Position 3 becomes eleven blanks and a 3.
    if (out.size() < 18) out.resize(18, ' ');
    out.replace(6, 12, pad_to_width(std::to_string(frequency_index), 12));
    return out;
}

// The file states one count for sites and none for offsets, and the parser reads as many offsets
// as sites. Both lists must therefore be equally long for the result to be read back.
std::string format_data_file(const DataFile& d) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + crlf; };
    line("FORMAT            OCCAM2MTDATA_1.0");
    line("TITLE             " + trim(d.title));
    line("SITES             " + std::to_string(d.site_names.size()));
    for (const auto& name : d.site_names) line(name);
    line("OFFSETS");
    for (double x : d.offsets) line(pad_to_width(format_fixed(x, 1), 12));
    line("FREQUENCIES       " + std::to_string(d.frequencies.size()));
    for (double f : d.frequencies) line(pad_to_width(format_e4(f), 12));
    // Counts the records held, not record_count, so the number agrees with the lines written
    // below.
    line("NO.DATABLOCKS     " + std::to_string(d.records.size()));
    line("SITE,FREQUENCY,DATATYPE,DATUM,ERROR");
    for (const auto& r : d.records)
        line(format_data_record(r.site, r.frequency, r.type, r.datum, r.error));
    return out;
}

bool parse_data_file(LineReader& reader, const std::string& file_name, DataReadLevel level,
                     DataFile& out, Report& report) {
    return guarded(report, file_name,
                   [&] { return parse_data_file_body(reader, file_name, level, out, report); });
}

}  // namespace occam::formats
