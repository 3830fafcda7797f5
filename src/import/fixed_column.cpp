#include "import/fixed_column.h"

#include <QFile>
#include <cmath>

#include "base/numeric_helpers.h"
#include "base/text_helpers.h"
#include "import/state.h"
#include "import/text_fields.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"

namespace importer {

namespace {

using survey_db::missing_value;

constexpr int kColumnWidth = 10;
constexpr int kColumns = 20;
constexpr double kDegreesPerRadian = 57.29577951;

// Marks the faults that say the file is no fixed-column file at all.
const QString kNotRecognised = QStringLiteral("not a recognised data file: ");

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

bool is_blank(const QString& text) { return text.trimmed().isEmpty(); }

QString number_text(double v) { return QString::number(v, 'g', 7); }

// A number of the header line: blank reads as 0.
bool header_number(const QString& line, int first, int last, const char* what, float& value,
                   QString& fault) {
    const QString text = line.mid(first - 1, last - first + 1);
    double v = 0.0;
    if (is_blank(text)) {
        value = 0.0f;
        return true;
    }
    if (file_number(text, v) && fits_single(v)) {
        value = static_cast<float>(v);
        return true;
    }
    fault = kNotRecognised +
            QStringLiteral("characters %1-%2 of the header line (").arg(first).arg(last) +
            quoted(text) + QStringLiteral(") hold no ") + QLatin1String(what);
    return false;
}

// One record: the joined text of its three lines and where each line starts.
class Record {
  public:
    Record(const std::vector<QString>& lines, int first) : first_(first) {
        for (int k = 0; k < 3; ++k) {
            starts_[static_cast<size_t>(k)] = static_cast<int>(text_.size());
            text_ += lines[static_cast<size_t>(first + k)];
        }
    }
    // The line (from 1) that holds column `column` (from 1).
    int line_of(int column) const {
        const int at = (column - 1) * kColumnWidth;
        int k = 2;
        while (k > 0 && at < starts_[static_cast<size_t>(k)]) --k;
        return first_ + k + 1;
    }
    QString column(int column) const {
        return text_.mid((column - 1) * kColumnWidth, kColumnWidth);
    }

  private:
    QString text_;
    std::array<int, 3> starts_{};
    int first_;
};

class Reader {
  public:
    Reader(const std::vector<QString>& lines, FixedColumnFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    bool run() {
        const int n = static_cast<int>(lines_.size());
        int i = 0;
        while (i < n && is_blank(lines_[static_cast<size_t>(i)])) ++i;
        if (i == n) return fail(0, QStringLiteral("the file is empty"));
        if (!read_header(i)) return false;
        ++i;
        while (true) {
            // Blank lines between records and after the last are passed over.
            while (i < n && is_blank(lines_[static_cast<size_t>(i)])) ++i;
            if (i == n) return true;
            if (!read_record(i)) return false;
            i += 3;
        }
    }

  private:
    bool fail(int line, const QString& what) {
        problem_.line = line;
        problem_.what = what;
        return false;
    }

    bool read_header(int i) {
        const QString& line = lines_[static_cast<size_t>(i)];
        out_.header_line = i + 1;
        auto& h = out_.header;
        h.filter = line.mid(23, 5);
        QString fault;
        if (!header_number(line, 48, 52, "dipole length", h.dipole_length, fault) ||
            !header_number(line, 53, 57, "station spacing", h.station_spacing, fault) ||
            !header_number(line, 62, 66, "orientation", h.orientation, fault))
            return fail(i + 1, fault);
        return true;
    }

    // A column that must hold a number (blank reads as 0), into `value`.
    bool number(const Record& r, int column, double& value) {
        const QString text = r.column(column);
        if (column != 1 && is_blank(text)) {
            value = 0.0;
            return true;
        }
        if (file_number(text, value)) return true;
        return fail(r.line_of(column), kNotRecognised + QStringLiteral("column %1 (").arg(column) +
                                           quoted(text) + QStringLiteral(") is not a number"));
    }

    // A value as the reading keeps it: in single precision.
    bool single(const Record& r, int column, double value, float& out) {
        if (!fits_single(value))
            return fail(r.line_of(column),
                        QStringLiteral("the value of column %1 (").arg(column) +
                            number_text(value) +
                            QStringLiteral(") is beyond the range of the stored values"));
        out = static_cast<float>(value);
        return true;
    }

    bool whole_columns(int i) {
        const auto length = lines_[static_cast<size_t>(i)].size();
        if (length % kColumnWidth == 0) return true;
        return fail(i + 1, kNotRecognised +
                               QStringLiteral("the line is %1 characters long, not whole columns "
                                              "of %2 characters")
                                   .arg(length)
                                   .arg(kColumnWidth));
    }

    bool read_record(int first) {
        const int n = static_cast<int>(lines_.size());
        const int first_no = first + 1;
        // Columns run on from one line to the next, so the first two lines
        // of a record must hold whole columns; anything else would read
        // every later value from the wrong characters. A line that does not
        // begin with a frequency is no record at all.
        double frequency = 0.0;
        if (!whole_columns(first)) return false;
        const QString head = lines_[static_cast<size_t>(first)].left(kColumnWidth);
        if (!file_number(head, frequency))
            return fail(first_no, kNotRecognised + QStringLiteral("column 1 (") + quoted(head) +
                                      QStringLiteral(") is not a frequency"));
        if (first + 2 >= n)
            return fail(first_no, QStringLiteral("the file ends inside the record that begins on "
                                                 "this line: it has %1 of its three lines")
                                      .arg(n - first));
        for (int k = 1; k <= 2; ++k)
            if (is_blank(lines_[static_cast<size_t>(first + k)]))
                return fail(first_no + k,
                            QStringLiteral("the record that begins on line %1 is cut short: its "
                                           "line %2 of three is empty")
                                .arg(first_no)
                                .arg(k + 1));
        if (!whole_columns(first + 1)) return false;
        const Record r(lines_, first);
        double col[kColumns + 1] = {};
        for (int c : {1, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
            if (!number(r, c, col[c])) return false;

        float f = 0.0f;
        if (!single(r, 1, col[1], f)) return false;
        if (!(f > 0.0f))
            return fail(first_no, QStringLiteral("the frequency ") + number_text(col[1]) +
                                      QStringLiteral(" Hz is not above 0"));

        float re[4], im[4], var[4], phase[4], extra = 0.0f;
        for (int k = 0; k < 4; ++k) {
            if (!single(r, 9 + 2 * k, col[9 + 2 * k] * 10000.0, re[k]) ||
                !single(r, 10 + 2 * k, col[10 + 2 * k] * 10000.0, im[k]) ||
                !single(r, 17 + k, col[17 + k] * 100000000.0, var[k]))
                return false;
        }
        if (!single(r, 4, col[4], phase[1]) || !single(r, 7, col[7], phase[2]) ||
            !single(r, 8, col[8], extra))
            return false;
        // The angle of an impedance whose real part is exactly 0 is taken
        // with 1E-9 in its place, and that value is stored.
        phase[0] = static_cast<float>(base::arctan2(im[0], re[0]) * kDegreesPerRadian);
        phase[3] = static_cast<float>(base::arctan2(im[3], re[3]) * kDegreesPerRadian);
        for (float& p : phase)
            if (p < -90.0f) p += 360.0f;

        const double e = im[3];
        const int i = out_.record_count();
        for (int k = 0; k < 4; ++k) {
            auto& reading = out_.components[static_cast<size_t>(k)];
            reading.resize(i + 1);
            reading.frequency(i) = f;
            const double rho =
                (double(re[k]) * re[k] + double(im[k]) * im[k]) * 0.2 / double(f) / 4.0;
            const double rho_err = std::sqrt(std::fabs(e * float(rho)) / f) * 6314.0;
            const double phase_err = std::sqrt(std::fabs(e) / f) * 2000.0;
            if (!fits_single(rho) || !fits_single(rho_err) || !fits_single(phase_err))
                return fail(first_no,
                            QStringLiteral("the resistivity of ") +
                                QLatin1String(survey_db::tensor_data_types[k]) +
                                QStringLiteral(" or its error is beyond the range of the stored "
                                               "values"));
            float v[21] = {};
            v[1] = static_cast<float>(rho);
            v[2] = phase[k];
            v[3] = static_cast<float>(rho_err);
            v[4] = static_cast<float>(phase_err);
            for (int m = 5; m <= 8; ++m) v[m] = v[m - 4];
            v[9] = re[k];
            v[10] = im[k];
            v[11] = var[k];
            v[12] = var[k];
            v[13] = missing_value;
            for (int m = 14; m <= 18; ++m) v[m] = v[m - 5];
            v[19] = extra;
            v[20] = 0.0f;
            for (int m = 1; m <= 20; ++m) reading.value(i, m) = v[m];
            reading.flag(i, 1) = v[1] > 0.0f ? 1 : 0;
            reading.flag(i, 2) = v[2] > 0.0f ? 1 : 0;
        }
        out_.record_lines.push_back(first_no);
        return true;
    }

    const std::vector<QString>& lines_;
    FixedColumnFile& out_;
    ImportProblem& problem_;
};

}  // namespace

bool read_fixed_column(const QByteArray& bytes, FixedColumnFile& out, ImportProblem& problem) {
    return read_text_file<Reader>(bytes, out, problem);
}

QString fixed_column_sample_rate_fault(float sample_rate, float last_frequency) {
    const float d = sample_rate - 4.0f * last_frequency;
    if (!(d > 0.1f)) return QString();
    return QStringLiteral("the sample rate ") + number_text(sample_rate) +
           QStringLiteral(" is more than four times the frequency of the file's last record (") +
           number_text(last_frequency) + QStringLiteral(" Hz)");
}

bool fixed_column_extension(const QString& path) {
    const QString ext = base::file_extension(path).toLower();
    return ext == QLatin1String("res") || ext == QLatin1String("dat");
}

ImportProblem unknown_format_problem(const QString& path, const ImportProblem& fixed_column_fault) {
    QString what = QStringLiteral(
        "the file is of no format this program reads (tried: EDI file with MT or spectra "
        "sections, EM1DFM observation file, Zonge raw file, fixed-column impedance file)");
    if (!fixed_column_extension(path)) return {0, what, {}};
    QString detail = fixed_column_fault.what;
    if (detail.startsWith(kNotRecognised)) detail = detail.mid(kNotRecognised.size());
    return {fixed_column_fault.line,
            what + QStringLiteral("; as a fixed-column impedance file: ") + detail,
            {}};
}

ImportReport import_fixed_column_file(int mode, const QString& path, survey_db::FileHeader& h,
                                      int& ierr) {
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);
    const QString nothing_stored = QStringLiteral("Nothing of this file was stored.");
    auto refuse = [&](int line, const QString& what) {
        report.add(line, what, nothing_stored);
        report.failed = true;
        return report;
    };

    QByteArray bytes;
    QString error;
    if (!read_file_bytes(path, bytes, error))
        return refuse(0, QStringLiteral("the file cannot be opened: ") + error);

    FixedColumnFile fc;
    ImportProblem problem;
    // A file the recognition took for no other format and that is no
    // fixed-column file either is of no format this program reads.
    auto unknown = [&](const ImportProblem& p) {
        const ImportProblem told = unknown_format_problem(path, p);
        return refuse(told.line, told.what);
    };
    if (!read_fixed_column(bytes, fc, problem)) {
        if (problem.what.startsWith(kNotRecognised)) return unknown(problem);
        return refuse(problem.line, problem.what);
    }
    h.Filter = fc.header.filter;
    h.DipoleLength = fc.header.dipole_length;
    h.StationSpacing = fc.header.station_spacing;
    h.Orientation = fc.header.orientation;
    if (fc.record_count() == 0)
        return unknown(
            {fc.header_line, QStringLiteral("the file holds no record after its header line"), {}});
    report.blocks_read = 1;
    if (h.Station == survey_db::no_station)
        return refuse(fc.header_line,
                      QStringLiteral("no station number is known for the file: its header line "
                                     "gives none (it holds no \"DC\"), and neither its name nor "
                                     "\"Start Station\" gives one"));
    const auto& last = fc.components[0];
    const QString rate_fault =
        fixed_column_sample_rate_fault(h.SampleRate, last.frequency(last.count - 1));
    if (!rate_fault.isEmpty()) return refuse(fc.record_lines.back(), rate_fault);
    if (mode < 1) {
        ierr = 0;
        return report;
    }

    int status = 0;
    survey_db::store_header_block(h, status);
    if (status < 0) return refuse(0, survey_db::file_store_failure());
    // The file gives no map position: a station it adds has none, whatever
    // the file before gave.
    survey_db::StationLocation loc;
    loc.MapX = loc.MapY = loc.Elevation = survey_db::missing_value;
    error.clear();
    if (survey_db::find_or_add_station(1, line_is_local_east, h.LineNumber, h.Station, loc,
                                       &error) < 0) {
        survey_db::abandon_file_store();
        return refuse(0, QStringLiteral("the station could not be stored: ") + error);
    }
    for (int c = 0; c < 4 && status == 0; ++c)
        survey_db::store_readings_data(h, fc.components[static_cast<size_t>(c)],
                                       QLatin1String(survey_db::tensor_data_types[c]), loc, status);
    survey_db::finish_file_store(status);
    if (status < 0) return refuse(0, survey_db::file_store_failure());
    report.blocks_stored = 1;
    add_reading_group(h, component_tensor);
    ierr = 0;
    return report;
}

}  // namespace importer
