/*
 * Reads a raw data file as a sequence of blocks and a station file as a list of positions, and
 * turns one reading into the survey's value table. read_zonge_raw() decodes and splits the text,
 * then RawReader walks it once, block by block: an operator header sets the dipole length that the
 * data blocks after it carry. A data block fills tables by harmonic and row, from which
 * pair_rows() builds its readings. fill_zonge_reading() then works on such a block and reading.
 * The first fault stops the walk, and the blocks finished before it stay in the output.
 */
#include "import/zonge_raw.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/text_helpers.h"

namespace importer {

namespace {

using survey_db::missing_value;

// A missing value is marked by a number rather than a flag, so a table cell that may be unfilled
// has to pass this test before it enters arithmetic.
bool present(float v) { return v > survey_db::present_threshold_displays; }

bool ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A number by the file's fixed rule, whatever the user's locale: apart
// from blanks around it, an optional sign, digits with at most one point
// (at least one digit), and optionally an exponent (E or D, optional sign,
// digits). Too large for a double is not a number either.
bool fixed_number(const QString& text, double& value) {
    const QString t = base::trim_blanks(text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    // Digits on both sides of the point go into one count, so "12.", ".5" and "1.5" pass, while
    // "." or a lone sign ends with a count of 0.
    int digits = 0;
    while (i < n && ascii_digit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && ascii_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        int exponent_digits = 0;
        while (i < n && ascii_digit(t[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    if (i != n) return false;
    QString c = t;
    c.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('E'));
    bool ok = false;
    // From here on value is written even if the function then returns false, so a caller must not
    // use it after a refusal.
    value = c.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool all_digits(const QString& t) {
    // The callers rely on an empty text being refused: it catches a date part or a seconds
    // fraction that is there but empty.
    if (t.isEmpty()) return false;
    for (const QChar c : t)
        if (!ascii_digit(c)) return false;
    return true;
}

bool is_blank(const QString& line) {
    // A line without characters passes as well, since the loop finds nothing against it. A tab is
    // not a blank here.
    for (const QChar c : line)
        if (c != ' ') return false;
    return true;
}

int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, because it indexes the table. February has 28 days in
    // 1900 and 29 in 2000.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Year, month and day texts of all digits that make a date of the calendar.
bool valid_date(const QString& year, const QString& month, const QString& day) {
    if (!all_digits(year) || !all_digits(month) || !all_digits(day)) return false;
    // The length limits keep toInt() within range, and the month is tested before days_in_month()
    // gets it. A two-digit year is taken as it stands: 98 is the year 98 in the leap-year test.
    if (year.size() > 4 || month.size() > 2 || day.size() > 2) return false;
    const int y = year.toInt(), m = month.toInt(), d = day.toInt();
    return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// A time of day: hours (one or two digits, 0 to 23), minutes and optionally
// seconds (two digits each, 0 to 59, seconds with an optional fraction).
bool valid_time(const QString& t) {
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return false;
    if (!all_digits(parts[0]) || parts[0].size() > 2 || parts[0].toInt() > 23) return false;
    // Minutes need both digits, so "7:05" passes and "7:5" does not.
    if (parts[1].size() != 2 || !all_digits(parts[1]) || parts[1].toInt() > 59) return false;
    if (parts.size() == 3) {
        // "15.25" splits into "15" and "25" and passes; "15." leaves an empty second part and is
        // refused.
        const QStringList s = parts[2].split(QLatin1Char('.'));
        if (s.size() > 2 || s[0].size() != 2 || !all_digits(s[0]) || s[0].toInt() > 59)
            return false;
        if (s.size() == 2 && !all_digits(s[1])) return false;
    }
    return true;
}

// Characters `from` (from 1) to `to` of a line as read; shorter where the
// line ends earlier, empty past its end.
QString columns(const QString& line, int from, int to) { return line.mid(from - 1, to - from + 1); }

QString quoted(const QString& text) {
    return QLatin1Char('\'') + base::trim_blanks(text) + QLatin1Char('\'');
}

// The next part of a text cut at blanks (several blanks are one
// separator); the rest, trimmed, stays in `rest`.
QString cut_at_blank(QString& rest) {
    // Trimming first keeps a leading blank from yielding an empty part: " 7  Ex 12" returns "7"
    // and leaves "Ex 12". An empty result means that nothing was left.
    rest = base::trim_blanks(rest);
    const qsizetype p = rest.indexOf(QLatin1Char(' '));
    QString part = p < 0 ? rest : rest.left(p);
    rest = p < 0 ? QString() : base::trim_blanks(rest.mid(p + 1));
    return part;
}

// The file's text in lines (LF, CR LF or a lone CR end a line), with the
// number of characters read once each line is read.
struct Lines {
    std::vector<QString> text;
    // Entry i belongs to text[i]. It counts characters of the decoded text, not bytes, and
    // includes the line end: "ab", CR LF, "cd" gives 4 and 6.
    std::vector<qsizetype> end;
    qsizetype length = 0;
};

Lines split_lines(const QString& text) {
    Lines out;
    const qsizetype n = text.size();
    out.length = n;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == '\n' || c == '\r') {
            out.text.push_back(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            out.end.push_back(i + 1);
            start = i + 1;
        }
    }
    // A last line without a line end still counts. When the text ends with a line end, start
    // equals n and no empty line is added.
    if (start < n) {
        out.text.push_back(text.mid(start));
        out.end.push_back(n);
    }
    return out;
}

// One instance reads one file from front to back. It keeps references to the lines, the output and
// the problem, so all three must outlive it. A parsing method returns false after fail() has
// recorded the fault, and its callers pass that false up to run().
class RawReader {
  public:
    RawReader(const Lines& lines, ZongeRawFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    bool run() {
        while (true) {
            // Between blocks: empty lines, lines of blanks and lines indented
            // by four blanks are passed over.
            QString number_line;
            int number_no = 0;
            bool found = false;
            while (next(number_line, number_no)) {
                if (!is_blank(number_line) && !number_line.startsWith(QLatin1String("    "))) {
                    found = true;
                    break;
                }
            }
            if (!found) return true;
            // The line after the number line is taken as the type line whatever it holds, even
            // when it is empty. The number line itself is not parsed; only its position goes on to
            // block().
            QString type_line;
            int type_no = 0;
            // A block number line that is the last line of the file is
            // ignored.
            if (!next(type_line, type_no)) return true;
            if (!block(number_no, type_line, type_no)) return false;
        }
    }

  private:
    bool next(QString& line, int& no) {
        if (pos_ >= lines_.text.size()) return false;
        line = lines_.text[pos_];
        // The position is raised before it is stored, so no counts from 1 while pos_ already
        // points at the next line. At the end of the file, line and no keep their old values.
        no = static_cast<int>(++pos_);
        return true;
    }
    bool at_end() const { return pos_ >= lines_.text.size(); }
    // Before the first read there is no previous entry to look up, hence the test for 0.
    qsizetype read_so_far() const { return pos_ == 0 ? 0 : lines_.end[pos_ - 1]; }

    bool fail(int line, const QString& what) {
        // The result is false in every case, so that a caller can record the fault and leave in
        // one statement.
        problem_.line = line;
        problem_.what = what;
        return false;
    }
    void skip(int line, const QString& why) { out_.skipped.push_back({line, why}); }

    // `what` is a number; its value into `v` (single precision when
    // `single`).
    bool number(const QString& text, int no, const QString& what, double& v, bool single = true) {
        // The tests run from missing to unreadable to too large, so the message names the first
        // cause that applies. With single set to false the float limit is left out: "1E39" is then
        // accepted.
        if (base::trim_blanks(text).isEmpty())
            return fail(no, what + QStringLiteral(" is missing"));
        if (!fixed_number(text, v))
            return fail(
                no, what + QLatin1Char(' ') + quoted(text) + QStringLiteral(" is not a number"));
        if (single && std::fabs(v) > double(FLT_MAX))
            return fail(no,
                        what + QLatin1Char(' ') + quoted(text) + QStringLiteral(" is too large"));
        return true;
    }
    bool number(const QString& text, int no, const QString& what) {
        double v = 0;
        return number(text, no, what, v);
    }
    // A value field: a number, optionally with a unit suffix.
    bool value(const QString& field, int no, const QString& what, float& v) {
        if (base::trim_blanks(field).isEmpty())
            return fail(no, what + QStringLiteral(" is missing"));
        // unit_multiplier() cuts the suffix off this copy, and field stays whole for the messages.
        // "12.5m" becomes 12.5 times 0.001, which is 0.0125. The float limit is tested after the
        // multiplication because a "k" can push a value past it.
        QString text = field;
        const double multiplier = unit_multiplier(text);
        double d = 0;
        if (!fixed_number(text, d))
            return fail(no, what + QLatin1Char(' ') + quoted(field) +
                                QStringLiteral(" is not a number (with an optional unit u, m or "
                                               "k)"));
        d *= multiplier;
        if (std::fabs(d) > double(FLT_MAX))
            return fail(no,
                        what + QLatin1Char(' ') + quoted(field) + QStringLiteral(" is too large"));
        v = static_cast<float>(d);
        return true;
    }
    // A channel number of a data section: a whole number from 0 to 64.
    bool data_channel(const QString& text, int no, const QString& line_kind, int& channel) {
        double v = 0;
        if (!number(text, no, QStringLiteral("the channel number of the ") + line_kind, v))
            return false;
        // Rounding comes before the range test, so 64.3 is taken as channel 64. The test is what
        // allows the number to index row_of_channel_.
        const double c = base::round_half_even(v);
        if (c < 0 || c > zonge_max_channel)
            return fail(no, QStringLiteral("the channel number ") + quoted(text) +
                                QStringLiteral(" of the ") + line_kind +
                                QStringLiteral(" is outside 0 to ") +
                                QString::number(zonge_max_channel));
        channel = static_cast<int>(c);
        return true;
    }
    bool fields_of(QString rest, int no, const QString& line_kind, std::vector<QString>& fields) {
        int count = 0;
        base::split_delimited_line(count, rest, QStringLiteral(" "), fields);
        if (count > zonge_max_fields)
            return fail(no, QStringLiteral("the ") + line_kind + QStringLiteral(" holds ") +
                                QString::number(count) + QStringLiteral(" fields; at most ") +
                                QString::number(zonge_max_fields) + QStringLiteral(" are read"));
        return true;
    }

    // ---- blocks -------------------------------------------------------------

    enum class Kind { csamt, amt, sync, cr, rip, tdip, tem, other };

    static Kind kind_of(const QString& t) {
        // The match respects case and starts at column 1, so "csamt" or an indented "CSAMT" falls
        // through to the kind other.
        if (t.startsWith(QLatin1String("CSHA")) || t.startsWith(QLatin1String("CSAM")))
            return Kind::csamt;
        if (t.startsWith(QLatin1String("AMT"))) return Kind::amt;
        if (t.startsWith(QLatin1String("SYNC"))) return Kind::sync;
        if (t.startsWith(QLatin1String("CR"))) return Kind::cr;
        if (t.startsWith(QLatin1String("RIP"))) return Kind::rip;
        if (t.startsWith(QLatin1String("TDIP"))) return Kind::tdip;
        if (t.startsWith(QLatin1String("TEM")) || t.startsWith(QLatin1String("NANO")))
            return Kind::tem;
        return Kind::other;
    }

    bool block(int number_no, const QString& type_line, int type_no) {
        const Kind kind = kind_of(type_line);
        QString line3;
        int no3 = 0;
        switch (kind) {
            case Kind::other:
                // Only the number and type lines have been read at this point, so run() goes on
                // with the third line of the block and looks for a number line from there.
                skip(number_no, QStringLiteral("block of another kind"));
                return true;
            case Kind::sync:
            case Kind::cr:
            case Kind::rip:
            case Kind::tdip:
            case Kind::tem: {
                // The list is indexed by the value of Kind, so its order must follow the enum. The
                // two empty entries stand for csamt and amt, which do not come here.
                static const char* const names[] = {"",
                                                    "",
                                                    "SYNC block",
                                                    "complex resistivity block",
                                                    "reference-phase IP block",
                                                    "time-domain IP block",
                                                    "time-domain EM block"};
                // The result is not needed: when there is no third line, run() meets the end of
                // the file at its next read.
                next(line3, no3);
                skip(number_no, QLatin1String(names[static_cast<int>(kind)]));
                return true;
            }
            case Kind::csamt:
            case Kind::amt:
                break;
        }
        const bool amt = kind == Kind::amt;
        const QString kind_name = amt ? QStringLiteral("AMT") : QStringLiteral("CSAMT");
        if (!next(line3, no3))
            return fail(type_no, QStringLiteral("the file ends after the block type line of the ") +
                                     kind_name + QStringLiteral(" block of line ") +
                                     QString::number(number_no));
        // System checks and calibrations are sorted out before the type line is checked, so a
        // faulty date or voltage in one of them does not stop the file.
        if (line3.contains(QLatin1String("ISys"))) {
            skip(number_no, QStringLiteral("system check"));
            return true;
        }
        if (line3.contains(QLatin1String("ICal"))) {
            skip(number_no, QStringLiteral("calibration"));
            return true;
        }
        bool x_block = false;
        if (!check_type_line(type_line, type_no, x_block)) return false;
        if (line3.startsWith(QLatin1String("OPER")))
            return operator_header(number_no, line3, no3, x_block);
        // A data block takes its dipole length from an operator header. One that comes too early
        // is skipped rather than stored with the starting value of dipole_length_.
        if (!operator_header_seen_) {
            skip(number_no, QStringLiteral("data block before the first operator header"));
            return true;
        }
        return data_block(number_no, amt, x_block, line3, no3);
    }

    bool check_type_line(const QString& line, int no, bool& x_block) {
        // The length test protects the look at column 9 below. A line of exactly 9 characters gets
        // past it and then fails in the first cut.
        if (line.size() < 9)
            return fail(no, QStringLiteral("the block type line ") + quoted(line) +
                                QStringLiteral(" is shorter than 9 characters"));
        x_block = line[8] == 'X' || line[8] == 'x';
        QString rest = base::trim_blanks(line.mid(9));
        // Each part ends at its separator; the rest, trimmed, goes on.
        auto cut = [&](QChar separator, const char* part, QString& out) {
            const qsizetype p = rest.indexOf(separator);
            if (p < 0)
                return fail(no, QStringLiteral("the block type line ends inside its ") +
                                    QLatin1String(part) +
                                    QStringLiteral("; from column 10 it gives the date "
                                                   "(year-month-day), time, voltage and "
                                                   "configuration, separated by blanks"));
            // "98-07-15 12:30:00 12.6V AB" is cut into "98", "07", "15", "12:30:00" and "12.6V".
            // The last cut needs a blank after the voltage, and the rest has been trimmed, so a
            // line that ends with the voltage is refused.
            out = rest.left(p);
            rest = base::trim_blanks(rest.mid(p + 1));
            return true;
        };
        QString year, month, day, time, voltage;
        if (!cut('-', "date", year) || !cut('-', "date", month) || !cut(' ', "date", day) ||
            !cut(' ', "time", time) || !cut(' ', "voltage", voltage))
            return false;
        const QString date = year + '-' + month + '-' + day;
        if (!valid_date(year, month, day))
            return fail(no, QStringLiteral("the date ") + quoted(date) +
                                QStringLiteral(" of the block type line is not a date "
                                               "(year-month-day)"));
        if (!valid_time(time))
            return fail(no, QStringLiteral("the time ") + quoted(time) +
                                QStringLiteral(" of the block type line is not a time of day"));
        double v = 0;
        // The last character is split off as the unit, so "12.6V" is tested as "12.6". The number
        // is only checked, not kept.
        if (voltage.size() < 2 || !fixed_number(voltage.left(voltage.size() - 1), v))
            return fail(no, QStringLiteral("the voltage ") + quoted(voltage) +
                                QStringLiteral(" of the block type line is not a number "
                                               "followed by its unit"));
        return true;
    }

    // Operator header: line 3 begins "OPER".
    bool operator_header(int number_no, const QString& oper, int oper_no, bool x_block) {
        ++out_.operator_headers;
        // An X header is counted and its spacing is taken, but it does not by itself let data
        // blocks through.
        if (!x_block) operator_header_seen_ = true;
        // "TX ID" in columns 11 to 15 marks a header whose A spacing sits five columns further
        // left.
        const bool short_layout =
            columns(oper, 11, 15).compare(QLatin1String("TX ID"), Qt::CaseInsensitive) == 0;
        const QString spacing = short_layout ? columns(oper, 27, 33) : columns(oper, 32, 38);
        const QString where = short_layout
                                  ? QStringLiteral(" (columns 27-33 of the operator line)")
                                  : QStringLiteral(" (columns 32-38 of the operator line)");
        double a = 0;
        if (!number(spacing, oper_no, QStringLiteral("the A spacing") + where, a)) return false;
        // The comparison is made in single precision, as the value is stored: 1E-60 is above 0 as
        // a double but becomes 0 as a float.
        if (!(static_cast<float>(a) > 0.0f))
            return fail(oper_no, QStringLiteral("the A spacing ") + quoted(spacing) + where +
                                     QStringLiteral(" is not above 0"));
        dipole_length_ = static_cast<float>(a);

        QString line;
        int no = 0;
        if (!next(line, no))
            return fail(oper_no, QStringLiteral("the file ends inside the operator header of "
                                                "line ") +
                                     QString::number(number_no));
        // The channel list, up to the next block number line (left for the
        // block loop) or the end of the file.
        int channel_lines = 0;
        while (!at_end()) {
            const QString& peek = lines_.text[pos_];
            double v = 0;
            // The line is only looked at, not taken, so that run() still finds it as the number
            // line of the next block. "0012" ends the list; a channel line does not, as it holds
            // more than one number.
            if (base::rtrim_blanks(peek).size() == 4 && fixed_number(peek, v)) break;
            next(line, no);
            if (line.contains(QLatin1String("ROBUST"), Qt::CaseInsensitive)) continue;
            if (line.contains(QLatin1String("EPROM"))) continue;
            if (is_blank(line)) continue;
            // Only lines that got past the tests above count towards the limit.
            if (++channel_lines > zonge_max_rows)
                return fail(no, QStringLiteral("the channel list holds more than ") +
                                    QString::number(zonge_max_rows) +
                                    QStringLiteral(" channel lines"));
            if (!channel_list_line(line, no)) return false;
        }
        return true;
    }

    // Walks through seven parts separated by blanks: channel number, type, sensor, label, serial
    // number, label and value. The line is only checked; nothing from it is stored.
    bool channel_list_line(const QString& line, int no) {
        QString rest = base::trim_blanks(line);
        const qsizetype notch = rest.indexOf(QLatin1String("Notch "));
        // The blank after "Notch" would split one part into two and shift those behind it, so
        // "Notch 60" becomes "Notch+60".
        if (notch >= 0) rest[notch + 5] = '+';
        const QString channel = cut_at_blank(rest);
        double c = 0;
        if (!number(channel, no, QStringLiteral("the channel number of the channel list line"), c))
            return false;
        const double whole = base::round_half_even(c);
        if (whole < 0 || whole >= zonge_channel_list_limit)
            return fail(no, QStringLiteral("Invalid channel number ") + channel +
                                QStringLiteral(" encountered : ") + rest +
                                QStringLiteral(" on line : ") + QString::number(no));
        const QString type = cut_at_blank(rest);
        if (type == QLatin1String("NanoTEM")) {
            // Jumping to "S/N" passes over whatever stands between it and the type, and makes it
            // the label that the next cut removes. Without it the rest is emptied, and the serial
            // number is then reported as missing.
            const qsizetype sn = rest.indexOf(QLatin1String("S/N"));
            rest = sn < 0 ? QString() : rest.mid(sn);
        } else {
            cut_at_blank(rest);  // the sensor
        }
        cut_at_blank(rest);  // a label
        if (!number(cut_at_blank(rest), no,
                    QStringLiteral("the serial number (part 5 of the channel list line)")))
            return false;
        cut_at_blank(rest);  // a label
        return number(cut_at_blank(rest), no,
                      QStringLiteral("the passed value (part 7 of the channel list line)"));
    }

    // ---- data blocks ----------------------------------------------------------

    bool data_block(int number_no, bool amt, bool x_block, const QString& tx, int tx_no) {
        // Both locations must be numbers for the block to be accepted, but neither is stored.
        if (!number(columns(tx, 4, 11), tx_no,
                    QStringLiteral("the transmitter location (columns 4-11 of the transmitter "
                                   "line)")) ||
            !number(columns(tx, 16, 23), tx_no,
                    QStringLiteral("the receiver location (columns 16-23 of the transmitter "
                                   "line)")))
            return false;
        QString base_line;
        int base_no = 0;
        if (!next(base_line, base_no))
            return fail(tx_no, QStringLiteral("the file ends inside the data block of line ") +
                                   QString::number(number_no));
        double base = 0;
        if (!number(columns(base_line, 1, 4), base_no,
                    QStringLiteral("the base frequency (columns 1-4 of the base-frequency line)"),
                    base))
            return false;
        if (!(static_cast<float>(base) > 0.0f))
            return fail(base_no, QStringLiteral("the base frequency ") +
                                     quoted(columns(base_line, 1, 4)) +
                                     QStringLiteral(" is not above 0"));
        struct Column {
            int from, to;
            const char* what;
        };
        // The two tables name the columns of the base-frequency line that must hold numbers, by
        // kind of block. Each text leaves its bracket open; check_columns closes it when it builds
        // the message.
        static const Column amt_columns[] = {{9, 13, "the number of bursts (columns 9-13"},
                                             {22, 23, "the number of stacks (columns 22-23"},
                                             {31, 34, "the number of samples (columns 31-34"}};
        static const Column csamt_columns[] = {{9, 14, "the number of cycles (columns 9-14"},
                                               {28, 32, "the transmitter current (columns 28-32"}};
        const auto check_columns = [&](const auto& list) {
            for (const Column& c : list)
                if (!number(columns(base_line, c.from, c.to), base_no,
                            QLatin1String(c.what) + QStringLiteral(" of the base-frequency line)")))
                    return false;
            return true;
        };
        if (!(amt ? check_columns(amt_columns) : check_columns(csamt_columns))) return false;

        ZongeDataBlock b;
        b.first_line = number_no;
        b.amt = amt;
        b.x_block = x_block;
        b.base_frequency = static_cast<float>(base);
        b.dipole_length = dipole_length_;
        // A CSAMT block starts with harmonic 1, so channel lines alone are enough for readings,
        // and a RHO line replaces the list. An AMT block starts with none and collects its
        // harmonics from the frequency lines.
        if (!amt) b.harmonics.push_back(1.0f);
        if (!data_section(b)) return false;
        if (!pair_rows(b)) return false;
        // pair_rows() reads no lines, so the offset lies just behind the line that ended the
        // section. The block is added only now, after both steps have succeeded; a fault in it
        // therefore leaves just the whole blocks before it.
        b.end_offset = read_so_far();
        out_.blocks.push_back(std::move(b));
        return true;
    }

    // The value tables of one data block: harmonic 1 to 8 by row 0 to 64
    // (row 0 takes the values of a channel the block's channel lines did
    // not give; it is never stored).
    using Table = std::array<std::array<float, zonge_max_channel + 1>, zonge_max_harmonics + 1>;

    bool data_section(ZongeDataBlock& b) {
        // The tables are members used by one block after the other. Clearing them makes a cell
        // this block does not give read as missing instead of showing the value of an earlier
        // block.
        for (Table* t : {&phase_, &resistivity_, &impedance_phase_})
            for (auto& h : *t) h.fill(missing_value);
        // Every channel points to row 0 until channel_line() enters its row.
        row_of_channel_.fill(0);
        // In state 1 a line is read as a channel line, in state 2 as one below a RHO line and in
        // state 3 as one below a HARMONICS line. The heading lines switch the state.
        int state = 1;
        int current_row = 0;
        QString line;
        int no = 0;
        std::vector<QString> fields;
        while (next(line, no)) {
            // Only a line without any characters ends the section here; a line of blanks goes on
            // to the parser of the current state.
            if (line.isEmpty()) return true;
            const QString up = line.toUpper();
            if (up.contains(QLatin1String("RHO"))) {
                state = 2;
                // In an AMT block each RHO line opens the section of the next row, so the second
                // one belongs to the second channel line. In a CSAMT block the count has no
                // effect, since resistivity_line() sets the row from the channel number.
                ++current_row;
                if (!b.amt && !rho_line(b, line, no)) return false;
                continue;
            }
            if (up.contains(QLatin1String("HARMONICS"))) {
                state = 3;
                current_row = 1;
                continue;
            }
            if (state == 1) {
                if (!channel_line(b, line, no, fields)) return false;
            } else if (state == 2) {
                if (b.amt) {
                    if (!frequency_line(b, line, no, current_row, fields)) return false;
                } else if (!resistivity_line(b, line, no, current_row, fields)) {
                    return false;
                }
            } else {
                if (!harmonics_line(b, line, no, current_row, fields)) return false;
                // The harmonics line of the last row ends the section.
                if (current_row == static_cast<int>(b.rows.size())) return true;
            }
        }
        return true;  // the end of the file ends the section
    }

    // A CSAMT RHO line lists the block's harmonics: "RHO 1 RHO 3 RHO 5".
    bool rho_line(ZongeDataBlock& b, const QString& line, int no) {
        // The harmonic 1 set at the start of the block is dropped. The line is then read as pairs
        // of word and number: "RHO 1 RHO 3 RHO 5" puts 1, 3 and 5 at the table positions 1, 2 and
        // 3.
        b.harmonics.clear();
        QString rest = line;
        while (rest.contains(QLatin1String("RHO"), Qt::CaseInsensitive)) {
            base::next_token(rest);
            const QString h = base::next_token(rest);
            double v = 0;
            if (!number(h, no, QStringLiteral("the harmonic number after RHO"), v)) return false;
            if (!(v > 0))
                return fail(no, QStringLiteral("the harmonic number ") + quoted(h) +
                                    QStringLiteral(" after RHO is not above 0"));
            // The tables end at position zonge_max_harmonics, so one more harmonic would be
            // written past them.
            if (b.harmonics.size() == zonge_max_harmonics)
                return fail(no, QStringLiteral("the RHO line lists more than ") +
                                    QString::number(zonge_max_harmonics) +
                                    QStringLiteral(" harmonics"));
            b.harmonics.push_back(static_cast<float>(v));
        }
        return true;
    }

    bool channel_line(ZongeDataBlock& b, const QString& line, int no,
                      std::vector<QString>& fields) {
        const QString kind = QStringLiteral("channel line");
        QString rest = line;
        // An X in column 2 would stick to the channel number, so "1X Ex" is read as "1  Ex". In an
        // X block the second character is blanked whatever it is.
        if (rest.size() >= 2 && (b.x_block || rest[1] == 'X' || rest[1] == 'x')) rest[1] = ' ';
        const QString channel_text = base::next_token(rest);
        int channel = 0;
        if (!data_channel(channel_text, no, kind, channel)) return false;
        if (static_cast<int>(b.rows.size()) == zonge_max_rows)
            return fail(no, QStringLiteral("the data block holds more than ") +
                                QString::number(zonge_max_rows) + QStringLiteral(" channel lines"));
        const QString type = base::trim_blanks(base::next_token(rest));
        if (!fields_of(rest, no, kind, fields)) return false;
        if (fields.size() < 8)
            return fail(no, QStringLiteral("the channel line holds ") +
                                QString::number(fields.size()) +
                                QStringLiteral(" fields after its channel number and type; it "
                                               "needs 8 (station, magnitude, phase, "
                                               "resistivity, gain, error, self potential, "
                                               "contact resistance)"));
        // Rows count from 1 in the tables and from 0 in b.rows, so the new row's table index is
        // one above its place in the list.
        const int row = static_cast<int>(b.rows.size()) + 1;
        double station = 0;
        float magnitude = 0, phase = 0, rho = 0, unused = 0;
        // The station is kept as a double, so the float limit is switched off for it. The
        // magnitude is checked but not stored.
        if (!number(fields[0], no, QStringLiteral("the station (field 1 of the channel line)"),
                    station, false) ||
            !value(fields[1], no, QStringLiteral("the magnitude (field 2 of the channel line)"),
                   magnitude) ||
            !value(fields[2], no, QStringLiteral("the phase (field 3 of the channel line)"),
                   phase) ||
            !value(fields[3], no, QStringLiteral("the resistivity (field 4 of the channel line)"),
                   rho))
            return false;
        const QString gain = fields[4];
        double gain_value = 0;
        // The last character is cut off before the test, so "2I" is tested as "2". The gain is not
        // kept.
        if (gain.size() < 2 || !fixed_number(gain.left(gain.size() - 1), gain_value))
            return fail(no, QStringLiteral("the gain (field 5 of the channel line) ") +
                                quoted(gain) +
                                QStringLiteral(" is not a number followed by I or O"));
        if (!value(fields[5], no,
                   QStringLiteral("the standard error (field 6 of the channel line)"), unused) ||
            !value(fields[6], no,
                   QStringLiteral("the self potential (field 7 of the channel line)"), unused) ||
            !value(fields[7], no,
                   QStringLiteral("the contact resistance (field 8 of the channel line)"), unused))
            return false;
        if (fields.size() > 8 &&
            !number(fields[8], no,
                    QStringLiteral("the external gain (field 9 of the channel line)")))
            return false;
        // Nothing is stored until the whole line has passed. The values go to harmonic position 1,
        // where a later resistivity, frequency or harmonics line may replace them.
        phase_[1][static_cast<size_t>(row)] = phase;
        resistivity_[1][static_cast<size_t>(row)] = rho;
        b.rows.push_back({no, channel, type, station});
        // When a channel occurs twice, the later row takes over its number, and the resistivity
        // and harmonics lines of that channel fill the later row.
        row_of_channel_[static_cast<size_t>(channel)] = row;
        return true;
    }

    // The head of a line that gives a channel a pair of values at each
    // harmonic: its channel number (the current row becomes that channel's)
    // and at least two fields per harmonic after it.
    bool channel_and_pairs(const ZongeDataBlock& b, const QString& line, int no,
                           const QString& kind, int& current_row, std::vector<QString>& fields) {
        QString rest = line;
        int channel = 0;
        if (!data_channel(base::next_token(rest), no, kind, channel)) return false;
        // A channel without a channel line gives row 0. Its values are still checked, but they
        // land in a row that pair_rows() does not read.
        current_row = row_of_channel_[static_cast<size_t>(channel)];
        if (!fields_of(rest, no, kind, fields)) return false;
        const int n = static_cast<int>(b.harmonics.size());
        // With 3 harmonics 6 fields are required. This holds for the resistivity line too, which
        // then uses only the first 3.
        if (static_cast<int>(fields.size()) < 2 * n)
            return fail(no, QStringLiteral("the ") + kind + QStringLiteral(" holds ") +
                                QString::number(fields.size()) +
                                QStringLiteral(" fields after its channel number; it needs ") +
                                QString::number(2 * n) + QStringLiteral(" for ") +
                                QString::number(n) + QStringLiteral(" harmonics"));
        return true;
    }

    // CSAMT: a channel's resistivity at each harmonic of the RHO line.
    bool resistivity_line(ZongeDataBlock& b, const QString& line, int no, int& current_row,
                          std::vector<QString>& fields) {
        if (!channel_and_pairs(b, line, no, QStringLiteral("resistivity line"), current_row,
                               fields))
            return false;
        const int n = static_cast<int>(b.harmonics.size());
        // k is the place in the list of harmonics, not the harmonic number: after "RHO 1 RHO 3"
        // the second field belongs to harmonic 3 and goes to position 2.
        for (int k = 1; k <= n; ++k) {
            float v = 0;
            if (!value(fields[static_cast<size_t>(k - 1)], no,
                       QStringLiteral("the resistivity of harmonic ") + QString::number(k) +
                           QStringLiteral(" (field ") + QString::number(k) + QLatin1Char(')'),
                       v))
                return false;
            resistivity_[static_cast<size_t>(k)][static_cast<size_t>(current_row)] = v;
        }
        return true;
    }

    // AMT: one frequency of the row of the RHO line before it.
    bool frequency_line(ZongeDataBlock& b, const QString& line, int no, int row,
                        std::vector<QString>& fields) {
        const QString kind = QStringLiteral("frequency line");
        // The row is the count of RHO lines, which the number of channel lines does not limit, so
        // it is checked before it indexes the tables.
        if (row > zonge_max_channel)
            return fail(no, QStringLiteral("the frequency line belongs to RHO section ") +
                                QString::number(row) +
                                QStringLiteral("; a data block holds at "
                                               "most ") +
                                QString::number(zonge_max_channel));
        QString rest = line;
        const QString frequency_text = base::next_token(rest);
        double frequency = 0;
        if (!number(frequency_text, no, QStringLiteral("the frequency of the frequency line"),
                    frequency))
            return false;
        if (!fields_of(rest, no, kind, fields)) return false;
        if (fields.size() < 6)
            return fail(no, QStringLiteral("the frequency line holds ") +
                                QString::number(fields.size()) +
                                QStringLiteral(" fields after its frequency; it needs 6"));
        float v[6];
        // All six fields must be numbers, although only the third (resistivity) and the fifth
        // (impedance phase) are stored below.
        for (int k = 0; k < 6; ++k)
            if (!value(fields[static_cast<size_t>(k)], no,
                       QStringLiteral("field ") + QString::number(k + 1) +
                           QStringLiteral(" of the frequency line"),
                       v[k]))
                return false;
        // The harmonic of the frequency: the first listed entry equal to it,
        // or a new entry at the end of the list.
        const double h = base::round_half_even(frequency / double(b.base_frequency));
        if (h < 1)
            return fail(no, QStringLiteral("the frequency ") + quoted(frequency_text) +
                                QStringLiteral(" is below half the base frequency ") +
                                QString::number(double(b.base_frequency)) +
                                QStringLiteral(": it is no harmonic of it"));
        const auto hf = static_cast<float>(h);
        int index = -1;
        // Comparing floats exactly works because both sides are whole numbers made the same way.
        // The list is shared by all rows: at base 4, a first row with 4 and 8 lists the harmonics
        // 1 and 2, and a second row that starts at 8 still stores at position 2.
        for (size_t k = 0; k < b.harmonics.size() && index < 0; ++k)
            if (b.harmonics[k] == hf) index = static_cast<int>(k);
        if (index < 0) {
            if (b.harmonics.size() == zonge_max_harmonics)
                return fail(no, QStringLiteral("the frequency ") + quoted(frequency_text) +
                                    QStringLiteral(" is a ") +
                                    QString::number(zonge_max_harmonics + 1) +
                                    QStringLiteral("th frequency of the data block; a block "
                                                   "holds at most ") +
                                    QString::number(zonge_max_harmonics));
            b.harmonics.push_back(hf);
            index = static_cast<int>(b.harmonics.size()) - 1;
        }
        // The index into the list counts from 0, the table position from 1.
        resistivity_[static_cast<size_t>(index + 1)][static_cast<size_t>(row)] = v[2];
        impedance_phase_[static_cast<size_t>(index + 1)][static_cast<size_t>(row)] = v[4];
        return true;
    }

    // Magnitude and phase of a channel at each harmonic.
    bool harmonics_line(ZongeDataBlock& b, const QString& line, int no, int& current_row,
                        std::vector<QString>& fields) {
        if (!channel_and_pairs(b, line, no, QStringLiteral("harmonics line"), current_row, fields))
            return false;
        const int n = static_cast<int>(b.harmonics.size());
        for (int k = 1; k <= n; ++k) {
            float magnitude = 0, phase = 0;
            // Harmonic k takes the fields 2k-1 and 2k, so harmonic 2 reads the third and the
            // fourth. The magnitude is only checked; the phase of position 1 replaces the one from
            // the channel line.
            if (!value(fields[static_cast<size_t>(2 * k - 2)], no,
                       QStringLiteral("the magnitude of harmonic ") + QString::number(k) +
                           QStringLiteral(" (field ") + QString::number(2 * k - 1) +
                           QLatin1Char(')'),
                       magnitude) ||
                !value(fields[static_cast<size_t>(2 * k - 1)], no,
                       QStringLiteral("the phase of harmonic ") + QString::number(k) +
                           QStringLiteral(" (field ") + QString::number(2 * k) + QLatin1Char(')'),
                       phase))
                return false;
            phase_[static_cast<size_t>(k)][static_cast<size_t>(current_row)] = phase;
        }
        return true;
    }

    // Pairs every electric row with the first row of its partner type after
    // it: Ex with Hy, Ey with Hx.
    bool pair_rows(ZongeDataBlock& b) {
        // A block without channel lines is no fault: it is kept, with no readings.
        if (b.rows.empty()) return true;
        const int n = static_cast<int>(b.harmonics.size());
        // Only an AMT block can have an empty list here, because a CSAMT block starts with one
        // harmonic and its RHO line puts in at least one.
        if (n == 0)
            return fail(b.first_line, QStringLiteral("the AMT data block of line ") +
                                          QString::number(b.first_line) +
                                          QStringLiteral(" has channel lines but no frequency "
                                                         "lines"));
        const int rows = static_cast<int>(b.rows.size());
        for (int i = 0; i < rows; ++i) {
            const ZongeRow& e = b.rows[static_cast<size_t>(i)];
            QString partner;
            if (e.type == QLatin1String("Ex"))
                partner = QStringLiteral("Hy");
            else if (e.type == QLatin1String("Ey"))
                partner = QStringLiteral("Hx");
            else
                continue;
            // The search runs forward only and does not use up the partner: in the order Ex, Ex,
            // Hy both Ex rows are paired with the one Hy. An Hy that stands only before its Ex
            // makes the block fail.
            int j = i + 1;
            while (j < rows && b.rows[static_cast<size_t>(j)].type != partner) ++j;
            if (j == rows)
                return fail(e.line, QStringLiteral("the ") + e.type + QStringLiteral(" channel ") +
                                        QString::number(e.channel) + QStringLiteral(" has no ") +
                                        partner +
                                        QStringLiteral(" channel after it in its data block"));
            ZongeReading r;
            // row and partner index b.rows from 0, whereas ri and rj below are the same rows in
            // the tables, counted from 1.
            r.row = i;
            r.partner = j;
            r.data_type = e.type + partner;
            r.station = e.station;
            const auto ri = static_cast<size_t>(i + 1), rj = static_cast<size_t>(j + 1);
            for (int k = 1; k <= n; ++k) {
                const auto kk = static_cast<size_t>(k);
                r.resistivity.push_back(resistivity_[kk][ri]);
                // AMT frequency lines give the impedance phase directly. For CSAMT it is formed
                // from the phases of the two channels, and only when both were given, since the
                // mark for a missing value would otherwise enter the difference.
                if (b.amt) {
                    r.impedance_phase.push_back(impedance_phase_[kk][ri]);
                } else {
                    float pe = phase_[kk][ri], ph = phase_[kk][rj];
                    r.impedance_phase.push_back(present(pe) && present(ph)
                                                    ? base::phase_difference(pe, ph)
                                                    : missing_value);
                }
            }
            b.readings.push_back(std::move(r));
        }
        return true;
    }

    const Lines& lines_;
    ZongeRawFile& out_;
    ImportProblem& problem_;
    // Index of the next line to read, which is also the number of lines read so far.
    size_t pos_ = 0;
    bool operator_header_seen_ = false;
    // This starting value reaches no data block, because those are skipped until an operator
    // header has set its own spacing.
    float dipole_length_ = 100.0f;
    // Addressed by harmonic position first, then by row. impedance_phase_ is filled by AMT
    // frequency lines alone; phase_ serves the CSAMT pairing.
    Table phase_{}, resistivity_{}, impedance_phase_{};
    std::array<int, zonge_max_channel + 1> row_of_channel_{};
};

}  // namespace

float ZongeDataBlock::frequency(int k) const {
    // k counts from 0 and must be below the number of harmonics; it is not checked. Base 4 and
    // harmonic 3 give 12.
    return base_frequency * harmonics[static_cast<size_t>(k)];
}

double unit_multiplier(QString& text) {
    if (text.isEmpty()) return 1.0;
    // Case plays no part, so "5M" means 0.005 just as "5m" does, not five million.
    const QChar last = text.back().toUpper();
    double m = 1.0;
    if (last == 'U')
        m = 1e-6;
    else if (last == 'M')
        m = 1e-3;
    else if (last == 'K')
        m = 1e3;
    else
        return 1.0;
    // This changes the caller's text, which leaves the bare number for fixed_number(). A text
    // without a suffix stays as it is.
    text.chop(1);
    return m;
}

QStringList zonge_station_file_names(const QString& raw_path) {
    const QFileInfo info(raw_path);
    // completeBaseName() drops only the last extension, so "a.b.raw" gives "a.b" and the first
    // name tried is "a.b.stn". The order of the list decides which file is taken when several
    // exist.
    const QString base = info.completeBaseName();
    return {base + QStringLiteral(".stn"), base + QStringLiteral(".STN"),
            base + QStringLiteral(".utm.stn"), base + QStringLiteral(".UTM.STN")};
}

QString find_zonge_station_file(const QString& raw_path) {
    const QDir folder = QFileInfo(raw_path).absoluteDir();
    for (const QString& name : zonge_station_file_names(raw_path)) {
        const QFileInfo candidate(folder.filePath(name));
        // The first name that is a file wins; a folder of that name is passed over. When none
        // fits, the result is an empty string, not an error.
        if (candidate.isFile()) return candidate.filePath();
    }
    return QString();
}

bool read_zonge_stations(const QByteArray& bytes, std::vector<ZongeStation>& out,
                         ImportProblem& problem) {
    // The list is emptied only here, so after a fault it still holds the stations of the lines
    // before it.
    out.clear();
    problem = ImportProblem{};
    if (bytes.contains('\0')) {
        problem.what = QStringLiteral("the station file is not a text file");
        return false;
    }
    const Lines lines = split_lines(base::decode_text_bytes(bytes));
    for (size_t i = 0; i < lines.text.size(); ++i) {
        const int no = static_cast<int>(i) + 1;
        QString rest = lines.text[i];
        ZongeStation s;
        s.line = no;
        // A line that does not begin with a number, such as a heading or an empty line, is passed
        // over. Once a station number is there, both coordinates must follow, or the whole file is
        // refused.
        if (!fixed_number(base::next_token(rest), s.station)) continue;
        struct Token {
            const char* what;
            double* value;
        };
        const Token tokens[] = {{"map X", &s.map_x}, {"map Y", &s.map_y}};
        for (const Token& t : tokens) {
            const QString text = base::next_token(rest);
            if (!fixed_number(text, *t.value)) {
                problem.line = no;
                problem.what =
                    text.isEmpty()
                        ? QStringLiteral("the station line gives no ") + QLatin1String(t.what)
                        : QStringLiteral("the ") + QLatin1String(t.what) + QLatin1Char(' ') +
                              quoted(text) + QStringLiteral(" is not a number");
                return false;
            }
        }
        const QString elevation = base::next_token(rest);
        // The elevation may be left out and is then marked as missing; one that is given but
        // unreadable is a fault.
        if (elevation.isEmpty()) {
            s.elevation = missing_value;
        } else if (!fixed_number(elevation, s.elevation)) {
            problem.line = no;
            problem.what = QStringLiteral("the elevation ") + quoted(elevation) +
                           QStringLiteral(" is not a number");
            return false;
        }
        out.push_back(s);
    }
    return true;
}

bool read_zonge_raw(const QByteArray& bytes, ZongeRawFile& out, ImportProblem& problem) {
    out = ZongeRawFile{};
    problem = ImportProblem{};
    if (bytes.contains('\0')) {
        problem.what = QStringLiteral("the file is not a text file");
        return false;
    }
    const Lines lines = split_lines(base::decode_text_bytes(bytes));
    out.length = lines.length;
    RawReader reader(lines, out, problem);
    return reader.run();
}

void fill_zonge_reading(const ZongeDataBlock& block, const ZongeReading& reading,
                        survey_db::ReadingValues& r) {
    // pair_rows() gave the reading one resistivity and one phase per harmonic of its own block.
    // Passing a reading with a different block that has more harmonics would read past the end of
    // those lists.
    const int n = static_cast<int>(block.harmonics.size());
    r.resize(n);
    // Milliradians to degrees.
    constexpr double degrees_per_milliradian = 0.180 / std::numbers::pi;
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<size_t>(k);
        r.frequency(k) = block.frequency(k);
        const float rho = reading.resistivity[kk];
        const float mrad = reading.impedance_phase[kk];
        // 785.4 milliradians become 45.0 degrees. A missing phase is passed on unscaled, so that
        // it keeps its mark.
        const float phase =
            present(mrad) ? static_cast<float>(mrad * degrees_per_milliradian) : missing_value;
        r.value(k, 1) = rho;
        r.value(k, 2) = phase;
        r.value(k, 3) = 0.0f;
        r.value(k, 4) = 0.0f;
        // Columns 5 to 8 repeat columns 1 to 4, so those must be set first.
        for (int f = 5; f <= 8; ++f) r.value(k, f) = r.value(k, f - 4);
        for (int f = 9; f <= 20; ++f) r.value(k, f) = 0.0f;
        // Each flag is 1 only for a value above 0: a phase of 0 or below is still stored, but its
        // flag is 0.
        r.flag(k, 1) = rho > 0.0f ? 1 : 0;
        r.flag(k, 2) = phase > 0.0f ? 1 : 0;
    }
}

}  // namespace importer
