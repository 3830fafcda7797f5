#include "import/em1dfm.h"

#include <cmath>

#include "frame/number_format.h"
#include "frame/text_helpers.h"
#include "import/text_fields.h"

namespace importer {

namespace {

using survey_db::missing_value;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The tokens of a line, token 1 first.
std::vector<QString> tokens_of(QString line) {
    std::vector<QString> tokens;
    line = frame::trim_blanks(line);
    while (!line.isEmpty()) tokens.push_back(frame::next_token(line));
    return tokens;
}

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

class Reader {
  public:
    Reader(const std::vector<QString>& lines, Em1dfmFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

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
        count = frame::round_half_even(count);
        // The count is checked against the lines the file holds before any
        // room is made for it.
        const int left = static_cast<int>(lines_.size()) - no;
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
        const QString expected = QStringLiteral(
                                     " where frequency line %1 of the %2 that the "
                                     "station line %3 announces should be")
                                     .arg(j + 1)
                                     .arg(n)
                                     .arg(station_no);
        const QString key = keyword_text(upper);
        if (key.isEmpty()) return fail(no, QStringLiteral("the line is empty") + expected);
        if (is_keyword(key, "STAT") || is_keyword(key, "LINE"))
            return fail(
                no, QStringLiteral("a ") + key.left(4) + QStringLiteral(" line stands") + expected);
        const auto tokens = tokens_of(upper);
        double f = 0.0;
        if (!number(tokens, 1, no, QStringLiteral("frequency"), f)) return false;
        if (!(f > 0.0))
            return fail(no, QStringLiteral("the frequency ") + token(tokens, 1) +
                                QStringLiteral(" Hz is not above 0"));
        // Which values the line holds is told by its letter.
        int value_tokens[4] = {0, 0, 0, 0};
        if (upper.contains('B')) {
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
        float v[5] = {0.0f, missing_value, missing_value, missing_value, missing_value};
        if (!single(f, no, QStringLiteral("frequency"), r.frequency(j))) return false;
        for (int k = 0; k < 4; ++k) {
            if (value_tokens[k] == 0) continue;
            const QString what = QStringLiteral("value %1").arg(k + 1);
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
    out = Em1dfmFile{};
    problem = ImportProblem{};
    if (bytes.contains('\0')) {
        problem.what = QStringLiteral("the file is not a text file");
        return false;
    }
    const std::vector<QString> lines = text_lines(bytes);
    Reader reader(lines, out, problem);
    if (reader.run()) return true;
    out = Em1dfmFile{};
    return false;
}

}  // namespace importer
