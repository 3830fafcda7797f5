// Outlier clipping of the repeats panel: frequency point by frequency
// point, the most extreme values among the usable repeats are masked.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "display_data/edit_readings.h"

namespace display_data {

// The three buttons, in the order of their indexes.
enum class ClipSide : int { top = 0, bottom = 1, both = 2 };

inline constexpr const char* kNotEnoughValuesMessage =
    "There are not enough data values to allow this number of outliers to be clipped";

// The count of the "Outliers" box: the typed number (typed_number) rounded
// to the nearest whole number, halves to the even neighbour; nothing when
// the text is not a number or the count is below 1.
std::optional<std::int64_t> clip_count(const QString& text, const QLocale& locale = QLocale());

// Whether `repeat_count` repeats can give up `count` values at each end
// asked for: more than 2 x count for "Both", more than count otherwise.
bool clip_count_fits(ClipSide side, std::int64_t count, int repeat_count);

// Clips `repeats` (repeat 1 first) in place and returns whether any flag
// changed. For each flag touched (`choice`, resistivity first) and each
// point index, the candidates are the repeats whose reading and whose
// resistivity or phase is in use, whose flag at that point is not 0 and
// whose value there is present. Ordered by value, equal values in the order
// of the repeats, the `count` largest ("Top"), smallest ("Bottom") or both
// get flag 0, but only where there are more candidates than are clipped.
// With `phase_angles` (readings of every data type but "QP") phases are
// ranked as the averaging takes them: each brought by whole turns to within
// 180 degrees of the first candidate's phase.
bool clip_outliers(std::vector<EditedReading>& repeats, ClipSide side, FlagChoice choice,
                   std::int64_t count, bool phase_angles);

}  // namespace display_data
