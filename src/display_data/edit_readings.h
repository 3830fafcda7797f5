// The readings of the repeat graphs as the mask edits work on them: one
// reading per slot with its own frequencies, its resistivities and phases
// and its two mask flags per frequency. An edit changes a copy; only once
// the survey holds the new flags are they put back into the repeat data.
#pragma once

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "display_data/state.h"

namespace display_data {

// Which of a frequency's two flags an edit touches (the "Res", "Phase",
// "All" option buttons, in their order).
enum class FlagChoice : int { resistivity = 0, phase = 1, both = 2 };

// The flag numbers an edit touches, resistivity (1) first.
std::vector<int> touched_flags(FlagChoice choice);

struct EditedReading {
    int slot = 0;  // in repeat_graph_data: 1 the average, r + 1 repeat r
    int record_id = 0;
    bool use_reading = false;
    bool use_resistivity = false;
    bool use_phase = false;
    // Index i = 0 .. n - 1 over the reading's own frequencies.
    std::vector<float> frequencies;
    std::vector<float> resistivities;  // missing_single where absent
    std::vector<float> phases;
    // [1 resistivity, 2 phase][i]: 1 use, 0 masked; other values are kept
    // as they are by every edit but a clip.
    std::array<std::vector<std::int32_t>, 3> flags;

    int count() const { return static_cast<int>(frequencies.size()); }
    // Value of flag 1 (resistivity) or 2 (phase) at i; missing outside.
    float value(int flag, int i) const;
};

// The number of frequencies slot `slot` holds (its reading's NumFrequencies);
// 0 for a slot outside the record.
int slot_point_count(const RepeatGraphData& repeats, int slot);

// One slot as a reading to edit; nullopt for a slot outside the record or
// one without a record.
std::optional<EditedReading> reading_of_slot(const RepeatGraphData& repeats, int slot);

// The repeats 1 .. R in order (slots 2 .. R + 1). With `average_without_repeats`
// and no repeat, the averaged record alone.
std::vector<EditedReading> readings_to_edit(const RepeatGraphData& repeats,
                                            bool average_without_repeats);

// Puts a reading's flags back into its slot: the mask and the markers
// (1 used, 2 masked). False when the slot no longer holds that reading
// with that many frequencies (nothing is changed then).
bool store_flags(RepeatGraphData& repeats, const EditedReading& reading);

// A number the user typed into one of the edit boxes. Surrounding blanks
// are ignored. The text is tested and read in the user's locale and, when
// it is not a number there, tested and read with the point as decimal sign
// (the program itself writes a frequency into the box that way, whatever
// the locale). Group separators are refused in both readings, so that a
// separator is only ever a decimal sign: "1.000" in a German locale is 1,
// "1,000" in an English one is no number at all. An empty text, one
// without a digit, or a value that is not finite gives nothing.
std::optional<double> typed_number(const QString& text, const QLocale& locale = QLocale());

}  // namespace display_data
