// The main window's three pairs of graphs (profile, station, repeats; each
// a resistivity graph, element 0, and a phase graph, element 1), drawn from
// the displays' series, and the two series builders that read the window's
// controls. Every routine shows its failure once (OK only) and leaves its
// graphs empty rather than with another station's values.
#pragma once

#include <QString>

namespace displays {

// Draws the profile of the current line from `profile_data`: one series
// per master frequency, the stations along X, resistivities times their
// station's static-shift factor, and the marker of the current station when
// it is on this line. An empty profile only clears the graphs.
void display_profile();

// The current station's marker: a vertical line at the station over the
// Y range of both profile graphs.
void draw_station_marker(double station);

// Draws the station graphs from `station_graph_data` and sets the station
// labels.
void display_station_data();

// Draws the repeat graphs from `repeat_graph_data` (loading them first when
// the repeat count is 0), sets the average's use boxes and fills the
// repeats grid; hides the repeat panel when there is nothing to show.
void display_repeat_data();

// Loads the repeats of a selection into `repeat_graph_data`. A sample rate
// of 0 takes the selected (else the first) entry of the scan-rate list,
// which then becomes the selection's sample rate.
void retrieve_repeat_data(const QString& line, double station, int reference_type,
                          float sample_rate, const QString& data_type, float dipole_length);

// Builds `station_graph_data` for the current station with the window's
// multi-station settings and refills the scan-rate list with its sample
// rates (none selected).
void generate_station_data(const QString& line, double station, int reference_type,
                           const QString& data_type, float dipole_length);

// The repeat display after a fresh load: as display_repeat_data, without
// loading again (a failed load is told once).
void display_loaded_repeat_data();

// Clears the station and repeat graphs and their records, labels and
// boxes: nothing of another station stays on show.
void clear_station_displays();

}  // namespace displays
