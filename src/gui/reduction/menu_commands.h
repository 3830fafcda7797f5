// The main window's two data reduction commands, ready to be connected to
// their menu items: Database > Recalculate > Merged Data and Select
// Frequencies.
#pragma once

#include <functional>

class QWidget;

namespace reduction {

// Recalculates every averaged and merged record of the open survey in one
// run, showing its progress in a window-modal progress dialog over `parent`
// while the window keeps painting. A run that fails is rolled back and
// reported in one message; after a run that did not fail its messages are
// shown and `redraw` (when given) brings the displays up to date.
void menu_Recalculate_merged_Click(QWidget* parent, const std::function<void()>& redraw = {});

// Shows Form_frequency for the reference type on screen. Nothing happens
// while no reference type is selected or it has no frequency list. When the
// dialog saved changed use flags, `master_frequencies` is reloaded and
// `redraw` (when given) is called to bring the displays up to date.
void menu_thresholds_Click(QWidget* parent, const std::function<void()>& redraw = {});

}  // namespace reduction
