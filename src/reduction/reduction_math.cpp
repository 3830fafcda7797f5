/*
 * Turns repeat readings into one averaged sounding per sample rate, and several of those into one
 * merged sounding, on plain values held in memory. Both calculations gather running sums per
 * frequency first and write the result rows afterwards, with phases going through PhaseSum so that
 * angles either side of the fold average correctly. The flags set by the averaging decide which of
 * its values the merge takes in. Separate helpers carry stored flags over to a recalculated record
 * by frequency, and set or recognise the state in which every value is missing.
 */
#include "reduction/reduction_math.h"

#include <algorithm>
#include <cmath>

#include "survey_db/frequency_match.h"

namespace reduction {

namespace {

// Mean and population deviation from a count, a sum and a sum of squares,
// all in double; a deviation that rounding drives below zero is zero.
void mean_and_deviation(double count, double sum, double sum_sq, float& mean, float& dev) {
    mean = static_cast<float>(sum / count);
    // Worked from the sums alone, so no second pass over the values is needed. Values 10 and 14
    // give sum 24 and sum of squares 296, so the variance is (296 - 288) / 2 = 4 and the deviation
    // 2. The count must be above 0; callers check it first.
    const double var = (sum_sq - sum * sum / count) / count;
    dev = static_cast<float>(std::sqrt(std::max(var, 0.0)));
}

constexpr int nf = fields_per_frequency;

}  // namespace

bool phase_is_angle(const QString& data_type) {
    return data_type != QLatin1String(survey_db::data_type_QP);
}

double phase_near(double phase, double reference) {
    if (!std::isfinite(phase) || !std::isfinite(reference)) return phase;
    // Rounding to the nearest whole turn leaves at most half a turn between the two. For 260.2
    // against -83.7 the difference 343.9 is 0.955 turns, rounded to 1, and the result is -99.8.
    const double turns = std::round((phase - reference) / 360.0);
    return phase - 360.0 * turns;
}

double fold_phase(double phase) {
    if (!std::isfinite(phase)) return phase;
    double p = std::fmod(phase + 90.0, 360.0);
    // fmod keeps the sign of its argument, so phases below -90 come out negative and need one more
    // turn: -99.8 gives -9.8, then 350.2, and is returned as 260.2. An input of 270 gives 0 and is
    // returned as -90.
    if (p < 0.0) p += 360.0;
    return p - 90.0;
}

void PhaseSum::add(double phase) {
    // The first phase is the origin for all later ones. With -83.7 and then 260.2 the offsets are
    // 0 and -16.1, so the mean is -91.75, which folds to 268.25; a plain average would give 88.25.
    if (count_ == 0) first_ = phase;
    const double offset = (angles_ ? phase_near(phase, first_) : phase) - first_;
    sum_ += offset;
    sum_sq_ += offset * offset;
    ++count_;
}

double PhaseSum::mean() const {
    if (count_ == 0) return 0.0;
    const double m = first_ + sum_ / count_;
    return angles_ ? fold_phase(m) : m;
}

double PhaseSum::spread() const {
    if (count_ == 0) return 0.0;
    // Works on the offsets, as subtracting a constant does not change a deviation. The result is a
    // width and not a direction, so it is not folded.
    const double m = sum_ / count_;
    return std::sqrt(std::max(sum_sq_ / count_ - m * m, 0.0));
}

ReadingValues empty_reading(int n) {
    ReadingValues r;
    r.count = std::max(n, 0);
    r.frequencies.assign(static_cast<size_t>(r.count), 0.0f);
    r.data.assign(static_cast<size_t>(r.count) * nf, 0.0f);
    r.mask.assign(static_cast<size_t>(r.count) * 2, 0);
    return r;
}

AverageResult average_repeats(std::span<const float> axis, std::span<const RepeatInput> readings,
                              bool phase_angles) {
    AverageResult out;
    const size_t m = axis.size();

    // Accumulators per axis position, by field number (index 0 unused).
    std::vector<double> sum(m * (nf + 1), 0.0);
    std::vector<double> sum_sq(m * 2, 0.0);  // usable res, present res
    std::vector<int> use_count(m, 0);
    std::vector<int> present_count(m * (nf + 1), 0);
    std::vector<char> held(m, 0);
    // The usable and the present phases.
    std::vector<PhaseSum> usable_phase(m, PhaseSum(phase_angles));
    std::vector<PhaseSum> present_phase(m, PhaseSum(phase_angles));

    for (const RepeatInput& r : readings) {
        // A reading skipped here does not count as used either, so used_readings stays 0 when
        // every input is off.
        if (!r.use_reading || r.values == nullptr) continue;
        ++out.used_readings;
        const ReadingValues& s = *r.values;
        for (int i = 0; i < s.count; ++i) {
            const int k = find_frequency(axis, s.frequencies[i]);
            if (k < 0) continue;
            // Set before any flag or value is looked at: a frequency whose values are all masked
            // still gets a row, with resistivity and phase missing and both flags 0.
            held[k] = 1;
            double* sk = &sum[static_cast<size_t>(k) * (nf + 1)];
            double* qk = &sum_sq[static_cast<size_t>(k) * 2];
            int* pk = &present_count[static_cast<size_t>(k) * (nf + 1)];
            const float res = s.value(i, fld_res);
            const float phase = s.value(i, fld_phase);
            if (r.use_resistivity && s.flag(i, flag_res) == 1 && is_present(res)) {
                sk[fld_res] += res;
                qk[0] += static_cast<double>(res) * res;
                ++use_count[k];
            }
            if (r.use_phase && s.flag(i, flag_phase) == 1 && is_present(phase))
                usable_phase[k].add(phase);
            // From here on the flags are ignored, so masking a value changes fields 1 to 4 but
            // leaves the others as they were.
            if (is_present(res)) {
                ++pk[fld_res_all];
                sk[fld_res_all] += res;
                qk[1] += static_cast<double>(res) * res;
            }
            if (is_present(phase)) present_phase[k].add(phase);
            for (int b = fld_first_other; b <= nf; ++b) {
                const float v = s.value(i, b);
                if (!is_present(v)) continue;
                ++pk[b];
                sk[b] += v;
            }
        }
    }

    // Leaves the values empty. A count of 0 can also arise with used_readings above 0, when no
    // frequency of the used readings lies on the axis, so the two cases are told apart by
    // used_readings.
    if (out.used_readings == 0) return out;
    int n = 0;
    for (size_t k = 0; k < m; ++k) n += held[k];
    out.values = empty_reading(n);

    int j = 0;
    for (size_t k = 0; k < m; ++k) {
        if (!held[k]) continue;
        const double* sk = &sum[k * (nf + 1)];
        const double* qk = &sum_sq[k * 2];
        const int* pk = &present_count[k * (nf + 1)];
        // Resistivity and phase are counted apart, so one can be missing in a row where the other
        // has a value.
        const int u1 = use_count[k], u2 = usable_phase[k].count();
        ReadingValues& v = out.values;
        v.frequencies[j] = axis[k];
        if (u1 == 0) {
            v.value(j, fld_res) = v.value(j, fld_res_err) = missing;
        } else {
            mean_and_deviation(u1, sk[fld_res], qk[0], v.value(j, fld_res),
                               v.value(j, fld_res_err));
        }
        if (u2 == 0) {
            v.value(j, fld_phase) = v.value(j, fld_phase_err) = missing;
        } else {
            v.value(j, fld_phase) = static_cast<float>(usable_phase[k].mean());
            v.value(j, fld_phase_err) = static_cast<float>(usable_phase[k].spread());
        }
        // With nothing present the fields keep the 0 that empty_reading gave them, unlike fields 1
        // to 4, which are set to missing.
        if (pk[fld_res_all] > 0)
            mean_and_deviation(pk[fld_res_all], sk[fld_res_all], qk[1], v.value(j, fld_res_all),
                               v.value(j, fld_res_all_err));
        if (present_phase[k].count() > 0) {
            v.value(j, fld_phase_all) = static_cast<float>(present_phase[k].mean());
            v.value(j, fld_phase_all_err) = static_cast<float>(present_phase[k].spread());
        }
        for (int b = fld_first_other; b <= nf; ++b)
            if (pk[b] > 0) v.value(j, b) = static_cast<float>(sk[b] / pk[b]);
        v.flag(j, flag_res) = u1 > 0 ? 1 : 0;
        v.flag(j, flag_phase) = u2 > 0 ? 1 : 0;
        ++j;
    }
    return out;
}

ReadingValues merge_rates(std::span<const RateInput> rates, bool phase_angles) {
    // Working cells, kept ascending by frequency.
    struct Slot {
        float frequency;
        double res_sum;
        int res_count;
        PhaseSum phases;
        float other[nf + 1];  // fields 3 to 20 by number
    };
    std::vector<Slot> cells;
    std::vector<float> freqs;  // mirror of the slot frequencies, for look-up

    for (const RateInput& r : rates) {
        if (r.values == nullptr || !r.use_reading) continue;
        if (!r.use_resistivity && !r.use_phase) continue;
        const ReadingValues& s = *r.values;
        const double res_factor = r.res_offset > 0.0f ? r.res_offset : 1.0;
        for (int i = 0; i < s.count; ++i) {
            const float res = s.value(i, fld_res);
            const float phase = s.value(i, fld_phase);
            const bool res_ok = r.use_resistivity && s.flag(i, flag_res) == 1 && is_present(res);
            const bool phase_ok = r.use_phase && s.flag(i, flag_phase) == 1 && is_present(phase);
            // Later rates that match an existing slot join it, and the row keeps the frequency
            // value of the rate that opened it.
            int k = find_frequency(freqs, s.frequencies[i]);
            if (k < 0) {
                Slot fresh{};
                fresh.phases = PhaseSum(phase_angles);
                fresh.frequency = s.frequencies[i];
                const auto at = std::upper_bound(freqs.begin(), freqs.end(), fresh.frequency);
                k = static_cast<int>(at - freqs.begin());
                // Both vectors take the insertion at the same index; k must point to the same
                // frequency in each, or sums would land in the wrong slot.
                freqs.insert(at, fresh.frequency);
                cells.insert(cells.begin() + k, fresh);
            }
            Slot& sl = cells[k];
            if (res_ok) {
                // Each rate weighs the same, however many repeats lie behind its average: 100 with
                // offset 1 and 60 with offset 1.5 merge to (100 + 90) / 2 = 95.
                sl.res_sum += res * res_factor;
                ++sl.res_count;
            }
            if (phase_ok) sl.phases.add(static_cast<double>(phase) + r.phase_offset);
            // Overwritten by each later rate, which is why the rates must come in ascending order.
            // It happens even when that rate's resistivity and phase are both unusable at this
            // frequency.
            for (int b = fld_res_err; b <= nf; ++b) sl.other[b] = s.value(i, b);
        }
    }

    ReadingValues out = empty_reading(static_cast<int>(cells.size()));
    for (size_t j = 0; j < cells.size(); ++j) {
        const Slot& sl = cells[j];
        const int i = static_cast<int>(j);
        out.frequencies[j] = sl.frequency;
        for (int b = fld_res_err; b <= nf; ++b) out.value(i, b) = sl.other[b];
        out.value(i, fld_res) =
            sl.res_count > 0 ? static_cast<float>(sl.res_sum / sl.res_count) : missing;
        out.value(i, fld_phase) =
            sl.phases.count() > 0 ? static_cast<float>(sl.phases.mean()) : missing;
        out.flag(i, flag_res) = is_filled(out.value(i, fld_res)) ? 1 : 0;
        out.flag(i, flag_phase) = is_filled(out.value(i, fld_phase)) ? 1 : 0;
    }
    return out;
}

std::vector<int32_t> carry_mask(const ReadingValues& stored, const ReadingValues& fresh) {
    std::vector<int32_t> mask = fresh.mask;
    mask.resize(static_cast<size_t>(fresh.count) * 2, 0);
    // Limits the look-up to entries that have both a frequency and a full pair of flags. A count
    // of 10 with 8 frequencies and 12 mask entries gives 6.
    const int stored_n = std::clamp<int>(
        stored.count, 0,
        static_cast<int>(std::min(stored.frequencies.size(), stored.mask.size() / 2)));
    const std::span<const float> stored_freqs(stored.frequencies.data(), stored_n);
    for (int i = 0; i < fresh.count; ++i) {
        const int j = find_frequency(stored_freqs, fresh.frequencies[i]);
        if (j < 0) continue;
        // Flags lie in pairs, resistivity then phase, so frequency 3 uses entries 6 and 7. The
        // stored flag wins even where the fresh value is missing; averaging and merging therefore
        // test the value as well as the flag.
        mask[static_cast<size_t>(i) * 2] = stored.flag(j, flag_res);
        mask[static_cast<size_t>(i) * 2 + 1] = stored.flag(j, flag_phase);
    }
    return mask;
}

void blank_values(ReadingValues& s) {
    // Bounded by the data actually held, so a count larger than the array cannot write past its
    // end. Frequencies and mask are left alone, which lets carry_mask still find the user's flags
    // later.
    const size_t n = std::min(s.data.size(), static_cast<size_t>(std::max(s.count, 0)) * nf);
    std::fill(s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(n), missing);
}

bool is_blanked(const ReadingValues& s) {
    const size_t n = std::min(s.data.size(), static_cast<size_t>(std::max(s.count, 0)) * nf);
    // all_of is true for an empty range, so a record without values would otherwise pass as
    // blanked.
    if (n == 0) return false;
    // A single present value is enough to say no, and 0 counts as present.
    return std::all_of(s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(n),
                       [](float v) { return !is_present(v); });
}

}  // namespace reduction
