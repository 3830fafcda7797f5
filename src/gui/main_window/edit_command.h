// How every command of the main window that rewrites stored readings (use
// flags, frequency masks, outlier clipping, static shift, the graph clicks)
// runs, so that each of them is one transaction with its undo entries:
//
//   main_window::EditCommand c;
//   c.doing = QStringLiteral("clipping the outliers");
//   c.recalculate = main_window::Recalculate::Average;
//   main_window::run_edit_command(c, [&] {
//       ... change the in-memory display data, collect the rows ...
//       return edits;  // std::vector<survey_db::ReadingEdit>
//   });
//
// The steps:
//  1. busy_flag set and the busy pointer shown (when `hold_busy`);
//  2. `prepare` runs and returns the rows to write, each with its new
//     values (an empty list ends the command quietly: nothing written,
//     pushed, recalculated or drawn);
//  3. the rows are written by survey_db::write_reading_edits in one
//     transaction (masks checked against each row's NumFrequencies);
//  4. only after the commit, one undo entry per row and kind of value it
//     gives (use flags, mask, static shift), in the order of the rows, so
//     that the last row written is the first one undo brings back;
//  5. `committed`, which brings the in-memory data to what was written
//     when `prepare` left that to it;
//  6. the recalculation (average, which ends with the merge, or merge
//     alone), the redraws, then the rho+ re-inversion when its window is
//     open and `reinvert`; then `after`;
//  7. busy_flag cleared and the default pointer back, on every path.
// A failure anywhere (the engine, a row that no longer fits, a fault in
// `prepare` or in the redraws) is shown once as "An error occurred while "
// + doing + ": " + the description. When the write failed nothing was
// pushed and the current station is shown again from the survey, so the
// displays never keep an edit the file does not hold.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "survey_db/reading_edits.h"

namespace main_window {

enum class Recalculate { None, Average, Merged };

enum RedrawFlags : unsigned {
    redraw_none = 0,
    redraw_profile = 1,  // display_profile
    redraw_station = 2,  // display_station_data
    redraw_repeats = 4,  // display_repeat_data
    redraw_all = 7,
};

struct EditCommand {
    // Ends the message "An error occurred while <doing>: ...".
    QString doing;
    bool hold_busy = true;
    Recalculate recalculate = Recalculate::Average;
    unsigned redraw = redraw_all;
    bool reinvert = true;
    // A row that is not in the table: passed over, or the whole command fails.
    survey_db::MissingRow missing = survey_db::MissingRow::Skip;
    // Steps once the rows are written, before the recalculation (values
    // the displays take only when the survey holds them).
    std::function<void()> committed;
    // Steps after the redraws and the re-inversion (a reselection, a caption).
    std::function<void()> after;
};

// Runs the command; true when at least one row was written.
bool run_edit_command(const EditCommand& command,
                      const std::function<std::vector<survey_db::ReadingEdit>()>& prepare);

// The current station shown again from the survey: profile, station and
// repeat data built anew (the sample rate shown stays).
void show_current_station_again();

// Calls reinvert_current_station when the rho+ window is open and the hook
// is set.
void reinvert_if_window_open();

}  // namespace main_window
