/*
 * Keeps a drawing in an off-screen pixmap and shows it in a widget. The drawing methods convert
 * twips to pixels, paint into the pixmap and request a repaint; paintEvent only copies the pixmap
 * to the screen. Each of them first calls ensureSurface, which matches the pixmap to the widget's
 * size. Mouse positions travel the other way and leave as signals in twips.
 */
#include "outside/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "outside/colors.h"

namespace outside {

namespace {
double tw(double pixels) { return pixels_to_twips(pixels); }
double px(double twips) { return twips / kTwipsPerPixel; }
}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    // Qt then skips erasing the background, which holds only as long as paintEvent covers the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// At least 1 x 1, since a pixmap of zero size is null and can't be painted on. After a resize the
// old drawing is kept from the top left, new area gets the back colour, and what lies outside a
// smaller size is dropped.
void PictureBox::ensureSurface() {
    const QSize want = size().expandedTo(QSize(1, 1));
    if (surface_.size() == want) return;
    QPixmap next(want);
    next.fill(color_from_packed(back_colour_));
    if (!surface_.isNull()) {
        // The inner scope ends the painter before the pixmap is assigned.
        QPainter p(&next);
        p.drawPixmap(0, 0, surface_);
    }
    surface_ = next;
}

void PictureBox::setBackColor(long packed) {
    back_colour_ = packed;
    // Changing the colour also erases the drawing.
    Cls();
}

void PictureBox::Cls() {
    ensureSurface();
    surface_.fill(color_from_packed(back_colour_));
    update();
}

void PictureBox::PSet(double x, double y, long colour) {
    ensureSurface();
    QPainter p(&surface_);
    const QColor c = color_from_packed(colour);
    if (draw_width_ <= 1) {
        p.setPen(c);
        p.drawPoint(QPointF(px(x), px(y)));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.setRenderHint(QPainter::Antialiasing);
        // The draw width is the dot's diameter in pixels: width 5 gives radius 2.5.
        const double r = draw_width_ / 2.0;
        p.drawEllipse(QPointF(px(x), px(y)), r, r);
    }
    update();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, long colour) {
    ensureSurface();
    QPainter p(&surface_);
    p.setPen(QPen(color_from_packed(colour), draw_width_));
    p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
    update();
}

void PictureBox::Box(double x1, double y1, double x2, double y2, long colour, bool filled) {
    ensureSurface();
    QPainter p(&surface_);
    const QColor c = color_from_packed(colour);
    p.setPen(QPen(c, draw_width_));
    if (filled) p.setBrush(c);
    // Normalizing lets the two corners come in any order.
    p.drawRect(QRectF(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2))).normalized());
    update();
}

void PictureBox::Print(double x, double y, const QString& text, long colour) {
    ensureSurface();
    QPainter p(&surface_);
    p.setPen(color_from_packed(colour));
    p.setFont(font());
    // drawText places the baseline, so adding the ascent makes y the top of the text.
    p.drawText(QPointF(px(x), px(y) + p.fontMetrics().ascent()), text);
    update();
}

void PictureBox::PaintPicture(const QImage& image, double x, double y) {
    ensureSurface();
    QPainter p(&surface_);
    p.drawImage(QPointF(px(x), px(y)), image);
    update();
}

double PictureBox::ScaleWidth() const { return tw(width()); }
double PictureBox::ScaleHeight() const { return tw(height()); }

QColor PictureBox::pixelColor(int x, int y) const { return surface_.toImage().pixelColor(x, y); }

void PictureBox::paintEvent(QPaintEvent*) {
    ensureSurface();
    QPainter p(this);
    p.drawPixmap(0, 0, surface_);
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // Resized before the signal, so a handler that redraws already has the full new area.
    ensureSurface();
    emit Resized();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    emit Clicked(tw(e->position().x()), tw(e->position().y()), static_cast<int>(e->button()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    emit MouseMoved(tw(e->position().x()), tw(e->position().y()));
}

}  // namespace outside
