/*
 * Turns a mask button and a typed frequency into changes of the flags held in each EditedReading.
 * mask_frequency supplies the current frequency for the buttons that needs_frequency accepts.
 * apply_mask_button then tests each frequency point with frequency_rule_holds and flips the flags
 * named by touched_flags; the negative-phase button skips that test and looks at the phase itself.
 */
#include "display_data/mask_rules.h"

#include <cmath>

namespace display_data {

namespace {

constexpr double kTolerance = 0.0001;

}  // namespace

bool needs_frequency(MaskButton button) {
    return static_cast<int>(button) >= 0 && static_cast<int>(button) <= 5;
}

std::optional<float> mask_frequency(const QString& text, const QLocale& locale) {
    const std::optional<double> v = typed_number(text, locale);
    if (!v) return std::nullopt;
    const auto f = static_cast<float>(*v);
    // Tested after narrowing, since a positive double can become 0 in single precision: 1e-50
    // does, and is turned away.
    if (!std::isfinite(f) || !(f > 0.0f)) return std::nullopt;
    return f;
}

bool frequency_rule_holds(MaskButton button, float f, float current) {
    switch (button) {
        case MaskButton::clear_up_to:
        case MaskButton::reset_up_to:
            // At 1 the bound is about 1.0001, but near 8192 neighbouring floats lie about 0.001
            // apart, so adding 0.0001 rounds back to 8192 and the comparison is exact.
            return f <= static_cast<float>(static_cast<double>(current) + kTolerance);
        case MaskButton::clear_from:
        case MaskButton::reset_from:
            return f >= static_cast<float>(static_cast<double>(current) - kTolerance);
        case MaskButton::clear_at:
        case MaskButton::reset_at:
            return static_cast<float>(
                       std::fabs(static_cast<double>(f) - static_cast<double>(current))) <=
                   static_cast<float>(kTolerance);
        case MaskButton::reset_all:
            return f >= static_cast<float>(-kTolerance);
        case MaskButton::negative_phases:
            break;
    }
    return false;
}

std::vector<int> apply_mask_button(std::vector<EditedReading>& readings, MaskButton button,
                                   FlagChoice choice, float current) {
    std::vector<int> changed;
    const bool phases_only = button == MaskButton::negative_phases;
    const bool clears = button == MaskButton::clear_up_to || button == MaskButton::clear_from ||
                        button == MaskButton::clear_at;
    const std::int32_t new_value = clears ? 0 : 1;
    const std::vector<int> flags = touched_flags(choice);
    for (size_t k = 0; k < readings.size(); ++k) {
        EditedReading& e = readings[k];
        bool any = false;
        for (int i = 0; i < e.count(); ++i) {
            const auto j = static_cast<size_t>(i);
            if (phases_only) {
                if (j < e.flags[2].size() && e.flags[2][j] == 1 && e.value(2, i) < 0.0f) {
                    e.flags[2][j] = 0;
                    any = true;
                }
                continue;
            }
            if (!frequency_rule_holds(button, e.frequencies[j], current)) continue;
            for (const int flag : flags) {
                auto& mask = e.flags[static_cast<size_t>(flag)];
                // Only the opposite value is replaced, so every write is a real change and a
                // reading is listed only when it differs. With new_value 0, a flag of 1 becomes 0
                // and a flag of 2 stays.
                if (j < mask.size() && mask[j] == 1 - new_value) {
                    mask[j] = new_value;
                    any = true;
                }
            }
        }
        if (any) changed.push_back(static_cast<int>(k));
    }
    return changed;
}

}  // namespace display_data
