/*
 * Turns the merged record of a station into rho+ input. write_rhoplus_station_file() fetches the
 * record, lets rhoplus_station_rows() choose and correct the rows, copies them into the exchange
 * tables and passes them to write_rhoplus_station_rows(), which builds the text and replaces the
 * file. `rows`, `master_position` and `row_of_frequency` describe the same rows and have to change
 * together, while `task_frequencies` may be longer. Failures travel as texts in the results; an
 * empty set of rows without an error means there is nothing to write.
 */
#include "output/rhoplus_station_file.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/output_file.h"
#include "base/text_helpers.h"
#include "reduction/reduced_records.h"
#include "reduction/reduction_math.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"

namespace output {

namespace {

// A value counts as present when it is greater than this, a test that NaN fails too.
constexpr float kPresent = survey_db::present_threshold_displays;  // -1E30
constexpr float kMissing = survey_db::missing_value;
constexpr float kResistivityFloor = 0.001f;  // ohm-m
constexpr float kResistivityErrorMinimum = 0.1f;
constexpr float kMissingPhase = 0.0f;  // placeholder of a missing phase that is not used

const char* const kEol = "\r\n";

// pattern(2) gives "0.00", pattern(5, true) gives "0.00000E+00".
QString pattern(int decimals, bool scientific = false) {
    QString p = QStringLiteral("0");
    if (decimals > 0) p += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    if (scientific) p += QStringLiteral("E+00");
    return p;
}

QString data_row(const RhoplusDataRow& r) {
    // Only the frequency passes `line_start`, so it may fill its field; the others keep a blank in
    // front. The use flags are floats holding 0 or 1, hence the comparison with 0.5.
    return rhoplus_field(r.frequency, 4, 10, true) + rhoplus_field(r.resistivity, 2, 12) +
           rhoplus_field(r.resistivity_error, 2, 10) + rhoplus_field(r.phase, 2, 10) +
           rhoplus_field(r.phase_error, 2, 10) +
           QLatin1String(r.resistivity_used > 0.5f ? " 1" : " 0") +
           QLatin1String(r.phase_used > 0.5f ? " 1" : " 0");
}

// The decimal exponent of a single-precision value in its seven-digit
// decimal form (0.001 -> -3, 0.01 -> -2 although the float lies just below).
int decimal_exponent(float value) {
    std::array<char, 32> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 6);
    // Reading the exponent from the rounded text avoids the error of a logarithm: 0.01f is
    // slightly below 0.01, yet prints as "1.000000e-02" and gives -2.
    const std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    int exponent = 0;
    const auto e = text.find('e');
    if (e != std::string_view::npos) {
        const char* first = text.data() + e + 1;
        if (*first == '+') ++first;
        std::from_chars(first, text.data() + text.size(), exponent);
    }
    return exponent;
}

// The whole station value in its shortest decimal text.
QString full_station_text(double station) {
    // Different doubles have different shortest texts, which is what keeps the names of two
    // stations apart in rhoplus_base_name().
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), station);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

}  // namespace

float inversion_phase(float stored_phase, const QString& data_type) {
    if (!(stored_phase > kPresent) || !std::isfinite(stored_phase) ||
        !reduction::phase_is_angle(data_type))
        return stored_phase;
    double phase = stored_phase;
    // Only this component is turned by 180; other angles are just wrapped below. A stored 225
    // becomes 405 and then 45.
    if (data_type == QLatin1String(survey_db::data_type_EyHx)) phase += 180.0;
    // fmod keeps the sign of its first argument: (-360, 360), then (-180, 180].
    phase = std::fmod(phase, 360.0);
    // The upper end is kept and the lower one moved, so -180 becomes 180 and each direction has a
    // single value: 270 gives -90.
    if (phase > 180.0)
        phase -= 360.0;
    else if (phase <= -180.0)
        phase += 360.0;
    return static_cast<float>(phase);
}

RhoplusStationRows rhoplus_station_rows(const survey_db::ReadingValues& record,
                                        const QString& data_type, bool use_reading,
                                        bool use_resistivity, bool use_phase, float res_offset,
                                        const reduction::MasterFrequencyList& master,
                                        const RhoplusSettings& settings) {
    RhoplusStationRows out;
    // The count is not taken on trust: it is cut to what all three arrays can serve, so the
    // indexing below stays inside them.
    const int n = std::clamp(
        record.count, 0,
        static_cast<int>(std::min({record.frequencies.size(),
                                   record.data.size() / survey_db::fields_per_frequency,
                                   record.mask.size() / survey_db::flags_per_frequency})));
    // Filled before any return, so the caller finds one entry per frequency even when no row is
    // chosen.
    out.row_of_frequency.assign(static_cast<size_t>(n), 0);
    if (!use_reading || (!use_resistivity && !use_phase)) return out;

    // The factor multiplies a resistivity and its error alike, which keeps the relative error. A
    // scale of 1.5 with an offset of 2 gives 3 when the static shift is applied, 1.5 otherwise.
    const float factor = settings.apply_static == 1 ? settings.resistivity_scale * res_offset
                                                    : settings.resistivity_scale;
    const int master_count =
        std::clamp(master.count, 0,
                   static_cast<int>(std::min(master.frequencies.size(), master.use_flags.size())));
    const std::span<const float> master_frequencies(master.frequencies.data(),
                                                    static_cast<size_t>(master_count));
    bool resistivity_used = false;

    for (int j = 0; j < n; ++j) {
        const float frequency = record.frequencies[static_cast<size_t>(j)];
        // Per frequency, 0 to 3 are resistivity, phase, resistivity error and phase error; 4 to 7
        // are the same four in the same order, the set fallen back on when a value is not used.
        const float* d = &record.data[static_cast<size_t>(j) * survey_db::fields_per_frequency];
        const std::int32_t* mask = &record.mask[static_cast<size_t>(j) * 2];
        int probe = 0;
        const int m = base::binary_search(master_frequencies, frequency, probe);
        if (m < 0) {
            // One unknown frequency voids the whole station, so rows already collected are dropped
            // and the index is zeroed again at its full length.
            out = RhoplusStationRows{};
            out.row_of_frequency.assign(static_cast<size_t>(n), 0);
            out.error = QStringLiteral("the frequency ") +
                        base::format_number(frequency, "0.0000") +
                        QStringLiteral(" Hz is not in the frequency list");
            return out;
        }
        // A frequency switched off gets neither a data row nor a task row, and its index entry
        // stays 0.
        if (master.use_flags[static_cast<size_t>(m)] != 1) continue;

        RhoplusDataRow row{};
        row.frequency = frequency;
        const bool res_used = d[0] > kPresent && use_resistivity && mask[0] == 1;
        if (res_used) {
            row.resistivity = factor * d[0];
            row.resistivity_error = factor * d[2];
            resistivity_used = true;
        } else {
            // An unused value still needs numbers in its columns. A missing error is left for the
            // minimum steps below to raise.
            row.resistivity = d[4] > kPresent ? factor * d[4] : kResistivityFloor;
            row.resistivity_error = d[6] > kPresent ? factor * d[6] : kMissing;
        }
        // Written as "not below" so that a value that is not a number (a
        // damaged blob) takes the floor too.
        if (!(row.resistivity >= kResistivityFloor)) row.resistivity = kResistivityFloor;
        // Taken from the resistivity after its floor. With a floor of 4 percent, 200 ohm-m needs
        // an error of at least 8; for 1 ohm-m the percentage gives 0.04 and the fixed minimum of
        // 0.1 takes over.
        const float percent =
            std::fabs(row.resistivity) * settings.resistivity_error_floor / 100.0f;
        if (!(row.resistivity_error >= percent)) row.resistivity_error = percent;
        if (!(row.resistivity_error >= kResistivityErrorMinimum))
            row.resistivity_error = kResistivityErrorMinimum;

        // Phases as the inversion takes them; the options judge that phase.
        const float phase = inversion_phase(d[1], data_type);
        // The sign is judged after the turn: for "EyHx" a stored 225 counts as 45 and stays, a
        // stored 170 counts as -10 and is excluded when the option is on.
        const bool phase_used = d[1] > kPresent && use_phase && mask[1] == 1 &&
                                !(settings.exclude_negative_phase == 1 && phase <= 0.0f);
        if (phase_used) {
            row.phase = phase;
            row.phase_error = d[3];
        } else {
            row.phase = d[5] > kPresent ? inversion_phase(d[5], data_type) : kMissingPhase;
            row.phase_error = d[7];
        }
        // Negated like the tests above, so an error that is NaN takes the floor.
        if (!(row.phase_error >= settings.phase_error_floor))
            row.phase_error = settings.phase_error_floor;

        row.resistivity_used = res_used ? 1.0f : 0.0f;
        row.phase_used = phase_used ? 1.0f : 0.0f;
        row.model_resistivity = kMissing;
        row.model_phase = kMissing;
        // With `exclude_data` set, a frequency with neither value in use loses its data row, but
        // it still gets its task row below.
        if (res_used || phase_used || settings.exclude_data == 0) {
            out.rows.push_back(row);
            out.master_position.push_back(m);
            // Read after the push, so the size is the row's number counted from 1 and 0 stays free
            // for "no row".
            out.row_of_frequency[static_cast<size_t>(j)] =
                static_cast<std::int32_t>(out.rows.size());
        }
        out.task_frequencies.push_back(frequency);
    }

    // Phases alone do not make a station: without one used resistivity the three row tables are
    // emptied together, and no file is written for it.
    if (out.rows.empty() || !resistivity_used) {
        out.rows.clear();
        out.master_position.clear();
        std::fill(out.row_of_frequency.begin(), out.row_of_frequency.end(), 0);
    }
    return out;
}

QString rhoplus_field(float value, int decimals, int width, bool line_start) {
    // Every field but the first of a line gives up one character to the blank before it.
    const int room = line_start ? width : width - 1;
    const bool scaled = std::isfinite(value) && value != 0.0f;
    const int exponent = scaled ? decimal_exponent(value) : 0;
    // The pattern shows decimals + exponent + 1 significant digits; below
    // two, take the decimals for three.
    if (scaled && decimals + exponent + 1 < 2) decimals += 3 - (decimals + exponent + 1);
    QString text = base::format_number(value, pattern(decimals));
    // Drops one decimal at a time and formats the original value anew, so rounding does not add
    // up. It stops at one decimal, or for small values before fewer than two significant digits
    // would remain.
    for (int d = decimals - 1; text.size() > room && d >= 1 && (!scaled || d + exponent + 1 >= 2);
         --d)
        text = base::format_number(value, pattern(d));
    // "d.", the decimals and "E+00" with a sign: room - 6 decimals at most.
    for (int d = room - 6; text.size() > room && d >= 1; --d)
        text = base::format_number(value, pattern(d, true));
    return base::pad_to_width(text, width);
}

QByteArray rhoplus_station_file_text(const QString& base_name, std::int32_t surface,
                                     const RhoplusStationRows& rows) {
    QString t;
    t += QStringLiteral("data *") + kEol;
    t += QStringLiteral("task *") + kEol;
    t += QStringLiteral("model") + kEol;
    t += QLatin1String(surface != 0 ? "surface ins" : "surface con") + kEol;
    t += QStringLiteral("root ") + base_name + kEol;
    t += QStringLiteral("execute") + kEol;
    t += kEol;
    for (const RhoplusDataRow& r : rows.rows) t += data_row(r) + kEol;
    t += QStringLiteral("    0") + kEol;
    t += kEol;
    for (const float f : rows.task_frequencies)
        t += rhoplus_field(f, 4, 10, true) + QStringLiteral(" rho  phi") + kEol;
    t += QStringLiteral("    0") + kEol;
    return t.toUtf8();
}

QString rhoplus_base_name(const QString& root_name, double station,
                          std::span<const double> line_stations) {
    const QString rounded = base::format_number(station, "0");
    // An equal value is the station itself and no clash. The test works both ways, so 12.2 and
    // 12.4 both get their full text, provided every call for a line is given the same stations.
    const bool shared = std::any_of(line_stations.begin(), line_stations.end(), [&](double other) {
        return other != station && base::format_number(other, "0") == rounded;
    });
    return root_name.trimmed() + QLatin1Char('_') + (shared ? full_station_text(station) : rounded);
}

RhoplusFileReport write_rhoplus_station_rows(const QString& folder, const QString& base_name,
                                             std::int32_t surface, const RhoplusStationRows& rows) {
    RhoplusFileReport report;
    report.path = QDir(folder).filePath(base_name + QStringLiteral(".dat"));
    const QString sentence =
        QStringLiteral("An error occured while writing the rhoplus station data file ") +
        report.path + QStringLiteral(": ");
    // The order counts: an error in the rows also leaves them empty, so it has to be reported
    // before the empty case returns as done. The name is tested only when there is something to
    // write.
    if (!rows.error.isEmpty()) {
        report.status = -1;
        report.error = sentence + rows.error;
        return report;
    }
    if (rows.rows.empty()) return report;
    // filePath() would follow a separator in the name out of `folder`, so such a name is refused
    // before the path is used.
    if (base_name.isEmpty() || base_name == QLatin1String(".") ||
        base_name == QLatin1String("..") || base_name.contains(QLatin1Char('/')) ||
        base_name.contains(QLatin1Char('\\')) || base_name.contains(QChar(0))) {
        report.status = -1;
        report.error = sentence + QStringLiteral("the name is not a plain file name");
        return report;
    }

    QString error;
    if (!base::write_file_replacing(report.path,
                                    rhoplus_station_file_text(base_name, surface, rows), error)) {
        report.status = -1;
        report.error = sentence + error;
        return report;
    }
    report.written = true;
    return report;
}

RhoplusFileReport write_rhoplus_station_file(const QString& folder, const QString& base_name,
                                             const reduction::ReductionKey& key,
                                             const RhoplusSettings& settings,
                                             const reduction::MasterFrequencyList& master,
                                             RhoplusExchange& exchange,
                                             reduction::ReducedRecord* record) {
    // Cleared first, so each way out without a written file leaves a count of 0.
    exchange.row_count = 0;
    reduction::ReductionKey merged_key = key;
    merged_key.sample_rate = 0.0f;
    reduction::ReducedRecord merged =
        reduction::get_reduced_data(survey_db::reduction_merged, 1, merged_key);
    RhoplusFileReport report;
    report.path = QDir(folder).filePath(base_name + QStringLiteral(".dat"));
    // A record id below 1 without a failure text falls through: status 0, nothing written, the
    // exchange tables untouched.
    if (!merged.failure.isEmpty()) {
        report.status = -1;
        report.error = merged.failure;
    } else if (merged.record_id >= 1) {
        const int n = merged.values.count;
        // Both tables are resized together and only `rows` is measured, so they must be kept at
        // equal length. `n` is enough for either, as a frequency gives at most one row.
        if (static_cast<int>(exchange.rows.size()) < n) {
            exchange.rows.resize(static_cast<size_t>(n));
            exchange.row_index.resize(static_cast<size_t>(n));
        }
        const RhoplusStationRows rows = rhoplus_station_rows(
            merged.values, key.data_type, merged.use_reading, merged.use_resistivity,
            merged.use_phase, merged.res_offset, master, settings);
        // The two columns have different indexes: column 0 runs over frequencies, column 1 over
        // rows. With three frequencies and the second left out, column 0 holds 1, 0, 2 and column
        // 1 is set for two rows.
        for (size_t j = 0; j < rows.row_of_frequency.size(); ++j)
            exchange.row_index[j][0] = rows.row_of_frequency[j];
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            exchange.rows[r] = rows.rows[r];
            exchange.row_index[r][1] = rows.master_position[r];
        }
        report = write_rhoplus_station_rows(folder, base_name, settings.surface, rows);
        // The rows are in the tables by now even if the write failed; the count is what tells
        // whether they stand for a file.
        if (report.written) exchange.row_count = static_cast<std::int32_t>(rows.rows.size());
    }
    // Moved last because the record's values are read above. It is handed over after a failure
    // too.
    if (record) *record = std::move(merged);
    return report;
}

}  // namespace output
