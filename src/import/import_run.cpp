#include "import/import_run.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "coordsys/state.h"
#include "import/edi_mt.h"
#include "import/edi_spectra.h"
#include "import/em1dfm.h"
#include "import/file_recognition.h"
#include "import/fixed_column.h"
#include "import/state.h"
#include "import/zonge_raw.h"
#include "outside/settings_store.h"
#include "reduction/reduced_records.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/reduced_gaps.h"
#include "survey_db/state.h"

namespace importer {

ImporterFunction importer_for_format[6] = {import_fixed_column_file, import_edi_spectra_file,
                                           import_edi_mt_file,       import_edi_mt_file,
                                           import_em1dfm_file,       import_zonge_raw_file};

namespace {

QString format_name(int format) {
    switch (format) {
        case format_fixed_column:
            return QStringLiteral("fixed-column impedance");
        case format_edi_spectra:
            return QStringLiteral("EDI spectra");
        case format_em1dfm:
            return QStringLiteral("EM1DFM observation");
        case format_zonge_raw:
            return QStringLiteral("Zonge raw");
        default:
            return QStringLiteral("EDI MT");
    }
}

void yield() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void show_percent(int done, int total, int& last) {
    if (total < 1) return;
    const int percent = static_cast<int>(std::lround(double(done) * 100.0 / total));
    if (percent == last) return;
    last = percent;
    if (import_progress) import_progress(percent);
    yield();
}

// Stops a run before any file was read.
ImportRunResult refuse(const QString& message) {
    ImportRunResult r;
    r.refused = true;
    r.refusal = message;
    return r;
}

// A group of readings: line, station, reference type, sample rate, data
// type and dipole length.
using GroupKey = std::tuple<QString, double, int, float, QString, float>;

// The data type of component bit c of an imported group (0..3 the tensor
// components, 4 "QP").
QString component_data_type(int c) {
    return QLatin1String(c < 4 ? survey_db::tensor_data_types[c] : survey_db::data_type_QP);
}

// Averages every listed group and every group whose readings the run
// replaced, and merges the stations they belong to.
void reduce_groups(ImportRunResult& result, const std::vector<survey_db::ReadingKind>& replaced) {
    int last = -1;
    const int listed_groups = static_cast<int>(imported_reading_groups.size());
    // The groups of raw readings that files imported again took away from
    // (a file may now belong to another station, reference type or sample
    // rate): averaged again from what they still hold, unless the listed
    // groups cover them.
    std::set<GroupKey> averaged;
    for (const auto& g : imported_reading_groups)
        for (int c = 0; c < 5; ++c)
            if (g.components & (1u << c))
                averaged.insert({g.LineNumber, g.Station, g.ReferenceType, g.SampleRate,
                                 component_data_type(c), g.DipoleLength});
    std::vector<reduction::ReductionKey> left_behind;
    for (const auto& g : replaced) {
        if (g.ReductionType != 0) continue;
        const GroupKey key{g.LineNumber, g.Station,  g.ReferenceType,
                           g.SampleRate, g.DataType, g.DipoleLength};
        if (averaged.insert(key).second)
            left_behind.push_back({g.LineNumber, g.Station, g.ReferenceType, g.SampleRate,
                                   g.DataType, g.DipoleLength});
    }
    const int groups = listed_groups + static_cast<int>(left_behind.size());
    survey_db::StationLocation loc;
    // Damaged readings left out, told once at the end.
    survey_db::DamagedReadings left_out;
    for (int j = 0; j < listed_groups; ++j) {
        const auto& g = imported_reading_groups[static_cast<size_t>(j)];
        QString error;
        if (survey_db::find_or_add_station(0, line_is_local_east, g.LineNumber, g.Station, loc,
                                           &error) < 0)
            result.messages << QStringLiteral(
                                   "An error occurred while calculating the average data: ") +
                                   error;
        else if (loc.StationID >= 0) {
            for (int c = 0; c < 5; ++c) {
                if (!(g.components & (1u << c))) continue;
                const reduction::ReducedRecord rec = reduction::calculate_average_data(
                    {g.LineNumber, g.Station, g.ReferenceType, g.SampleRate, component_data_type(c),
                     g.DipoleLength});
                if (!rec.failure.isEmpty()) result.messages << rec.failure;
                left_out.add(rec.left_out);
                if (rec.record_id > 0) ++result.averaged;
            }
        }
        yield();
        show_percent(j + 1, groups, last);
    }
    for (size_t k = 0; k < left_behind.size(); ++k) {
        // Averaged from what is left; a group left without readings loses
        // its average.
        const reduction::ReducedRecord rec = reduction::calculate_average_data(left_behind[k]);
        if (!rec.failure.isEmpty()) result.messages << rec.failure;
        left_out.add(rec.left_out);
        if (rec.record_id > 0) ++result.averaged;
        yield();
        show_percent(listed_groups + static_cast<int>(k) + 1, groups, last);
    }

    struct MergeRow {
        QString line;
        double station;
        int reference_type;
        QString data_type;
        float dipole;
    };
    std::vector<MergeRow> rows;
    try {
        // Stations with averaged records, and those whose computed merge
        // may have lost its last average.
        auto st = survey_db::survey_database.prepare(
            "SELECT DISTINCT LineNumber, Station, ReferenceType, DataType, DipoleLength "
            "FROM ReadingsDataTable WHERE ReductionType = 1 OR "
            "(ReductionType = 2 AND FileID < 0)");
        while (st.step())
            rows.push_back({st.get_text(0), st.get_double(1), st.get_int(2), st.get_text(3),
                            static_cast<float>(st.get_double(4))});
    } catch (const survey_db::DbError& e) {
        result.messages << QStringLiteral("An error occurred while calculating the merged data: ") +
                               e.description();
        result.messages << left_out.texts();
        return;
    }
    // The stations the run met: line, station, reference type and dipole
    // length of the listed groups and of those whose readings it replaced
    // (the sample rate plays no part). A value that is not a number never
    // equals another, so a station with one is never met.
    using StationKey = std::tuple<QString, double, int, float>;
    std::set<StationKey> met;
    const auto station_key = [](const QString& line, double station, int reference_type,
                                float dipole) -> std::optional<StationKey> {
        if (std::isnan(station) || std::isnan(dipole)) return std::nullopt;
        return StationKey{line, station, reference_type, dipole};
    };
    for (const auto& g : imported_reading_groups)
        if (auto key = station_key(g.LineNumber, g.Station, g.ReferenceType, g.DipoleLength))
            met.insert(std::move(*key));
    for (const auto& g : replaced)
        if (auto key = station_key(g.LineNumber, g.Station, g.ReferenceType, g.DipoleLength))
            met.insert(std::move(*key));
    last = -1;
    const int count = static_cast<int>(rows.size());
    for (int k = 0; k < count; ++k) {
        const auto& row = rows[static_cast<size_t>(k)];
        const auto key = station_key(row.line, row.station, row.reference_type, row.dipole);
        if (key && met.count(*key)) {
            const reduction::ReducedRecord rec = reduction::calculate_merged_data(
                {row.line, row.station, row.reference_type, 0.0f, row.data_type, row.dipole});
            if (!rec.failure.isEmpty()) result.messages << rec.failure;
            left_out.add(rec.left_out);
            if (rec.record_id > 0) ++result.merged;
        }
        show_percent(k + 1, count, last);
    }
    result.messages << left_out.texts();
}

const QString kRecalculationFailure =
    QStringLiteral("An error occurred while recalculating the merged data: ");

// Progress of a recalculation at the end of the run, on the progress bar.
std::function<void(int, int)> recalculation_progress() {
    return [last = -1](int done, int total) mutable { show_percent(done, total, last); };
}

void take_recalculation(ImportRunResult& result, const reduction::RecalculationReport& report) {
    if (report.failed) result.messages << kRecalculationFailure + report.failure;
    result.messages << report.messages;
    result.messages << report.left_out.texts();
    result.averaged += report.averaged;
    result.merged += report.merged;
    result.stations_removed += report.stations_removed;
}

QString counts_text(int mode, const ImportRunResult& r) {
    auto files = [](int n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    };
    QString text =
        files(r.imported) + (mode > 0 ? QStringLiteral(" imported, ") : QStringLiteral(" read, ")) +
        QString::number(r.failed) + QStringLiteral(" failed") +
        (r.stored_in_part > 0 ? QStringLiteral(" (") + QString::number(r.stored_in_part) +
                                    QStringLiteral(" of them stored up to the fault)")
                              : QString()) +
        QStringLiteral(", ") + QString::number(r.skipped) + QStringLiteral(" skipped");
    if (!r.gone.isEmpty())
        text += QStringLiteral(" (no longer there: ") + r.gone.join(QStringLiteral(", ")) +
                QStringLiteral(")");
    if (r.cancelled > 0)
        text += QStringLiteral(", ") + QString::number(r.cancelled) + QStringLiteral(" cancelled");
    if (r.replaced > 0)
        text += QStringLiteral("\n") + files(r.replaced) +
                QStringLiteral(" had been imported before: ") +
                (r.replaced == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
                QStringLiteral(" earlier readings were replaced");
    if (r.reduced_whole_survey)
        text += QStringLiteral(
            "\nAn earlier import had been cut short: the averages and merged soundings of the "
            "whole survey were made again");
    if (r.stations_removed > 0)
        text += QStringLiteral("\n") + QString::number(r.stations_removed) +
                (r.stations_removed == 1 ? QStringLiteral(" station without any reading was")
                                         : QStringLiteral(" stations without any reading were")) +
                QStringLiteral(" removed");
    // What the files that were read gave cause to say, file by file: their
    // problems (the first problem of a partly stored file is told under
    // "Files that failed:"), then what the importer chose.
    for (const auto& report : r.reports) {
        if (report.failed) continue;
        for (size_t k = report.partly_stored ? 1 : 0; k < report.problems.size(); ++k) {
            const auto& p = report.problems[k];
            text +=
                QStringLiteral("\n") + import_problem_text(report.file, p.line, p.what, p.action);
        }
        for (const auto& n : report.information)
            text += QStringLiteral("\n") + import_problem_text(report.file, n.line, n.what, {});
    }
    // Every file with a fault, with the fault: told here once, never in a
    // message of its own per file.
    QStringList failures;
    for (const auto& report : r.reports)
        if ((report.failed || report.partly_stored) && !report.problems.empty())
            failures << report.first_problem();
    if (!failures.isEmpty())
        text += QStringLiteral("\n\nFiles that failed:\n") + failures.join(QLatin1Char('\n'));
    // What the averaging and merging could not do.
    if (!r.messages.isEmpty()) text += QStringLiteral("\n\n") + r.messages.join(QLatin1Char('\n'));
    return text;
}

}  // namespace

ImportRunResult run_import(int mode, const ImportRunSettings& settings) {
    auto& h = current_file_header;

    if (settings.convert_reference_coords && !coordsys::survey_coord_system.valid)
        return refuse(QStringLiteral("The projection has not been defined"));
    convert_reference_coordinates = settings.convert_reference_coords ? 1 : 0;
    use_sectid_as_station = settings.use_sectid_as_station ? 1 : 0;
    h.Station = no_station;
    h.StationSpacing = 0.0f;
    if (!file_name_decode_rules[row_station].use_file_name && !settings.use_sectid_as_station) {
        const QString start = base::trim_blanks(settings.start_station);
        if (!start.isEmpty()) {
            if (!base::is_numeric(start))
                return refuse(QStringLiteral("The start station number is invalid"));
            h.Station = base::locale_number(start);
        }
        const QString step = base::trim_blanks(settings.station_step);
        if (!base::is_numeric(step) || base::locale_number(step) == 0)
            return refuse(QStringLiteral("The station spacing is invalid"));
        h.StationSpacing = static_cast<float>(base::locale_number(step));
    }

    current_sample_file = 1;
    int ierr = 0;
    QString told;
    display_file_decode(1, ierr, nullptr, &told);
    if (ierr != 0) return refuse(told);
    outside::save_setting(QStringLiteral("Quendra"), QStringLiteral("Pelorin"),
                          QStringLiteral("ImportDirectory"), settings.import_directory);

    ImportRunResult result;
    // Until its averaging and merging are done, the survey carries the mark
    // of a run in progress: a run cut short leaves it for the next open and
    // the next import to find.
    bool pending_before = false;
    if (mode > 0) {
        try {
            pending_before = survey_db::reduction_pending();
            survey_db::set_reduction_pending(true);
        } catch (const survey_db::DbError& e) {
            result.messages << kRecalculationFailure + e.description();
        }
    }
    // What headers stored again delete, file by file (nothing stored
    // before the run is this run's).
    survey_db::take_replaced_readings();
    std::vector<survey_db::ReadingKind> replaced;
    imported_reading_groups.clear();
    imported_reading_groups.reserve(listed_files.size());
    if (import_progress) import_progress(0);

    const int count = static_cast<int>(listed_files.size());
    int last = -1;
    for (int i = 1; i <= count; ++i) {
        // A cancel takes effect between files: the file in hand is done.
        if (settings.cancel_requested && settings.cancel_requested()) {
            result.cancelled = count - i + 1;
            break;
        }
        current_sample_file = i;
        const ListedFile file = listed_files[static_cast<size_t>(i - 1)];
        scanned_values.sample_file = file.name;
        if (!QFileInfo(file.path()).isFile()) {
            ++result.skipped;
            result.gone << file.name;
        } else {
            FileHead head;
            display_file_decode(1, ierr, &head, &told);
            if (ierr != 0) {
                result.refused = true;
                result.refusal = told;
                return result;
            }
            ImportReport report;
            report.file = file.name;
            ImporterFunction importer =
                head.status == FileHead::ok
                    ? importer_for_format[std::clamp(current_file_format, 0, 5)]
                    : nullptr;
            if (head.status != FileHead::ok || !importer) {
                const QString what = head.status != FileHead::ok
                                         ? head.problem()
                                         : QStringLiteral("this program does not import ") +
                                               format_name(current_file_format) +
                                               QStringLiteral(" files");
                report.add(0, what, QStringLiteral("The file was not imported."));
                report.failed = true;
                ++result.failed;
            } else {
                int status = -1;
                report = importer(mode, file.path(), h, status);
                // The file's store ends with the file, also where the
                // importer stopped at a failed header: its failure never
                // reaches the files after it or the averaging of the run.
                int left = 0;
                survey_db::finish_file_store(left);
                survey_db::ReplacedReadings gone_readings = survey_db::take_replaced_readings();
                if (gone_readings.headers > 0) ++result.replaced;
                for (auto& g : gone_readings.groups) replaced.push_back(std::move(g));
                for (const QString& note : head.notes) report.add(0, note, QString());
                if (status == 0 && !report.failed && !report.partly_stored)
                    ++result.imported;
                else
                    ++result.failed;
                if (report.partly_stored) ++result.stored_in_part;
            }
            result.reports.push_back(std::move(report));
        }
        show_percent(i, count, last);
    }

    if (mode > 0) {
        if (pending_before) {
            // An earlier run was cut short: what it left can no longer be
            // told apart, so every reduced record is made again.
            result.reduced_whole_survey = true;
            take_recalculation(result, reduction::recalculate_all(recalculation_progress()));
        } else {
            reduce_groups(result, replaced);
            // Whatever the survey still shows of a run cut short before
            // (records without inputs, groups never averaged) is put right.
            take_recalculation(result, reduction::recalculate_gaps(recalculation_progress()));
        }
        try {
            survey_db::set_reduction_pending(false);
        } catch (const survey_db::DbError& e) {
            result.messages << kRecalculationFailure + e.description();
        }
        if (!imported_reading_groups.empty()) {
            const QString failure = reduction::create_frequency_lists();
            if (!failure.isEmpty()) result.messages << failure;
            yield();
        }
    }

    result.closing_message =
        (mode > 0 ? QStringLiteral("Data import complete") : QStringLiteral("Data scan complete")) +
        QStringLiteral("\n\n") + counts_text(mode, result);
    return result;
}

QStringList ImportRunResult::messages_for_user() const {
    if (refused) return refusal.isEmpty() ? QStringList() : QStringList{refusal};
    return closing_message.isEmpty() ? messages : QStringList{closing_message};
}

}  // namespace importer
