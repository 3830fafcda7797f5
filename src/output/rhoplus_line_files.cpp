/*
 * Writes the rho+ data files for the stations of one line and a run file with a command for each
 * file written. Names and folders are checked first, then the merged records are worked out and
 * the frequency list read, and the target folder and file names are settled before the first data
 * file. Any stop returns the report with a status and a message. The exchange is reused from
 * station to station, so it is only working space here; the inversion itself is left to the
 * commands in the run file.
 */
#include "output/rhoplus_line_files.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "base/output_file.h"
#include "base/run_file.h"
#include "output/line_output.h"
#include "output/rhoplus_settings.h"
#include "output/rhoplus_station_file.h"
#include "reduction/reduced_records.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"

namespace output {

namespace {

const QString kNoData = QStringLiteral("There is no data for the specified line and data type");
const QString kFailure = QStringLiteral("An error occured while writing rhoplus data ");

// Letters and digits (ASCII), "_", "-" and ".": nothing a shell reads as
// more than a name.
bool plain_name(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // The ranges are spelled out because Qt's own letter test would also accept letters
        // outside ASCII.
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// The base name "L1_200" gives "rhopp < L1_200.dat". Nothing is quoted and no folder is given, so
// the name must have passed plain_name and the command must run inside the target folder.
QString rhoplus_run_line(const QString& base_name) {
    return QStringLiteral("rhopp < ") + base_name + QStringLiteral(".dat");
}

RhoplusLineReport write_rhoplus_line_files(const RhoplusLineRequest& request,
                                           const RhoplusSettings& settings,
                                           RhoplusExchange& exchange,
                                           const std::function<void(int)>& progress) {
    RhoplusLineReport report;
    // The report is returned as it stands, so a stop halfway still lists the station files already
    // written.
    auto stop = [&](RhoplusLineReport::Status status, const QString& text) {
        report.status = status;
        report.messages << text;
        return report;
    };

    const QString root = settings.root_name.trimmed();
    if (!valid_rhoplus_root_name(root))
        return stop(RhoplusLineReport::Refused,
                    QStringLiteral("The root name \"") + root +
                        QStringLiteral("\" cannot name files: it may hold only letters, digits, "
                                       "\"_\", \"-\" and \".\""));
    const QString sub = request.sub_folder.trimmed();
    // An empty sub-folder is allowed and means the output folder itself.
    if (!sub.isEmpty()) {
        const QString fault = path_part_fault(sub);
        if (!fault.isEmpty())
            return stop(RhoplusLineReport::Refused,
                        QStringLiteral("The output directory \"") + sub +
                            QStringLiteral("\" cannot be used as a folder name: ") + fault);
    }
    const QString folder = request.folder.trimmed();
    // The output folder must already exist; only the one level below it is ever created.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return stop(RhoplusLineReport::Refused, QStringLiteral("The output folder \"") + folder +
                                                    QStringLiteral("\" does not exist"));

    std::vector<double> stations;
    try {
        stations = reading_stations(request.line, request.reference_type, request.dipole_length);
    } catch (const survey_db::DbError& e) {
        return stop(RhoplusLineReport::Failed, kFailure + e.description());
    }
    // A line without stations ends here, before any folder is made.
    if (stations.empty()) return stop(RhoplusLineReport::NoData, kNoData);

    // Every merged record first: working one out may add frequencies to the
    // frequency list, which is read after them.
    for (const double s : stations) {
        const reduction::ReductionKey key{request.line,           s,
                                          request.reference_type, 0.0f,
                                          request.data_type,      request.dipole_length};
        // The record itself is dropped, since the writer is given the same key later. What counts
        // here is that it exists and that a failure shows up before anything is written.
        const reduction::ReducedRecord rec =
            reduction::get_reduced_data(survey_db::reduction_merged, 1, key);
        if (!rec.failure.isEmpty()) return stop(RhoplusLineReport::Failed, rec.failure);
    }
    reduction::MasterFrequencyList list;
    try {
        list = frequency_list_of(request.reference_type);
    } catch (const survey_db::DbError& e) {
        return stop(RhoplusLineReport::Failed, kFailure + e.description());
    }

    // The target folder: the output folder or one new folder below it.
    QDir target(folder);
    if (!sub.isEmpty()) {
        // A plain file of that name also passes the existence test, which is why the next check
        // asks for a folder.
        if (!target.exists(sub) && !target.mkdir(sub))
            return stop(RhoplusLineReport::Failed,
                        kFailure + target.filePath(sub) +
                            QStringLiteral(": the folder could not be created"));
        if (!QFileInfo(target.filePath(sub)).isDir())
            return stop(RhoplusLineReport::Failed,
                        kFailure + target.filePath(sub) + QStringLiteral(": not a folder"));
        // A link named like the sub-folder must not lead the files elsewhere.
        if (!base::folder_lies_within(target.filePath(sub), folder))
            return stop(RhoplusLineReport::Failed,
                        kFailure + target.filePath(sub) +
                            QStringLiteral(": the folder leads outside ") + folder);
        // Moved only after the checks, because they build their paths from the output folder.
        target.setPath(target.filePath(sub));
    }
    report.target_folder = target.path();

    // Every name the export may write is looked at before the first file is
    // written: a link among them is refused with the folder left as it was.
    QStringList bases, names;
    for (const double s : stations) {
        const QString base = rhoplus_base_name(root, s, stations);
        const QString path = target.filePath(base + QStringLiteral(".dat"));
        // The base name goes unquoted into a command of the run file, so it is tested again here
        // although the root has already passed.
        if (!plain_name(base))
            return stop(RhoplusLineReport::Failed,
                        kFailure + path + QStringLiteral(": the station gives no plain file name"));
        // The bases keep the order of the stations, and the writing loop relies on that to pair
        // them by index.
        bases << base;
        names << path;
    }
    const QString run_path = target.filePath(base::run_file_name(root + QStringLiteral("_run")));
    names << run_path;
    // The run file's path is in the list too. ELOOP is the system's code for a link in the way and
    // serves here to word the reason.
    for (const QString& path : names)
        if (base::is_symbolic_link(base::native_path(path)))
            return stop(RhoplusLineReport::Refused,
                        kFailure + path + QStringLiteral(": ") + base::write_reason({ELOOP, true}));

    QStringList run_lines;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        const double s = stations[k];
        const QString& base = bases[static_cast<qsizetype>(k)];
        const reduction::ReductionKey key{request.line,           s,
                                          request.reference_type, 0.0f,
                                          request.data_type,      request.dipole_length};
        const RhoplusFileReport file =
            write_rhoplus_station_file(report.target_folder, base, key, settings, list, exchange);
        // A negative status ends the export before the run file is reached; files of earlier
        // stations stay in the folder.
        if (file.status < 0) return stop(RhoplusLineReport::Failed, file.error);
        // A station that wrote no file is passed over, so the run file does not name a file this
        // export did not make.
        if (!file.written) continue;
        report.station_files << file.path;
        run_lines << rhoplus_run_line(base);
        report.rows += exchange.row_count;
        // The callback gets the running total: stations with 12 and 10 rows report 12, then 22.
        if (progress) progress(report.rows);
    }

    QString error;
    // Written last, when the commands are known. Its path enters the report only if the write
    // succeeded.
    if (!base::write_run_file(run_path, run_lines, error))
        return stop(RhoplusLineReport::Failed, kFailure + run_path + QStringLiteral(": ") + error);
    report.run_file = run_path;
    return report;
}

}  // namespace output
