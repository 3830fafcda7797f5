// The mask buttons and the outlier clipping of the repeats panel.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

// Connects the eight mask buttons and the three clip buttons.
void connect_mask_handlers(frame::Form_main& form);

// A mask button (index 0 to 7: "f <=", "f >=", "f =", "R <=", "R >=",
// "R =", "Reset All", "Phz < 0"), while busy_flag is clear. The buttons
// that work relative to the current frequency return quietly when the
// "Freq" box holds no positive number. Every repeat of the current station
// and sample rate whose flags change is rewritten (the averaged record
// when there is no repeat), all in one transaction with an undo entry per
// row; then the average is recalculated and the graphs drawn again. A
// button that changes nothing writes nothing.
void Command_clear_frequencies_Click(int index);

// A clip button (index 0 "Top", 1 "Bottom", 2 "Both"), while busy_flag is
// clear. Returns quietly when the "Outliers" box holds no count of 1 or
// more; tells the user when the repeats are too few for the count. When
// anything is clipped, every repeat is rewritten with an undo entry each,
// in one transaction, and the average recalculated and drawn again.
void Command_outliers_Click(int index);

}  // namespace main_window
