// The station graphs' series: the current station's merged record with its
// averaged records per sample rate, imported averages and further merged
// records; or, in multi-station mode, its merged record with those of
// neighbouring stations on its line.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "display_data/state.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"

namespace display_data {

struct StationDataResult {
    QStringList messages;             // to show, each once
    std::vector<float> sample_rates;  // of the station's averaged records, ascending
    bool count_text_reset = false;    // the neighbour count's text is to read "2"
};

// Rebuilds `station_graph_data` for the station at the selection's station
// row. Slot 1 holds the merged record (computed when missing, else an
// imported one); then the computed averages by sample rate, the imported
// averages by sample rate (marker 4 beside computed ones) and the
// station's further merged records (markers 3, 4, ...); or, when the
// settings ask for neighbours and the line has some, one slot per
// neighbour row with its merged record and the marker of its position on
// the line. Every slot has room for the longest record placed. Returns the
// station's sample rates for the scan-rate list and the messages to show:
// "An error occurred while generating the station data: " and the engine's
// description when the survey failed (the record is then left empty), and
// the failures of the reduction.
StationDataResult generate_station_data(const QString& line, double station, int reference_type,
                                        const QString& data_type, float dipole_length,
                                        const MultiStationSettings& settings);

// Puts one record into slot `slot` (1 .. slot_count): its ID, sample rate,
// use flags, static-shift factor, points and markers (`marker` when not 0,
// else 1 used and 2 masked), the positions of its frequencies in the master
// list, and the ranges. The slot's values are cleared first and the slots
// grow when the record has more points than they hold. False (and nothing
// changed) for a slot outside the record.
bool set_station_graph_slot(StationGraphData& station, int slot, int marker, int record_id,
                            float sample_rate, bool use_reading, bool use_resistivity,
                            bool use_phase, float static_shift,
                            const survey_db::ReadingValues& reading,
                            const reduction::MasterFrequencyList& master);

// The values the station graphs show, into the Y rows of the two graph
// arrays: the resistivities multiplied by slot 1's static-shift factor;
// nothing at a frequency that is not listed or switched off in the master
// list; with `hide` nothing of a record switched off, of a resistivity or
// phase switched off, or of a masked value.
void fill_station_graphs(StationGraphData& station, const reduction::MasterFrequencyList& master,
                         bool hide);

// The neighbour count of the multi-station settings: its text rounded
// (halves to even) when it is a number above 0, else 2 with the text to be
// reset to "2".
int neighbour_count_from_text(const QString& text, bool& reset_text);

// The neighbouring rows of `current_row` on the line of rows `first_row` to
// `last_row`, ascending, the current row left out: the whole line with
// `all`; else the window of n rows before ("Before", side 1), after
// ("After", side 2) or on both sides, moved inside the line keeping its
// length where it can.
std::vector<int> neighbour_window(int first_row, int last_row, int current_row, int n, int side,
                                  bool all);

// The marker of a neighbour at position p of its line: -1 .. -25, repeating.
int neighbour_marker(int position);

}  // namespace display_data
