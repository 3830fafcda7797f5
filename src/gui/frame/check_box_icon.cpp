/*
 * Paints the style's check box indicator into a square pixmap and returns it as an icon.
 */
#include "gui/frame/check_box_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "outside/units.h"

namespace frame {

// The widget must not be null, since its style does the drawing.
QIcon check_box_icon(const QWidget* widget, bool checked) {
    const int side = outside::twips_to_pixels(285);
    QPixmap pm(side, side);
    // A new pixmap has undefined content, so it is made transparent before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.rect = QRect(0, 0, side, side);
    opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, widget);
    return QIcon(pm);
}

}  // namespace frame
