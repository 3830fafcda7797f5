// Helpers of the program's grids: the ticked and empty box pictures
// (PicChecked, PicUnchecked) and the columns' widths.
#pragma once

#include <QIcon>

class QTableWidget;
class QWidget;

namespace frame {

// A ticked or an empty check box as the widget's style draws it, 285 twips
// square.
QIcon check_box_icon(const QWidget* widget, bool checked);

// Gives the grid's columns equal shares of its width inside the frame;
// with `beside_scroll_bar`, of the width left beside the vertical scroll
// bar when the rows need one, so that the last column is not cut off.
void share_column_widths(QTableWidget* grid, bool beside_scroll_bar = false);

}  // namespace frame
