/*
 * Parses an EM1DFM observation file whole in memory and only then stores it, one event per station
 * block. A Reader walks the lines by index: run() finds the LINE and STAT lines, and read_block()
 * takes a station line and has read_frequency() read each line that belongs to it. The first fault
 * fills the shared ImportProblem and comes back as false through every level. import_em1dfm_file()
 * then stores the header, followed by the station and readings of each block, and closes the unit
 * with finish_file_store() or, when a station fails, abandon_file_store().
 */
#include "import/em1dfm.h"

#include <QFile>
#include <cmath>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "import/state.h"
#include "import/text_fields.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"

namespace importer {

namespace {

using survey_db::missing_value;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The tokens of a line, token 1 first.
std::vector<QString> tokens_of(QString line) {
    std::vector<QString> tokens;
    line = base::trim_blanks(line);
    while (!line.isEmpty()) tokens.push_back(base::next_token(line));
    return tokens;
}

// k counts from 1 and must not be lower, since k - 1 becomes the index. A k past the end gives an
// empty text, which the callers treat like an empty token.
QString token(const std::vector<QString>& tokens, int k) {
    return k <= static_cast<int>(tokens.size()) ? tokens[static_cast<size_t>(k - 1)] : QString();
}

// The line upper-cased, with leading blanks and tabs removed.
QString keyword_text(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.mid(i).toUpper();
}

bool is_keyword(const QString& upper, const char* keyword) {
    return upper.startsWith(QLatin1String(keyword));
}

// Holds references to the caller's lines, result and problem, so all three must outlive it.
// Indexes into lines_ count from 0, while the line numbers in blocks and problems count from 1.
class Reader {
  public:
    Reader(const std::vector<QString>& lines, Em1dfmFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    // Blocks go into out_ as they are read, so after a false return it may still hold those before
    // the fault; a caller must not use them.
    bool run() {
        const int n = static_cast<int>(lines_.size());
        QString line_name;
        // Line 1 is the title.
        for (int i = 1; i < n; ++i) {
            const QString upper = keyword_text(lines_[static_cast<size_t>(i)]);
            if (is_keyword(upper, "LINE")) {
                line_name = upper.mid(5).trimmed();
                if (line_name.isEmpty())
                    return fail(i + 1, QStringLiteral("the LINE line gives no line name"));
                if (line_name.size() > em1dfm_max_line_name)
                    return fail(i + 1, QStringLiteral("the line name ") + quoted(line_name) +
                                           QStringLiteral(" is longer than the %1 characters a "
                                                          "line name may have")
                                               .arg(em1dfm_max_line_name));
            } else if (is_keyword(upper, "STAT")) {
                Em1dfmBlock block;
                block.line_name = line_name;
                if (!read_block(i, upper, block)) return false;
                // Moves to the block's last frequency line, and the loop's own step goes past it:
                // a station line at index 2 with 2 frequencies leaves i at 4, and the search goes
                // on at 5. The count has to be read before the block is moved from below.
                i += block.reading.count;
                out_.blocks.push_back(std::move(block));
            }
        }
        return true;
    }

  private:
    bool fail(int line, const QString& what) {
        problem_.line = line;
        problem_.what = what;
        return false;
    }

    // Token k of the line `no` as a number. An empty token is `missing`
    // when that is allowed, else a fault.
    bool number(const std::vector<QString>& tokens, int k, int no, const QString& what,
                double& value, bool empty_is_missing = false) {
        const QString t = token(tokens, k);
        if (t.isEmpty()) {
            if (empty_is_missing) {
                value = missing_value;
                return true;
            }
            return fail(no, QStringLiteral("the line has no ") + what +
                                QStringLiteral(" (token %1)").arg(k));
        }
        if (!file_number(t, value))
            return fail(no, QStringLiteral("the ") + what + QStringLiteral(" (token %1, ").arg(k) +
                                quoted(t) + QStringLiteral(") is not a number"));
        return true;
    }

    // The range is tested before the cast, because converting a double beyond the range of float
    // is undefined in C++: 1E39 is a valid double, but float ends near 3.4E38.
    bool single(double value, int no, const QString& what, float& out) {
        if (!fits_single(value))
            return fail(no, QStringLiteral("the ") + what + QStringLiteral(" (") +
                                QString::number(value, 'g', 7) +
                                QStringLiteral(") is beyond the range of the stored values"));
        out = static_cast<float>(value);
        return true;
    }

    bool read_block(int i, const QString& upper, Em1dfmBlock& block) {
        const int no = i + 1;
        block.station_line = no;
        const auto tokens = tokens_of(upper);
        double count = 0.0;
        if (!number(tokens, 2, no, QStringLiteral("station number"), block.station) ||
            !number(tokens, 3, no, QStringLiteral("map X coordinate"), block.map_x, true) ||
            !number(tokens, 4, no, QStringLiteral("map Y coordinate"), block.map_y, true) ||
            !number(tokens, 5, no, QStringLiteral("elevation"), block.elevation, true) ||
            !number(tokens, 6, no, QStringLiteral("number of frequency lines"), count))
            return false;
        // Halves go to the even neighbour, so 2.5 counts as 2 and 0.5 as 0, which the check below
        // refuses.
        count = base::round_half_even(count);
        // The count is checked against the lines the file holds before any
        // room is made for it.
        const int left = static_cast<int>(lines_.size()) - no;
        // This comparison and the next are made on the double, so that a huge count is refused
        // before it reaches the cast to int.
        if (count < 1)
            return fail(no, QStringLiteral("the station line announces %1 frequency lines; a "
                                           "block needs at least one")
                                .arg(count));
        if (count > left)
            return fail(no, QStringLiteral("the station line announces ") +
                                QString::number(count, 'g', 15) +
                                QStringLiteral(" frequency lines, but the file holds only %1 "
                                               "more lines")
                                    .arg(left));
        const int n = static_cast<int>(count);
        auto& r = block.reading;
        r.resize(n);
        for (int j = 0; j < n; ++j)
            if (!read_frequency(no, j, n, r)) return false;
        return true;
    }

    bool read_frequency(int station_no, int j, int n, survey_db::ReadingValues& r) {
        const int no = station_no + j + 1;
        const QString upper = lines_[static_cast<size_t>(no - 1)].toUpper();
        const QString key = keyword_text(upper);
        auto expected = [&] {
            return QStringLiteral(
                       " where frequency line %1 of the %2 that the station line %3 "
                       "announces should be")
                .arg(j + 1)
                .arg(n)
                .arg(station_no);
        };
        if (key.isEmpty()) return fail(no, QStringLiteral("the line is empty") + expected());
        if (is_keyword(key, "STAT") || is_keyword(key, "LINE"))
            return fail(no, QStringLiteral("a ") + key.left(4) + QStringLiteral(" line stands") +
                                expected());
        const auto tokens = tokens_of(upper);
        double f = 0.0;
        if (!number(tokens, 1, no, QStringLiteral("frequency"), f)) return false;
        // Written as a negation so that a NaN, for which any ordering test is false, is refused
        // too.
        if (!(f > 0.0))
            return fail(no, QStringLiteral("the frequency ") + token(tokens, 1) +
                                QStringLiteral(" Hz is not above 0"));
        // Which values the line holds is told by its letter.
        int value_tokens[4] = {0, 0, 0, 0};
        // Entry k of value_tokens holds the token of value k + 1, and 0 marks a value the line
        // does not carry. For "1000 B 12.5 -3.25 0 0.5 0.4" the values are 12.5, -3.25, 0.5 and
        // 0.4; token 5, the 0, is passed over. For "100 Q 4.5 0 0.2" value 1 is 4.5 and value 3 is
        // 0.2, with token 4 passed over.
        const bool both = upper.contains('B');
        if (both) {
            value_tokens[0] = 3;
            value_tokens[1] = 4;
            value_tokens[2] = 6;
            value_tokens[3] = 7;
        } else if (upper.contains('Q')) {
            value_tokens[0] = 3;
            value_tokens[2] = 5;
        } else {
            return fail(no, QStringLiteral("the frequency line holds neither B (both parts) nor "
                                           "Q (quadrature part), so its values cannot be told "
                                           "apart"));
        }
        // Index 0 is unused so that v[m] belongs to field m. Starting from missing_value is what
        // leaves fields 2 and 4 missing on a Q line.
        float v[5] = {0.0f, missing_value, missing_value, missing_value, missing_value};
        if (!single(f, no, QStringLiteral("frequency"), r.frequency(j))) return false;
        for (int k = 0; k < 4; ++k) {
            if (value_tokens[k] == 0) continue;
            const QString what = QStringLiteral("value %1").arg(k + 1);
            if (token(tokens, value_tokens[k]).isEmpty())
                return fail(no, QStringLiteral("the %1 line has no value %2 (token %3)")
                                    .arg(both ? QLatin1Char('B') : QLatin1Char('Q'))
                                    .arg(k + 1)
                                    .arg(value_tokens[k]));
            double d = 0.0;
            if (!number(tokens, value_tokens[k], no, what, d) || !single(d, no, what, v[k + 1]))
                return false;
        }
        for (int m = 1; m <= 4; ++m) {
            r.value(j, m) = v[m];
            r.value(j, m + 4) = v[m];
        }
        for (int m = 9; m <= 18; ++m) r.value(j, m) = missing_value;
        r.value(j, 19) = 0.0f;
        r.value(j, 20) = 0.0f;
        // Zero and negative values leave a flag at 0: with 12.5 in field 1 and -3.25 in field 2,
        // the first flag is 1 and the second 0.
        r.flag(j, 1) = v[1] > 0.0f ? 1 : 0;
        r.flag(j, 2) = v[2] > 0.0f ? 1 : 0;
        return true;
    }

    const std::vector<QString>& lines_;
    Em1dfmFile& out_;
    ImportProblem& problem_;
};

}  // namespace

bool read_em1dfm(const QByteArray& bytes, Em1dfmFile& out, ImportProblem& problem) {
    return read_text_file<Reader>(bytes, out, problem);
}

ImportReport import_em1dfm_file(int mode, const QString& path, survey_db::FileHeader& h,
                                int& ierr) {
    // Set first so that every early return reports failure; only the end of a scan and the end of
    // a complete import change it to 0.
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);
    const QString nothing_stored = QStringLiteral("Nothing of this file was stored.");
    auto refuse = [&](int line, const QString& what) {
        report.add(line, what, nothing_stored);
        report.failed = true;
        return report;
    };

    // Header fields of this importer: nothing is carried over from the file
    // before.
    h.EventNumber = 0;
    h.DipoleLength = 100.0f;
    if (h.Station == survey_db::no_station) {
        h.Station = 0.0;
        h.StationSpacing = 100.0f;
    }
    h.Filter = QStringLiteral("Em1dfm");
    h.Orientation = 0.0f;

    QByteArray bytes;
    QString error;
    if (!read_file_bytes(path, bytes, error))
        return refuse(0, QStringLiteral("the file cannot be opened: ") + error);

    Em1dfmFile em;
    ImportProblem problem;
    if (!read_em1dfm(bytes, em, problem)) return refuse(problem.line, problem.what);
    report.blocks_read = static_cast<int>(em.blocks.size());
    // A scan ends before any store function is called. It leaves the last block's own station in
    // the header, whereas an import leaves that station plus the dipole length.
    if (mode < 1) {
        if (!em.blocks.empty()) {
            h.LineNumber = em.blocks.back().line_name;
            h.Station = em.blocks.back().station;
        }
        ierr = 0;
        return report;
    }

    int status = 0;
    // Once the header is stored, each way out passes through finish_file_store() or
    // abandon_file_store(); a new early return in the loop must do the same.
    survey_db::store_header_block(h, status);
    if (status < 0) return refuse(0, survey_db::file_store_failure());
    // Each block is stored under its own line and station, as the next
    // event of the file.
    survey_db::FileHeader b = h;
    // b is overwritten by each block, so a copy is kept of every header stored. The reading groups
    // are listed from these copies after the file is finished, so a failed file adds none.
    std::vector<survey_db::FileHeader> stored;
    for (const auto& block : em.blocks) {
        b.LineNumber = block.line_name;
        b.Station = block.station;
        survey_db::StationLocation loc;
        loc.MapX = block.map_x;
        loc.MapY = block.map_y;
        loc.Elevation = block.elevation;
        QString error;
        if (survey_db::find_or_add_station(2, line_is_local_east, b.LineNumber, b.Station, loc,
                                           &error) < 0) {
            survey_db::abandon_file_store();
            return refuse(block.station_line,
                          QStringLiteral("the station could not be stored: ") + error);
        }
        survey_db::store_readings_data(b, block.reading, QLatin1String(survey_db::data_type_QP),
                                       loc, status);
        // The loop is left with status still negative; finish_file_store() is given it, and the
        // test after that call makes the refusal.
        if (status < 0) break;
        stored.push_back(b);
        // Raised after the copy is taken, so the blocks get events 0, 1, 2, and b ends one past
        // the last: three blocks leave 3 in the header.
        b.EventNumber += 1;
    }
    survey_db::finish_file_store(status);
    if (status < 0) return refuse(0, survey_db::file_store_failure());
    for (const auto& g : stored) add_reading_group(g, component_QP);
    report.blocks_stored = static_cast<int>(stored.size());
    // The header as the last block left it: the next file that steps its
    // station goes on from there.
    h.EventNumber = b.EventNumber;
    // Without blocks the line and station stay as they were. Otherwise a last station of 300
    // leaves 400, as the dipole length is 100 here.
    if (!stored.empty()) {
        h.LineNumber = b.LineNumber;
        h.Station = b.Station + h.DipoleLength;
    }
    ierr = 0;
    return report;
}

}  // namespace importer
