// The use flags of the averaged record (repeats panel), of the merged
// record (statistics panel) and of single repeats (the repeats grid), and
// the static-shift factor of the current station. Each edit is stored at
// once in one transaction with its undo entry, recalculated and drawn; a
// failure is shown, never let through.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

void connect_use_flag_handlers(frame::Form_main& form);

// "Use Data", "Use Res", "Use Phase" (index 0 to 2) of the averaged record
// of the current station and sample rate: stored, the average and the
// merge recalculated, every graph drawn again. Nothing while busy_flag is
// set or without a current station.
void Check_use_average_Click(int index);
// The same boxes of the current station's merged record: stored, the merge
// recalculated, every graph drawn again.
void Check_use_merged_Click(int index);
// A cell of the repeats grid (columns "Data", "Res", "Phz" of a repeat
// row): its flag toggled, stored, the average recalculated, every graph
// drawn again. Title row and number column change nothing. busy_flag is not
// looked at.
void Grid_repeats_Click(int row, int column);
// "Static": a number above 0 other than the stored factor becomes the
// merged record's ResOffset, and the profile and station graphs are drawn
// with it (nothing is recalculated). Other texts are ignored.
void Text_static_Change();

}  // namespace main_window
