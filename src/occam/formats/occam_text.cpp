/*
 * Turns file bytes into lines, tokens and numbers, and turns numbers back into text for
 * fixed-width or free-format output. Bytes loaded by read_file_bytes go to a LineReader, whose
 * lines next_token takes apart from the front while lenient_value converts each piece; read_values
 * joins these steps for lists that run over several lines. Failures come back as false with a
 * filled Report or error string, and guarded_read brings standard exceptions into that same form.
 */
#include "occam/formats/occam_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

#include "base/decimal_form.h"

namespace occam::formats {

std::string Report::text() const {
    std::string out = file;
    if (line > 0) out += ", line " + std::to_string(line);
    if (!out.empty()) out += ": ";
    return out + message;
}

// Taking a plain function pointer and a context keeps the try block in one place for every body
// the guarded template passes in. A false result from the reader itself leaves the report as the
// reader filled it; only an exception overwrites it.
bool guarded_read(Report& report, const std::string& file, bool (*reader)(void*), void* context) {
    try {
        return reader(context);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, its base class, which would
        // otherwise take the memory failure too.
        report.file = file;
        report.line = 0;
        report.message = "The file describes more than this program can hold";
    } catch (const std::exception& e) {
        report.file = file;
        report.line = 0;
        report.message = std::string("The file could not be read: ") + e.what();
    }
    return false;
}

// Only a view is kept, so the bytes must outlive the reader.
LineReader::LineReader(std::string_view bytes) : bytes_(bytes) {}

// Ending the last line with LF adds no extra empty line: "a\r\n\nb" and "a\r\n\nb\n" both give
// "a", "" and "b". At the end the line is left empty and the line number stays at the last line
// returned.
bool LineReader::next(std::string& line) {
    line.clear();
    if (pos_ >= bytes_.size()) return false;
    std::size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r') ++end;
    line.assign(bytes_.substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < bytes_.size()) {
        // CR LF is stepped over as one end; taken singly, the LF would give an extra empty line
        // and shift all later line numbers.
        if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n')
            pos_ += 2;
        else
            pos_ += 1;
    }
    ++line_no_;
    return true;
}

bool LineReader::next_filled(std::string& line) {
    while (next(line))
        if (line.find_first_not_of(" \t") != std::string::npos) return true;
    return false;
}

bool read_file_bytes(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The file cannot be opened";
        return false;
    }
    std::ostringstream buffer;
    // An empty file inserts nothing, which sets the fail bit of buffer and not of the input, so it
    // is read with success as empty bytes.
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "The file cannot be read";
        return false;
    }
    bytes = buffer.str();
    return true;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of the leading number, blanks removed, exponent letter as
// 'e'; empty when there is no digit before the number ends.
std::string leading_number(std::string_view text) {
    std::string out;
    bool digits = false, point = false, exponent = false, exp_digits = false;
    std::size_t exp_at = 0;
    for (char c : text) {
        // Blanks are passed over wherever they stand, so "- 1 234" becomes "-1234". Callers must
        // therefore cut a line into tokens first, or neighbouring numbers would run together.
        if (is_blank(c)) continue;
        if (c == '+' || c == '-') {
            // A sign is taken only at the very front or straight after the exponent letter, which
            // sits at exp_at. Elsewhere it ends the number: "1-2" gives "1".
            if (out.empty() || (exponent && out.size() == exp_at + 1)) {
                out += c;
                continue;
            }
            break;
        }
        if (is_digit(c)) {
            out += c;
            (exponent ? exp_digits : digits) = true;
            continue;
        }
        if (c == '.' && !point && !exponent) {
            point = true;
            out += c;
            continue;
        }
        // The Fortran letter D is rewritten because from_chars knows only e and E: "1.5D+03"
        // becomes "1.5e+03". Without a digit before it the letter ends the scan.
        if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
            exponent = true;
            exp_at = out.size();
            out += 'e';
            continue;
        }
        break;
    }
    if (!digits) return {};
    // An exponent with no digits is cut off together with its sign, so "3e+" gives "3".
    if (exponent && !exp_digits) out.resize(exp_at);
    return out;
}

}  // namespace

double lenient_value(std::string_view text) {
    const std::string number = leading_number(text);
    if (number.empty()) return 0.0;
    const char* first = number.data();
    // from_chars takes a leading minus but refuses a plus, which would leave the value at 0.
    if (*first == '+') ++first;
    double value = 0.0;
    const auto res = std::from_chars(first, number.data() + number.size(), value);
    // from_chars leaves the value unchanged when out of range, so the result is chosen here:
    // "1e-400" gives 0 and "-1e400" gives the lowest finite double.
    if (res.ec == std::errc::result_out_of_range) {
        // Far beyond any value these files hold; keep the sign and magnitude.
        const bool negative = *first == '-';
        const bool tiny = number.find("e-") != std::string::npos;
        if (tiny) return 0.0;
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

bool has_number(std::string_view text) { return !leading_number(text).empty(); }

long round_half_even(double value) {
    const double r = std::nearbyint(value);  // default rounding: halves to even
    // With a 64-bit long the maximum rounds up to 2^63 as a double, one past what fits. Comparing
    // with >= keeps that value away from the cast, where it would be undefined.
    if (r >= static_cast<double>(std::numeric_limits<long>::max()))
        return std::numeric_limits<long>::max();
    if (r <= static_cast<double>(std::numeric_limits<long>::min()))
        return std::numeric_limits<long>::min();
    return static_cast<long>(r);
}

std::string trim(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return std::string(text.substr(a, b - a));
}

std::string upper(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change, whatever the locale; the bytes of a multi-byte UTF-8 character
    // pass through as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string next_token(std::string& line) {
    std::size_t a = 0;
    while (a < line.size() && line[a] == ' ') ++a;
    // The added blank guarantees that a delimiter is found, so cut is a valid index even for an
    // empty line, which gives an empty token.
    std::string work = line.substr(a) + " ";
    const std::size_t cut = work.find_first_of(" ,';\t");
    std::string token = work.substr(0, cut);
    const char delimiter = work[cut];
    std::string rest = trim(std::string_view(work).substr(cut + 1));
    // Only one comma is dropped, and only after a blank. In "1,,2" the second comma therefore
    // yields an empty token between 1 and 2, which keeps the later fields in their places.
    if (delimiter == ' ' && !rest.empty() && rest[0] == ',') rest = trim(rest.substr(1));
    line = rest;
    return token;
}

bool read_values(LineReader& reader, std::size_t n, std::vector<double>& values) {
    values.clear();
    // The reservation is capped at 65536 values, so a huge count named by a file takes no memory
    // before its numbers are found.
    values.reserve(std::min<std::size_t>(n, 1u << 16));
    std::string buffer;
    while (values.size() < n) {
        if (trim(buffer).empty() && !reader.next_filled(buffer)) return false;
        const std::string token = next_token(buffer);
        // A token without a number still fills a place, as 0.
        values.push_back(lenient_value(token));
    }
    return true;
}

std::string pad_to_width(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

namespace {

std::string chars(double value, std::chars_format fmt, int precision) {
    if (value == 0.0) value = 0.0;  // no "-0"
    // In fixed form the largest double has 309 digits before the point, so with sign and point 400
    // characters leave room for 89 decimals.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    return std::string(buf, res.ptr);
}

}  // namespace

std::string format_fixed(double value, int decimals) {
    if (std::isfinite(value) && decimals >= 0 && decimals <= 30)
        return base::fixed_text(value, decimals);
    std::string out = chars(value, std::chars_format::fixed, decimals);
    // A value that rounds to zero is written without a minus sign.
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string format_scientific(double value, int decimals) {
    return chars(value, std::chars_format::scientific, decimals);
}

std::string format_e4(double value) {
    std::string out = format_scientific(value, 4);
    if (out.rfind("-0.0000e", 0) == 0) out.erase(0, 1);
    return out;
}

std::string format_shortest(double value) {
    if (value == 0.0) value = 0.0;
    char buf[64];
    // Without a format to_chars picks the shorter of fixed and scientific form: 0.1 stays "0.1",
    // but 100000 becomes "1e+05".
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string value_after_colon(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return trim(line);
    return trim(line.substr(colon + 1));
}

std::string label_of(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return upper(trim(line.substr(0, colon)));
}

bool fail(Report& report, const std::string& file, int line, std::string message) {
    report.file = file;
    report.line = line;
    report.message = std::move(message);
    return false;
}

}  // namespace occam::formats
