// The ticked and empty box pictures of grids (PicChecked, PicUnchecked).
#pragma once

#include <QIcon>

class QWidget;

namespace frame {

// A ticked or an empty check box as the widget's style draws it, 285 twips
// square.
QIcon check_box_icon(const QWidget* widget, bool checked);

}  // namespace frame
