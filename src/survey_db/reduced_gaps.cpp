/*
 * Reads the identifying columns of the stored readings once and reports where raw readings,
 * averages and merges do not match up. The scan sorts records into four lists of keys by reduction
 * type and FileID; distinct orders and merges duplicates, and lacking then compares two ordered
 * lists at a time. find_reduced_gaps turns the resulting keys into lines and stations, while
 * count_reduced_gaps needs just the list sizes. Apart from this, one bit of SQLite's user version
 * tells whether a reduction is still pending, and the message functions put the counts and that
 * bit into words.
 */
#include "survey_db/reduced_gaps.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "survey_db/reading_group_index.h"
#include "survey_db/state.h"

namespace survey_db {

namespace {

// The bit of the file header's user version that marks a pending reduction.
constexpr int kReductionPendingBit = 1;

// A group or a station by the identifiers the reduction looks its records
// up with (a station's key has sample rate 0). The sample rate and dipole
// length are compared by their bits: the look-ups match them exactly.
struct Key {
    int station_id = 0;
    int reference_type = 0;
    // Zero-filled, so the bytes after a shorter text compare equal and the first zero marks its
    // end when the key becomes text again.
    std::array<char, 8> data_type{};  // the column holds at most 8 characters
    std::uint32_t sample_rate = 0;
    std::uint32_t dipole_length = 0;
    // Compares the members in the order they are declared. Sorting and the walk in lacking both
    // rest on this one order.
    auto operator<=>(const Key&) const = default;
};

// A key with whether a record of it is in use.
struct Seen {
    Key key;
    bool in_use = false;
};

// The keys of one kind of record, each once (in use when any record is).
std::vector<Seen> distinct(std::vector<Seen> seen) {
    // Sorting puts equal keys side by side, so comparing with the last key kept is enough below.
    // The result stays sorted, which lacking requires of both its lists.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.key < b.key; });
    std::vector<Seen> out;
    for (const Seen& s : seen) {
        if (!out.empty() && out.back().key == s.key)
            out.back().in_use = out.back().in_use || s.in_use;
        else
            out.push_back(s);
    }
    return out;
}

// The keys of `of` (only those in use when `in_use_only`) that `in` lacks.
std::vector<Key> lacking(const std::vector<Seen>& of, const std::vector<Seen>& in,
                         bool in_use_only) {
    std::vector<Key> out;
    // Both lists ascend, so this position moves forward and never has to return. With keys 2, 5, 7
    // in `of` and 2, 7 in `in`, it stops at 7 when 5 is asked for, and 5 is reported.
    auto it = in.begin();
    for (const Seen& s : of) {
        // The flag is tested on this side alone: a record in `in` fills the gap even when it is
        // not in use.
        if (in_use_only && !s.in_use) continue;
        while (it != in.end() && it->key < s.key) ++it;
        if (it == in.end() || it->key != s.key) out.push_back(s.key);
    }
    return out;
}

struct GapKeys {
    std::vector<Key> groups_without_average, averages_without_readings, merges_without_averages,
        stations_without_merge;
};

// One pass over the index that holds every column read here: the readings
// themselves, blobs and all, stay on the disk.
GapKeys find_gap_keys() {
    // Has to come before the statement is prepared, because SQLite chooses the indexes of a query
    // at that point.
    ensure_reading_kind_index();
    std::vector<Seen> raw, computed_averages, averages, computed_merges;
    Statement st = survey_database.prepare(
        "SELECT ReductionType, StationID, ReferenceType, DataType, SampleRate, DipoleLength, "
        "FileID, UseReading FROM ReadingsDataTable");
    sqlite3_stmt* const row = st.handle();
    while (st.step()) {
        const int reduction_type = sqlite3_column_int(row, 0);
        const sqlite3_int64 file_id = sqlite3_column_int64(row, 6);
        Seen seen;
        seen.key.station_id = sqlite3_column_int(row, 1);
        seen.key.reference_type = sqlite3_column_int(row, 2);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
        // The text is fetched before its byte count, so the count is that of the UTF-8 form. A
        // NULL gives a null pointer and length 0 and leaves the key's type all zeros.
        const auto length = std::min<std::size_t>(
            seen.key.data_type.size(), static_cast<std::size_t>(sqlite3_column_bytes(row, 3)));
        if (text) std::copy_n(text, length, seen.key.data_type.begin());
        // Narrowed to a float first, so that values equal in single precision get the same bits.
        // Whole numbers also give the key a strict order, which floats with a NaN among them would
        // not.
        seen.key.sample_rate =
            std::bit_cast<std::uint32_t>(static_cast<float>(sqlite3_column_double(row, 4)));
        seen.key.dipole_length =
            std::bit_cast<std::uint32_t>(static_cast<float>(sqlite3_column_double(row, 5)));
        seen.in_use = sqlite3_column_int64(row, 7) != 0;
        // Type 0 counts as raw with a positive FileID; for types 1 and 2 a negative FileID marks a
        // computed record. Averages of whatever FileID also go into the list by station, since a
        // merge may rest on them.
        if (reduction_type == 0) {
            if (file_id > 0) raw.push_back(seen);
        } else if (reduction_type == 1) {
            // Stored before the sample rate is cleared, because averages are matched to readings
            // per rate but to merges per station. Averages of one station at rates 1024 and 4096
            // thus give two keys here and a single one in `averages`.
            if (file_id < 0) computed_averages.push_back(seen);
            seen.key.sample_rate = 0;
            averages.push_back(seen);
        } else if (reduction_type == 2 && file_id < 0) {
            seen.key.sample_rate = 0;
            computed_merges.push_back(seen);
        }
    }
    raw = distinct(std::move(raw));
    computed_averages = distinct(std::move(computed_averages));
    averages = distinct(std::move(averages));
    computed_merges = distinct(std::move(computed_merges));
    GapKeys gaps;
    // A group whose readings are all out of use needs no average, hence the flag. The next call
    // leaves it off: an average is without readings when its group has no raw record at all, used
    // or not.
    gaps.groups_without_average = lacking(raw, computed_averages, true);
    gaps.averages_without_readings = lacking(computed_averages, raw, false);
    gaps.merges_without_averages = lacking(computed_merges, averages, false);
    gaps.stations_without_merge = lacking(averages, computed_merges, true);
    return gaps;
}

int user_version() {
    Statement st = survey_database.prepare("PRAGMA user_version");
    return st.step() ? st.get_int(0) : 0;
}

QString counted(std::size_t n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The line and station of each station identifier met, from the stations
// table (the reduction finds a group's station by them), else from a
// reading of that station.
class StationNames {
  public:
    std::pair<QString, double> of(int station_id) {
        if (!loaded_) {
            Statement st =
                survey_database.prepare("SELECT ID, SurveyLine, Station FROM StationsTable");
            while (st.step()) names_.try_emplace(st.get_int(0), st.get_text(1), st.get_double(2));
            // A flag of its own, since an empty stations table would otherwise be queried again at
            // each call.
            loaded_ = true;
        }
        if (const auto it = names_.find(station_id); it != names_.end()) return it->second;
        Statement st = survey_database.prepare(
            "SELECT LineNumber, Station FROM ReadingsDataTable WHERE StationID = ? LIMIT 1");
        st.bind_all(station_id);
        // A station found in neither table gets an empty line and station 0, so its gap is still
        // listed.
        return st.step() ? std::pair{st.get_text(0), st.get_double(1)} : std::pair{QString(), 0.0};
    }

  private:
    bool loaded_ = false;
    std::unordered_map<int, std::pair<QString, double>> names_;
};

}  // namespace

ReducedGaps find_reduced_gaps() {
    const GapKeys keys = find_gap_keys();
    StationNames names;
    const auto kinds = [&names](const std::vector<Key>& list, int reduction_type) {
        std::vector<ReadingKind> out;
        out.reserve(list.size());
        for (const Key& k : list) {
            const auto [line, station] = names.of(k.station_id);
            // The array has no terminator when all 8 bytes are used; the search then ends at the
            // end and gives 8. A three-letter type gives 3.
            const auto type_length = static_cast<qsizetype>(
                std::find(k.data_type.begin(), k.data_type.end(), '\0') - k.data_type.begin());
            out.push_back({line, station, k.reference_type, std::bit_cast<float>(k.sample_rate),
                           QString::fromUtf8(k.data_type.data(), type_length),
                           std::bit_cast<float>(k.dipole_length), reduction_type});
        }
        return out;
    };
    ReducedGaps gaps;
    gaps.groups_without_average = kinds(keys.groups_without_average, 0);
    gaps.averages_without_readings = kinds(keys.averages_without_readings, 1);
    gaps.merges_without_averages = kinds(keys.merges_without_averages, 2);
    gaps.stations_without_merge = kinds(keys.stations_without_merge, 2);
    return gaps;
}

ReducedGapCounts count_reduced_gaps() {
    const GapKeys keys = find_gap_keys();
    // The values fill ReducedGapCounts by position, so they must keep the order of its fields. No
    // station names are looked up for a count.
    return {keys.groups_without_average.size(), keys.averages_without_readings.size(),
            keys.merges_without_averages.size(), keys.stations_without_merge.size()};
}

bool reduction_pending() { return (user_version() & kReductionPendingBit) != 0; }

void set_reduction_pending(bool pending) {
    const int now = user_version();
    // Changes the one bit and keeps the rest of the number: 6 becomes 7 when set, and 7 becomes 6
    // when cleared.
    const int wanted = pending ? (now | kReductionPendingBit) : (now & ~kReductionPendingBit);
    if (wanted == now) return;
    // A pragma takes no bound value; the number is the program's own.
    survey_database.exec("PRAGMA user_version = " + std::to_string(wanted));
}

QString reduced_gaps_message(const ReducedGapCounts& gaps, bool pending) {
    if (gaps.empty() && !pending) return {};
    QString text = QStringLiteral("The averaged and merged data of this survey are not up to date");
    text += pending ? QStringLiteral(
                          ": an import into it was cut short before its readings were all "
                          "averaged and merged.")
                    : QStringLiteral(".");
    // The order here is the order of the lines in the message; counts of 0 are left out. Counts of
    // 2, 0, 1, 0 give "2 groups of readings have no average" and then "1 merged sounding is left
    // without any average".
    const struct {
        std::size_t n;
        const char* one;
        const char* many;
    } counts[] = {
        {gaps.groups_without_average, "group of readings has no average",
         "groups of readings have no average"},
        {gaps.averages_without_readings, "average is left without any reading",
         "averages are left without any reading"},
        {gaps.merges_without_averages, "merged sounding is left without any average",
         "merged soundings are left without any average"},
        {gaps.stations_without_merge, "station with averages has no merged sounding",
         "stations with averages have no merged sounding"},
    };
    QStringList found;
    for (const auto& c : counts)
        if (c.n > 0) found << counted(c.n, c.one, c.many);
    if (!found.isEmpty()) text += QStringLiteral("\n") + found.join(QLatin1Char('\n'));
    text += QStringLiteral(
        "\n\nImport the files again, or choose Database > Recalculate > Merged Data, to bring "
        "them up to date.");
    return text;
}

QString reduced_records_notice() {
    try {
        return reduced_gaps_message(count_reduced_gaps(), reduction_pending());
    } catch (const DbError& e) {
        return QStringLiteral("An error occurred while checking the averaged and merged data: ") +
               e.description();
    }
}

}  // namespace survey_db
