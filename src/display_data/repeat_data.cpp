/*
 * Loads the repeat readings of one selection and their average from the survey database into a
 * record of slots, and derives from it the Y values the repeat graphs draw. retrieve_repeat_data
 * clears the shared record, sizes it and fills it reading by reading through
 * set_repeat_graph_slot, which can also refresh a single slot later. The grids keep the values as
 * read, while a filled slot's graph Y rows hold only missing points until fill_repeat_graphs
 * copies across what the master list, the use flags and the masks let through. fill_repeat_graphs
 * therefore has to run after each load or slot change, before drawing.
 */
#include "display_data/repeat_data.h"

#include <algorithm>
#include <vector>

#include "display_data/messages.h"
#include "reduction/reduced_records.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"

namespace display_data {

namespace {

const QString kFailure = QStringLiteral("An error occurred while retrieving the repeat data: ");

void widen(float v, float& lo, float& hi) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

// Gives every slot room for `points` points (1 .. points), new points empty.
void make_room(RepeatGraphData& r, int points) {
    const int slot_total = r.slot_count;
    widen_point_rows(r, points);
    // widen_point_rows fills new symbol rows with 1 throughout, so the unused element 0 is put
    // back to 0 each time.
    for (size_t s = 1; s <= static_cast<size_t>(slot_total); ++s) {
        r.resistivity_symbols[s][0] = r.phase_symbols[s][0] = 0;
    }
}

// Creates the arrays for `slot_total` slots of `points` points.
void create(RepeatGraphData& r, int slot_total, int points) {
    r.slot_count = slot_total;
    const auto n = static_cast<size_t>(slot_total) + 1;
    // Grids and graphs hold an X and a Y row per slot, counted from 0: slot 1 has rows 0 and 1,
    // slot 3 rows 4 and 5. The per-slot tables have an unused element 0 instead, hence n.
    const auto rows = static_cast<size_t>(2 * slot_total);
    r.record_id.assign(n, 0);
    r.use_reading.assign(n, false);
    r.use_resistivity.assign(n, false);
    r.use_phase.assign(n, false);
    for (int flag = 1; flag <= 2; ++flag) r.point_mask[static_cast<size_t>(flag)].assign(n, {});
    r.master_index.assign(n, {});
    r.resistivity_symbols.assign(n, {});
    r.phase_symbols.assign(n, {});
    r.resistivity_grid.assign(rows, {});
    r.phase_grid.assign(rows, {});
    r.resistivity_graph.assign(rows, {});
    r.phase_graph.assign(rows, {});
    // Has to come before the loop below: until now the rows are empty and have no point 0 to write
    // to.
    make_room(r, points);
    for (size_t s = 1; s <= static_cast<size_t>(slot_total); ++s) {
        for (auto* g : {&r.resistivity_graph, &r.phase_graph}) {
            (*g)[2 * s - 2][0] = 1.0;
            (*g)[2 * s - 1][0] = 0.0;
        }
    }
}

}  // namespace

bool set_repeat_graph_slot(RepeatGraphData& r, int slot, int record_id, bool use_reading,
                           bool use_resistivity, bool use_phase, const survey_db::ReadingValues& v,
                           const reduction::MasterFrequencyList& master) {
    if (slot < 1 || slot > r.slot_count) return false;
    // Growing keeps the points the other slots already hold, and a shorter reading never narrows
    // the tables.
    if (v.count > r.max_frequency_count) make_room(r, v.count);
    const auto s = static_cast<size_t>(slot);
    r.use_reading[s] = use_reading;
    r.use_resistivity[s] = use_resistivity;
    r.use_phase[s] = use_phase;
    r.record_id[s] = record_id;

    const size_t x_row = 2 * s - 2, y_row = 2 * s - 1;
    for (int p = 1; p <= r.max_frequency_count; ++p) {
        const auto j = static_cast<size_t>(p);
        r.resistivity_graph[x_row][j] = r.phase_graph[x_row][j] = missing;
        r.resistivity_graph[y_row][j] = r.phase_graph[y_row][j] = missing;
        r.resistivity_grid[x_row][j] = r.phase_grid[x_row][j] = missing_single;
        r.resistivity_grid[y_row][j] = r.phase_grid[y_row][j] = missing_single;
        r.master_index[s][j] = 0;
        r.point_mask[1][s][j] = r.point_mask[2][s][j] = 0;
        r.resistivity_symbols[s][j] = r.phase_symbols[s][j] = 1;
    }
    for (int i = 0; i < v.count; ++i) {
        // A reading counts its points from 0, a slot from 1.
        const auto j = static_cast<size_t>(i) + 1;
        const float f = v.frequency(i), rho = v.value(i, 1), phase = v.value(i, 2);
        r.master_index[s][j] = master_position(master, f);
        r.resistivity_graph[x_row][j] = r.phase_graph[x_row][j] = f;
        r.resistivity_grid[x_row][j] = r.phase_grid[x_row][j] = f;
        r.resistivity_grid[y_row][j] = rho;
        r.phase_grid[y_row][j] = phase;
        r.point_mask[1][s][j] = v.flag(i, 1);
        r.point_mask[2][s][j] = v.flag(i, 2);
        // Any flag other than 1 is drawn with the masked marker 2.
        r.resistivity_symbols[s][j] = v.flag(i, 1) == 1 ? 1 : 2;
        r.phase_symbols[s][j] = v.flag(i, 2) == 1 ? 1 : 2;
        // Masked values widen the ranges too, absent ones do not. The ranges only grow until the
        // record is rebuilt.
        if (rho > present_above) widen(rho, r.resistivity_min, r.resistivity_max);
        if (phase > present_above) widen(phase, r.phase_min, r.phase_max);
    }
    // Only the two end frequencies are compared, which covers the whole range when the reading is
    // sorted, whether rising or falling.
    if (v.count > 0) {
        widen(v.frequency(0), r.frequency_min, r.frequency_max);
        widen(v.frequency(v.count - 1), r.frequency_min, r.frequency_max);
    }
    return true;
}

QStringList retrieve_repeat_data(const QString& line, double station, int reference_type,
                                 float sample_rate, const QString& data_type, float dipole_length) {
    QStringList messages;
    RepeatGraphData& r = repeat_graph_data;
    // Cleared before the first return, so that a sample rate of 0 leaves an empty record and not
    // the previous selection's.
    r = RepeatGraphData{};
    if (sample_rate == 0.0f) return messages;
    const reduction::ReductionKey key{line,        station,   reference_type,
                                      sample_rate, data_type, dipole_length};
    survey_db::DamagedReadings left_out;
    try {
        std::vector<survey_db::ReadingRow> repeats;
        {
            auto st = survey_db::survey_database.prepare(
                std::string("SELECT ") + survey_db::kReadingRowColumns +
                " FROM ReadingsDataTable WHERE FileID > 0 AND LineNumber = ? AND Station = ? "
                "AND ReductionType = 0 AND ReferenceType = ? AND SampleRate = ? AND "
                "DataType = ? AND DipoleLength = ? ORDER BY EventNumber, ID");
            st.bind_all(line, station, reference_type, sample_rate, data_type, dipole_length);
            // A damaged repeat gets no slot; it is told below.
            survey_db::read_reading_rows(st, repeats, left_out, kFailure);
        }
        // Without repeats an imported average serves; with them only the
        // average the program computes from them. The repeats it leaves out
        // as damaged are the ones told above.
        reduction::ReducedRecord average =
            reduction::get_reduced_data(1, repeats.empty() ? 1 : 0, key);
        add_message(messages, average.failure);
        add_messages(messages, left_out.texts());
        if (repeats.empty() && average.record_id < 1) return messages;

        int points = average.record_id > 0 ? average.values.count : 0;
        // Sizing for the longest reading up front spares widening later: an average of 10 points
        // with repeats of 12 and 8 gives every slot 12.
        for (const auto& row : repeats) points = std::max(points, row.values.count);
        // Set before the return below, so readings without a single point leave a repeat count but
        // no slots.
        r.repeat_count = static_cast<int>(repeats.size());
        if (points < 1) return messages;

        const auto& master = reduction::master_frequencies;
        create(r, r.repeat_count + 1, points);
        // Slot 1 is the average's even when there is none, so that repeat r
        // is always in slot r + 1.
        if (average.record_id > 0)
            set_repeat_graph_slot(r, 1, average.record_id, average.use_reading,
                                  average.use_resistivity, average.use_phase, average.values,
                                  master);
        // Incremented before each use, so the first repeat lands in slot 2.
        int slot = 1;
        for (const auto& row : repeats)
            set_repeat_graph_slot(r, ++slot, row.ID, row.UseReading, row.UseResistivity,
                                  row.UsePhase, row.values, master);
    } catch (const survey_db::DbError& e) {
        // A failure halfway may leave some slots filled; the whole record is dropped so that no
        // partial set is shown.
        r = RepeatGraphData{};
        add_message(messages, kFailure + e.description());
    }
    return messages;
}

void fill_repeat_graphs(RepeatGraphData& r, const reduction::MasterFrequencyList& master,
                        bool hide) {
    for (int slot = 1; slot <= r.slot_count; ++slot) {
        const auto s = static_cast<size_t>(slot);
        const size_t y_row = 2 * s - 1;
        for (int p = 1; p <= r.max_frequency_count; ++p) {
            const auto j = static_cast<size_t>(p);
            double rho = missing, phase = missing;
            // A point whose frequency is unlisted or switched off stays missing whatever `hide`
            // says.
            if (master_frequency_on(master, r.master_index[s][j])) {
                // Each quantity has its own switch and mask: a point with resistivity flag 0 and
                // phase flag 1 loses only its resistivity when hiding. use_reading governs both.
                const bool show_rho = !hide || (r.use_reading[s] && r.use_resistivity[s] &&
                                                r.point_mask[1][s][j] == 1);
                const bool show_phase =
                    !hide || (r.use_reading[s] && r.use_phase[s] && r.point_mask[2][s][j] == 1);
                if (show_rho) rho = r.resistivity_grid[y_row][j];
                if (show_phase) phase = r.phase_grid[y_row][j];
            }
            // Written for every point, the missing ones included, so a later call with other
            // switches replaces the earlier result without loading again.
            r.resistivity_graph[y_row][j] = rho;
            r.phase_graph[y_row][j] = phase;
        }
    }
}

}  // namespace display_data
