/*
 * Recalculates the average or merged record of the current selection and carries the result into
 * the graph data in memory. recalculate_current_average goes on to recalculate_current_merged even
 * when it got no average, and passes on its messages and rebuild result. Records are found in the
 * shared repeat, station and profile data by record id, and just the matching slot or column is
 * replaced unless the station data has to be rebuilt. The profile's graph arrays are not written
 * here; fill_profile_graphs brings the new values into them.
 */
#include "display_data/recalculation.h"

#include <span>

#include "base/numeric_helpers.h"
#include "display_data/messages.h"
#include "display_data/repeat_data.h"
#include "display_data/state.h"
#include "display_data/station_data.h"
#include "reduction/reduced_records.h"

namespace display_data {

namespace {

// The sample rate is passed in because the merged record is keyed with 0 and the average with the
// selected rate.
reduction::ReductionKey current_key(float sample_rate) {
    const CurrentSelection& s = current_selection;
    return {s.line_text, s.station, s.reference_type, sample_rate, s.data_type, s.dipole_length};
}

int slot_of(const std::vector<std::int32_t>& ids, int count, int id) {
    // Slots count from 1, so 0 can mean not found.
    for (int s = 1; s <= count && s < static_cast<int>(ids.size()); ++s)
        if (ids[static_cast<size_t>(s)] == id) return s;
    return 0;
}

}  // namespace

RecalculationResult recalculate_current_average() {
    RecalculationResult out;
    const auto key = current_key(current_selection.sample_rate);
    reduction::ReducedRecord rec = reduction::calculate_average_data(key);
    add_message(out.messages, rec.failure);
    survey_db::DamagedReadings left_out = rec.left_out;
    // When the calculation gives no record, get_reduced_data is tried with the same key. left_out
    // collects from both attempts and is reported after their failures.
    if (rec.record_id <= 0) {
        rec = reduction::get_reduced_data(1, 1, key);
        add_message(out.messages, rec.failure);
        left_out.add(rec.left_out);
    }
    add_messages(out.messages, left_out.texts());
    if (rec.record_id > 0) {
        const auto& master = reduction::master_frequencies;
        RepeatGraphData& r = repeat_graph_data;
        if (const int s = slot_of(r.record_id, r.slot_count, rec.record_id))
            set_repeat_graph_slot(r, s, rec.record_id, rec.use_reading, rec.use_resistivity,
                                  rec.use_phase, rec.values, master);
        StationGraphData& g = station_graph_data;
        if (const int s = slot_of(g.record_id, g.slot_count, rec.record_id)) {
            const auto i = static_cast<size_t>(s);
            // The slot's own sample rate, switches and static shift are handed back to it, so only
            // the id and the values come from the record; the repeat graph above takes the
            // record's switches.
            set_station_graph_slot(g, s, marker_by_mask, rec.record_id, g.sample_rate[i],
                                   g.use_reading[i], g.use_resistivity[i], g.use_phase[i],
                                   g.static_shift[i], rec.values, master);
        }
    }
    RecalculationResult merged = recalculate_current_merged();
    add_messages(out.messages, merged.messages);
    out.station_data_rebuilt = merged.station_data_rebuilt;
    out.sample_rates = std::move(merged.sample_rates);
    return out;
}

RecalculationResult recalculate_current_merged() {
    RecalculationResult out;
    const auto key = current_key(0.0f);
    reduction::ReducedRecord rec = reduction::calculate_merged_data(key);
    add_message(out.messages, rec.failure);
    survey_db::DamagedReadings left_out = rec.left_out;
    if (rec.record_id <= 0) {
        rec = reduction::get_reduced_data(2, 1, key);
        add_message(out.messages, rec.failure);
        left_out.add(rec.left_out);
    }
    add_messages(out.messages, left_out.texts());
    if (rec.record_id <= 0) return out;
    // A factor of 0 or less stands for 1, as everywhere the factor is read.
    const float shift = rec.res_offset > 0.0f ? rec.res_offset : 1.0f;
    const auto& master = reduction::master_frequencies;
    StationGraphData& g = station_graph_data;
    // A record with more values than max_frequency_count is not patched in; the station data is
    // generated again with the same built_with. At a maximum of 40, a count of 41 rebuilds and 40
    // does not.
    if (rec.values.count > g.max_frequency_count) {
        const CurrentSelection& s = current_selection;
        StationDataResult rebuilt = generate_station_data(
            s.line_text, s.station, s.reference_type, s.data_type, s.dipole_length, g.built_with);
        add_messages(out.messages, rebuilt.messages);
        out.station_data_rebuilt = true;
        out.sample_rates = std::move(rebuilt.sample_rates);
    } else if (const int s = slot_of(g.record_id, g.slot_count, rec.record_id)) {
        set_station_graph_slot(g, s, marker_by_mask, rec.record_id, 0.0f, rec.use_reading,
                               rec.use_resistivity, rec.use_phase, shift, rec.values, master);
    }

    ProfileData& p = profile_data;
    const int k = slot_of(p.merged_ids, p.station_count, rec.record_id);
    if (k == 0 || p.frequency_count < 1) return out;
    const auto c = static_cast<size_t>(k);
    // The column's mask follows the record too, so that the hidden points
    // and the next click on the profile go by what is stored.
    for (int f = 1; f <= p.frequency_count; ++f) {
        p.resistivity_values[static_cast<size_t>(f)][c] = missing_single;
        p.phase_values[static_cast<size_t>(f)][c] = missing_single;
        p.mask[1][static_cast<size_t>(f)][c] = p.mask[2][static_cast<size_t>(f)][c] = 0;
    }
    // Index 0 of frequencies is a placeholder and is left out, hence at + 1 for the row below.
    const std::span<const float> axis(p.frequencies.data() + 1,
                                      static_cast<size_t>(p.frequency_count));
    const survey_db::ReadingValues& v = rec.values;
    for (int i = 0; i < v.count; ++i) {
        int probe = -1;
        const int at = base::binary_search(axis, v.frequency(i), probe);
        if (at < 0) continue;
        const auto f = static_cast<size_t>(at + 1);
        p.resistivity_values[f][c] = v.value(i, 1);
        // A flag of 1 gives symbol 1 and any other flag 2, in place of the 3 to 7 set when the
        // profile was generated.
        p.resistivity_symbols[f][c] = v.flag(i, 1) == 1 ? 1 : 2;
        p.phase_values[f][c] = v.value(i, 2);
        p.phase_symbols[f][c] = v.flag(i, 2) == 1 ? 1 : 2;
        for (int flag = 1; flag <= 2; ++flag)
            p.mask[static_cast<size_t>(flag)][f][c] = v.flag(i, flag) >= 1 ? 1 : v.flag(i, flag);
    }
    return out;
}

}  // namespace display_data
