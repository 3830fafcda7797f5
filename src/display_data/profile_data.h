// The profile of one line: for every station of the line with a merged
// record (computed when missing), its apparent resistivities and phases at
// the master frequencies, and what the profile graphs are handed.
#pragma once

#include <QString>
#include <QStringList>

#include "display_data/state.h"
#include "reduction/state.h"

namespace display_data {

// Rebuilds `profile_data` for a line, reference type, data type and dipole
// length from the merged records of the line's stations, over the master
// frequencies; sets the selection's station count of its line (the line
// index must be set). Returns the messages to show: "An error occurred while
// generating the profile data: " and the engine's description when the
// survey failed (the profile is then left empty), and the failures of the
// reduction that computes a missing merged record (that station is then
// left out).
QStringList generate_profile_data(const QString& line, int reference_type, const QString& data_type,
                                  float dipole_length);

// The values the profile graphs show, into the Y rows of its two graph
// arrays: nothing at a frequency switched off in the master list; with
// `hide` nothing of a reading switched off, of a resistivity or phase
// switched off, or of a masked value. Resistivities are multiplied by
// their station's static-shift factor (as single-precision values); a
// missing one stays missing.
void fill_profile_graphs(ProfileData& profile, const reduction::MasterFrequencyList& master,
                         bool hide);

// The marker of frequency row f of the profile: 3 to 7, repeating.
int profile_marker(int frequency_row);

}  // namespace display_data
