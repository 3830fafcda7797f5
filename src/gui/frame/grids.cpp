/*
 * Draws check box pictures off screen with a widget's own style and divides a table's width evenly
 * among its columns; neither function keeps anything between calls.
 */
#include "gui/frame/grids.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QWidget>

#include "outside/units.h"

namespace frame {

QIcon check_box_icon(const QWidget* widget, bool checked) {
    const int side = outside::twips_to_pixels(285);
    QPixmap pm(side, side);
    // A new pixmap holds undefined pixels, and a style may leave part of the square unpainted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.rect = QRect(0, 0, side, side);
    opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, widget);
    return QIcon(pm);
}

void share_column_widths(QTableWidget* grid, bool beside_scroll_bar) {
    const int columns = grid->columnCount();
    if (columns < 1) return;
    int room = grid->width() - 2 * grid->frameWidth();
    if (beside_scroll_bar &&
        grid->verticalHeader()->length() > grid->height() - 2 * grid->frameWidth())
        room -= grid->verticalScrollBar()->sizeHint().width();
    // Whole pixels: 500 over 3 columns gives 166 each and leaves 2 unused at the right.
    const int width = room / columns;
    for (int c = 0; c < columns; ++c) grid->setColumnWidth(c, width);
}

}  // namespace frame
