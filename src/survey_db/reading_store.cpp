/*
 * Stores an imported file as one unit: the header opens a transaction and finds or creates the
 * file's row, each reading is sorted by frequency and written under it, and finishing commits
 * everything. The state between these calls lives in g_store, so one file at a time is in progress
 * and the header must come first. The first failure rolls the file back and makes its later
 * readings fail at once, until a new header or the end of the file clears the state. A reading
 * that arrives with no file in progress gets a transaction of its own. What a repeated import
 * replaced is passed on to take_replaced_readings only after the commit.
 */
#include "survey_db/reading_store.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "base/text_helpers.h"
#include "survey_db/frequency_match.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"
#include "survey_db/store_internal.h"

namespace survey_db {

namespace {

const QString kStoreFailed = QStringLiteral("An error occurred while string the header block: ");
const QString kFrequencyFailed =
    QStringLiteral("An error occurred while adding the frequency data: ");

// Has three states: idle (no transaction, not failed), pending (transaction held) and failed
// (transaction dropped, `failed` set). Replacing the whole object returns it to idle and rolls
// back a transaction that was not committed.
struct FileStore {
    std::unique_ptr<Transaction> transaction;
    bool failed = false;
    QString failure;  // the first failure of the file, as the user is told it
    // The header row of the file and the readings stored under it so far.
    // Its header step left no other reading under that ID (a new ID, or the
    // earlier readings deleted), so the key look-up needs no table scan.
    int file_id = 0;
    // Maps sample rate, event and component to the ID of the stored reading. The rate is a float
    // widened to double, which is exact, so equal rates give equal keys.
    std::map<std::tuple<double, int, QString>, int> readings;
    // What its headers replaced, kept once the file's store is committed.
    ReplacedReadings replaced;
};
FileStore g_store;
// What committed file stores replaced, until take_replaced_readings.
ReplacedReadings g_replaced;

// The file's store was committed: what it replaced is now replaced.
void keep_replaced() {
    g_replaced.headers += g_store.replaced.headers;
    for (auto& g : g_store.replaced.groups) g_replaced.groups.push_back(std::move(g));
    // Emptied so that the same groups cannot be handed over twice.
    g_store.replaced = ReplacedReadings{};
}
// The file of the header stored last, named in its failure message.
QString g_file_name;

// Keeps the first failure of the file for the importer's report.
void report_store_failure(const QString& what) {
    // The first failure is the cause; those that follow from it must not overwrite it.
    if (!g_store.failure.isEmpty()) return;
    const QString& file = g_file_name;
    g_store.failure = kStoreFailed + (file.isEmpty() ? what : file + QStringLiteral(": ") + what);
}

// The order in which the reading's frequencies are stored: position k takes
// the input position order[k]. Insertion as the store has always done it
// (comparisons in single precision), so equal frequencies land as before.
std::vector<int> storage_order(const float* f, int n, bool& was_sorted) {
    std::vector<int> order(static_cast<size_t>(n));
    was_sorted = false;
    // Only a falling pair calls for sorting; equal neighbours pass as ordered. The flag therefore
    // tells that the input had to be rearranged, not that it came in order.
    for (int i = 0; i + 1 < n; ++i)
        if (f[i] > f[i + 1]) {
            was_sorted = true;
            break;
        }
    if (!was_sorted) {
        for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
        return order;
    }
    // s holds the c values placed so far in ascending order, and order holds their input
    // positions, moved in parallel. For 8, 2, 4 the order becomes 0, then 1 0, then 1 2 0, so the
    // reading is stored as 2, 4, 8.
    std::vector<float> s(static_cast<size_t>(n));
    s[0] = f[0];
    order[0] = 0;
    int c = 1;
    for (int i = 1; i < n; ++i) {
        const float v = f[i];
        if (v > s[static_cast<size_t>(c - 1)]) {
            s[static_cast<size_t>(c)] = v;
            order[static_cast<size_t>(c)] = i;
        } else if (v < s[0]) {
            for (int k = c; k > 0; --k) {
                s[static_cast<size_t>(k)] = s[static_cast<size_t>(k - 1)];
                order[static_cast<size_t>(k)] = order[static_cast<size_t>(k - 1)];
            }
            s[0] = v;
            order[0] = i;
        } else {
            // The value lies between the first and the last one, or equals one of them. The last
            // moves up without a comparison, so a value equal to it lands before it: 5, 5, 1 gives
            // the order 2 1 0. Using a stable sort instead would change how equal frequencies are
            // stored.
            s[static_cast<size_t>(c)] = s[static_cast<size_t>(c - 1)];
            order[static_cast<size_t>(c)] = order[static_cast<size_t>(c - 1)];
            int k = c - 2;
            // As the value is not below s[0], the test on k matters only when a single value has
            // been placed and k starts at -1.
            while (k >= 0 && s[static_cast<size_t>(k)] > v) {
                s[static_cast<size_t>(k + 1)] = s[static_cast<size_t>(k)];
                order[static_cast<size_t>(k + 1)] = order[static_cast<size_t>(k)];
                --k;
            }
            s[static_cast<size_t>(k + 1)] = v;
            order[static_cast<size_t>(k + 1)] = i;
        }
        ++c;
    }
    return order;
}

// The master list of a reference type: see add_frequency_list. Throws DbError.
void merge_frequency_list(int reference_type, int n, const float* frequencies) {
    // An empty set neither creates a list nor touches an existing one.
    if (n < 1) return;
    Statement st = survey_database.prepare(
        "SELECT ID, NumFrequencies, FreqBinary, MaskBinary FROM ReadingsFrequencyTable "
        "WHERE ReferenceType = ? ORDER BY ID LIMIT 1");
    st.bind_all(reference_type);
    if (!st.step()) {
        // The finished query is released before the same table is written.
        st = Statement();
        // The first set for a reference type becomes its list as it stands, with every frequency
        // in use. Later merges search that list by bisection, so it has to be ascending;
        // store_reading_steps passes its sorted copy.
        const std::vector<std::int32_t> flags(static_cast<size_t>(n), 1);
        Statement ins = survey_database.prepare(
            "INSERT INTO ReadingsFrequencyTable (ReferenceType, NumFrequencies, FreqBinary, "
            "MaskBinary) VALUES (?, ?, ?, ?)");
        ins.bind_all(reference_type, n, pack_floats(frequencies, n), pack_int32s(flags.data(), n));
        ins.run();
        return;
    }
    const int id = st.get_int(0);
    // A negative stored count is taken as an empty list.
    const int m = std::max(0, st.get_int(1));
    std::vector<float> list;
    std::vector<std::int32_t> flags;
    QString why;
    if (!unpack_floats(st.get_blob(2), m, list, &why) ||
        !unpack_int32s(st.get_blob(3), m, flags, &why))
        throw DbError("the frequency list of reference type " + std::to_string(reference_type) +
                          " is damaged: " + why.toStdString(),
                      0);
    st = Statement();

    // A frequency the list already holds (by the one matching rule of the
    // program: within a relative 1e-5) is not added again.
    bool changed = false;
    // The list grows during the loop, so two nearly equal frequencies of the same input are added
    // once. With 1 and 4 in the list, 2 goes to position 1 and gives 1, 2, 4.
    for (int j = 0; j < n; ++j) {
        const float v = frequencies[j];
        if (reduction::find_frequency(list, v) >= 0) continue;
        const auto at = std::upper_bound(list.begin(), list.end(), v);
        // Taken before the insertion, which invalidates the iterator. The flag must go in at the
        // same position, or the flags after it would belong to other frequencies.
        const auto pos = at - list.begin();
        list.insert(at, v);
        flags.insert(flags.begin() + pos, 1);
        changed = true;
    }
    // The usual repeat of known frequencies ends here without a write.
    if (!changed) return;
    const int count = static_cast<int>(list.size());
    Statement up = survey_database.prepare(
        "UPDATE ReadingsFrequencyTable SET NumFrequencies = ?, FreqBinary = ?, MaskBinary = ? "
        "WHERE ID = ?");
    up.bind_all(count, pack_floats(list.data(), count), pack_int32s(flags.data(), count), id);
    up.run();
}

void store_header_steps(const FileHeader& h) {
    // The date is compared with IS because a missing one is NULL, and NULL = NULL is not true in
    // SQL; a file without a date would otherwise never be found again.
    Statement find = survey_database.prepare(
        "SELECT ID FROM FileTable WHERE SurveyFile = ? AND DateCollected IS ? "
        "AND EventNumber = ? ORDER BY ID LIMIT 1");
    find.bind_all(h.SurveyFile, date_to_sql(h.DateCollected), h.EventNumber);
    const int found = find.step() ? find.get_int(0) : 0;
    find = Statement();

    std::string sql;
    if (found > 0) {
        // The groups of the readings deleted here, so that their averages
        // and merges can be made again from what is left.
        Statement groups = survey_database.prepare(
            "SELECT DISTINCT LineNumber, Station, ReferenceType, SampleRate, DataType, "
            "DipoleLength, ReductionType FROM ReadingsDataTable WHERE FileID = ?");
        // Has to run before the DELETE below, after which the groups could no longer be read.
        groups.bind_all(found);
        while (groups.step())
            g_store.replaced.groups.push_back(
                {groups.get_text(0), groups.get_double(1), groups.get_int(2),
                 static_cast<float>(groups.get_double(3)), groups.get_text(4),
                 static_cast<float>(groups.get_double(5)), groups.get_int(6)});
        groups = Statement();
        ++g_store.replaced.headers;
        survey_database.prepare("DELETE FROM ReadingsDataTable WHERE FileID = ?")
            .bind_all(found)
            .run();
        // The known file keeps its row and ID and only its contents are replaced. The first 13
        // placeholders match those of the INSERT, so one bind serves both, and the ID follows as
        // number 14.
        sql =
            "UPDATE FileTable SET SurveyFile = ?, DateCollected = ?, DateAnalysed = ?, "
            "LineNumber = ?, Station = ?, EventNumber = ?, ReferenceType = ?, "
            "ReductionType = ?, SampleRate = ?, DipoleLength = ?, StationSpacing = ?, "
            "Orientation = ?, Filter = ? WHERE ID = ?";
    } else {
        sql =
            "INSERT INTO FileTable (SurveyFile, DateCollected, DateAnalysed, LineNumber, "
            "Station, EventNumber, ReferenceType, ReductionType, SampleRate, DipoleLength, "
            "StationSpacing, Orientation, Filter) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    }
    Statement write = survey_database.prepare(sql);
    write.bind_all(h.SurveyFile, date_to_sql(h.DateCollected), datetime_to_sql(h.DateAnalysed),
                   h.LineNumber, h.Station, h.EventNumber, h.ReferenceType, h.ReductionType,
                   h.SampleRate, h.DipoleLength, h.StationSpacing, h.Orientation, h.Filter);
    if (found > 0) write.bind(14, found);
    write.run();
    current_file_id = found > 0 ? found : static_cast<int>(survey_database.last_insert_rowid());
    // From here the map is complete for this ID: no readings are stored under it yet, and each one
    // stored while the file is pending is entered.
    g_store.file_id = current_file_id;
    g_store.readings.clear();
}

void store_reading_steps(const FileHeader& h, const ReadingValues& in, const QString& data_type,
                         const StationLocation& location, bool& was_sorted) {
    const int n = in.count;
    if (n < 1) throw DbError("the reading holds no frequency", 0);
    // The copy below indexes by n without further checks, so the arrays are measured first. With
    // 20 fields, 3 frequencies need at least 60 data values.
    if (in.frequencies.size() < static_cast<size_t>(n) ||
        in.data.size() < static_cast<size_t>(n) * fields_per_frequency ||
        in.mask.size() < static_cast<size_t>(n) * flags_per_frequency)
        throw DbError("the reading's arrays are shorter than its count", 0);

    const std::vector<int> order = storage_order(in.frequencies.data(), n, was_sorted);
    // The values are rearranged in a copy, as the caller's reading is const. Each frequency takes
    // its fields and both flags along; positions count from 0, fields and flags from 1.
    ReadingValues r;
    r.resize(n);
    for (int k = 0; k < n; ++k) {
        const int p = order[static_cast<size_t>(k)];
        r.frequency(k) = in.frequency(p);
        for (int f = 1; f <= fields_per_frequency; ++f) r.value(k, f) = in.value(p, f);
        r.flag(k, 1) = in.flag(p, 1);
        r.flag(k, 2) = in.flag(p, 2);
    }

    const auto key = std::make_tuple(static_cast<double>(h.SampleRate), h.EventNumber, data_type);
    // The map may replace the query only while this file's transaction is open and current_file_id
    // still names its row. In any other case the table itself is asked.
    const bool known =
        g_store.transaction && g_store.file_id > 0 && g_store.file_id == current_file_id;
    int found = 0;
    if (known) {
        const auto it = g_store.readings.find(key);
        if (it != g_store.readings.end()) found = it->second;
    } else {
        Statement find = survey_database.prepare(
            "SELECT ID FROM ReadingsDataTable WHERE FileID = ? AND SampleRate = ? "
            "AND EventNumber = ? AND DataType = ? ORDER BY ID LIMIT 1");
        find.bind_all(current_file_id, h.SampleRate, h.EventNumber, data_type);
        found = find.step() ? find.get_int(0) : 0;
    }

    ReadingRow row;
    row.ID = found;
    row.FileID = current_file_id;
    row.StationID = location.StationID;
    row.LocationID = location.LocationID;
    row.LineNumber = h.LineNumber;
    row.Station = h.Station;
    row.EventNumber = h.EventNumber;
    row.ReferenceType = h.ReferenceType;
    row.ReductionType = h.ReductionType;
    row.DataType = data_type;
    row.DipoleLength = h.DipoleLength;
    row.SampleRate = h.SampleRate;
    // A reading stored over an earlier one starts afresh: its offsets, merge frequency and use
    // flags return to these starting values.
    row.ResOffset = 1.0f;
    row.PhaseOffset = 0.0f;
    row.MergeFrequency = -1.0f;
    row.UseReading = row.UseResistivity = row.UsePhase = true;
    row.values = std::move(r);
    if (found > 0)
        update_reading_row(row);
    else
        insert_reading_row(row);
    // insert_reading_row has set the ID by now. A later reading of this file with the same key
    // then overwrites this row instead of adding a second.
    if (known) g_store.readings[key] = row.ID;

    // Reads row.values because r was moved from. It runs in the same transaction as the reading,
    // so a damaged frequency list also undoes the reading.
    merge_frequency_list(h.ReferenceType, n, row.values.frequencies.data());
}

}  // namespace

namespace detail {

bool file_store_pending() { return g_store.transaction != nullptr; }
bool file_store_failed() { return g_store.failed; }

void fail_file_store() {
    g_store.transaction.reset();  // rolls back
    // Set after the rollback so that later readings are refused. The replaced groups still held in
    // g_store are never kept, because the deletions behind them were undone.
    g_store.failed = true;
}

QString settle_file_store() {
    QString failure;
    if (g_store.transaction) {
        try {
            g_store.transaction->commit();
            // Reached only when the commit did not throw, so groups are reported as replaced only
            // if they really are.
            keep_replaced();
        } catch (const DbError& e) {
            report_store_failure(e.description());
            failure = g_store.failure;
        }
    }
    g_store = FileStore{};
    return failure;
}

void reset_file_store() {
    // Rolls back what is pending while the survey is still open; once it is
    // closed the engine has rolled back already.
    g_store = FileStore{};
    g_replaced = ReplacedReadings{};
}

}  // namespace detail

bool file_store_active() { return detail::file_store_pending(); }

QString file_store_failure() { return g_store.failure; }

ReplacedReadings take_replaced_readings() { return std::exchange(g_replaced, {}); }

void store_header_block(const FileHeader& header, int& ierr) {
    ierr = 0;
    // Commits a file that is still pending and clears an earlier failure, so the new transaction
    // does not start inside the old one.
    detail::settle_file_store();
    g_file_name = header.SurveyFile;
    try {
        g_store.transaction = std::make_unique<Transaction>(survey_database);
        store_header_steps(header);
    } catch (const DbError& e) {
        detail::fail_file_store();
        // The row this ID may have named was rolled back, so nothing may be stored under it.
        current_file_id = 0;
        report_store_failure(e.description());
        ierr = -1;
    }
}

void store_readings_data(const FileHeader& header, const ReadingValues& reading,
                         const QString& data_type, const StationLocation& location, int& ierr,
                         bool* was_sorted) {
    ierr = 0;
    if (was_sorted) *was_sorted = false;
    // After a failure the transaction is gone, and without this test the remaining readings would
    // each be committed singly as parts of a file that was rolled back.
    if (detail::file_store_failed()) {
        ierr = -1;
        return;
    }
    const QString type = base::trim_blanks(data_type);
    bool sorted = false;
    const bool in_file = detail::file_store_pending();
    try {
        if (in_file) {
            store_reading_steps(header, reading, type, location, sorted);
        } else {
            Transaction tr(survey_database);
            store_reading_steps(header, reading, type, location, sorted);
            tr.commit();
        }
    } catch (const DbError& e) {
        // Only a reading that belongs to a pending file brings the file down. A single one has
        // rolled back its own transaction, and the next may still be stored.
        if (in_file) detail::fail_file_store();
        report_store_failure(e.description());
        ierr = -1;
        return;
    }
    // Reported only after success; on failure the caller sees false.
    if (was_sorted) *was_sorted = sorted;
}

void finish_file_store(int& ierr) {
    // A file that failed earlier has no transaction left to commit, but must still be reported as
    // failed.
    ierr = detail::file_store_failed() ? -1 : 0;
    if (detail::file_store_pending()) {
        try {
            g_store.transaction->commit();
            keep_replaced();
        } catch (const DbError& e) {
            g_store.transaction.reset();
            report_store_failure(e.description());
            ierr = -1;
        }
    }
    // The text outlives the reset so that file_store_failure can be asked after the file has
    // ended; the next header clears it.
    const QString failure = g_store.failure;
    g_store = FileStore{};
    g_store.failure = failure;
}

void abandon_file_store() {
    g_store.transaction.reset();
    // Drops the failure text and the replaced groups of this file too, while those of files
    // already committed stay in g_replaced.
    g_store = FileStore{};
}

QString add_frequency_list(int reference_type, float /*sample_rate*/, int n,
                           const float* frequencies) {
    try {
        // Within a file the list joins the pending transaction and is committed or rolled back
        // with the readings. Otherwise it gets a transaction of its own.
        if (detail::file_store_pending()) {
            merge_frequency_list(reference_type, n, frequencies);
        } else {
            Transaction tr(survey_database);
            merge_frequency_list(reference_type, n, frequencies);
            tr.commit();
        }
    } catch (const DbError& e) {
        return kFrequencyFailed + e.description();
    }
    return {};
}

}  // namespace survey_db
