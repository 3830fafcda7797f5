// After an edit of the current station's readings: its averaged and merged
// records computed and stored again, and the series that show them brought
// up to date without drawing (the caller redraws).
#pragma once

#include <QStringList>
#include <vector>

namespace display_data {

struct RecalculationResult {
    QStringList messages;               // the reduction's failures, to show
    bool station_data_rebuilt = false;  // the station graphs' data were built anew
    std::vector<float> sample_rates;    // then: the station's sample rates for the list
};

// The averaged record of the current line, station, reference type, sample
// rate, data type and dipole length: stored again from its used repeats,
// its repeat slot and station slot refreshed; then as
// recalculate_current_merged.
RecalculationResult recalculate_current_average();

// The merged record of the current selection: stored again from its
// averages; its station slot refreshed (the station data built anew when
// the record has more frequencies than the slots hold) and the current
// station's profile column rewritten from it: values, mask flags, and
// markers 1 (used) and 2 (masked).
RecalculationResult recalculate_current_merged();

}  // namespace display_data
