/*
 * Paints the section, the misfit pseudosections and the empty placeholder into RGB32 images.
 * draw_section first takes the margins off the image from the font's metrics, then has map_section
 * fit the model into what is left. Blocks, scales and site marks get their pixels from that one
 * mapping, which is returned with the image so that positions read back from the picture agree
 * with what was painted. The order of painting matters: blocks are clipped to the plot, and the
 * frame, labels, sites and colour bar follow with clipping off.
 */
#include "gui/occam/section_picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/numeric_helpers.h"

namespace occam {

namespace {

const QColor kFrame(90, 90, 90);
const QColor kText(30, 30, 30);

// Rounds to the nearest pixel, halves away from zero (10.5 gives 11). Two blocks with a common
// edge get the same pixel for it.
int whole(double v) { return static_cast<int>(std::lround(v)); }

// Paints the bar as one horizontal line per pixel row, lowest value at the bottom, and returns the
// marks it drew so the caller can hand them on.
std::vector<occam::ColourBarMark> draw_colour_bar(QPainter& p, const occam::ModelPalette& palette,
                                                  const occam::SectionLimits& limits,
                                                  const QRect& bar) {
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        // Share runs from 0 in the bottom row to 1 in the top row, so the colours used are entries
        // 2 to 255. In a bar 101 rows high the middle row has share 0.5, which gives 2 + 127 =
        // entry 129. A bar of one row would divide by zero and takes share 0.
        const double share = bar.height() > 1 ? double(bar.bottom() - y) / (bar.height() - 1) : 0;
        p.setPen(palette_colour(palette, 2 + whole(share * 253)));
        p.drawLine(bar.left(), y, bar.right(), y);
    }
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a pen reaches one pixel past the rectangle at the right and bottom,
    // hence the smaller rectangle.
    p.drawRect(bar.adjusted(0, 0, -1, -1));

    const QFontMetrics fm = p.fontMetrics();
    const double lo = limits.minimum, hi = limits.minimum + limits.range;
    const std::vector<occam::ColourBarMark> marks =
        occam::colour_bar_marks(lo, hi, bar.bottom(), bar.height() - 1, fm.height());
    p.setPen(kText);
    for (const occam::ColourBarMark& mark : marks) {
        p.drawLine(bar.right() + 1, whole(mark.y), bar.right() + 4, whole(mark.y));
        // drawText takes the baseline, so half the ascent is added to centre the digits on the
        // mark.
        p.drawText(QPointF(bar.right() + 6, mark.y + fm.ascent() / 2.0 - 1),
                   occam::colour_bar_label(mark.value));
    }
    const QString unit = QStringLiteral("ohm-m");
    // Raised by half an ascent and a descent, so the unit clears the upper half of a label
    // standing at the very top of the bar.
    p.drawText(QPointF(bar.left() - 2, bar.top() - fm.ascent() / 2.0 - fm.descent() - 2), unit);
    return marks;
}

}  // namespace

QColor palette_colour(const occam::ModelPalette& palette, int index) {
    const auto rgb = occam::palette_rgb(palette, index);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QImage draw_empty_picture(const QSize& size, const QString& why, const QFont& font) {
    // An image of zero width or height is null and cannot be painted on, so the size is at least 1
    // x 1.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!why.isEmpty()) {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(QColor(120, 120, 120));
        p.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, why);
    }
    return image;
}

SectionPicture draw_section(const occam::ModelSection& section, const occam::ModelPalette& palette,
                            const occam::SectionLimits& limits, bool draw_mesh, bool log_depth,
                            const std::vector<double>& site_offsets, const QSize& size,
                            const QFont& font) {
    SectionPicture out;
    out.image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    out.image.fill(Qt::white);
    QPainter p(&out.image);
    p.setFont(font);
    const QFontMetrics fm(font);

    // Margins: depths at the left, distances below, sites above, the colour
    // bar at the right.
    const int label_w = fm.horizontalAdvance(QStringLiteral("00000")) + 6;
    // The title is rotated, so it takes one line height of width; the depth labels stand between
    // it and the plot.
    const int left = fm.height() + label_w + 6;
    const int top = 10;
    const int bottom = fm.height() + 8;
    const int bar_w = 14;
    // Measured from the plot's right edge, the bar starts 12 pixels out and its labels 31 pixels
    // out. The margin of 34 pixels plus the label width leaves a few pixels spare.
    const int right = bar_w + 14 + fm.horizontalAdvance(QStringLiteral("10000")) + 6;
    out.plot = QRect(left, top, size.width() - left - right, size.height() - top - bottom);
    // Too small to draw in: the caller gets a white image, a mapping still in its default state
    // and no bar marks. An invalid mapping below ends the same way, but with white margins and no
    // scales.
    if (out.plot.width() < 20 || out.plot.height() < 20) return out;
    out.mapping = occam::map_section(section, out.plot.left(), out.plot.top(), out.plot.width(),
                                     out.plot.height(), log_depth);
    const occam::SectionMapping& m = out.mapping;
    if (!m.valid()) return out;

    // The blocks, on whole pixels so that neighbours meet without seams.
    p.setClipRect(out.plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const occam::SectionBlock& b : section.blocks) {
        const QColor c = palette_colour(
            palette, occam::section_colour_index(b.value, limits.minimum, limits.range));
        // Both corners belong to a QRect built from two points, hence the minus 1. Edges at 100
        // and 140 fill pixels 100 to 139, and the next block starts at 140.
        const QRect r(QPoint(whole(m.x(b.left)), whole(m.y(b.top))),
                      QPoint(whole(m.x(b.right)) - 1, whole(m.y(b.bottom)) - 1));
        // Without triangles the block fills its rectangle; otherwise just the triangles are filled
        // and the rest stays white.
        if (b.triangles.empty()) {
            p.fillRect(r, c);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            for (const occam::SectionTriangle& t : b.triangles) {
                QPolygonF poly;
                for (int i = 0; i < 3; ++i) poly << QPointF(m.x(t.x[i]), m.y(t.z[i]));
                p.drawPolygon(poly);
            }
        }
        // The outline follows the block's rectangle even when triangles fill it. It falls one
        // pixel outside at the right and bottom, on the neighbour's first pixels, so adjoining
        // blocks share one line.
        if (draw_mesh) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    // The scales and labels lie outside the plot and would be cut off by the clip.
    p.setClipping(false);
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(out.plot.adjusted(0, 0, -1, -1));

    // Distance along the line, below.
    p.setPen(kText);
    {
        float step = 1, lo = 0, hi = 0;
        // About one interval per 90 pixels: a plot 720 pixels wide asks for 8.
        const int steps = std::max(2, out.plot.width() / 90);
        base::nice_axis_interval(static_cast<float>(section.left),
                                 static_cast<float>(section.right), steps, step, lo, hi);
        // Starts at the first multiple of the step inside the section: a left edge of -130 with
        // step 50 gives -100. The small tolerance keeps a mark at the right edge that adding up
        // steps would otherwise lose to rounding.
        for (double d = std::ceil(section.left / step) * step; d <= section.right + 1e-6 * step;
             d += step) {
            const int x = whole(m.x(d));
            p.drawLine(x, out.plot.bottom() + 1, x, out.plot.bottom() + 4);
            const QString t = base::format_number(d, QStringLiteral("0"));
            p.drawText(
                QPointF(x - fm.horizontalAdvance(t) / 2.0, out.plot.bottom() + 5 + fm.ascent()), t);
        }
        const QString unit = QStringLiteral("m");
        p.drawText(QPointF(out.plot.right() + 4, out.plot.bottom() + 5 + fm.ascent()), unit);
    }

    // Depth at the left: round steps, or decades on the logarithmic scale.
    {
        std::vector<double> depths;
        if (log_depth) {
            depths.push_back(0);
            // Gives 1, 2 and 5 in each decade down to the bottom: a bottom of 300 m yields 0, 1,
            // 2, 5, 10, 20, 50, 100 and 200.
            for (double d = 1; d <= section.bottom; d *= 10) {
                depths.push_back(d);
                if (2 * d <= section.bottom) depths.push_back(2 * d);
                if (5 * d <= section.bottom) depths.push_back(5 * d);
            }
        } else {
            float step = 1, lo = 0, hi = 0;
            base::nice_axis_interval(0.0f, static_cast<float>(section.bottom),
                                     std::max(2, out.plot.height() / 40), step, lo, hi);
            for (double d = 0; d <= section.bottom + 1e-6 * step; d += step) depths.push_back(d);
        }
        std::sort(depths.begin(), depths.end());
        double last = -1e9;
        for (double d : depths) {
            const double y = m.y(d);
            // Going down, a mark closer than one text line to the last one kept is dropped with
            // its label. With a height of 14, marks at 10, 20 and 26 keep 10 and 26. The starting
            // value lets the first mark through.
            if (y - last < fm.height()) continue;
            last = y;
            p.drawLine(out.plot.left() - 4, whole(y), out.plot.left() - 1, whole(y));
            const QString t = base::format_number(d, QStringLiteral("0"));
            p.drawText(
                QPointF(out.plot.left() - 6 - fm.horizontalAdvance(t), y + fm.ascent() / 2.0 - 1),
                t);
        }
        p.save();
        // Moves the origin to the middle of the left edge and turns it, so the title reads upwards
        // and half its width centres it. The restore below is needed for the site marks to land in
        // image pixels again.
        p.translate(fm.ascent(), out.plot.center().y());
        p.rotate(-90);
        const QString title = QStringLiteral("Depth (m)");
        p.drawText(QPointF(-fm.horizontalAdvance(title) / 2.0, 0), title);
        p.restore();
    }

    // The sites, on the surface.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    for (double offset : site_offsets) {
        // Sites beyond the section's ends have no surface to stand on and are left out.
        if (offset < section.left || offset > section.right) continue;
        const double x = m.x(offset);
        QPolygonF tri;
        tri << QPointF(x - 3.5, out.plot.top() - 8) << QPointF(x + 3.5, out.plot.top() - 8)
            << QPointF(x, out.plot.top() - 1);
        p.drawPolygon(tri);
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Room above the bar for the unit text: with this height the top of the unit's line falls
    // level with the top of the plot.
    const int title = fm.height() + fm.ascent() / 2 + 2;
    const QRect bar(out.plot.right() + 12, out.plot.top() + title, bar_w,
                    out.plot.height() - title);
    out.bar_marks = draw_colour_bar(p, palette, limits, bar);
    return out;
}

int misfit_caption_height(const QFont& font) { return QFontMetrics(font).height() + 2; }

// The boxes come with pixel positions and colour entries already worked out, so they must have
// been laid out for this size and below the caption strip.
QImage draw_misfit_picture(const std::vector<occam::MisfitBox>& boxes,
                           const occam::ModelPalette& palette, const QSize& size,
                           const QString& caption, const QFont& font) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    const QFontMetrics fm(font);
    p.setPen(kText);
    p.drawText(QPointF(2, fm.ascent() + 1), caption);

    // The legend: misfits -6 to 6 across a short bar, at the right.
    const QString low = QStringLiteral("-6"), high = QStringLiteral("+6");
    const int bar_w = std::min(120, size.width() / 4);
    const int right = size.width() - 4 - fm.horizontalAdvance(high) - 4;
    const QRect bar(right - bar_w, 3, bar_w, fm.height() - 4);
    // The legend is left out when it would run into the caption. With a caption of 200 pixels and
    // a low label of 12, the bar must start beyond 224.
    if (bar.left() > fm.horizontalAdvance(caption) + fm.horizontalAdvance(low) + 12) {
        for (int x = bar.left(); x <= bar.right(); ++x) {
            // The first column stands for -6 and the last for +6; in a bar 120 wide, column 119
            // gives -6 + 12. A bar of one column divides by 1 instead of 0.
            const double misfit = -6.0 + 12.0 * (x - bar.left()) / std::max(1, bar.width() - 1);
            p.setPen(
                palette_colour(palette, occam::misfit_colour_index(static_cast<float>(misfit))));
            p.drawLine(x, bar.top(), x, bar.bottom());
        }
        p.setPen(kText);
        p.drawText(QPointF(bar.left() - 4 - fm.horizontalAdvance(low), fm.ascent() + 1), low);
        p.drawText(QPointF(bar.right() + 4, fm.ascent() + 1), high);
    }

    for (const occam::MisfitBox& b : boxes) {
        const QRect r(QPoint(whole(b.left), whole(b.top)),
                      QPoint(whole(b.right) - 1, whole(b.bottom) - 1));
        p.fillRect(r, palette_colour(palette, b.colour_index));
    }
    return image;
}

}  // namespace occam
