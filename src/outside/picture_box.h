// A picture box: a widget with a persistent drawing surface (what is drawn
// stays until cleared, through repaints and resizes), addressed in twips.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace outside {

class PictureBox : public QWidget {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent = nullptr);

    void Cls();  // clears to the back colour
    void setDrawWidth(int pixels) { draw_width_ = pixels < 1 ? 1 : pixels; }
    int drawWidth() const { return draw_width_; }
    void setBackColor(long packed);
    long backColor() const { return back_colour_; }

    // Drawing, positions in twips from the top left, Y growing downwards.
    void PSet(double x_twips, double y_twips, long colour);
    void Line(double x1_twips, double y1_twips, double x2_twips, double y2_twips, long colour);
    void Box(double x1_twips, double y1_twips, double x2_twips, double y2_twips, long colour,
             bool filled);
    void Print(double x_twips, double y_twips, const QString& text, long colour = 0);
    // Draws an image with its top left corner at the point.
    void PaintPicture(const QImage& image, double x_twips, double y_twips);

    // The drawing area in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;

    // The colour at a pixel of the persistent surface (for tests).
    QColor pixelColor(int x_px, int y_px) const;
    const QPixmap& surface() const { return surface_; }

  signals:
    void Resized();
    void Clicked(double x_twips, double y_twips, int button);
    void MouseMoved(double x_twips, double y_twips);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

  private:
    void ensureSurface();
    QPixmap surface_;
    int draw_width_ = 1;
    long back_colour_ = 16777215;
};

}  // namespace outside
