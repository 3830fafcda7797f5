/*
 * Masks extreme values by setting flags to 0, one flag kind and one point index at a time across
 * the repeats. clip_count reads the count and clip_count_fits compares it with the number of
 * repeats; clip_outliers makes the same comparison again at each point with the candidates found
 * there. Masked values are no longer candidates, so a second call clips the next values inward.
 */
#include "display_data/outlier_clipping.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "reduction/reduction_math.h"

namespace display_data {

std::optional<std::int64_t> clip_count(const QString& text, const QLocale& locale) {
    const std::optional<double> v = typed_number(text, locale);
    if (!v) return std::nullopt;
    const double n = base::round_half_even(*v);
    // Halves go to even, so 0.5 gives 0 and is refused while 1.5 gives 2; the negated test also
    // refuses NaN.
    if (!(n >= 1.0)) return std::nullopt;
    // Any count this large is more than a survey has repeats.
    constexpr double kLargest = 1e15;
    return static_cast<std::int64_t>(std::min(n, kLargest));
}

bool clip_count_fits(ClipSide side, std::int64_t count, int repeat_count) {
    const std::int64_t clipped = side == ClipSide::both ? 2 * count : count;
    return clipped < repeat_count;
}

bool clip_outliers(std::vector<EditedReading>& repeats, ClipSide side, FlagChoice choice,
                   std::int64_t count, bool phase_angles) {
    if (count < 1) return false;
    int points = 0;
    for (const auto& e : repeats) points = std::max(points, e.count());
    const std::int64_t clipped = side == ClipSide::both ? 2 * count : count;
    const auto n = static_cast<size_t>(count);

    struct Candidate {
        double value;
        size_t repeat;
    };
    std::vector<Candidate> list;
    list.reserve(repeats.size());
    bool changed = false;
    for (const int flag : touched_flags(choice)) {
        const auto k = static_cast<size_t>(flag);
        for (int i = 0; i < points; ++i) {
            const auto j = static_cast<size_t>(i);
            list.clear();
            for (size_t r = 0; r < repeats.size(); ++r) {
                const EditedReading& e = repeats[r];
                const bool in_use = e.use_reading && (flag == 1 ? e.use_resistivity : e.use_phase);
                if (!in_use || i >= e.count() || j >= e.flags[k].size() || e.flags[k][j] == 0)
                    continue;
                const float v = e.value(flag, i);
                if (v < present_above) continue;
                // Phases on the branch of the first candidate's, as averaged.
                const bool angle = phase_angles && flag == 2 && !list.empty();
                // The front is still the first usable repeat, as sorting comes later. After a
                // first phase of 170, a phase of -175 is ranked as 185; the reading itself keeps
                // -175.
                list.push_back({angle ? reduction::phase_near(v, list.front().value) : v, r});
            }
            // This keeps the two ends from overlapping and leaves at least one value: 1, 4 and 9
            // with count 1 on both sides leave 4.
            if (static_cast<std::int64_t>(list.size()) <= clipped) continue;
            // Equal values keep the order of the repeats.
            std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
                return a.value < b.value;
            });
            auto clip = [&](const Candidate& c) { repeats[c.repeat].flags[k][j] = 0; };
            // Among equal values the top takes the later repeats and the bottom the earlier ones.
            if (side != ClipSide::bottom)
                std::for_each(list.end() - static_cast<std::ptrdiff_t>(n), list.end(), clip);
            if (side != ClipSide::top)
                std::for_each(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), clip);
            changed = true;
        }
    }
    return changed;
}

}  // namespace display_data
