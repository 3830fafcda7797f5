// The mask buttons of the repeats panel: mask or unmask the frequencies at,
// below or above the current frequency, unmask everything, or mask the
// negative phases, over the readings of the current station and sample rate.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

#include "display_data/edit_readings.h"

namespace display_data {

// The eight buttons, in the order of their indexes.
enum class MaskButton : int {
    clear_up_to = 0,      // "f <="
    clear_from = 1,       // "f >="
    clear_at = 2,         // "f ="
    reset_up_to = 3,      // "R <="
    reset_from = 4,       // "R >="
    reset_at = 5,         // "R ="
    reset_all = 6,        // "Reset All"
    negative_phases = 7,  // "Phz < 0"
};

// True for the buttons that work relative to the current frequency.
bool needs_frequency(MaskButton button);

// The current frequency of the "Freq" box for the buttons that need one:
// the typed number (typed_number) as a single-precision value, when that is
// greater than 0 and finite; nothing otherwise.
std::optional<float> mask_frequency(const QString& text, const QLocale& locale = QLocale());

// Whether frequency f meets the rule of a button that works relative to the
// current frequency `current`. The bounds current +- 0.0001 and the
// difference |f - current| are rounded to single precision before they are
// compared, and the tolerance of "=" is 0.0001 in single precision.
bool frequency_rule_holds(MaskButton button, float f, float current);

// Applies a button to `readings` (their flags change in place) and returns
// the indexes into `readings` of those whose flags changed, in order.
//
// The frequency buttons set the touched flags (`choice`) of every frequency
// that meets their rule: to 0 ("f" buttons) where they are 1, to 1 ("R"
// buttons and "Reset All") where they are 0; a flag holding another value
// stays. "Phz < 0" masks the phase flag of every frequency whose phase is
// below 0 (a missing phase counts as below 0), whatever the choice, and
// touches nothing else, however low the frequency. `current` is the current
// frequency for the buttons that need one and is not used by the others.
std::vector<int> apply_mask_button(std::vector<EditedReading>& readings, MaskButton button,
                                   FlagChoice choice, float current);

}  // namespace display_data
