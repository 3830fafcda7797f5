// The repeat graphs' series: the averaged reading of one line, station,
// reference type, sample rate, data type and dipole length in slot 1 and
// every repeat reading it was averaged from in slots 2 onwards, in
// EventNumber order.
#pragma once

#include <QString>
#include <QStringList>

#include "display_data/graph_limits.h"
#include "display_data/state.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"

namespace display_data {

// Rebuilds `repeat_graph_data` for the selection given. A sample rate of 0
// gives no slot. Without a repeat reading, slot 1 holds the average
// (computed now when missing, else an imported one) and the repeat count is
// 0; with repeats, slot 1 holds the computed average (computed now when
// missing; left empty when there is none) and every slot has room for the
// longest reading shown. Returns the messages to show: "An error occurred
// while retrieving the repeat data: " and the engine's description when the
// survey failed (the record is then left empty), and the failures of the
// averaging.
QStringList retrieve_repeat_data(const QString& line, double station, int reference_type,
                                 float sample_rate, const QString& data_type, float dipole_length);

// Puts one reading into slot `slot` (1 .. slot_count) with its record ID
// and use flags: its frequencies, resistivities, phases, mask flags and
// markers (1 used, 2 masked), the positions of its frequencies in the
// master list, and the ranges. The slot is cleared first, so a reading with
// fewer frequencies than the one before leaves none of its points; every
// slot grows when the reading has more points than they hold. False (and
// nothing changed) for a slot outside the record.
bool set_repeat_graph_slot(RepeatGraphData& repeats, int slot, int record_id, bool use_reading,
                           bool use_resistivity, bool use_phase,
                           const survey_db::ReadingValues& reading,
                           const reduction::MasterFrequencyList& master);

// The values the repeat graphs show, into the Y rows of the two graph
// arrays: only points whose frequency is listed and switched on in the
// master list; with `hide` nothing of a reading switched off, of a
// resistivity or phase switched off, or of a masked value.
void fill_repeat_graphs(RepeatGraphData& repeats, const reduction::MasterFrequencyList& master,
                        bool hide);

}  // namespace display_data
