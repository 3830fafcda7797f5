/*
 * Turns a point of a graph, given as slot or series and point, into what it stands for, and
 * switches its mask flag. The resolve functions only read the graph data and return captions,
 * record ids and frequency texts. The toggle functions share one helper that changes the mask and
 * the marker in memory and returns pointers for taking the change back. From the mask,
 * apply_profile_flags or copy_point_flags carries the flags over to a reading's values. Nothing
 * here writes to the database; reading_source only queries it. Slots, series, columns and points
 * count from 1, a reading's own frequencies from 0.
 */
#include "display_data/graph_clicks.h"

#include "base/number_format.h"
#include "display_data/profile_data.h"
#include "display_data/survey_lists.h"
#include "survey_db/state.h"

namespace display_data {

namespace {

const QString kFrequencyFormat = QStringLiteral("0.0000");

// The sign is tested before the cast, because a negative index cast to size_t would become a huge
// number.
template <class T>
bool inside(const std::vector<T>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size();
}

// The X value of point j of slot s in a pair-layout grid, or missing.
float slot_frequency(const std::vector<std::vector<float>>& grid, int slot, int point) {
    // Each slot takes two rows of the grid with its X values in the first, so slot 1 reads row 0
    // and slot 3 reads row 4. Slot 0 gives row -2, which the bounds test turns into a missing
    // value.
    const int row = 2 * slot - 2;
    if (!inside(grid, row) || !inside(grid[static_cast<size_t>(row)], point)) return missing_single;
    return grid[static_cast<size_t>(row)][static_cast<size_t>(point)];
}

// The flag (1, 2) of a [flag][slot][point] mask, switched; its marker set.
PointToggle toggle_point(std::array<std::vector<std::vector<std::int32_t>>, 3>& mask,
                         PointSymbolArray& symbols, int flag, int slot, int point,
                         int used_marker) {
    // A default result has a null flag pointer and converts to false, so a caller can tell that
    // nothing was switched.
    PointToggle t;
    if (flag < 1 || flag > 2) return t;
    auto& rows = mask[static_cast<size_t>(flag)];
    if (!inside(rows, slot) || !inside(rows[static_cast<size_t>(slot)], point)) return t;
    t.flag = &rows[static_cast<size_t>(slot)][static_cast<size_t>(point)];
    // The raw value is kept, not its 0..1 form: a stored 3 becomes 0 on the click and 3 again on
    // take_back.
    t.old_flag = *t.flag;
    *t.flag = toggled_flag(*t.flag);
    // The flag is switched even where the symbols have no such point; the marker pointer then
    // stays null and take_back restores the flag alone.
    if (inside(symbols, slot) && inside(symbols[static_cast<size_t>(slot)], point)) {
        t.marker = &symbols[static_cast<size_t>(slot)][static_cast<size_t>(point)];
        t.old_marker = *t.marker;
        *t.marker = *t.flag == 1 ? used_marker : 2;
    }
    return t;
}

}  // namespace

// The quantity is set before the plot-area test, so a cursor outside the plot still names its
// graph. An index other than 1 reads as resistivity.
CursorReadout cursor_readout(GraphArea area, int index, long outside_plot, float x, float y) {
    CursorReadout out;
    out.quantity = index == 1 ? QStringLiteral("Phase") : QStringLiteral("Resistivity");
    if (outside_plot != 0) return out;
    out.x = base::format_number(
        x, area == GraphArea::profile ? QStringLiteral("0.0") : kFrequencyFormat);
    out.y = base::format_number(y, QStringLiteral("0.00"));
    return out;
}

int toggled_flag(int value) { return value >= 1 ? 0 : 1; }

int flag_of_graph(int index) { return index == 0 ? 1 : index == 1 ? 2 : 0; }

// Works out the step in order: bounds, then the column's station within the current line, then the
// comparison with the current selection. Texts and ids found on the way stay filled in even when
// the step remains none.
ProfileClick resolve_profile_click(const ProfileData& profile, const StationCache& cache,
                                   const CurrentSelection& selection, int series, int column,
                                   const QString& frequency_shown) {
    ProfileClick out;
    if (series < 1 || series > profile.frequency_count || column < 1 ||
        column > profile.station_count || !inside(profile.frequencies, series) ||
        !inside(profile.station_ids, column))
        return out;
    out.frequency_text =
        base::format_number(profile.frequencies[static_cast<size_t>(series)], kFrequencyFormat);
    out.record_id = profile.merged_ids[static_cast<size_t>(column)];
    const int id = profile.station_ids[static_cast<size_t>(column)];
    // The line's rows run from its first row up to, but not including, the first row of the next
    // line; a first row below 1 skips the search.
    const int first = cache.first_row(selection.line_index);
    const int next = cache.first_row(selection.line_index + 1);
    for (int r = first; r >= 1 && r < next && inside(cache.station_ids, r); ++r)
        if (cache.station_ids[static_cast<size_t>(r)] == id) {
            out.station_row = r;
            break;
        }
    if (out.station_row == 0) return out;
    // The station is compared before the frequency, so a click on another station selects it
    // whatever the frequency box shows. On the current station the frequencies are compared as
    // text with four decimals, hence the box must hold exactly that format to allow a toggle.
    if (out.station_row != selection.station_row)
        out.step = ProfileClick::Step::select;
    else if (frequency_shown == out.frequency_text)
        out.step = ProfileClick::Step::toggle;
    return out;
}

// A flag other than 1 or 2 picks the resistivity symbols here, but toggle_point refuses it before
// touching them.
PointToggle toggle_profile_point(ProfileData& profile, int flag, int series, int column) {
    PointSymbolArray& symbols = flag == 2 ? profile.phase_symbols : profile.resistivity_symbols;
    return toggle_point(profile.mask, symbols, flag, series, column, profile_marker(series));
}

bool apply_profile_flags(const ProfileData& profile, int series, int column,
                         survey_db::ReadingValues& reading) {
    if (!inside(profile.frequencies, series)) return false;
    const float frequency = profile.frequencies[static_cast<size_t>(series)];
    for (int i = 0; i < reading.count; ++i) {
        // Exact comparison works on the single-precision values themselves, not on the rounded
        // text. The first match ends the loop, so a later duplicate of the frequency keeps its
        // flags.
        if (reading.frequency(i) != frequency) continue;
        for (int flag = 1; flag <= 2; ++flag) {
            const auto& rows = profile.mask[static_cast<size_t>(flag)];
            if (!inside(rows, series) || !inside(rows[static_cast<size_t>(series)], column))
                return false;
            reading.flag(i, flag) = rows[static_cast<size_t>(series)][static_cast<size_t>(column)];
        }
        return true;
    }
    return false;
}

RepeatClick resolve_repeat_click(const RepeatGraphData& repeats, int slot, int point) {
    RepeatClick out;
    if (slot < 1 || slot > repeats.slot_count || point < 1 || !inside(repeats.record_id, slot))
        return out;
    // Caption and record id are set before the frequency is checked, so a slot clicked at a point
    // without a frequency is still named while valid stays false. Slot 3 gives "Repeat 2".
    out.caption =
        slot == 1 ? QStringLiteral("Average")
                  : QStringLiteral("Repeat ") + base::format_number(slot - 1, QStringLiteral("0"));
    out.record_id = repeats.record_id[static_cast<size_t>(slot)];
    const float frequency = slot_frequency(repeats.resistivity_grid, slot, point);
    // Written as a negated comparison so that a NaN frequency is refused as well.
    if (!(frequency > present_above)) return out;
    out.frequency_text = base::format_number(frequency, kFrequencyFormat);
    out.valid = out.record_id > 0;
    return out;
}

PointToggle toggle_repeat_point(RepeatGraphData& repeats, int flag, int slot, int point) {
    PointSymbolArray& symbols = flag == 2 ? repeats.phase_symbols : repeats.resistivity_symbols;
    return toggle_point(repeats.point_mask, symbols, flag, slot, point, 1);
}

StationClick resolve_station_click(const StationGraphData& station, const StationCache& cache,
                                   int series, int point) {
    using Kind = StationClick::Kind;
    StationClick out;
    if (series < 1 || series > station.slot_count || !inside(station.record_id, series)) return out;
    const auto s = static_cast<size_t>(series);
    out.record_id = station.record_id[s];
    out.sample_rate = inside(station.sample_rate, series) ? station.sample_rate[s] : 0.0f;
    // A point without a frequency only leaves the text empty; the series is still classified
    // below.
    const float frequency = slot_frequency(station.resistivity_grid, series, point);
    if (frequency > present_above)
        out.frequency_text = base::format_number(frequency, kFrequencyFormat);

    // Without neighbours the series run merged, computed averages, imported averages, further
    // merged records. With a = 2 and b = 1, series 2 and 3 are computed, 4 is imported and 5
    // onwards are merged file data. Neighbours are tested before the averages because they occupy
    // the same series numbers.
    const int a = station.computed_average_count;
    const int b = station.imported_average_count;
    if (series == 1) {
        out.kind = Kind::merged;
        out.caption = QStringLiteral("Merged data");
    } else if (station.neighbour_count >= 1) {
        out.kind = Kind::neighbour;
        double value = 0.0;
        // Neighbour k is drawn as series k + 1, hence the index series - 1. A row the cache does
        // not hold leaves the value at 0 in the caption.
        if (inside(station.neighbour_rows, series - 1)) {
            const int row = station.neighbour_rows[static_cast<size_t>(series - 1)];
            if (inside(cache.station_values, row))
                value = cache.station_values[static_cast<size_t>(row)];
        }
        out.caption = QStringLiteral("Merged for ") + base::str_number(value);
    } else if (series <= a + 1) {
        out.kind = Kind::computed_average;
        out.caption =
            QStringLiteral("Averaged data for ") + base::list_number_text(out.sample_rate);
    } else if (series > a + b + 1) {
        out.kind = Kind::merged_file;
        out.caption = QStringLiteral("Merged file data");
    } else {
        out.kind = Kind::imported_average;
        out.caption =
            QStringLiteral("Averaged file for ") + base::list_number_text(out.sample_rate);
    }
    return out;
}

// The rate's str_number form is trimmed too, since a blank in front of the number would never
// match the trimmed box text.
bool scan_rate_text_shows(const QString& text, float sample_rate) {
    const QString shown = text.trimmed();
    return shown == base::list_number_text(sample_rate) ||
           shown == base::str_number(sample_rate).trimmed();
}

PointToggle toggle_station_point(StationGraphData& station, int flag, int series, int point) {
    PointSymbolArray& symbols = flag == 2 ? station.phase_symbols : station.resistivity_symbols;
    return toggle_point(station.point_mask, symbols, flag, series, point, 1);
}

// Values are copied as stored, without bringing them into 0..1. Point 3 of the slot goes to the
// reading's index 2, and a row that ends early stops the copy for that flag only.
void copy_point_flags(const std::array<std::vector<std::vector<std::int32_t>>, 3>& point_mask,
                      int slot, survey_db::ReadingValues& reading) {
    for (int flag = 1; flag <= 2; ++flag) {
        const auto& rows = point_mask[static_cast<size_t>(flag)];
        if (!inside(rows, slot)) continue;
        const auto& row = rows[static_cast<size_t>(slot)];
        for (int i = 0; i < reading.count && inside(row, i + 1); ++i)
            reading.flag(i, flag) = row[static_cast<size_t>(i) + 1];
    }
}

ReadingSource reading_source(int record_id) {
    ReadingSource out;
    auto& db = survey_db::survey_database;
    int file_id = 0;
    {
        // Only the lengths of the binary columns are fetched, which is enough for the damage check
        // without reading their contents.
        auto st = db.prepare(
            "SELECT FileID, EventNumber, NumFrequencies, length(FreqBinary), length(DataBinary), "
            "length(MaskBinary) FROM ReadingsDataTable WHERE ID = ?");
        st.bind_all(record_id);
        if (!st.step()) return out;
        out.found = true;
        file_id = st.is_null(0) ? 0 : st.get_int(0);
        if (!st.is_null(1)) out.event = base::format_number(st.get_int(1), QStringLiteral("0"));
        // A damaged reading has no point to click.
        const int count = st.is_null(2) ? 0 : st.get_int(2);
        // An empty text from reading_damage means no damage; otherwise frequency_count keeps its 0
        // although found is true.
        if (survey_db::reading_damage(count, st.get_int64(3), st.get_int64(4), st.get_int64(5))
                .isEmpty())
            out.frequency_count = count;
    }
    // The first statement has gone out of scope here, so it is released before the second one is
    // prepared. A null FileID was read as 0 and skips the lookup.
    if (file_id > 0) {
        auto st = db.prepare("SELECT SurveyFile FROM FileTable WHERE ID = ?");
        st.bind_all(file_id);
        if (st.step() && !st.is_null(0)) out.file = st.get_text(0).trimmed();
    }
    return out;
}

}  // namespace display_data
