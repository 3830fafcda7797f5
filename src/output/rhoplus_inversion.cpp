/*
 * Runs the rho+ inversion of one station and turns its result into graph and grid data. A station
 * key leads to the merged record, then to the folders and the station file; writing that file also
 * fills the exchange rows, which the library reads and completes with the model. The view is built
 * afterwards from the report and the same exchange, so the exchange must not be refilled in
 * between. The entry for the main window's station works on program-wide state and holds a running
 * flag, so that a call made while events run is refused.
 */
#include "output/rhoplus_inversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "base/number_format.h"
#include "base/output_file.h"
#include "output/rhoplus_call.h"
#include "output/rhoplus_station_file.h"
#include "qnd_rhoplus.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"
#include "survey_db/state.h"

namespace output {

namespace {

// A value counts as present when it lies above this threshold; every test below uses a strict
// comparison.
constexpr float kPresent = survey_db::present_threshold_displays;
constexpr double kMissing = display_data::missing;

constexpr int kSymbolShown = 1;
constexpr int kSymbolMasked = 2;

const char* const kFailedSentence = "An error occurred while performing the 1d inversion: ";

// Two dots inside a longer name pass: "L..1" has no separator and so stays one folder. A zero
// character is refused because it would end the name early wherever it is read as a C string.
bool plain_name(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// Reads at most `limit` bytes of a file; empty when it cannot be read.
QByteArray first_bytes(const QString& path, qint64 limit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(limit);
}

// The master use flag of a frequency: 1 in use, 0 off, -1 not listed.
int master_use(const reduction::MasterFrequencyList& master, float frequency) {
    // The count is held to the shorter of the two arrays, so a count larger than either cannot
    // lead the search or the flag lookup past an end.
    const int count =
        std::clamp(master.count, 0,
                   static_cast<int>(std::min(master.frequencies.size(), master.use_flags.size())));
    const auto first = master.frequencies.begin();
    const auto last = first + count;
    // The binary search needs the frequencies in ascending order. The match is exact, so a
    // frequency that differs in its last bit counts as not listed.
    const auto it = std::lower_bound(first, last, frequency);
    if (it == last || *it != frequency) return -1;
    return master.use_flags[static_cast<size_t>(it - first)] == 1 ? 1 : 0;
}

}  // namespace

RhoplusStationKey current_rhoplus_station() {
    const auto& sel = display_data::current_selection;
    const auto& cache = display_data::station_cache;
    RhoplusStationKey key;
    key.database_path = survey_db::database_path;
    key.line = sel.line_text;
    key.station = sel.station;
    key.reference_type = sel.reference_type;
    key.data_type = sel.data_type;
    key.dipole_length = sel.dipole_length;
    // The line's stations are the cache rows from its first row up to the next line's first row.
    // Rows count from 1: first rows 4 and 7 give rows 4, 5 and 6. A first row of 0 leaves the list
    // empty, and the station count bounds the loop as well.
    const int first = cache.first_row(sel.line_index);
    const int end = cache.first_row(sel.line_index + 1);
    for (int r = first; first > 0 && r < end && r <= cache.station_count; ++r)
        key.line_stations.push_back(cache.station_values[static_cast<size_t>(r)]);
    return key;
}

QString rhoplus_reference_folder_name(int reference_type) {
    switch (reference_type) {
        case survey_db::reference_not_remote:
            return QStringLiteral("NRRef");
        case survey_db::reference_remote:
            return QStringLiteral("RRef");
        default:
            return QStringLiteral("XRef");
    }
}

RhoplusStationPaths rhoplus_station_paths(const QString& database_path, int reference_type,
                                          const QString& line, const QString& base_name) {
    RhoplusStationPaths p;
    const QString line_name = line.trimmed();
    // The trimmed text is tested and later used as the folder name, while the message quotes the
    // text as it was given, blanks included.
    if (!plain_name(line_name)) {
        p.error = QStringLiteral("the line \"") + line +
                  QStringLiteral("\" cannot name a folder of the rho+ files");
        return p;
    }
    // A bare file name has the path "." in Qt, and an empty database path is given the same, so
    // both lead to the working directory.
    QString survey_folder = database_path.isEmpty() ? QString() : QFileInfo(database_path).path();
    if (survey_folder.isEmpty()) survey_folder = QStringLiteral(".");
    const QDir root(survey_folder);
    p.reference_folder = root.filePath(rhoplus_reference_folder_name(reference_type));
    p.line_folder = QDir(p.reference_folder).filePath(line_name);
    p.base_name = base_name;
    p.data_file = QDir(p.line_folder).filePath(base_name + QStringLiteral(".dat"));
    p.listing_file = QDir(p.line_folder).filePath(base_name + QStringLiteral(".out"));
    return p;
}

QString rhoplus_failure_text(int status, const QString& call_error, int system_error) {
    // Status -1 stands for a call that brought no answer, so the reason comes from the binding's
    // error text and the table below is not consulted.
    if (status == -1)
        return QStringLiteral("The rho+ inversion could not be run: ") +
               (call_error.isEmpty() ? QStringLiteral("the library did not answer") : call_error);
    struct Reason {
        int status;
        const char* why;
    };
    static const Reason reasons[] = {
        {RHOPLUS_NO_DATA, "no used resistivity to invert"},
        {RHOPLUS_BAD_FREQUENCY, "a frequency is not a positive number"},
        {RHOPLUS_BAD_DATUM, "a used value or its error is not a positive number"},
        {RHOPLUS_BAD_ARGUMENT, "the station's file name was refused"},
        {RHOPLUS_LISTING_FAILED, "the listing file could not be written"},
        {RHOPLUS_STATION_FILE, "the station data file could not be read"},
    };
    // This wording stays when no entry of the table matches the status.
    QString why = QStringLiteral("an unknown status");
    for (const Reason& r : reasons)
        if (r.status == status) why = QLatin1String(r.why);
    // The system's reason is added for a listing failure alone; with any other status the argument
    // is ignored.
    if (status == RHOPLUS_LISTING_FAILED && system_error != 0)
        why += QStringLiteral(" (") + base::write_reason({system_error, false}) + QLatin1Char(')');
    return QStringLiteral("The rho+ inversion failed (status ") + QString::number(status) +
           QStringLiteral("): ") + why + QLatin1Char('.');
}

RhoplusInversion invert_rhoplus_station(const RhoplusStationKey& key,
                                        const RhoplusSettings& settings,
                                        const reduction::MasterFrequencyList& master,
                                        RhoplusExchange& exchange,
                                        const std::function<void()>& yield) {
    RhoplusInversion out;
    out.data_type = key.data_type;
    // Emptied before anything can fail, so that an early return leaves no rows of the station
    // before.
    exchange.row_count = 0;

    reduction::ReductionKey merged_key{key.line, key.station,   key.reference_type,
                                       0.0f,     key.data_type, key.dipole_length};
    out.record = reduction::get_reduced_data(survey_db::reduction_merged, 1, merged_key);
    if (!out.record.failure.isEmpty()) {
        out.outcome = RhoplusOutcome::failed;
        out.message = out.record.failure;
        return out;
    }
    out.reading_id = out.record.record_id;
    // The outcome is still its default, no_record, and an ID below 1 is reported as 0, which the
    // view takes as "nothing to draw".
    if (out.reading_id < 1) {
        out.reading_id = 0;
        return out;  // no record: the window stays empty
    }
    // A scale of 2 with a static offset of 1.5 gives the factor 3 when the static shift is
    // applied, and 2 when it is not.
    out.factor = settings.apply_static == 1 ? settings.resistivity_scale * out.record.res_offset
                                            : settings.resistivity_scale;

    // The name depends on the other stations of the line too, so the key must carry the full list
    // for the name to be the same on each run.
    const QString base = rhoplus_base_name(settings.root_name, key.station, key.line_stations);
    out.paths = rhoplus_station_paths(key.database_path, key.reference_type, key.line, base);
    if (!out.paths.error.isEmpty()) {
        out.outcome = RhoplusOutcome::failed;
        out.message = QLatin1String(kFailedSentence) + out.paths.error;
        return out;
    }
    // QDir::mkdir makes one level only, so the reference folder has to come before the line folder
    // inside it. A folder that is already there is kept.
    for (const QString& folder : {out.paths.reference_folder, out.paths.line_folder}) {
        if (QFileInfo(folder).isDir()) continue;
        if (!QDir().mkdir(folder)) {
            out.outcome = RhoplusOutcome::failed;
            out.message = QLatin1String(kFailedSentence) + QStringLiteral("the folder ") + folder +
                          QStringLiteral(" could not be created");
            return out;
        }
    }
    // Links named like these folders must not lead the files elsewhere.
    const QString survey_folder = QFileInfo(out.paths.reference_folder).path();
    if (!base::folder_lies_within(out.paths.line_folder, survey_folder)) {
        out.outcome = RhoplusOutcome::failed;
        out.message = QLatin1String(kFailedSentence) + QStringLiteral("the folder ") +
                      out.paths.line_folder + QStringLiteral(" leads outside ") + survey_folder;
        return out;
    }

    // The record is fetched once more by the writer; it is the same row.
    const RhoplusFileReport file = write_rhoplus_station_file(
        out.paths.line_folder, base, merged_key, settings, master, exchange, nullptr);
    // Events may run here before the status is looked at. The rows in the exchange are still
    // needed by the library call below, so the callback must leave them alone.
    if (yield) yield();
    // The writer may have filled some rows before it failed; the count is reset so that no caller
    // takes them for a complete station.
    if (file.status != 0) {
        exchange.row_count = 0;
        out.outcome = RhoplusOutcome::failed;
        out.message = file.error;
        return out;
    }
    out.row_count = exchange.row_count;
    // A station without rows is not an error: the record stays in the report, so its observed
    // values can still be drawn, and the library is not called.
    if (out.row_count < 1) {
        out.outcome = RhoplusOutcome::no_data;
        out.listing_text = QStringLiteral("No data to invert");
        return out;
    }

    // The flag starts at -1 so that a call which never sets it is not taken for a success.
    int zero = 0, surface = settings.surface, flag = -1;
    // The library takes the count by reference, so it gets a copy; the exchange's own count keeps
    // bounding the rows afterwards.
    int count = exchange.row_count;
    float target = 0.0f, achieved = 0.0f;
    // The rows and the model array are passed in place, so the results land in the exchange
    // itself. The folder gets its separator here because the stored path has none.
    const outside::NumlibCall call = call_RHOPLUS(
        out.paths.line_folder + QLatin1Char('/'), base, zero, count, exchange.rows.data(), surface,
        exchange.extra_value, &exchange.model[0][0], target, achieved, flag);
    if (yield) yield();
    // A call that did not go through and a refusal by the library meet in one status; 0 is left as
    // the sole success.
    out.library_status = call.ok ? flag : -1;
    if (out.library_status != 0) {
        // Nothing of a failed call is used: the rows keep no model.
        for (int r = 0; r < exchange.row_count; ++r) {
            exchange.rows[static_cast<size_t>(r)].model_resistivity = survey_db::missing_value;
            exchange.rows[static_cast<size_t>(r)].model_phase = survey_db::missing_value;
        }
        // The reason goes to the listing text and not to the message, so it appears in the listing
        // box and raises no message box.
        out.outcome = RhoplusOutcome::library_failed;
        out.listing_text = rhoplus_failure_text(out.library_status, call.error, call.system_error);
        return out;
    }
    out.outcome = RhoplusOutcome::inverted;
    out.target_chi = target;
    out.achieved_chi = achieved;
    // The listing is read only after a success, when it belongs to this run. If it cannot be read
    // the text is empty and the outcome still stands as inverted.
    out.listing = first_bytes(out.paths.listing_file, rhoplus_listing_limit);
    // Latin-1 maps each byte to one character, so cutting the file at the limit cannot split a
    // character.
    out.listing_text = QString::fromLatin1(out.listing);
    return out;
}

RhoplusInversion invert_current_rhoplus_station(const std::function<void()>& yield) {
    rhoplus_exchange.row_count = 0;
    if (rhoplus_inversion_running) {
        RhoplusInversion refused;
        refused.refused = true;
        return refused;
    }
    rhoplus_inversion_running = -1;
    // The destructor lowers the flag on every way out of the function, an exception included;
    // otherwise later inversions would all be refused.
    struct Clear {
        ~Clear() { rhoplus_inversion_running = 0; }
    } clear;
    RhoplusInversion out =
        invert_rhoplus_station(current_rhoplus_station(), rhoplus_settings,
                               reduction::master_frequencies, rhoplus_exchange, yield);
    // Set whatever the outcome, so a station without a record leaves 0 here. A refused call
    // returns earlier and does not touch it.
    rhoplus_reading_id = out.reading_id;
    return out;
}

RhoplusView rhoplus_view(const RhoplusInversion& inversion, const RhoplusExchange& exchange,
                         const reduction::MasterFrequencyList& master,
                         const RhoplusGraphRanges& ranges) {
    RhoplusView v;
    const survey_db::ReadingValues& rec = inversion.record.values;
    // Without a record ID the count is 0: the graphs then hold just their header point and the
    // grid is empty.
    const int n = inversion.reading_id > 0 ? rec.count : 0;
    const float factor = inversion.factor;
    const bool modelled = inversion.outcome == RhoplusOutcome::inverted;
    const int rows = exchange.row_count;

    // Every point starts as missing, and the loop below fills in only what may be shown. The extra
    // element is the header, so frequency j lands at point j + 1.
    for (auto* g : {&v.resistivity, &v.phase}) {
        g->assign(3, std::vector<double>(static_cast<size_t>(n) + 1, kMissing));
        (*g)[0][0] = 1.0;
        (*g)[1][0] = 0.0;
        (*g)[2][0] = 0.0;
    }
    for (auto* s : {&v.resistivity_symbols, &v.phase_symbols})
        s->assign(3, std::vector<int>(static_cast<size_t>(n) + 1, 0));

    // The window shows the phases the inversion was given (a yx phase as
    // the phase of -Zyx). Its phase axis follows the main window's station
    // graphs, which show the stored phases, unless that moved a phase.
    float phase_min = ranges.phase_min, phase_max = ranges.phase_max;
    // The range starts reversed, so the first present phase sets both ends. It is used only when a
    // phase moved, which means at least one was present.
    float shown_min = std::numeric_limits<float>::max(), shown_max = -shown_min;
    bool phase_moved = false;

    v.grid.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const size_t p = static_cast<size_t>(j) + 1;
        const float f = rec.frequency(j);
        const float rho = rec.value(j, 1);
        const float phase = inversion_phase(rec.value(j, 2), inversion.data_type);
        // Masked phases and those of switched-off frequencies widen the range as well, because
        // neither flag is tested here.
        if (phase > kPresent) {
            phase_moved = phase_moved || phase != rec.value(j, 2);
            shown_min = std::min(shown_min, phase);
            shown_max = std::max(shown_max, phase);
        }
        // To be drawn, a value must be present and also have its own use flag set; resistivity and
        // phase are decided apart.
        const bool rho_shown = rho > kPresent && rec.flag(j, 1) == 1;
        const bool phase_shown = phase > kPresent && rec.flag(j, 2) == 1;
        v.resistivity[0][p] = f;
        v.phase[0][p] = f;

        // The index gives the exchange row of this frequency, counted from 1, with 0 for none. Row
        // 3 is therefore read at position 2, and a number beyond the row count is ignored.
        int r = 0;
        if (j < static_cast<int>(exchange.row_index.size()))
            r = exchange.row_index[static_cast<size_t>(j)][0];
        const bool has_row = rows > 0 && r > 0 && r <= rows;
        const RhoplusDataRow* row = has_row ? &exchange.rows[static_cast<size_t>(r) - 1] : nullptr;

        // A frequency that is off or not listed keeps its place on the frequency axis, but its
        // values stay missing and its symbols 0. It still gets its grid row below.
        if (master_use(master, f) == 1) {
            if (rho_shown) {
                v.resistivity[1][p] = static_cast<double>(factor * rho);
                v.resistivity_symbols[1][p] = kSymbolShown;
            } else {
                v.resistivity_symbols[1][p] = kSymbolMasked;
            }
            if (phase_shown) {
                v.phase[1][p] = phase;
                v.phase_symbols[1][p] = kSymbolShown;
            } else {
                v.phase_symbols[1][p] = kSymbolMasked;
            }
            // The model is drawn wherever the frequency has a row, even if one of its observed
            // values is masked. It is taken as it stands, without the factor.
            if (modelled && row) {
                v.resistivity[2][p] = row->model_resistivity;
                v.phase[2][p] = row->model_phase;
            }
            // With factor 3, a stored value of 40 and a row error of 6, the bar runs from 114 to
            // 126. An error of zero or less gives no bar.
            if (row && rho_shown && row->resistivity_error > 0.0f) {
                const float centre = factor * rho, e = row->resistivity_error;
                v.resistivity_bars.push_back({f, centre - e, centre + e});
            }
            if (row && phase_shown && row->phase_error > 0.0f) {
                const float e = row->phase_error;
                v.phase_bars.push_back({f, phase - e, phase + e});
            }
        }

        RhoplusGridRow& g = v.grid[static_cast<size_t>(j)];
        g.frequency = base::format_number(f, "0.0000");
        if (rho > kPresent) g.observed_resistivity = base::format_number(rho, "0.0");
        // The model texts are read back from the graph arrays, not from the rows, so the grid and
        // the graph cannot disagree.
        if (v.resistivity[2][p] > kPresent)
            g.model_resistivity = base::format_number(v.resistivity[2][p], "0.0");
        if (phase > kPresent) g.observed_phase = base::format_number(phase, "0.00");
        if (v.phase[2][p] > kPresent) g.model_phase = base::format_number(v.phase[2][p], "0.00");
        g.use_resistivity = rec.flag(j, 1) == 1;
        g.use_phase = rec.flag(j, 2) == 1;
    }

    // The axis is widened at both ends: frequencies from 10 to 1000 give 9 to 1101.
    v.x_min = ranges.frequency_min * 0.9f;
    v.x_max = ranges.frequency_max * 1.1f + 1.0f;
    // A range of 10 to 100 with factor 2 gives an axis from 16 to 241. A minimum of 1 or less puts
    // the lower end at 0.
    v.resistivity_axis_min =
        ranges.resistivity_min > 1.0f ? ranges.resistivity_min * 0.8f * factor : 0.0f;
    v.resistivity_axis_max = ranges.resistivity_max * 1.2f * factor + 1.0f;
    if (phase_moved) {
        phase_min = shown_min;
        phase_max = shown_max;
    }
    // The multiplier depends on the sign so that each end moves outward: a minimum of 20 becomes
    // 16 and one of -20 becomes -24, a maximum of 80 becomes 90 and one of -10 becomes -7.
    v.phase_axis_min = phase_min >= 0.0f ? phase_min * 0.9f - 2.0f : phase_min * 1.1f - 2.0f;
    v.phase_axis_max = phase_max >= 0.0f ? phase_max * 1.1f + 2.0f : phase_max * 0.9f + 2.0f;
    return v;
}

RhoplusGraphRanges current_station_graph_ranges() {
    const auto& s = display_data::station_graph_data;
    // The values are matched by position, so their order must follow the fields of
    // RhoplusGraphRanges.
    return {s.frequency_min,   s.frequency_max, s.resistivity_min,
            s.resistivity_max, s.phase_min,     s.phase_max};
}

}  // namespace output
