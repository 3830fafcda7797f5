// The store side of the Zonge raw importer: the station file's stations,
// the file's header row and one reading per paired electric channel.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <set>

#include "base/text_helpers.h"
#include "import/state.h"
#include "import/text_fields.h"
#include "import/zonge_raw.h"
#include "survey_db/reading_store.h"
#include "survey_db/reading_values.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace importer {

namespace {

// Reports a percentage once: a repeat of the last value returns at once, so many small blocks do
// not flood the callback. Handling events here keeps the window painted during a long file, and
// leaving out user input keeps a click from starting other work halfway through this one.
void show_progress(int percent, int& last) {
    if (percent == last) return;
    last = percent;
    if (import_progress) import_progress(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

ImportReport import_zonge_raw_file(int mode, const QString& path, survey_db::FileHeader& h,
                                   int& ierr) {
    // Set to failure first, so each early return below leaves -1 without saying so; only the two
    // places that test `whole` at the end of a scan or an import set 0.
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);
    auto refuse = [&](int line, const QString& what, const QString& action) {
        report.add(line, what, action);
        report.failed = true;
        return report;
    };

    // The station file, beside the raw file.
    const QString stn_path = find_zonge_station_file(path);
    if (stn_path.isEmpty())
        return refuse(0, QStringLiteral("No stn file was located"),
                      QStringLiteral("Looked for ") +
                          zonge_station_file_names(path).join(QStringLiteral(", ")) +
                          QStringLiteral(" beside it; nothing of this file was read."));
    const QString stn_name = QFileInfo(stn_path).fileName();
    QByteArray bytes;
    QString error;
    if (!read_file_bytes(stn_path, bytes, error))
        return refuse(0,
                      QStringLiteral("the station file ") + stn_name +
                          QStringLiteral(" cannot be opened: ") + error,
                      QStringLiteral("Nothing of this file was read."));
    std::vector<ZongeStation> stations;
    ImportProblem problem;
    if (!read_zonge_stations(bytes, stations, problem))
        return refuse(0,
                      QStringLiteral("line ") + QString::number(problem.line) +
                          QStringLiteral(" of the station file ") + stn_name +
                          QStringLiteral(": ") + problem.what,
                      QStringLiteral("Nothing of this file was read."));
    // The map position of each station: its first line in the station file.
    std::map<double, const ZongeStation*> station_line;
    // The map points into `stations`, which must not grow or be moved after this. emplace keeps
    // the entry already there, so with two lines for station 150 the first gives the position. The
    // keys are compared as exact doubles: a reading at 150.01 does not find 150.
    for (const auto& s : stations) station_line.emplace(s.station, &s);

    if (!read_file_bytes(path, bytes, error))
        return refuse(0, QStringLiteral("the file cannot be opened: ") + error,
                      QStringLiteral("Nothing of this file was read."));
    ZongeRawFile raw;
    // On false, `problem` now describes the raw file's fault, and `fault` below reads it from
    // there; it may therefore be called only when `whole` is false.
    const bool whole = read_zonge_raw(bytes, raw, problem);
    report.blocks_read = static_cast<int>(raw.blocks.size());

    // This importer's header fields: nothing is carried over from the file
    // before.
    h.EventNumber = 0;
    h.Station = 0.0;
    h.DipoleLength = 100.0f;
    h.StationSpacing = 100.0f;
    h.Orientation = 0.0f;
    h.Filter = QStringLiteral("ZongeRaw");

    auto fault = [&](const QString& action) { report.add(problem.line, problem.what, action); };
    auto blocks_text = [](int n) {
        return QString::number(n) +
               (n == 1 ? QStringLiteral(" data block") : QStringLiteral(" data blocks"));
    };

    // The stations of the readings that the station file does not list: their
    // readings are stored without a map position (unless the survey holds one),
    // and the summary names them.
    std::set<double> unplaced;
    auto tell_unplaced = [&](const QString& action) {
        if (unplaced.empty()) return;
        QStringList numbers;
        // Ten significant digits, as the default six would turn 1234567.5 into 1.23457e+06. The
        // set gives the numbers in ascending order, each once however many readings share the
        // station.
        for (double s : unplaced) numbers << QString::number(s, 'g', 10);
        const auto n = static_cast<int>(unplaced.size());
        report.add(0,
                   QString::number(n) +
                       (n == 1 ? QStringLiteral(" station is") : QStringLiteral(" stations are")) +
                       QStringLiteral(" not in the station file ") + stn_name +
                       QStringLiteral(": ") + numbers.join(QStringLiteral(", ")),
                   action);
    };

    int last_percent = -1;
    // Progress is the share of the file's characters read when the block ended: offset 50 of 200
    // gives 25. The product is taken in 64 bits so a large file cannot overflow it, and the
    // divisor is at least 1 for an empty file.
    auto progress = [&](const ZongeDataBlock& b) {
        show_progress(
            static_cast<int>(std::int64_t(b.end_offset) * 100 / std::max<qsizetype>(1, raw.length)),
            last_percent);
    };
    // A scan ends inside this branch, before anything is stored. It checks stations against the
    // station file alone, without asking the survey.
    if (mode < 1) {
        for (const auto& b : raw.blocks) {
            for (const auto& reading : b.readings)
                if (!station_line.count(reading.station)) unplaced.insert(reading.station);
            progress(b);
        }
        if (!whole) {
            report.failed = true;
            fault(raw.blocks.empty() ? QStringLiteral("An import would store nothing of this file.")
                                     : QStringLiteral("An import would store the ") +
                                           blocks_text(static_cast<int>(raw.blocks.size())) +
                                           QStringLiteral(" before it and nothing after it."));
        }
        tell_unplaced(QStringLiteral("An import stores their readings without a map position."));
        if (whole) ierr = 0;
        return report;
    }

    // Nothing to store at all: a fault before the first complete data block.
    if (!whole && raw.blocks.empty()) {
        // Only a faulty file stops here. One read to its end without a data block goes on, and its
        // header and stations are stored.
        report.failed = true;
        fault(QStringLiteral("Nothing of this file was stored."));
        return report;
    }

    int status = 0;
    // Once this succeeds the file's store is open, and every way out below must pass through
    // abandon_file_store or finish_file_store.
    survey_db::store_header_block(h, status);
    if (status < 0) {
        report.failed = true;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    survey_db::StationLocation loc;
    // For station failures, which do not show in `status`. Blocks already counted are undone with
    // the rest, so the count goes back to 0.
    auto give_up = [&](const QString& what) {
        survey_db::abandon_file_store();
        report.blocks_stored = 0;
        report.failed = true;
        report.add(0, what, QStringLiteral("Nothing of this file was stored."));
        return report;
    };
    // Every station of the station file exists before any reading.
    for (const auto& s : stations) {
        h.Station = s.station;
        loc.MapX = s.map_x;
        loc.MapY = s.map_y;
        loc.Elevation = s.elevation;
        if (survey_db::find_or_add_station(2, line_is_local_east, h.LineNumber, h.Station, loc,
                                           &error) < 0)
            return give_up(QStringLiteral("the station ") + QString::number(s.station) +
                           QStringLiteral(" of the station file could not be stored: ") + error);
    }
    h.Station = 0.0;

    struct Listed {
        survey_db::FileHeader header;
        unsigned component;
    };
    std::vector<Listed> groups;
    survey_db::ReadingValues r;
    for (const auto& b : raw.blocks) {
        h.SampleRate = b.base_frequency;
        h.DipoleLength = b.dipole_length;
        for (const auto& reading : b.readings) {
            h.Station = reading.station;
            // A station the station file does not list has no map position.
            const auto found = station_line.find(reading.station);
            // `loc` is shared by all readings, so its three values are set anew each time;
            // otherwise an unlisted station would take the position of the reading before it.
            loc.MapX = found != station_line.end() ? found->second->map_x
                                                   : double(survey_db::missing_value);
            loc.MapY = found != station_line.end() ? found->second->map_y
                                                   : double(survey_db::missing_value);
            loc.Elevation = found != station_line.end() ? found->second->elevation
                                                        : double(survey_db::missing_value);
            if (survey_db::find_or_add_station(2, line_is_local_east, h.LineNumber, h.Station, loc,
                                               &error) < 0)
                return give_up(QStringLiteral("the station ") + QString::number(h.Station) +
                               QStringLiteral(" could not be stored: ") + error);
            // The position was set to missing just above, so a present value here came from the
            // survey through find_or_add_station, and the station counts as placed.
            if (found == station_line.end() && !(loc.MapX > survey_db::present_threshold_displays))
                unplaced.insert(reading.station);
            fill_zonge_reading(b, reading, r);
            survey_db::store_readings_data(h, r, reading.data_type, loc, status);
            // Leaves both loops with the negative status, before the block is counted, and
            // finish_file_store then receives that status.
            if (status < 0) break;
            // The header is copied because `h` changes with the next reading; the copy holds this
            // reading's station, frequency and event number, taken before the number goes up.
            groups.push_back(
                {h, reading.data_type == QLatin1String("ExHy") ? component_ExHy : component_EyHx});
            h.EventNumber += 1;
        }
        if (status < 0) break;
        ++report.blocks_stored;
        progress(b);
    }
    survey_db::finish_file_store(status);
    if (status < 0) {
        // The file's transaction is undone; the store says what failed.
        report.failed = true;
        report.blocks_stored = 0;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    // Listed only after the store has finished well, so a file that was undone leaves no groups
    // behind. Two blocks of two readings give four groups.
    for (const auto& g : groups) add_reading_group(g.header, g.component);
    if (!whole) {
        // Unlike in a scan, a fault here does not set `failed`, since the blocks before it are
        // stored; `ierr` still stays -1.
        report.partly_stored = true;
        fault(QStringLiteral("The readings of the ") + blocks_text(report.blocks_stored) +
              QStringLiteral(" before it were stored; nothing after it was."));
    }
    tell_unplaced(QStringLiteral("Their readings were stored without a map position."));
    if (whole) ierr = 0;
    return report;
}

}  // namespace importer
