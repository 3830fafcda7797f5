// Text primitives shared by the Occam2D format readers and writers.
//
// Plain standard C++ with no Qt: these files are compiled into the program
// and into the numerical library, whose 2-D forward response reads the same
// files. The Qt side of the program has its own helpers for user-facing text;
// the few here (lenient number reading, token cutting, fixed-width fields) are
// the minimal set the file formats need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace occam::formats {

// What went wrong while reading a file: the file, the 1-based line (0 when
// the fault has no line, e.g. a missing file) and what was wrong.
struct Report {
    std::string file;
    int line = 0;
    std::string message;

    bool ok() const { return message.empty(); }
    // "<file>, line <n>: <message>" (without the line part when line is 0).
    std::string text() const;
};

// Fills `report` with the file, line and message of a failure; returns false
// so that a reader can `return fail(...)`.
bool fail(Report& report, const std::string& file, int line, std::string message);

// Runs a reader; a run-time failure inside it (a file too large to hold, a
// malformed value the standard library refuses) becomes a report instead of
// an exception.
bool guarded_read(Report& report, const std::string& file, bool (*reader)(void*), void* context);

template <class F>
bool guarded(Report& report, const std::string& file, F&& body) {
    using Body = std::remove_reference_t<F>;
    return guarded_read(
        report, file, [](void* c) { return (*static_cast<Body*>(c))(); }, &body);
}

// Splits file bytes into lines. A line ends at LF, CR LF or a lone CR; a
// last line without an end counts. Every byte of the line is kept.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes);

    // The next line without its end; false at the end of the bytes.
    bool next(std::string& line);
    // The next line that holds more than blanks and tabs, passing over the
    // others; false at the end of the bytes.
    bool next_filled(std::string& line);
    // The 1-based number of the line last returned (0 before the first).
    int line_number() const { return line_no_; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_no_ = 0;
};

// Reads the whole file at `path` as bytes. False (with `error` set) when it
// cannot be opened or read.
bool read_file_bytes(const std::string& path, std::string& bytes, std::string& error);

// The lenient number of a text: leading blanks and blanks inside the number
// are skipped, reading stops at the first character that cannot continue the
// number, 0 when there is none. Accepts a sign, digits, a point and an
// exponent (E, e, D or d). Never depends on the locale.
double lenient_value(std::string_view text);
// True when the text holds a number in that sense (at least one digit).
bool has_number(std::string_view text);
// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
long round_half_even(double value);

std::string trim(std::string_view text);
std::string upper(std::string_view text);

// Cuts the first token off `line` and returns it. Delimiters are blank,
// comma, apostrophe, semicolon and tab; the line keeps what follows the
// delimiter, trimmed. After a blank delimiter a comma that starts the rest is
// dropped too, so "1 , 2" gives 1 and 2.
std::string next_token(std::string& line);

// Reads `n` numbers in free format from the reader's next line on, any number
// per line, separated as next_token separates them; empty lines are skipped
// and what is left of the last line is dropped. False when the lines run out
// first (`values` then holds what was found).
bool read_values(LineReader& reader, std::size_t n, std::vector<double>& values);

// The text right-aligned in a field of `width`: blanks in front when
// shorter, cut to its first `width` characters when longer.
std::string pad_to_width(std::string_view text, std::size_t width);

// Fixed-point with `decimals` digits after the point ("0", "0.0", ... ).
std::string format_fixed(double value, int decimals);
// Scientific with one digit, `decimals` digits after the point, e, sign and
// at least two exponent digits ("1.500000e+00" with six).
std::string format_scientific(double value, int decimals);
// The pattern "0.0000e+00" (format_scientific with four decimals), a value
// that rounds to zero written without a minus sign.
std::string format_e4(double value);
// Shortest text that reads back as the same double, with a point.
std::string format_shortest(double value);

// Lines written into Occam2D files end with CR LF.
inline constexpr const char* crlf = "\r\n";

// The text after the first colon of a labelled line, trimmed; the whole line
// trimmed when it has no colon.
std::string value_after_colon(std::string_view line);
// The label of a labelled line: the text before its first colon, trimmed and
// in capitals; empty when the line has no colon.
std::string label_of(std::string_view line);

}  // namespace occam::formats
