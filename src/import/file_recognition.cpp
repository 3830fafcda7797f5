/*
 * Tells a data file's format, dates and station from its first lines, and applies the rules that
 * cut line, station, event and sample rate from the file's name. display_file_decode() drives it:
 * it notes the current file's name, lets decode_file_format() check the settings, and goes on to
 * display_file_format() only when that finds no fault. display_file_format() applies the rules,
 * opens the file, has read_file_head() judge it, and writes the outcome to the shared
 * current_file_header, scanned_values and current_file_format. read_file_head() itself changes no
 * shared state and returns what it found in a FileHead.
 */
#include "import/file_recognition.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "import/edi_head.h"
#include "import/state.h"

namespace importer {

// Gives an empty text for a head without fault. For bad_date the message quotes date_text, so
// whoever sets that status must set the text with it.
QString FileHead::problem() const {
    switch (status) {
        case empty:
            return QStringLiteral("the file is empty");
        case binary:
            return QStringLiteral("the file is not a text file");
        case unreadable:
            return QStringLiteral("the file cannot be opened");
        case edi_without_section:
            return QStringLiteral("the EDI file has no >=MTSECT or >=SPECTRASECT section");
        case bad_date:
            return QStringLiteral("the date ") + QLatin1Char('\'') + date_text +
                   QStringLiteral(
                       "' in columns 10 to 19 of the line after the block number is "
                       "not a date (year-month-day)");
        case ok:
            break;
    }
    return QString();
}

namespace {

// Every whole number cut from a file's head is held within this bound before
// it is converted: a number beyond it gives no date (and the date arithmetic
// below cannot overflow on it).
constexpr int kPartLimit = 1000000;

}  // namespace

// Counts steps from 1 January 1900, so parts beyond the calendar roll over instead of failing:
// 2021, 2, 30 goes to 1 February 2021 and 29 days on, to 2 March 2021.
QDate date_from_parts(int year, int month, int day) {
    // The bound itself is outside, and leading_int() clamps to that bound, so a number it had to
    // clamp gives no date.
    auto within = [](int v) { return v > -kPartLimit && v < kPartLimit; };
    if (!within(year) || !within(month) || !within(day)) return QDate();
    const QDate date =
        QDate(1900, 1, 1).addYears(year - 1900).addMonths(month - 1).addDays(day - 1);
    // A date the survey file can hold, or none.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return QDate();
    return date;
}

namespace {

// The leading whole number of a text; a number beyond the bound reads as
// the bound itself.
int leading_int(const QString& text) {
    const double v = base::round_half_even(base::val(text));
    return static_cast<int>(std::clamp(v, double(-kPartLimit), double(kPartLimit)));
}

// Characters `from` (from 1) for `count` of a text.
QString chars(const QString& text, int from, int count) { return text.mid(from - 1, count); }

}  // namespace

// Month names are fixed English ones whatever the locale: 2 March 2021 gives "02-Mar-2021". The
// validity test must come before the lookup, since an invalid date has month 0 and would index
// before the table.
QString date_box_text(const QDate& date) {
    static const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!date.isValid()) return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

FileHead read_file_head(QIODevice& file, const QDate& today, const QDate& modified) {
    FileHead head;
    // Peeking leaves the position at the start, so the lines below are still read from the first.
    // Only these first 8192 bytes are searched for a zero byte.
    const QByteArray start = file.peek(8192);
    if (start.contains('\0')) {
        head.status = FileHead::binary;
        return head;
    }
    // Head lines are trimmed of all white space: some writers indent them
    // with tabs.
    auto next_line = [&](QString& line) {
        while (!file.atEnd()) {
            // Blank lines are skipped and letters upper-cased, so the keywords below are compared
            // in upper case only, and the column numbers used further down count from a line's
            // first character that is not white space.
            line = base::read_line(file).trimmed().toUpper();
            if (!line.isEmpty()) return true;
        }
        return false;
    };
    QString first;
    if (!next_line(first)) {
        head.status = FileHead::empty;
        return head;
    }
    if (first.startsWith(QLatin1String(">HEAD"))) {
        QString line;
        // ACQDATE is the day of acquisition, FILEDATE the day the file was
        // written; a head without ACQDATE takes FILEDATE as the collection
        // date. A date in no form this program reads stores no date and is
        // said.
        bool has_acqdate = false, has_filedate = false;
        QDate acqdate, filedate;
        auto date = [&](const char* key, QDate& into) {
            const QString text = line.mid(line.indexOf('=') + 1).trimmed();
            const auto d = edi_date(text);
            into = d.value_or(QDate());
            if (!d)
                head.notes << QLatin1String(key) + QStringLiteral("=") + text +
                                  QStringLiteral(
                                      " is not a date this program reads; no date was "
                                      "stored for it");
        };
        auto dated = [&](int format) {
            head.format = format;
            // The presence of ACQDATE decides, not its validity: an unreadable one leaves the file
            // without a collection date instead of falling back on FILEDATE. With FILEDATE alone,
            // the analysis date stays unset.
            if (has_acqdate) {
                head.date_collected = acqdate;
                head.date_analysed = filedate;
            } else {
                head.date_collected = filedate;
            }
            if (!has_acqdate && !has_filedate)
                head.notes << QStringLiteral(
                    "the head gives no ACQDATE or FILEDATE; the file was taken without a "
                    "collection date");
            return head;
        };
        // The first section line ends the search and sets the format, so the dates have to stand
        // above it. Of a key given twice, the last line counts.
        while (next_line(line)) {
            if (line.startsWith(QLatin1String("FILEDATE"))) {
                has_filedate = true;
                date("FILEDATE", filedate);
            } else if (line.startsWith(QLatin1String("ACQDATE"))) {
                has_acqdate = true;
                date("ACQDATE", acqdate);
            } else if (line.startsWith(QLatin1String(">=SPECTRASECT"))) {
                return dated(format_edi_spectra);
            } else if (line.startsWith(QLatin1String(">=MTSECT"))) {
                return dated(format_edi_mt);
            }
        }
        head.status = FileHead::edi_without_section;
        return head;
    }
    if (first.contains(QLatin1String("FREQUENCY DOMAIN EM DATA"))) {
        head.format = format_em1dfm;
        head.date_collected = modified.isValid() ? modified : today;
        head.date_analysed = today;
    } else if (first.size() == 4 && base::is_numeric(first)) {
        head.format = format_zonge_raw;
        QString second;
        if (next_line(second)) {
            // Year, month and day as the receiver writes them: four, two
            // and two digits of a date of the calendar, never rolled over.
            const QString year = chars(second, 10, 4), month = chars(second, 15, 2),
                          day = chars(second, 18, 2);
            // The length test refuses a line that ends too soon, where chars() returns less than
            // was asked for. The digit test is needed because toInt() would also accept a sign, as
            // in "+3".
            const auto digits = [](const QString& t, int n) {
                if (t.size() != n) return false;
                for (const QChar c : t)
                    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
                return true;
            };
            // With "2021-03-02" in columns 10 to 19, the year is in 10 to 13, the month in 15 and
            // 16 and the day in 18 and 19; the separators are not looked at. 30 February is
            // refused here, where date_from_parts() would make it 2 March.
            if (!digits(year, 4) || !digits(month, 2) || !digits(day, 2) ||
                !QDate::isValid(year.toInt(), month.toInt(), day.toInt())) {
                head.status = FileHead::bad_date;
                head.date_text = chars(second, 10, 10);
                return head;
            }
            head.date_collected = QDate(year.toInt(), month.toInt(), day.toInt());
            head.date_analysed = head.date_collected;
        }
    } else {
        // The format for every text file whose first line none of the tests above claims. Without
        // "DC" in that line neither dates nor a station are taken from it, and no note is made.
        head.format = format_fixed_column;
        if (first.contains(QLatin1String("DC"))) {
            // A date as year, month and day from `start`; a note where the
            // characters give none.
            const auto date_at = [&](int start, const char* what) {
                // From start 3 the year is in characters 3 to 6, the month in 7 and 8, the day in
                // 9 and 10, so "DC20210302" gives 2 March 2021.
                const QDate date = date_from_parts(leading_int(chars(first, start, 4)),
                                                   leading_int(chars(first, start + 4, 2)),
                                                   leading_int(chars(first, start + 6, 2)));
                if (!date.isValid())
                    head.notes << QStringLiteral("characters %1 to %2 of the header line (\"")
                                          .arg(start)
                                          .arg(start + 7) +
                                      chars(first, start, 8) + QStringLiteral("\") give no ") +
                                      QLatin1String(what) +
                                      QStringLiteral(" date; no date was stored for it");
                return date;
            };
            head.date_collected = date_at(3, "collection");
            head.date_analysed = date_at(14, "analysis");
            head.has_station = true;
            head.station_text = chars(first, 29, 6);
        }
        return head;
    }
    // The EDI and fixed-column branches have returned by now, so the station 100 goes to files of
    // the other two formats.
    head.has_station = true;
    head.station_text = QStringLiteral("100");
    return head;
}

void decode_line(int iact, const QString& chstr, int& ierr, QString* told) {
    ierr = 0;
    QString fault;
    if (chstr.isEmpty()) {
        fault = QStringLiteral("The supplied Line number is not valid");
    } else if (chstr.back().isDigit()) {
        if (!base::is_numeric(chstr))
            fault = QStringLiteral("The supplied Line number is not valid");
    } else {
        // The suffix must be upper case: "1200N" passes, "1200n" does not.
        const QChar suffix = chstr.back();
        if (suffix != 'N' && suffix != 'S' && suffix != 'E' && suffix != 'W')
            fault = QStringLiteral("The supplied Line number suffix is not valid");
        else if (!base::is_numeric(chstr.left(chstr.size() - 1)))
            fault = QStringLiteral("The supplied Line number value is not valid");
    }
    if (fault.isEmpty()) return;
    ierr = -1;
    if (iact > 0 && told) *told = fault;
}

void decode_station(int iact, const QString& chstr, int& ierr, QString* told) {
    ierr = 0;
    if (base::is_numeric(base::trim_blanks(chstr))) return;
    ierr = -1;
    if (iact > 0 && told) *told = QStringLiteral("The supplied station number value is not valid");
}

void decode_file_format(int iact, int& ierr, QString* told) {
    ierr = 0;
    const bool tell = iact > 0;
    // Records a fault; with messages on, keeps it to be told and ends the
    // checks.
    auto fault = [&](const QString& text) {
        // The result tells the caller whether to leave. With messages on, the first fault ends the
        // checks; with them off, false comes back, the remaining checks run, and ierr stays -1.
        ierr = -1;
        if (tell && told) *told = text;
        return tell;
    };
    const auto& h = current_file_header;
    if (h.ReferenceType < 0 && fault(QStringLiteral("You have not specified a data type"))) return;
    if (h.ReductionType < 0 && fault(QStringLiteral("You have not specified the data reduction")))
        return;
    for (int row = row_line; row <= row_sample_rate; ++row) {
        const auto& rule = file_name_decode_rules[static_cast<size_t>(row)];
        const QString caption = decode_row_caption(row);
        // A rule that cuts from the name is checked for its columns alone; its specified value is
        // not looked at, and neither is the length of a name.
        if (rule.use_file_name) {
            if (rule.start_column < 1 && fault(QStringLiteral("The start column for ") + caption +
                                               QStringLiteral(" is invalid")))
                return;
            if (rule.width <= 0 && fault(QStringLiteral("The column width for ") + caption +
                                         QStringLiteral(" is invalid")))
                return;
            continue;
        }
        // With "Use edi SECTID as station" the files give the station.
        if (row == row_station && use_sectid_as_station) continue;
        const QString value = base::trim_blanks(rule.specified_value);
        if (value.isEmpty()) {
            if (fault(QStringLiteral("The specified value for ") + caption +
                      QStringLiteral(" is invalid")))
                return;
            continue;
        }
        // decode_line() and decode_station() start by setting their ierr to 0, so they get a
        // separate one; passing the outer one would wipe out a fault recorded for an earlier row.
        int e = 0;
        switch (row) {
            case row_line:
                decode_line(iact, value, e, told);
                if (e < 0) {
                    ierr = -1;
                    if (tell) return;
                }
                break;
            case row_station:
                decode_station(iact, value, e, told);
                if (e < 0) {
                    ierr = -1;
                    if (tell) return;
                }
                break;
            case row_event:
                if ((!base::is_numeric(value) || base::locale_number(value) < 0) &&
                    fault(QStringLiteral("The specified event value is invalid")))
                    return;
                break;
            case row_sample_rate:
                if (!base::is_numeric(value)) {
                    if (fault(QStringLiteral("The specified Sample Rate is invalid"))) return;
                } else if (base::locale_number(value) < 0) {
                    if (fault(QStringLiteral("The Sample Rate cannot be negative"))) return;
                } else if (base::locale_number(value) == 0 && h.ReductionType < 2) {
                    if (fault(QStringLiteral("The Sample Rate cannot be zero for non-merged data")))
                        return;
                }
                break;
        }
    }
}

namespace {

// The part of the name a rule cuts out; none when the rule does not cut
// from the name or its columns are not valid.
std::optional<QString> name_cut(const FileNameDecodeRule& rule, const QString& name) {
    // No value means that the rule does not cut. A name shorter than the start column gives an
    // empty text instead, and the callers do not fall back on the specified value then. Start 3
    // and width 4 cut "0125" from "AB0125.EDI".
    if (!rule.use_file_name || rule.start_column < 1 || rule.width < 1) return std::nullopt;
    return name.mid(rule.start_column - 1, rule.width);
}

}  // namespace

FileHead display_file_format() {
    auto& h = current_file_header;
    auto& box = scanned_values;
    const QString name = base::trim_blanks(box.sample_file);
    // Cleared so that nothing of the file shown before remains when this one gives no station or
    // date.
    box.station.clear();
    box.date.clear();

    const auto& line_rule = file_name_decode_rules[row_line];
    box.line = line_rule.use_file_name
                   ? base::trim_blanks(name_cut(line_rule, name).value_or(QString()))
                   : line_rule.specified_value;
    h.LineNumber = box.line;

    const auto& station_rule = file_name_decode_rules[row_station];
    if (const auto cut = name_cut(station_rule, name)) {
        box.station = *cut;
        if (base::is_numeric(box.station)) h.Station = base::locale_number(box.station);
    }
    const auto& event_rule = file_name_decode_rules[row_event];
    box.event = name_cut(event_rule, name).value_or(event_rule.specified_value);
    // A text that is not a number is still shown in the box, while the header keeps its former
    // event; station and sample rate are treated alike.
    if (base::is_numeric(box.event)) h.EventNumber = base::clng(base::locale_number(box.event));
    const auto& rate_rule = file_name_decode_rules[row_sample_rate];
    box.sample_rate = name_cut(rate_rule, name).value_or(rate_rule.specified_value);
    if (base::is_numeric(box.sample_rate)) {
        // Taken only when single precision holds it.
        const double rate = base::locale_number(box.sample_rate);
        if (std::abs(rate) <= double(std::numeric_limits<float>::max()))
            h.SampleRate = static_cast<float>(rate);
    }

    FileHead head;
    // current_sample_file counts from 1. With no file picked, or one that no longer exists, the
    // values from the name and the rules stand and a head at its defaults is returned.
    if (current_sample_file < 1 || current_sample_file > static_cast<int>(listed_files.size()))
        return head;
    QFile file(listed_files[static_cast<size_t>(current_sample_file - 1)].path());
    if (!file.exists()) return head;
    if (!file.open(QIODevice::ReadOnly)) {
        head.status = FileHead::unreadable;
        return head;
    }
    head = read_file_head(file, QDate::currentDate(), QFileInfo(file).lastModified().date());
    file.close();
    // The format and the dates are written past this point, so a faulty file leaves the earlier
    // ones in place.
    if (head.status != FileHead::ok) return head;

    current_file_format = head.format;
    // The dates are this file's: a date its head does not give is none.
    h.DateCollected = head.date_collected;
    h.DateAnalysed =
        head.date_analysed.isValid() ? QDateTime(head.date_analysed, QTime(0, 0)) : QDateTime();
    box.date = date_box_text(h.DateCollected);
    // A rule that cuts the station from the name wins over the station in the head.
    if (head.has_station && !station_rule.use_file_name) {
        box.station = head.station_text;
        h.Station = base::val(head.station_text);
    }
    return head;
}

void display_file_decode(int iact, int& ierr, FileHead* head, QString* told) {
    // The name has to be in place before display_file_format() runs, as the rules cut from it.
    if (current_sample_file >= 1 && current_sample_file <= static_cast<int>(listed_files.size())) {
        scanned_values.sample_file =
            listed_files[static_cast<size_t>(current_sample_file - 1)].name;
        current_file_header.SurveyFile = scanned_values.sample_file;
    }
    decode_file_format(iact, ierr, told);
    // On a fault the caller's head is left untouched, so ierr must be looked at before it is used.
    if (ierr != 0) return;
    const FileHead h = display_file_format();
    if (head) *head = h;
}

}  // namespace importer
