/*
 * Builds the station graphs' record from the survey database and derives the drawn Y values from
 * it. generate_station_data first gathers the records to show as a list of placements, then sizes
 * the shared record for the longest and fills its slots through set_station_graph_slot. The slots
 * after the first hold neighbouring stations' merged records when neighbours are found, otherwise
 * the station's own averages and further merged records. Filling a slot blanks its graph Y values,
 * so fill_station_graphs has to run afterwards. The build reads the current row from
 * current_selection and station values from station_cache, which must both be up to date
 * beforehand.
 */
#include "display_data/station_data.h"

#include <algorithm>
#include <optional>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "display_data/graph_limits.h"
#include "display_data/messages.h"
#include "reduction/reduced_records.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"

namespace display_data {

namespace {

const QString kFailure = QStringLiteral("An error occurred while generating the station data: ");

void widen(float v, float& lo, float& hi) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

// One record to place in a slot.
struct Placement {
    int slot = 0;
    // 0 lets each point's mask choose its marker; any other value marks all points of the record
    // alike.
    int marker = marker_by_mask;
    int record_id = 0;
    float sample_rate = 0.0f;
    bool use_reading = false, use_resistivity = false, use_phase = false;
    float static_shift = 0.0f;
    survey_db::ReadingValues values;
};

// The sample rate is 0 because only merged records come this way, and those are stored with sample
// rate 0.
Placement from_reduced(int slot, int marker, const reduction::ReducedRecord& rec) {
    return {slot,          marker,          rec.record_id,
            0.0f,          rec.use_reading, rec.use_resistivity,
            rec.use_phase, rec.res_offset,  rec.values};
}

Placement from_row(int slot, int marker, const survey_db::ReadingRow& row, float static_shift) {
    return {slot,           marker,         row.ID,
            row.SampleRate, row.UseReading, row.UseResistivity,
            row.UsePhase,   static_shift,   row.values};
}

void make_room(StationGraphData& g, int points) { widen_point_rows(g, points); }

void create(StationGraphData& g, int slot_total, int points) {
    g.slot_count = slot_total;
    const auto n = static_cast<size_t>(slot_total) + 1;
    // Two rows per slot counted from 0, X before Y: slot 2 uses rows 2 and 3.
    const auto rows = static_cast<size_t>(2 * slot_total);
    g.record_id.assign(n, 0);
    g.sample_rate.assign(n, 0.0f);
    g.point_count.assign(n, 0);
    g.use_reading.assign(n, false);
    g.use_resistivity.assign(n, false);
    g.use_phase.assign(n, false);
    g.static_shift.assign(n, 0.0f);
    g.master_index.assign(n, {});
    for (int flag = 1; flag <= 2; ++flag) g.point_mask[static_cast<size_t>(flag)].assign(n, {});
    g.resistivity_symbols.assign(n, {});
    g.phase_symbols.assign(n, {});
    g.resistivity_grid.assign(rows, {});
    g.phase_grid.assign(rows, {});
    g.resistivity_graph.assign(rows, {});
    g.phase_graph.assign(rows, {});
    // The rows get their points here, so the writes to point 0 below must come after it.
    make_room(g, points);
    for (size_t s = 1; s <= static_cast<size_t>(slot_total); ++s)
        for (auto* a : {&g.resistivity_graph, &g.phase_graph}) {
            (*a)[2 * s - 2][0] = 1.0;
            (*a)[2 * s - 1][0] = 0.0;
        }
}

// The first and last rows of the line whose text is `line`, or none.
std::optional<std::pair<int, int>> line_rows(const StationCache& c, const QString& line) {
    int first = 0, last = 0;
    for (int row = 1; row <= c.station_count; ++row)
        if (c.line_texts[static_cast<size_t>(row)] == line) {
            // The pair bounds the line only because a line's rows follow one another in the cache.
            if (first == 0) first = row;
            last = row;
        }
    if (first == 0) return std::nullopt;
    return std::make_pair(first, last);
}

}  // namespace

// Maps a position on the line to a marker from -1 to -25, repeating after 25: position 1 gives -1,
// 25 gives -25 and 26 gives -1 again. Adding 25 before the second remainder keeps zero and
// negative positions in range: 0 gives -25.
int neighbour_marker(int position) { return -(((position - 1) % 25 + 25) % 25 + 1); }

int neighbour_count_from_text(const QString& text, bool& reset_text) {
    reset_text = false;
    const QString t = base::trim_blanks(text);
    if (base::is_numeric(t)) {
        const double v = base::locale_number(t);
        if (v > 0) {
            // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. A value such as
            // 0.4 passes the test above and yields 0 neighbours without a reset.
            const double n = base::round_half_even(v);
            // The limit is applied before the cast, since a double too large for an int has no
            // defined conversion.
            return n > 1e6 ? 1000000 : static_cast<int>(n);
        }
    }
    // Text that is no number, zero or negative counts as 2, and the flag tells the caller that the
    // text was not used.
    reset_text = true;
    return 2;
}

std::vector<int> neighbour_window(int first_row, int last_row, int current_row, int n, int side,
                                  bool all) {
    std::vector<int> rows;
    if (first_row < 1 || last_row < first_row) return rows;
    int lo = first_row, hi = last_row;
    if (!all) {
        n = std::max(n, 0);
        // Any side other than 1 and 2 reaches both ways, including -1 for none chosen.
        lo = side == 2 ? current_row : current_row - n;
        hi = side == 1 ? current_row : current_row + n;
        // A window running off the start is moved, not cut, so the count is kept. On rows 10 to 20
        // with current row 11 and n 3 on both sides, 8 to 14 becomes 10 to 16, which is still six
        // neighbours. With side 1 the moved window can therefore take in rows after the current
        // one.
        if (lo < first_row) {
            const int d = first_row - lo;
            lo += d;
            hi += d;
        }
        if (hi > last_row) {
            const int d = hi - last_row;
            // The move back stops at the line's first row, so a short line gives all its rows: on
            // rows 10 to 12 the moved window 10 to 16 ends as 10 to 12.
            lo = std::max(first_row, lo - d);
            hi = last_row;
        }
    }
    for (int row = lo; row <= hi; ++row)
        if (row != current_row) rows.push_back(row);
    return rows;
}

bool set_station_graph_slot(StationGraphData& g, int slot, int marker, int record_id,
                            float sample_rate, bool use_reading, bool use_resistivity,
                            bool use_phase, float static_shift, const survey_db::ReadingValues& v,
                            const reduction::MasterFrequencyList& master) {
    if (slot < 1 || slot > g.slot_count) return false;
    if (v.count > g.max_frequency_count) make_room(g, v.count);
    const auto s = static_cast<size_t>(slot);
    g.record_id[s] = record_id;
    g.sample_rate[s] = sample_rate;
    g.use_reading[s] = use_reading;
    g.use_resistivity[s] = use_resistivity;
    g.use_phase[s] = use_phase;
    g.static_shift[s] = static_shift;
    g.point_count[s] = v.count;

    const size_t x_row = 2 * s - 2, y_row = 2 * s - 1;
    for (int p = 1; p <= g.max_frequency_count; ++p) {
        const auto j = static_cast<size_t>(p);
        g.resistivity_grid[y_row][j] = g.phase_grid[y_row][j] = missing_single;
        g.resistivity_graph[y_row][j] = g.phase_graph[y_row][j] = missing;
        // Past the reading's end, old X values and markers may remain; point_count keeps
        // fill_station_graphs from using those points.
        if (p > v.count) {
            g.master_index[s][j] = 0;
            g.point_mask[1][s][j] = g.point_mask[2][s][j] = 0;
        }
    }
    for (int i = 0; i < v.count; ++i) {
        const auto j = static_cast<size_t>(i) + 1;
        const float f = v.frequency(i), rho = v.value(i, 1), phase = v.value(i, 2);
        g.master_index[s][j] = master_position(master, f);
        g.point_mask[1][s][j] = v.flag(i, 1);
        g.point_mask[2][s][j] = v.flag(i, 2);
        g.resistivity_grid[x_row][j] = g.phase_grid[x_row][j] = f;
        g.resistivity_graph[x_row][j] = g.phase_graph[x_row][j] = f;
        g.resistivity_grid[y_row][j] = rho;
        g.phase_grid[y_row][j] = phase;
        // With a fixed marker a masked point looks like a used one; only marker 0 tells them apart
        // as 1 and 2.
        g.resistivity_symbols[s][j] = marker != 0 ? marker : (v.flag(i, 1) == 1 ? 1 : 2);
        g.phase_symbols[s][j] = marker != 0 ? marker : (v.flag(i, 2) == 1 ? 1 : 2);
        if (rho > present_above) widen(rho, g.resistivity_min, g.resistivity_max);
        if (phase > present_above) widen(phase, g.phase_min, g.phase_max);
    }
    // The end frequencies give the full range only for a reading sorted by frequency, in either
    // direction.
    if (v.count >= 1) {
        widen(v.frequency(0), g.frequency_min, g.frequency_max);
        widen(v.frequency(v.count - 1), g.frequency_min, g.frequency_max);
    }
    return true;
}

StationDataResult generate_station_data(const QString& line, double station, int reference_type,
                                        const QString& data_type, float dipole_length,
                                        const MultiStationSettings& settings) {
    StationDataResult out;
    StationGraphData& g = station_graph_data;
    // `settings` is a reference read again after this line, so a caller that rebuilds with
    // built_with must pass a copy; otherwise the clearing would reset the settings too.
    g = StationGraphData{};
    g.built_with = settings;
    const StationCache& cache = station_cache;
    const int row = current_selection.station_row;
    // The station as the cache holds it: the row the selection made current.
    const double row_station = row >= 1 && row <= cache.station_count
                                   ? cache.station_values[static_cast<size_t>(row)]
                                   : station;
    // Damaged readings get no slot; they are told after the other failures.
    survey_db::DamagedReadings left_out;
    // Fetches the merged record of one station, which is keyed with sample rate 0, and collects
    // its failure and its damaged readings on the way.
    auto reduced = [&](double at) {
        reduction::ReducedRecord rec = reduction::get_reduced_data(
            2, 1, {line, at, reference_type, 0.0f, data_type, dipole_length});
        add_message(out.messages, rec.failure);
        left_out.add(rec.left_out);
        return rec;
    };

    try {
        auto& db = survey_db::survey_database;
        // Averaged records, by sample rate.
        std::vector<survey_db::ReadingRow> averages;
        {
            auto st = db.prepare(std::string("SELECT ") + survey_db::kReadingRowColumns +
                                 " FROM ReadingsDataTable WHERE LineNumber = ? AND Station = ? "
                                 "AND ReductionType = 1 AND ReferenceType = ? AND DataType = ? "
                                 "AND DipoleLength = ? ORDER BY SampleRate, ID");
            st.bind_all(line, station, reference_type, data_type, dipole_length);
            survey_db::read_reading_rows(st, averages, left_out, kFailure);
        }
        int computed = 0, imported = 0;
        for (const auto& a : averages) {
            // The sign of FileID separates computed averages from imported ones. A record with
            // FileID 0 is in neither count and gets no slot.
            if (a.FileID < 0) ++computed;
            if (a.FileID > 0) ++imported;
            // Comparing with the last entry is enough to drop duplicates because the query sorts
            // by sample rate: 1, 1, 4 gives 1, 4.
            if (out.sample_rates.empty() || out.sample_rates.back() != a.SampleRate)
                out.sample_rates.push_back(a.SampleRate);
        }

        // Neighbours.
        std::vector<int> neighbours;
        if (settings.on) {
            // A line text not found in the cache leaves no neighbours, and the build goes on as
            // for a single station.
            if (const auto rows = line_rows(cache, line)) {
                int n = 0;
                // With "All" the count text is not read, so it cannot ask for a reset.
                if (!settings.all)
                    n = neighbour_count_from_text(settings.count_text, out.count_text_reset);
                neighbours = neighbour_window(rows->first, rows->second, row, n, settings.side,
                                              settings.all);
            }
        }

        // The line's merged records: the station's own and the neighbours'.
        struct Merged {
            int id;
            double station;
        };
        std::vector<Merged> merged;
        {
            auto st = db.prepare(
                "SELECT ID, Station FROM ReadingsDataTable WHERE LineNumber = ? AND "
                "ReductionType = 2 AND ReferenceType = ? AND SampleRate = 0 AND DataType = ? AND "
                "DipoleLength = ? ORDER BY ID");
            st.bind_all(line, reference_type, data_type, dipole_length);
            while (st.step()) merged.push_back({st.get_int(0), st.get_double(1)});
        }
        std::vector<int> further;
        // Further merged records are shown only without neighbours. The station is matched exactly
        // against the cache's own value.
        if (neighbours.empty())
            for (const Merged& m : merged)
                if (m.station == row_station) further.push_back(m.id);

        std::vector<Placement> placed;
        const reduction::ReducedRecord own = reduced(row_station);
        if (own.record_id > 0) {
            // The station's own record takes slot 1, so its ID is removed here to keep it from
            // appearing twice.
            std::erase(further, own.record_id);
            placed.push_back(from_reduced(1, marker_by_mask, own));
        }

        int slot_total = 1;
        if (!neighbours.empty()) {
            g.neighbour_count = static_cast<int>(neighbours.size());
            // Element 0 is a filler, as the list counts from 1.
            g.neighbour_rows.assign(1, 0);
            g.neighbour_rows.insert(g.neighbour_rows.end(), neighbours.begin(), neighbours.end());
            for (int k = 1; k <= g.neighbour_count; ++k) {
                const int nrow = neighbours[static_cast<size_t>(k - 1)];
                const reduction::ReducedRecord rec =
                    reduced(cache.station_values[static_cast<size_t>(nrow)]);
                // A neighbour without a merged record leaves its slot empty instead of moving the
                // others up, so slot k + 1 always belongs to neighbour_rows[k].
                if (rec.record_id < 1) continue;
                // The marker follows the place on the line, not the distance from the current
                // station: row 12 on a line starting at row 10 is position 3 and gets marker -3,
                // whichever station is current.
                const int position = nrow - cache.first_row(cache.line_of_row(nrow)) + 1;
                placed.push_back(from_reduced(k + 1, neighbour_marker(position), rec));
            }
            slot_total = 1 + g.neighbour_count;
        } else {
            g.computed_average_count = computed;
            g.imported_average_count = imported;
            g.further_merged_count = static_cast<int>(further.size());
            g.further_merged_ids.assign(1, 0);
            g.further_merged_ids.insert(g.further_merged_ids.end(), further.begin(), further.end());
            // Two computed averages, one imported and one further merged record take slots 2 and
            // 3, 4, and 5. The two passes over the averages put computed ones first, though the
            // query mixes them by sample rate.
            int slot = 1;
            for (const auto& a : averages)
                if (a.FileID < 0) placed.push_back(from_row(++slot, marker_by_mask, a, 0.0f));
            for (const auto& a : averages)
                if (a.FileID > 0)
                    placed.push_back(from_row(
                        ++slot, computed > 0 ? marker_imported_average : marker_by_mask, a, 0.0f));
            for (int k = 1; k <= g.further_merged_count; ++k) {
                survey_db::ReadingRow r;
                bool read = false;
                // Caught inside the loop, a damaged record costs only its own slot and the build
                // goes on.
                try {
                    read = survey_db::read_reading_row(further[static_cast<size_t>(k - 1)], r);
                } catch (const survey_db::DamagedReading& d) {
                    left_out.add(kFailure, d);
                }
                if (!read) {
                    // The slot is still counted, so that the k-th further record stays at slot 1 +
                    // computed + imported + k.
                    ++slot;
                    continue;
                }
                placed.push_back(from_row(++slot, k + 2, r, r.ResOffset));
            }
            slot_total = 1 + computed + imported + g.further_merged_count;
        }

        int points = 0;
        for (const Placement& p : placed) points = std::max(points, p.values.count);
        if (points < 1) {
            // Clearing also drops the counts and lists set above, so nothing refers to slots that
            // do not exist. The settings survive for the next rebuild.
            const MultiStationSettings kept = g.built_with;
            g = StationGraphData{};
            g.built_with = kept;
        } else {
            create(g, slot_total, points);
            // fill_station_graphs multiplies every slot by slot 1's shift; the 0 left by create
            // would turn all resistivities into 0 when the station has no merged record.
            if (own.record_id < 1) g.static_shift[1] = 1.0f;
            const auto& master = reduction::master_frequencies;
            for (const Placement& p : placed)
                set_station_graph_slot(g, p.slot, p.marker, p.record_id, p.sample_rate,
                                       p.use_reading, p.use_resistivity, p.use_phase,
                                       p.static_shift, p.values, master);
        }
    } catch (const survey_db::DbError& e) {
        const MultiStationSettings kept = g.built_with;
        g = StationGraphData{};
        g.built_with = kept;
        // Rates read before the failure are dropped together with the graphs they belong to.
        out.sample_rates.clear();
        add_message(out.messages, kFailure + e.description());
    }
    // Placed after the handler, so damaged readings found before a failure are still told.
    add_messages(out.messages, left_out.texts());
    return out;
}

void fill_station_graphs(StationGraphData& g, const reduction::MasterFrequencyList& master,
                         bool hide) {
    if (g.slot_count < 1) return;
    // Slot 1's shift applies to all slots: with 1.5, a resistivity of 100 is drawn as 150 in every
    // one of them. The shifts stored for the other slots are not used here.
    const double F = g.static_shift[1];
    for (int slot = 1; slot <= g.slot_count; ++slot) {
        const auto s = static_cast<size_t>(slot);
        const size_t y_row = 2 * s - 1;
        const bool R = g.use_reading[s] && g.use_resistivity[s];
        const bool P = g.use_reading[s] && g.use_phase[s];
        for (int p = 1; p <= g.max_frequency_count; ++p) {
            const auto j = static_cast<size_t>(p);
            double rho = missing, phase = missing;
            if (p <= g.point_count[s] && master_frequency_on(master, g.master_index[s][j])) {
                const float r = g.resistivity_grid[y_row][j];
                const bool show_rho = !hide || (g.point_mask[1][s][j] == 1 && R);
                const bool show_phase = !hide || (g.point_mask[2][s][j] == 1 && P);
                // Presence is tested on the stored value, before the shift: -1e32 times 0.001 is
                // -1e29, which would pass as present.
                if (show_rho && r > present_above) rho = static_cast<float>(F * r);
                // The static shift concerns resistivity only; phases are copied as they are.
                if (show_phase) phase = g.phase_grid[y_row][j];
            }
            g.resistivity_graph[y_row][j] = rho;
            g.phase_graph[y_row][j] = phase;
        }
    }
}

}  // namespace display_data
