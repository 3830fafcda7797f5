// Opening the results of an Occam2D run from the main window's menu.
#pragma once

class QWidget;

namespace occam {

// Occam Utilities > Occam2D Results: asks for the run's startup file, opens
// the run and shows it in the results viewer (a viewer already open shows
// the new run). Problems met are shown, one message each; a run that cannot
// be shown opens no viewer. The viewer belongs to `owner` (the main window)
// and does not block it.
void menu_occam2d_Click(QWidget* owner);

}  // namespace occam
