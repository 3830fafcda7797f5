/*
 * Gathers the merged records of one line into the shared profile_data and derives the graph cells
 * from it. generate_profile_data lists the stations, asks get_reduced_data for a record of each
 * and hands those it got to place, which sizes and fills the grids. Frequencies and stations count
 * from 1 in the grids, as [frequency][station], and row 0 holds the station positions. The graph
 * cells stay missing until fill_profile_graphs runs; it leaves the record values alone, so it can
 * run again with another hide setting.
 */
#include "display_data/profile_data.h"

#include <span>
#include <vector>

#include "base/numeric_helpers.h"
#include "display_data/graph_limits.h"
#include "display_data/messages.h"
#include "reduction/reduced_records.h"
#include "survey_db/state.h"

namespace display_data {

namespace {

const QString kFailure = QStringLiteral("An error occurred while generating the profile data: ");

struct TakenStation {
    double station = 0.0;
    int station_id = 0;
    reduction::ReducedRecord record;
};

template <class T>
std::vector<std::vector<T>> grid(int rows, int columns, T value) {
    return std::vector<std::vector<T>>(static_cast<size_t>(rows),
                                       std::vector<T>(static_cast<size_t>(columns), value));
}

// Two separate tests, so the first value sets both bounds when they start out reversed.
void widen(float v, float& lo, float& hi) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

// Sizes the profile for F frequencies and N stations and places them.
void place(ProfileData& p, const std::vector<float>& frequencies,
           const std::vector<TakenStation>& taken) {
    const int F = static_cast<int>(frequencies.size());
    const int N = static_cast<int>(taken.size());
    p.frequency_count = F;
    // A placeholder at index 0 makes frequencies[f] belong to grid row f.
    p.frequencies.assign(1, 0.0f);
    p.frequencies.insert(p.frequencies.end(), frequencies.begin(), frequencies.end());
    p.station_count = N;
    const auto cols = static_cast<size_t>(N) + 1;
    p.merged_ids.assign(cols, 0);
    p.station_ids.assign(cols, 0);
    p.use_reading.assign(cols, false);
    p.use_resistivity.assign(cols, false);
    p.use_phase.assign(cols, false);
    p.static_shift.assign(cols, 1.0f);
    for (int flag = 1; flag <= 2; ++flag) p.mask[static_cast<size_t>(flag)] = grid(F + 1, N + 1, 0);
    p.resistivity_values = grid(F + 1, N + 1, missing_single);
    p.phase_values = grid(F + 1, N + 1, missing_single);
    p.resistivity_graph = grid(F + 1, N + 1, missing);
    p.phase_graph = grid(F + 1, N + 1, missing);
    p.resistivity_symbols = grid(F + 1, N + 1, 0);
    p.phase_symbols = grid(F + 1, N + 1, 0);
    for (auto* g : {&p.resistivity_graph, &p.phase_graph}) {
        (*g)[0][0] = 1.0;
        for (int f = 1; f <= F; ++f) (*g)[static_cast<size_t>(f)][0] = 0.0;
    }

    const std::span<const float> axis(frequencies.data(), frequencies.size());
    for (int k = 1; k <= N; ++k) {
        const TakenStation& t = taken[static_cast<size_t>(k - 1)];
        const auto c = static_cast<size_t>(k);
        p.merged_ids[c] = t.record.record_id;
        p.station_ids[c] = t.station_id;
        p.use_reading[c] = t.record.use_reading;
        p.use_resistivity[c] = t.record.use_resistivity;
        p.use_phase[c] = t.record.use_phase;
        p.static_shift[c] = t.record.res_offset;
        p.resistivity_values[0][c] = static_cast<float>(t.station);
        p.phase_values[0][c] = static_cast<float>(t.station);
        p.resistivity_graph[0][c] = static_cast<float>(t.station);
        p.phase_graph[0][c] = static_cast<float>(t.station);
        const survey_db::ReadingValues& v = t.record.values;
        for (int i = 0; i < v.count; ++i) {
            int probe = -1;
            // The axis has no placeholder, so a hit at 0 belongs to row 1. A frequency not found
            // in the master list is dropped.
            const int at = base::binary_search(axis, v.frequency(i), probe);
            if (at < 0) continue;
            const auto f = static_cast<size_t>(at + 1);
            // Flags above 1 are stored as 1; 0 and negative values are kept as they are.
            for (int flag = 1; flag <= 2; ++flag)
                p.mask[static_cast<size_t>(flag)][f][c] =
                    v.flag(i, flag) >= 1 ? 1 : v.flag(i, flag);
            const float rho = v.value(i, 1), phase = v.value(i, 2);
            p.resistivity_values[f][c] = rho;
            p.phase_values[f][c] = phase;
            p.resistivity_symbols[f][c] = p.phase_symbols[f][c] = profile_marker(at + 1);
            // The limits take in masked values too and use resistivities before the static shift.
            // Missing values are kept out, as they would drag the minimum down.
            if (rho > present_above) widen(rho, p.resistivity_min, p.resistivity_max);
            if (phase > present_above) widen(phase, p.phase_min, p.phase_max);
        }
    }
}

}  // namespace

// Rows 1 to 5 give 3 to 7 and row 6 gives 3 again. The results stay clear of 1 and 2, which
// recalculate_current_merged writes as symbols.
int profile_marker(int frequency_row) { return (frequency_row - 1) % 5 + 3; }

QStringList generate_profile_data(const QString& line, int reference_type, const QString& data_type,
                                  float dipole_length) {
    QStringList messages;
    ProfileData& p = profile_data;
    // Cleared first, so that an early return leaves nothing of the previous line.
    p = ProfileData{};
    try {
        struct Row {
            double station;
            int station_id;
        };
        std::vector<Row> rows;
        {
            auto st = survey_db::survey_database.prepare(
                "SELECT Station, StationID FROM ReadingsDataTable WHERE LineNumber = ? AND "
                "ReductionType = 2 AND ReferenceType = ? AND DataType = ? AND DipoleLength = ? "
                "ORDER BY Station, FileID");
            st.bind_all(line, reference_type, data_type, dipole_length);
            while (st.step()) rows.push_back({st.get_double(0), st.get_int(1)});
        }
        const auto& master = reduction::master_frequencies;
        const int F = std::min<int>(master.count, static_cast<int>(master.frequencies.size()));
        if (rows.empty() || F < 1) return messages;
        const std::vector<float> frequencies(master.frequencies.begin(),
                                             master.frequencies.begin() + F);

        std::vector<TakenStation> taken;
        double last = no_station_value;
        for (const Row& r : rows) {
            // Keeps one column per station and relies on the query's ascending order. last moves
            // on only when a record was obtained: with rows 100, 100 and 200, the second 100 is
            // skipped after a success and tried again after a failure.
            if (!(r.station > last)) continue;
            reduction::ReducedRecord rec = reduction::get_reduced_data(
                2, 1, {line, r.station, reference_type, 0.0f, data_type, dipole_length});
            add_message(messages, rec.failure);
            add_messages(messages, rec.left_out.texts());
            if (rec.record_id < 1) continue;
            last = r.station;
            taken.push_back({r.station, r.station_id, std::move(rec)});
        }
        // Placed only now because the grids are sized by the number of stations that gave a
        // record.
        place(p, frequencies, taken);
        CurrentSelection& sel = current_selection;
        sel.stations_on_line = station_cache.stations_on_line(sel.line_index);
    } catch (const survey_db::DbError& e) {
        // A partly built profile is thrown away, while the messages already gathered are kept.
        p = ProfileData{};
        add_message(messages, kFailure + e.description());
    }
    return messages;
}

void fill_profile_graphs(ProfileData& p, const reduction::MasterFrequencyList& master, bool hide) {
    for (int f = 1; f <= p.frequency_count; ++f) {
        const bool on = master_frequency_on(master, f);
        const auto fr = static_cast<size_t>(f);
        for (int k = 1; k <= p.station_count; ++k) {
            const auto c = static_cast<size_t>(k);
            const float rho = p.resistivity_values[fr][c];
            const float phase = p.phase_values[fr][c];
            const bool present = rho > present_above;
            // Multiplied in double and rounded once to single precision: factor 2 and value 50
            // give 100. For a missing value the product means nothing, hence the tests of present
            // below.
            const float shifted = static_cast<float>(double(p.static_shift[c]) * rho);
            double res_cell = missing, phase_cell = missing;
            if (!hide) {
                if (on) {
                    res_cell = present ? shifted : missing;
                    phase_cell = phase;
                }
            } else if (p.use_reading[c] && on) {
                // Only a mask of exactly 1 lets a value through. The phase needs no test for
                // presence, because it is copied unscaled and a missing one stays missing.
                if (p.use_resistivity[c] && p.mask[1][fr][c] == 1 && present) res_cell = shifted;
                if (p.use_phase[c] && p.mask[2][fr][c] == 1) phase_cell = phase;
            }
            p.resistivity_graph[fr][c] = res_cell;
            p.phase_graph[fr][c] = phase_cell;
        }
    }
}

}  // namespace display_data
