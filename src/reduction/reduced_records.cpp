/*
 * Turns raw readings into computed averages, one per sample rate, and the averages of a station
 * into one merged record, both stored beside the readings in ReadingsDataTable. A request first
 * looks for the stored computed record, then calculates it, and a merge asks for its averages in
 * the same way. Recalculations drive these routines over many groups inside one transaction, with
 * active_run pointing at a cache they share. The station look-up leaves its result in
 * survey_db::current_station_location, which new rows take their identifiers from, so it must come
 * before a row is built.
 */
#include "reduction/reduced_records.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "reduction/frequency_selection.h"
#include "reduction/reduction_math.h"
#include "reduction/state.h"
#include "survey_db/frequency_match.h"
#include "survey_db/reading_group_index.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/reduced_gaps.h"
#include "survey_db/state.h"

namespace reduction {

using survey_db::DbError;
using survey_db::ReadingRow;
using survey_db::ReadingValues;
using survey_db::Statement;

namespace {

const QString kAverageFailure =
    QStringLiteral("An error occurred while calculating the average data: ");
const QString kMergeFailure =
    QStringLiteral("An error occurred while calculating the merged data: ");
const QString kListFailure =
    QStringLiteral("An error occurred while creating the frequency lists: ");

// What a recalculation keeps between groups: nothing in the survey that it
// reads changes while it runs, except the reduced records themselves.
struct RunCache {
    std::map<std::pair<QString, double>, survey_db::StationLocation> stations;
    // An empty optional records that the reference type has no row, which differs from a type not
    // looked up yet.
    std::map<int, std::optional<std::pair<std::vector<float>, std::vector<int32_t>>>> lists;
    // Frequency lists of merged records waiting to join the frequency table
    // (its writer keeps a transaction of its own).
    std::map<int, std::vector<float>> new_frequencies;
};
// Null outside a recalculation. While it is set, the helpers below reuse look-ups and hold back
// new frequencies; it points at a local of run_recalculation, so it must be cleared before that
// returns.
RunCache* active_run = nullptr;

// A statement of the reduction, from the connection's cache: prepared once
// and run again for every group and station.
survey_db::CachedStatement query(std::string_view sql) {
    return survey_db::survey_database.cached(sql);
}

// The index the group look-ups need; a run made it before its first group.
void ensure_group_index() {
    if (active_run == nullptr) survey_db::ensure_reading_group_index();
}

// One frequency-table row: frequencies and use flags, blob lengths checked.
// A run reads each reference type's row once.
bool read_frequency_row(int reference_type, std::vector<float>& freqs,
                        std::vector<int32_t>& flags) {
    if (active_run != nullptr) {
        auto it = active_run->lists.find(reference_type);
        if (it != active_run->lists.end()) {
            // A remembered miss: the table is not asked again.
            if (!it->second) return false;
            freqs = it->second->first;
            flags = it->second->second;
            return true;
        }
    }
    std::optional<FrequencySelection> row = read_frequency_selection(reference_type);
    if (row) {
        freqs = std::move(row->frequencies);
        flags = std::move(row->use_flags);
    }
    if (active_run != nullptr) {
        // Indexing creates the slot even when no row was found, and leaving it empty is what
        // stores the miss. The vectors are copied in, as the caller still needs its own.
        auto& slot = active_run->lists[reference_type];
        if (row) slot.emplace(freqs, flags);
    }
    return row.has_value();
}

// The station's identifiers, by the look-up that never adds a station; the
// coordinates land in current_station_location.
int look_up_station(const QString& line, double station) {
    // A reference to the shared location, so a cache hit also has to assign it: callers read the
    // identifiers from there, not just from the return value.
    auto& loc = survey_db::current_station_location;
    if (active_run != nullptr) {
        auto it = active_run->stations.find({line, station});
        if (it != active_run->stations.end()) {
            loc = it->second;
            return loc.StationID;
        }
    }
    QString error;
    if (survey_db::find_or_add_station(0, 1, line, station, loc, &error) < 0)
        throw DbError(error.toStdString(), 0);
    // Reached after a successful look-up only, so a failure is not cached and the next call tries
    // again.
    if (active_run != nullptr) active_run->stations[{line, station}] = loc;
    return loc.StationID;
}

// The computed (file_sign < 0) or imported (> 0) reduced record of a key.
std::optional<ReadingRow> find_reduced(int file_sign, int station_id, int reduction_type,
                                       int reference_type, float sample_rate,
                                       const QString& data_type, float dipole_length) {
    // The sign of FileID is written into the text, giving two distinct statements for the cache;
    // the other values are bound. If several rows match, the one with the lowest ID is taken.
    auto q = query(std::string("SELECT ") + survey_db::kReadingRowColumns +
                   " FROM ReadingsDataTable WHERE " + (file_sign < 0 ? "FileID<0" : "FileID>0") +
                   " AND StationID = ? AND ReductionType = ? AND ReferenceType = ?"
                   " AND SampleRate = ? AND DataType = ? AND DipoleLength = ?"
                   " ORDER BY ID LIMIT 1");
    q->bind_all(station_id, reduction_type, reference_type, sample_rate, data_type, dipole_length);
    if (!q->step()) return std::nullopt;
    ReadingRow row;
    survey_db::reading_row_from(*q, row);
    return row;
}

// Whether the group holds a raw reading, in use or not, readable or not.
bool has_raw_readings(int station_id, int reference_type, float sample_rate,
                      const QString& data_type, float dipole_length) {
    auto q = query(
        "SELECT 1 FROM ReadingsDataTable WHERE FileID>0 AND StationID = ? AND ReductionType=0 "
        "AND ReferenceType = ? AND SampleRate = ? AND DataType = ? AND DipoleLength = ? LIMIT 1");
    q->bind_all(station_id, reference_type, sample_rate, data_type, dipole_length);
    return q->step();
}

// Deletes the computed reduced record of a key; imported ones stay.
void remove_computed(int station_id, int reduction_type, int reference_type, float sample_rate,
                     const QString& data_type, float dipole_length) {
    auto q = query(
        "DELETE FROM ReadingsDataTable WHERE FileID<0 AND StationID = ? AND ReductionType = ? "
        "AND ReferenceType = ? AND SampleRate = ? AND DataType = ? AND DipoleLength = ?");
    q->bind_all(station_id, reduction_type, reference_type, sample_rate, data_type, dipole_length);
    q->run();
}

// Compares exactly and in order, without a tolerance: the smallest change in one frequency counts
// as a different list.
bool same_frequencies(const ReadingValues& a, const ReadingValues& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
        if (a.frequencies[i] != b.frequencies[i]) return false;
    return true;
}

// What a calculating routine hands back besides its identifier.
struct RecordOut {
    // Refers to the caller's record, which must outlive this object; what the routines put here is
    // already in the caller's hands if they throw later.
    ReducedRecord& rec;

    // Copies neither the record's ID nor its FileID: the ID is the routine's return value.
    void take(const ReadingRow& row) {
        rec.values = row.values;
        rec.use_reading = row.UseReading;
        rec.use_resistivity = row.UseResistivity;
        rec.use_phase = row.UsePhase;
        rec.res_offset = row.ResOffset;
        rec.phase_offset = row.PhaseOffset;
    }
};

// Switches a stored computed record off: values missing, UseReading off.
int blank_record(ReadingRow& stored, RecordOut& out) {
    // The row is kept and updated rather than deleted, so its ID, offsets and other use flags are
    // still there when an input is switched on again. Blanking both the values and UseReading is
    // what lets store_record recognise the state.
    blank_values(stored.values);
    stored.UseReading = false;
    survey_db::update_reading_row(stored);
    out.take(stored);
    return stored.ID;
}

// Stores a recalculated record. A stored one keeps what the user set on it:
// its use flags and offsets, and its mask wherever the frequency is still
// there; a record that had been switched off because all its inputs were
// is switched on again now that one is back.
int store_record(std::optional<ReadingRow>& stored, ReadingRow fresh, RecordOut& out) {
    if (stored) {
        // The stored mask has to be carried over before the update below overwrites the row that
        // holds it.
        fresh.values.mask = carry_mask(stored->values, fresh.values);
        // A record the user switched off still has its values, so false || false keeps it off. One
        // left by blank_record has UseReading off and blanked values, so false || true switches it
        // on.
        fresh.UseReading = stored->UseReading || is_blanked(stored->values);
        fresh.UseResistivity = stored->UseResistivity;
        fresh.UsePhase = stored->UsePhase;
        fresh.ResOffset = stored->ResOffset;
        fresh.PhaseOffset = stored->PhaseOffset;
        // Taking over the stored ID makes this an update in place, so the identifier callers hold
        // stays valid.
        fresh.ID = stored->ID;
        survey_db::update_reading_row(fresh);
    } else {
        survey_db::insert_reading_row(fresh);
    }
    out.take(fresh);
    return fresh.ID;
}

// Builds a row not yet stored. StationID and LocationID come from current_station_location, not
// from line and station, so look_up_station must last have run for this same station.
ReadingRow computed_row(int reduction_type, const QString& line, double station, int reference_type,
                        float sample_rate, const QString& data_type, float dipole_length,
                        ReadingValues values) {
    const auto& loc = survey_db::current_station_location;
    ReadingRow r;
    r.FileID = survey_db::computed_file_id;
    r.StationID = loc.StationID;
    r.LocationID = loc.LocationID;
    r.LineNumber = line;
    r.Station = station;
    r.EventNumber = 0;
    r.ReferenceType = reference_type;
    r.ReductionType = reduction_type;
    r.DataType = data_type;
    r.DipoleLength = dipole_length;
    r.SampleRate = sample_rate;
    // Averages carry -1 here and merged records 0; reduction_type 1 is the average, 2 the merge.
    r.MergeFrequency = reduction_type == 1 ? -1.0f : 0.0f;
    r.values = std::move(values);
    return r;
}

// Returns the frequency table's failure message, or an empty text.
QString add_merged_frequencies(int reference_type, const ReadingValues& v) {
    // Outside a run the list goes to the frequency table at once. Inside one it is gathered per
    // reference type and written after the transaction, so a failure of the table then shows up in
    // the run's report, not here.
    if (active_run == nullptr)
        return survey_db::add_frequency_list(reference_type, 0.0f, v.count, v.frequencies.data());
    std::vector<float>& list = active_run->new_frequencies[reference_type];
    std::vector<float> joined;
    joined.reserve(list.size() + v.count);
    // Both lists must be ascending. A frequency found in both is kept once: {1, 2, 4} and {2, 8}
    // give {1, 2, 4, 8}.
    std::set_union(list.begin(), list.end(), v.frequencies.begin(), v.frequencies.begin() + v.count,
                   std::back_inserter(joined));
    list.swap(joined);
    return {};
}

// Averages the raw readings of one group and returns the stored record's ID, or 0 when there is no
// average to show. Engine errors pass through as DbError to calculate_average_data, which words
// them.
int average_group(const QString& line, double station, int reference_type, float sample_rate,
                  const QString& data_type, float dipole_length, RecordOut& out) {
    // The axis: the frequency list of the group's own reference type, each
    // frequency once.
    std::vector<float> listed, axis;
    std::vector<int32_t> flags;
    // Without a frequency list there is no axis to average on, so this ends before the station is
    // looked up or anything is written.
    if (!read_frequency_row(reference_type, listed, flags)) return 0;
    collapse_frequencies(listed, axis);

    const int station_id = look_up_station(line, station);

    auto q = query(std::string("SELECT ") + survey_db::kReadingRowColumns +
                   " FROM ReadingsDataTable WHERE FileID>0 AND StationID = ? "
                   "AND ReductionType=0 AND ReferenceType = ? AND SampleRate = ? "
                   "AND DataType = ? AND DipoleLength = ? ORDER BY EventNumber, ID");
    q->bind_all(station_id, reference_type, sample_rate, data_type, dipole_length);
    std::vector<ReadingRow> rows;
    survey_db::read_reading_rows(*q, rows, out.rec.left_out, kAverageFailure);
    // No rows here does not prove that the group is gone, since unreadable readings are left out
    // too. The stored average is therefore deleted only when has_raw_readings finds no raw row at
    // all.
    if (rows.empty()) {
        // A group whose readings were all imported again elsewhere has no
        // average any more.
        if (!has_raw_readings(station_id, reference_type, sample_rate, data_type, dipole_length))
            remove_computed(station_id, 1, reference_type, sample_rate, data_type, dipole_length);
        return 0;
    }
    // The inputs point into rows, which must not grow or be moved from until the averaging is
    // done.
    std::vector<RepeatInput> inputs;
    inputs.reserve(rows.size());
    for (const ReadingRow& r : rows)
        inputs.push_back({&r.values, r.UseReading, r.UseResistivity, r.UsePhase});

    AverageResult avg = average_repeats(axis, inputs, phase_is_angle(data_type));
    // Looked up before anything is written, because both blanking and storing need the earlier
    // record: its ID, flags, offsets and mask.
    std::optional<ReadingRow> stored =
        find_reduced(-1, station_id, 1, reference_type, sample_rate, data_type, dipole_length);
    if (avg.used_readings == 0) {
        // Every repeat is switched off: the average shows nothing any more.
        return stored ? blank_record(*stored, out) : 0;
    }
    // Some readings were in use, yet the average came out without a frequency: nothing is written
    // and 0 reports that there is no record.
    if (avg.values.count == 0) return 0;
    return store_record(stored,
                        computed_row(1, line, station, reference_type, sample_rate, data_type,
                                     dipole_length, std::move(avg.values)),
                        out);
}

// Merges the averages of one station across its sample rates. Averages are fetched through
// get_reduced_data, so a missing one is calculated on the way; that path asks for type 1 and does
// not come back here.
int merge_station(const QString& line, double station, int reference_type, const QString& data_type,
                  float dipole_length, RecordOut& out) {
    const int station_id = look_up_station(line, station);
    const survey_db::StationLocation station_location = survey_db::current_station_location;

    std::vector<float> rates;
    {
        // The block ends this statement's use before the loop below queries and writes the same
        // table. FileID is not tested, so the rates of imported averages count as well.
        auto q = query(
            "SELECT DISTINCT SampleRate FROM ReadingsDataTable WHERE StationID = ? "
            "AND ReductionType=1 AND ReferenceType = ? AND DataType = ? AND DipoleLength = ? "
            "ORDER BY SampleRate");
        q->bind_all(station_id, reference_type, data_type, dipole_length);
        while (q->step()) rates.push_back(static_cast<float>(q->get_double(0)));
    }
    if (rates.empty()) {
        // No averaged record of the station is left: nor is its merge.
        remove_computed(station_id, 2, reference_type, 0.0f, data_type, dipole_length);
        return 0;
    }

    // Sized in full beforehand, because inputs keeps pointers to its elements and a reallocation
    // would leave them dangling. A rate that is left out simply leaves its element unused.
    std::vector<ReadingValues> averages(rates.size());
    std::vector<RateInput> inputs;
    for (size_t i = 0; i < rates.size(); ++i) {
        // The second 1 allows the imported average when no computed one can be made.
        ReducedRecord avg = get_reduced_data(
            1, 1, ReductionKey{line, station, reference_type, rates[i], data_type, dipole_length});
        // A failed average is told and leaves its sample rate out.
        if (!avg.failure.isEmpty() && out.rec.failure.isEmpty()) out.rec.failure = avg.failure;
        out.rec.left_out.add(avg.left_out);
        // No average for this rate; the others are still merged. With rates 1, 4 and 8 and nothing
        // at 4, inputs gets two entries.
        if (avg.record_id < 1) continue;
        RateInput in;
        in.use_reading = avg.use_reading;
        in.use_resistivity = avg.use_resistivity;
        in.use_phase = avg.use_phase;
        in.res_offset = avg.res_offset;
        in.phase_offset = avg.phase_offset;
        averages[i] = std::move(avg.values);
        in.values = &averages[i];
        inputs.push_back(in);
    }
    // The look-ups of the averages moved current_station_location about.
    survey_db::current_station_location = station_location;

    ReadingValues merged = merge_rates(inputs, phase_is_angle(data_type));
    std::optional<ReadingRow> stored =
        find_reduced(-1, station_id, 2, reference_type, 0.0f, data_type, dipole_length);
    if (merged.count == 0) {
        // No sample rate takes part any more: the merge shows nothing.
        return stored ? blank_record(*stored, out) : 0;
    }
    // Has to be worked out before store_record, since merged is moved from in that call. A new
    // record counts as moved, so its frequencies are always offered to the table.
    const bool frequencies_moved = !stored || !same_frequencies(stored->values, merged);
    // Merged records are stored under sample rate 0, the value find_reduced was given above.
    const int id = store_record(stored,
                                computed_row(2, line, station, reference_type, 0.0f, data_type,
                                             dipole_length, std::move(merged)),
                                out);
    if (frequencies_moved) {
        // store_record has copied the stored values into out.rec, and they are read from there
        // because merged is empty-handed by now.
        const QString failure = add_merged_frequencies(reference_type, out.rec.values);
        // The record itself is already stored, so its ID is still returned beside the failure. An
        // earlier failure of an average is not overwritten.
        if (!failure.isEmpty() && out.rec.failure.isEmpty()) out.rec.failure = failure;
    }
    return id;
}

}  // namespace

// Fills the shared master_frequencies for the reference type on show. Returns an empty text on
// success, which includes a type without a row: that gives a count of 0, not a failure.
QString create_frequency_lists() {
    try {
        std::vector<float> freqs;
        std::vector<int32_t> flags;
        if (!read_frequency_row(shown_reference_type(), freqs, flags)) {
            master_frequencies.count = 0;
            return {};
        }
        master_frequencies.frequencies = std::move(freqs);
        master_frequencies.use_flags = std::move(flags);
        // Set after both arrays are in place, and taken from the array itself, so the count
        // matches what it holds.
        master_frequencies.count = static_cast<int32_t>(master_frequencies.frequencies.size());
    } catch (const DbError& e) {
        // Readers go by the count: never leave one the arrays do not hold.
        master_frequencies.count = 0;
        return kListFailure + e.description();
    }
    return {};
}

ReducedRecord calculate_average_data(const ReductionKey& key) {
    ReducedRecord rec;
    ensure_group_index();
    // This refreshes the list of the shown reference type, which need not be the key's;
    // average_group reads the key's own list. A failure here ends the calculation before any
    // record is touched.
    rec.failure = create_frequency_lists();
    if (!rec.failure.isEmpty()) return rec;
    RecordOut out{rec};
    try {
        rec.record_id = average_group(key.line, key.station, key.reference_type, key.sample_rate,
                                      key.data_type, key.dipole_length, out);
    } catch (const DbError& e) {
        // No identifier goes out with an engine failure. What was already gathered in rec, such as
        // the readings left out, stays.
        rec.record_id = 0;
        rec.failure = kAverageFailure + e.description();
    }
    return rec;
}

// Leaves key.sample_rate unused, as a merge spans all the rates of the station. Unlike the
// average, it can return both an identifier and a failure, when one rate failed but the others
// were merged.
ReducedRecord calculate_merged_data(const ReductionKey& key) {
    ReducedRecord rec;
    ensure_group_index();
    RecordOut out{rec};
    try {
        rec.record_id = merge_station(key.line, key.station, key.reference_type, key.data_type,
                                      key.dipole_length, out);
    } catch (const DbError& e) {
        rec.record_id = 0;
        rec.failure = kMergeFailure + e.description();
    }
    return rec;
}

// Tries the stored computed record, then a fresh calculation, then, if fallback is 1, the imported
// record. For a merge the key's sample rate must be 0, since merged records are stored under that
// rate and any other would miss them.
ReducedRecord get_reduced_data(int reduction_type, int fallback, const ReductionKey& key) {
    ReducedRecord out;
    const QString& failure = reduction_type == 1 ? kAverageFailure : kMergeFailure;
    ensure_group_index();
    try {
        const int station_id = look_up_station(key.line, key.station);
        std::optional<ReadingRow> rec =
            find_reduced(-1, station_id, reduction_type, key.reference_type, key.sample_rate,
                         key.data_type, key.dipole_length);
        if (!rec) {
            const ReducedRecord computed =
                reduction_type == 1 ? calculate_average_data(key) : calculate_merged_data(key);
            // Taken over before the failure test, so the readings left out are reported whether or
            // not the calculation succeeded.
            out.left_out = computed.left_out;
            if (!computed.failure.isEmpty()) {
                out.failure = computed.failure;
                return out;
            }
            // The new record is read back from the table, so the answer has the same form as for
            // one that was stored before, FileID and offsets included.
            if (computed.record_id >= 1)
                rec = find_reduced(-1, station_id, reduction_type, key.reference_type,
                                   key.sample_rate, key.data_type, key.dipole_length);
            else if (fallback == 1)
                rec = find_reduced(1, station_id, reduction_type, key.reference_type,
                                   key.sample_rate, key.data_type, key.dipole_length);
            else
                return out;
        }
        // A record without frequencies is treated as not found, and out goes back without its
        // identifier.
        if (!rec || rec->values.count < 1) return out;
        out.values = std::move(rec->values);
        // An offset that is zero or negative counts as 1: 0 gives 1, while 1.25 stays 1.25.
        out.res_offset = rec->ResOffset > 0.0f ? rec->ResOffset : 1.0f;
        out.phase_offset = rec->PhaseOffset;
        out.use_reading = rec->UseReading;
        out.use_resistivity = rec->UseResistivity;
        out.use_phase = rec->UsePhase;
        out.record_id = rec->ID;
        out.file_id = rec->FileID;
    } catch (const DbError& e) {
        // Saved first, because resetting out to drop half-filled fields would lose the readings
        // left out as well.
        survey_db::DamagedReadings left_out = std::move(out.left_out);
        out = ReducedRecord{};
        out.failure = failure + e.description();
        out.left_out = std::move(left_out);
    }
    return out;
}

namespace {

using GroupList = std::vector<ReductionKey>;

// One recalculation in one transaction (unless the caller holds one): the
// groups that `list_groups` gives averaged, then the stations that
// `list_stations` gives (asked after the averaging, which may make the
// first averaged records of some) merged, then the stations left without
// any reading removed (with `point_records`, every record then pointed at
// its station's location); `finish` runs last inside the transaction.
RecalculationReport run_recalculation(const std::function<GroupList()>& list_groups,
                                      const std::function<GroupList()>& list_stations,
                                      const std::function<void()>& finish,
                                      const std::function<void(int, int)>& progress,
                                      bool point_records = false) {
    RecalculationReport report;
    auto& db = survey_db::survey_database;
    if (!db.is_open()) {
        report.failed = true;
        report.failure = QStringLiteral("no survey database is open");
        return report;
    }
    // Made before the transaction begins and before active_run is set, since ensure_group_index
    // skips the work during a run.
    survey_db::ensure_reading_group_index();
    RunCache cache;
    // Clears active_run on the exits the code below does not handle, such as another kind of
    // exception from a callback. Declared after cache, it is destroyed first, so the pointer does
    // not outlive its target.
    struct EndRun {
        ~EndRun() { active_run = nullptr; }
    } end_run;
    // SQLite is in autocommit mode exactly when no transaction is open. If the caller holds one,
    // this run neither begins, commits nor rolls back, and leaves that to the caller.
    const bool own_transaction = sqlite3_get_autocommit(db.handle()) != 0;
    try {
        // IMMEDIATE takes the write lock at the start, so a competing writer shows up before any
        // averaging is done instead of halfway through.
        if (own_transaction) db.exec("BEGIN IMMEDIATE");
        active_run = &cache;
        const GroupList groups = list_groups();
        report.groups = static_cast<int>(groups.size());
        int total = report.groups;
        int done = 0;
        for (const ReductionKey& g : groups) {
            const ReducedRecord rec = calculate_average_data(g);
            // One group's failure becomes a message and the loop goes on; only a DbError that
            // reaches this function ends the run.
            if (!rec.failure.isEmpty()) report.messages << rec.failure;
            report.left_out.add(rec.left_out);
            if (rec.record_id >= 1) ++report.averaged;
            if (progress) progress(++done, total);
        }
        const GroupList stations = list_stations();
        report.stations = static_cast<int>(stations.size());
        // The station count is known only now, so the total grows midway: with 10 groups and 4
        // stations, progress goes from 1 of 10 to 10 of 10, then from 11 of 14 to 14 of 14.
        total += report.stations;
        for (const ReductionKey& g : stations) {
            const ReducedRecord rec = calculate_merged_data(g);
            if (!rec.failure.isEmpty()) report.messages << rec.failure;
            report.left_out.add(rec.left_out);
            if (rec.record_id >= 1) ++report.merged;
            if (progress) progress(++done, total);
        }
        // Comes after both passes, which may have deleted the last computed records of a station.
        report.stations_removed = survey_db::remove_stations_without_readings(point_records);
        if (finish) finish();
        active_run = nullptr;
        if (own_transaction) db.exec("COMMIT");
    } catch (const DbError& e) {
        active_run = nullptr;
        // SQLite rolls back by itself on some errors, and a ROLLBACK without an open transaction
        // would fail, so the mode is asked again. An error of the ROLLBACK is swallowed to keep
        // the first one for the report.
        if (own_transaction && sqlite3_get_autocommit(db.handle()) == 0) {
            try {
                db.exec("ROLLBACK");
            } catch (const DbError&) {
            }
        }
        report.failed = true;
        report.failure = e.description();
        // Can be non-zero here when finish or COMMIT threw after the removal.
        report.stations_removed = 0;
        return report;
    }
    // New frequencies of the merged records join the frequency table, one
    // list per reference type.
    const auto new_frequencies = std::move(cache.new_frequencies);
    // Reached only when the run succeeded. A failure here is added to the messages and leaves
    // report.failed unset, as the reduced records are already in place.
    for (const auto& [reference_type, list] : new_frequencies) {
        const QString failure = survey_db::add_frequency_list(
            reference_type, 0.0f, static_cast<int>(list.size()), list.data());
        if (!failure.isEmpty()) report.messages << failure;
    }
    return report;
}

// The values are matched by position, so their order must follow the fields of ReductionKey.
ReductionKey key_of(const survey_db::ReadingKind& k) {
    return {k.LineNumber, k.Station, k.ReferenceType, k.SampleRate, k.DataType, k.DipoleLength};
}

}  // namespace

RecalculationReport recalculate_all(const std::function<void(int, int)>& progress) {
    const auto groups = [] {
        GroupList out;
        // Computed averages are listed beside the raw readings so that one whose readings are gone
        // is visited too; average_group then finds no raw row and deletes it.
        auto q = query(
            "SELECT DISTINCT LineNumber, Station, ReferenceType, SampleRate, DataType, "
            "DipoleLength FROM ReadingsDataTable WHERE ReductionType=0 OR "
            "(ReductionType=1 AND FileID<0)");
        while (q->step())
            out.push_back({q->get_text(0), q->get_double(1), q->get_int(2),
                           static_cast<float>(q->get_double(3)), q->get_text(4),
                           static_cast<float>(q->get_double(5))});
        return out;
    };
    const auto stations = [] {
        GroupList out;
        // Computed merges are listed for the same reason: merge_station removes one whose averages
        // are gone. Imported averages count here, since a merge may draw on them.
        auto q = query(
            "SELECT DISTINCT LineNumber, Station, ReferenceType, DataType, DipoleLength "
            "FROM ReadingsDataTable WHERE ReductionType=1 OR (ReductionType=2 AND FileID<0)");
        // The sample rate is 0 in these keys, as the query leaves it out and a merge has one
        // record for all rates.
        while (q->step())
            out.push_back({q->get_text(0), q->get_double(1), q->get_int(2), 0.0f, q->get_text(3),
                           static_cast<float>(q->get_double(4))});
        return out;
    };
    // Every reduced record is now made from the readings as they stand, and
    // every record names the location its station's look-up takes.
    return run_recalculation(
        groups, stations, [] { survey_db::set_reduction_pending(false); }, progress, true);
}

// Recalculates only the groups and stations that find_reduced_gaps reports. It passes no finish
// step, so unlike recalculate_all it leaves the pending mark as it is.
RecalculationReport recalculate_gaps(const std::function<void(int, int)>& progress) {
    GroupList stations;
    // Guards against merging a station twice, while the vector keeps the order in which the
    // stations were found.
    std::set<std::tuple<QString, double, int, QString, float>> listed;
    // The sample rate is cleared so that groups differing only in it share one merge: gaps at
    // rates 1 and 4 of one station add a single entry.
    const auto add_station = [&](ReductionKey key) {
        key.sample_rate = 0.0f;
        if (listed
                .insert(
                    {key.line, key.station, key.reference_type, key.data_type, key.dipole_length})
                .second)
            stations.push_back(std::move(key));
    };
    // Besides returning the groups to average, this fills stations as a side effect. It runs
    // inside the transaction, so the gaps are those the run itself sees.
    const auto groups = [&] {
        const survey_db::ReducedGaps gaps = survey_db::find_reduced_gaps();
        GroupList out;
        for (const auto* list : {&gaps.groups_without_average, &gaps.averages_without_readings})
            for (const auto& k : *list) {
                out.push_back(key_of(k));
                // A new or removed average changes what its station's merge is made from, so the
                // merge is queued as well.
                add_station(key_of(k));
            }
        for (const auto* list : {&gaps.merges_without_averages, &gaps.stations_without_merge})
            for (const auto& k : *list) add_station(key_of(k));
        return out;
    };
    // Relies on run_recalculation calling groups before the station list: stations is captured by
    // reference and is still empty when this call is made.
    return run_recalculation(
        groups, [&stations] { return stations; }, {}, progress);
}

}  // namespace reduction
