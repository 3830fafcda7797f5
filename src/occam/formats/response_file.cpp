/*
 * Reads the records of a response file into one flat table by frequency, site, kind and quantity,
 * and writes records in the header-less form. The parser first settles which header applies, the
 * file's own or the caller's, then sizes the table from it and fills it record by record. Work is
 * done on a local result that is moved to the caller only at the end, so a failed read leaves the
 * caller's object untouched.
 */
#include "occam/formats/response_file.h"

namespace occam::formats {

bool response_has_own_header(std::string_view bytes) {
    LineReader reader(bytes);
    std::string line;
    return reader.next(line) && line.find("OCCAM2MTDATA_1.0") != std::string::npos;
}

static bool parse_response_file_body(std::string_view bytes, const std::string& file_name,
                                     const DataFile* data_header, ResponseFile& out,
                                     Report& report) {
    report = Report{};
    ResponseFile r;
    LineReader reader(bytes);
    DataFile own;
    const DataFile* header = data_header;
    r.own_header = response_has_own_header(bytes);
    if (r.own_header) {
        if (!parse_data_file(reader, file_name, DataReadLevel::Header, own, report)) return false;
        header = &own;
    } else if (header == nullptr || header->frequencies.empty() || header->record_count <= 0) {
        return fail(report, file_name, 0,
                    "The response file has no header and the run's data file was not read");
    }
    r.site_names = header->site_names;
    r.offsets = header->offsets;
    r.frequencies = header->frequencies;
    r.record_count = header->record_count;
    const int n = static_cast<int>(r.site_names.size());
    const int m = static_cast<int>(r.frequencies.size());
    // The product is taken in doubles so that it cannot overflow. The 8 is two kinds times four
    // quantities; 5000 sites with 10000 frequencies give exactly 4e8 values and still pass.
    if (static_cast<double>(n) * static_cast<double>(m) * 8.0 > 4e8)
        return fail(report, file_name, 0,
                    "The file lists " + std::to_string(n) + " sites and " + std::to_string(m) +
                        " frequencies: more than this program can hold");
    r.values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m) * 8,
                    response_missing);

    std::string line;
    for (long k = 0; k < r.record_count; ++k) {
        if (!reader.next_filled(line))
            return fail(report, file_name, reader.line_number(),
                        "The file ends after " + std::to_string(k) + " of its " +
                            std::to_string(r.record_count) + " records");
        const int at = reader.line_number();
        std::string tokens[7];
        // Once the line is used up next_token returns empty tokens, so a short record is caught by
        // the has_number test below.
        for (auto& t : tokens) t = next_token(line);
        for (const auto& t : tokens)
            if (!has_number(t))
                return fail(report, file_name, at,
                            "The record does not hold site, frequency, type and four values");
        const int s = static_cast<int>(round_half_even(lenient_value(tokens[0])));
        const int f = static_cast<int>(round_half_even(lenient_value(tokens[1])));
        const int t = static_cast<int>(round_half_even(lenient_value(tokens[2])));
        // This must come before the value is stored, because the table index does no range check
        // of its own.
        if (!check_record_position(s, n, f, m, file_name, at, report)) return false;
        int kind;
        if (t == 1 || t == 5)
            kind = 1;
        else if (t == 2 || t == 6)
            kind = 2;
        else {
            // A skipped record still counts towards the record count, and its position has been
            // checked like the others.
            ++r.skipped_records;
            continue;
        }
        float q[4];
        if (r.own_header) {
            for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(lenient_value(tokens[3 + i]));
        } else {
            // Token 3 is the unused field. The misfit, last in the record, goes to place 3, and
            // the error in place 2 is derived: 2.0 observed and 1.5 modelled give 0.5.
            q[0] = static_cast<float>(lenient_value(tokens[4]));
            q[1] = static_cast<float>(lenient_value(tokens[5]));
            q[3] = static_cast<float>(lenient_value(tokens[6]));
            q[2] = q[0] - q[1];
        }
        for (int i = 0; i < 4; ++i) r.value(f, s, kind, i + 1) = q[i];
    }
    out = std::move(r);
    return true;
}

std::string format_response_records(const std::vector<ResponseRecord>& records) {
    std::string out;
    for (const auto& r : records) {
        // The four 6-wide and three 16-wide fields make 72 characters before the line end. A value
        // such as "-1.234567e+00" has 13, so blanks keep the values apart for next_token on
        // reading back.
        out += pad_to_width(std::to_string(r.site), 6) +
               pad_to_width(std::to_string(r.frequency), 6) +
               pad_to_width(std::to_string(r.type), 6) + pad_to_width("0", 6) +
               pad_to_width(format_scientific(r.observed, 6), 16) +
               pad_to_width(format_scientific(r.modelled, 6), 16) +
               pad_to_width(format_scientific(r.misfit, 6), 16) + crlf;
    }
    return out;
}

bool parse_response_file(std::string_view bytes, const std::string& file_name,
                         const DataFile* data_header, ResponseFile& out, Report& report) {
    return guarded(report, file_name, [&] {
        return parse_response_file_body(bytes, file_name, data_header, out, report);
    });
}

}  // namespace occam::formats
