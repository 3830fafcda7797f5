/*
 * Tests two frequencies by their relative gap, and builds both the lookup in an ascending list and
 * the collapsing of one on that single test.
 */
#include "survey_db/frequency_match.h"

#include <algorithm>
#include <cmath>

namespace reduction {

bool same_frequency(float a, float b) {
    const double da = a, db = b;
    const double scale = std::max(std::fabs(da), std::fabs(db));
    return std::fabs(da - db) <= frequency_tolerance * scale;
}

int find_frequency(std::span<const float> ascending, float f) {
    if (ascending.empty()) return -1;
    const auto it = std::lower_bound(ascending.begin(), ascending.end(), f);
    const int hi = static_cast<int>(it - ascending.begin());
    int best = -1;
    double best_gap = 0.0;
    // Only the entries either side of the insertion point can be nearest: in {1, 8, 64}, 8.00004
    // gives hi = 2, and entry 1 matches (gap 0.00004, allowed 0.00008).
    for (int k : {hi - 1, hi}) {
        if (k < 0 || k >= static_cast<int>(ascending.size())) continue;
        if (!same_frequency(ascending[k], f)) continue;
        const double gap = std::fabs(static_cast<double>(ascending[k]) - f);
        if (best < 0 || gap < best_gap) {
            best = k;
            best_gap = gap;
        }
    }
    return best;
}

std::vector<int> collapse_frequencies(std::span<const float> ascending, std::vector<float>& kept) {
    kept.clear();
    std::vector<int> owner;
    owner.reserve(ascending.size());
    for (float f : ascending) {
        // Measured from the kept entry, so near matches don't chain: 1, 1.000008, 1.000016 give
        // owners 0, 0, 1.
        if (kept.empty() || !same_frequency(kept.back(), f)) kept.push_back(f);
        owner.push_back(static_cast<int>(kept.size()) - 1);
    }
    return owner;
}

}  // namespace reduction
