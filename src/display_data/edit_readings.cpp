/*
 * Copies readings out of the repeat graph's grids for editing and writes the edited flags back. A
 * copy carries its slot and record ID, and storing compares these and the point count with the
 * graph before it changes anything. Flag 1 belongs to resistivity and flag 2 to phase throughout.
 * Points count from 1 in the grids and from 0 in the copies.
 */
#include "display_data/edit_readings.h"

#include <cmath>

#include "base/number_format.h"

namespace display_data {

std::vector<int> touched_flags(FlagChoice choice) {
    switch (choice) {
        case FlagChoice::resistivity:
            return {1};
        case FlagChoice::phase:
            return {2};
        case FlagChoice::both:
            break;
    }
    return {1, 2};
}

float EditedReading::value(int flag, int i) const {
    const auto& values = flag == 1 ? resistivities : phases;
    // An index outside the reading gives the missing value instead of failing.
    if (i < 0 || i >= static_cast<int>(values.size())) return missing_single;
    return values[static_cast<size_t>(i)];
}

int slot_point_count(const RepeatGraphData& r, int slot) {
    if (slot < 1 || slot > r.slot_count || static_cast<size_t>(slot) >= r.master_index.size())
        return 0;
    // Every point of the slot's reading has a master position (-1 when the
    // frequency is not listed); the points beyond its count have 0.
    const auto& positions = r.master_index[static_cast<size_t>(slot)];
    // Keeps the last point whose position is not 0, so -1 counts: positions 4, -1, 7, 0, 0 give 3.
    int n = 0;
    for (int p = 1; p <= r.max_frequency_count && static_cast<size_t>(p) < positions.size(); ++p)
        if (positions[static_cast<size_t>(p)] != 0) n = p;
    return n;
}

std::optional<EditedReading> reading_of_slot(const RepeatGraphData& r, int slot) {
    const int n = slot_point_count(r, slot);
    // A record ID below 1 means the slot has no reading to edit.
    if (slot < 1 || slot > r.slot_count || r.record_id[static_cast<size_t>(slot)] < 1)
        return std::nullopt;
    const auto s = static_cast<size_t>(slot);
    EditedReading e;
    e.slot = slot;
    e.record_id = r.record_id[s];
    e.use_reading = r.use_reading[s];
    e.use_resistivity = r.use_resistivity[s];
    e.use_phase = r.use_phase[s];
    // Two grid rows belong to a slot, frequencies first and values second: slot 1 has rows 0 and
    // 1, slot 2 rows 2 and 3.
    const size_t x_row = 2 * s - 2, y_row = 2 * s - 1;
    for (int p = 1; p <= n; ++p) {
        const auto j = static_cast<size_t>(p);
        e.frequencies.push_back(r.resistivity_grid[x_row][j]);
        e.resistivities.push_back(r.resistivity_grid[y_row][j]);
        e.phases.push_back(r.phase_grid[y_row][j]);
        e.flags[1].push_back(r.point_mask[1][s][j]);
        e.flags[2].push_back(r.point_mask[2][s][j]);
    }
    return e;
}

std::vector<EditedReading> readings_to_edit(const RepeatGraphData& r,
                                            bool average_without_repeats) {
    std::vector<EditedReading> out;
    if (r.repeat_count < 1) {
        // Without repeats the only candidate is slot 1, and only when the caller asks for it.
        if (average_without_repeats)
            if (auto e = reading_of_slot(r, 1)) out.push_back(std::move(*e));
        return out;
    }
    // Repeat 1 is in slot 2, and so on. Slots without a record are left out, so a place in the
    // result need not match the repeat number.
    for (int rep = 1; rep <= r.repeat_count; ++rep)
        if (auto e = reading_of_slot(r, rep + 1)) out.push_back(std::move(*e));
    return out;
}

bool store_flags(RepeatGraphData& r, const EditedReading& e) {
    const int slot = e.slot;
    // All checks come before the first write, so a copy that no longer fits the graph changes
    // nothing.
    if (slot < 1 || slot > r.slot_count || r.record_id[static_cast<size_t>(slot)] != e.record_id ||
        slot_point_count(r, slot) != e.count() ||
        e.flags[1].size() != static_cast<size_t>(e.count()) ||
        e.flags[2].size() != static_cast<size_t>(e.count()))
        return false;
    const auto s = static_cast<size_t>(slot);
    for (int i = 0; i < e.count(); ++i) {
        const auto j = static_cast<size_t>(i) + 1;
        const std::int32_t rho = e.flags[1][static_cast<size_t>(i)];
        const std::int32_t phase = e.flags[2][static_cast<size_t>(i)];
        r.point_mask[1][s][j] = rho;
        r.point_mask[2][s][j] = phase;
        // The symbols follow the flags and must be set with them: flag 1 gives symbol 1, other
        // values give 2.
        r.resistivity_symbols[s][j] = rho == 1 ? 1 : 2;
        r.phase_symbols[s][j] = phase == 1 ? 1 : 2;
    }
    return true;
}

std::optional<double> typed_number(const QString& text, const QLocale& locale) {
    // The user's locale goes first and the C locale second, so a number with a decimal point is
    // still accepted where the comma is usual.
    for (QLocale l : {locale, QLocale::c()}) {
        // Group separators are refused so that a misplaced comma or point is not silently dropped,
        // turning 1,5 into 15.
        l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = base::locale_number(text, &ok, l);
        // Infinities and NaN are refused even when the text converts.
        if (ok && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

}  // namespace display_data
