// The events of the main window's six graphs: the cursor position in the
// status bar, and a click on a point of the profile, repeat ("raw data")
// and station graphs, which selects the point and then masks or unmasks
// its value in the reading's stored mask (resistivity on graph 0, phase on
// graph 1), with an undo entry per toggle.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

void connect_graph_handlers(frame::Form_main& form);

// The cursor over a graph: panel 1 "Resistivity" or "Phase"; panels 2 and
// 3 the position (station or frequency, and value), empty outside the plot.
void wdgraph_Profile_CursorMoved(int index, long outside_plot, float x, float y);
void wdgraph_raw_data_CursorMoved(int index, long outside_plot, float x, float y);
void wdgraph_station_CursorMoved(int index, long outside_plot, float x, float y);

// A profile point (series: the frequency row, point: the station column):
// the frequency goes to panel 4; a point of another station makes that
// station current; a second click on the point shown in the frequency box
// toggles its flag in the station's merged record. Nothing is recalculated.
void wdgraph_Profile_PointClicked(int index, int group, int series, int point);

// A repeat point (group: the slot, 1 the average; point: the frequency
// index): shows what it is (caption, file, event, frequency) and, unless
// the program is busy, toggles the flag at once; the average is then
// recalculated and every graph drawn again.
void wdgraph_raw_data_PointClicked(int index, int group, int series, int point);

// A station point (group: the series): shows what it is; for the merged
// record and the averages a second click on the same frequency, with that
// average's sample rate shown, toggles the flag and recalculates the merged
// record or the average. Neighbours and merged file data are not edited.
void wdgraph_station_PointClicked(int index, int group, int series, int point);

}  // namespace main_window
