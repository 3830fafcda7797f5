/*
 * Keeps rows of numbers, series styles, point symbols and added lines, and turns them into graphs
 * on a QCustomPlot. The setters only store what they are given; the picture follows at the next
 * Redraw. SetGraphData also has rebuildSeries split the rows into series, a list of row indices
 * that drawing, hit testing and the value accessors share. Redraw compares the dirty flag and a
 * snapshot of the public settings with the last drawing: if neither changed, it redraws the added
 * lines alone. Mouse events of the inner plot come back as signals carrying this control's index.
 */
#include "outside/graph_control.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "outside/colors.h"

namespace outside {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Picked by number and reused in a circle: with twelve entries, overall series 13 has the colour
// of series 1 again.
const QColor kPalette[] = {
    QColor(0, 0, 255),   QColor(255, 0, 0),  QColor(0, 128, 0),   QColor(255, 0, 255),
    QColor(0, 160, 160), QColor(128, 64, 0), QColor(255, 128, 0), QColor(128, 0, 128),
    QColor(64, 64, 64),  QColor(0, 200, 0),  QColor(0, 0, 128),   QColor(160, 160, 0),
};
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

// Negative codes are taken out first, so the default branch gets only codes of 8 and above. Codes
// 0, 1 and 3 share the disc.
QCPScatterStyle::ScatterShape shape_for(int code) {
    if (code < 0) return QCPScatterStyle::ssCircle;
    switch (code) {
        case 0:
        case 1:
            return QCPScatterStyle::ssDisc;
        case 2:
            return QCPScatterStyle::ssCross;
        case 3:
            return QCPScatterStyle::ssDisc;
        case 4:
            return QCPScatterStyle::ssSquare;
        case 5:
            return QCPScatterStyle::ssTriangle;
        case 6:
            return QCPScatterStyle::ssDiamond;
        case 7:
            return QCPScatterStyle::ssTriangleInverted;
        default:
            return QCPScatterStyle::ssStar;
    }
}

}  // namespace

GraphControl::GraphControl(QWidget* parent, int index) : QWidget(parent), index_(index) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    plot_ = new QCustomPlot(this);
    layout->addWidget(plot_);
    plot_->setBackground(color_from_packed(backcolor));
    // Qt sends move events with no button held only to widgets that track the mouse, and
    // CursorMoved depends on them.
    plot_->setMouseTracking(true);
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    // No legend is shown: the graphs of a redraw make no legend items.
    plot_->setAutoAddPlottableToLegend(false);
    // Added lines live on a layer of their own, so that moving them (the
    // station marker of the profiles) redraws them alone. It is the top
    // layer and the overlay (nothing of ours draws there) shares the main
    // buffer, so a plot keeps two paint buffers: each resize makes them anew.
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    plot_->addLayer(QStringLiteral("lines"), plot_->layer(QStringLiteral("overlay")),
                    QCustomPlot::limAbove);
    plot_->layer(QStringLiteral("lines"))->setMode(QCPLayer::lmBuffered);
    // The plot fills the whole widget and receives the mouse events itself, so they are taken from
    // its signals.
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { handleMouseMove(e); });
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { handleMousePress(e); });
}

GraphControl::~GraphControl() = default;

void GraphControl::setXAxisType(int type) {
    xaxistype_ = type;
    content_dirty_ = true;
}
void GraphControl::setYAxisType(int type) {
    yaxistype_ = type;
    content_dirty_ = true;
}

// Forgets styles, symbols and highlights together with the data, but leaves the axis limits, axis
// types and other public settings in force. The marker pixmaps also stay, as their key does not
// depend on the data.
void GraphControl::ClearGraph() {
    content_dirty_ = true;
    data_.clear();
    symbols_.clear();
    series_.clear();
    styles_.clear();
    lines_.clear();
    highlight_.clear();
    plot_->clearGraphs();
    plot_->clearItems();
}

// The series list holds indices into data_, so it must be rebuilt whenever data_ is replaced.
// Styles, symbols and highlights are kept and apply to whatever series and points now carry the
// same numbers.
void GraphControl::SetGraphData(const GraphDataArray& data) {
    data_ = data;
    rebuildSeries();
    content_dirty_ = true;
}

void GraphControl::SetPointSymbols(const PointSymbolArray& symbols) {
    symbols_ = symbols;
    content_dirty_ = true;
}

// Styles are looked up by number at drawing time, so this may be called before or after
// SetGraphData. A second call for the same series replaces the first; the two unnamed numbers are
// ignored.
void GraphControl::SetSeriesStyle(int group, int series, long colour, const QString& label, int,
                                  int, int style) {
    styles_[{group, series}] = Style{colour, label, style};
    content_dirty_ = true;
}

void GraphControl::ClearLines() {
    // The items stay on the plot until the next Redraw places the new lines
    // on them (see drawLines).
    lines_.clear();
}

// Leaves content_dirty_ alone, as ClearLines does: moving a marker by ClearLines, AddLine and
// Redraw then takes Redraw's short path.
void GraphControl::AddLine(float x1, float y1, float x2, float y2, long colour, int width) {
    lines_.push_back(Line{x1, y1, x2, y2, colour, width});
}

// Only highlighted points have an entry. Switching one off must erase it, because PointHighlight
// tests for the key and not for the stored value.
void GraphControl::setPointHighlight(int group, int series, int point, bool on) {
    content_dirty_ = true;
    if (on)
        highlight_[{group, series, point}] = true;
    else
        highlight_.erase({group, series, point});
}

bool GraphControl::PointHighlight(int group, int series, int point) const {
    return highlight_.count({group, series, point}) > 0;
}

// Numbers groups and series from 1 in row order. If point 0 of five rows reads 1, 0, 0, 1, 0, the
// result is group 1 series 1 (X row 0, Y row 1), group 1 series 2 (rows 0 and 2) and group 2
// series 1 (rows 3 and 4). Empty rows are skipped, and so are Y rows that come before the first X
// row.
void GraphControl::rebuildSeries() {
    series_.clear();
    int group = 0;
    int in_group = 0;
    int x_row = -1;
    for (int r = 0; r < static_cast<int>(data_.size()); ++r) {
        const auto& row = data_[r];
        if (row.empty()) continue;
        if (std::lround(row[0]) == 1) {
            ++group;
            in_group = 0;
            x_row = r;
        } else if (x_row >= 0) {
            series_.push_back(SeriesRef{group, ++in_group, x_row, r});
        }
    }
}

// Gives the highest group number that has a Y row, so an X row at the end with no Y row under it
// is not counted.
int GraphControl::groupCount() const {
    int g = 0;
    for (const auto& s : series_) g = std::max(g, s.group);
    return g;
}

int GraphControl::seriesCount(int group) const {
    int n = 0;
    for (const auto& s : series_)
        if (s.group == group) ++n;
    return n;
}

// The result is the place in series_ plus one, which leaves 0 free for "no such series". Callers
// must test for 0 before they subtract one to index series_.
int GraphControl::overallSeries(int group, int series) const {
    for (size_t i = 0; i < series_.size(); ++i)
        if (series_[i].group == group && series_[i].series == series)
            return static_cast<int>(i) + 1;
    return 0;
}

// Point 0 is the row's kind and is dropped. Skipping it needs a row that is not empty, which
// rebuildSeries ensures for each row it lists.
std::vector<double> GraphControl::seriesX(int group, int series) const {
    const int o = overallSeries(group, series);
    if (!o) return {};
    const auto& row = data_[series_[o - 1].x_row];
    return std::vector<double>(row.begin() + 1, row.end());
}

std::vector<double> GraphControl::seriesY(int group, int series) const {
    const int o = overallSeries(group, series);
    if (!o) return {};
    const auto& row = data_[series_[o - 1].y_row];
    return std::vector<double>(row.begin() + 1, row.end());
}

// One test for drawing and for hit testing, so a point that was left out cannot be clicked. The
// -1e31 bound also catches a missing mark that passed through a float and no longer equals
// datanull exactly. A logarithmic axis has no place for zero or negative values; the cutoff
// applies to X alone, and only when it is positive.
bool GraphControl::drawable(double v, bool is_x) const {
    if (!std::isfinite(v) || v == datanull || v <= -1e31) return false;
    const int type = is_x ? xaxistype_ : yaxistype_;
    if (type == 1) {
        if (v <= 0) return false;
        if (is_x && xaxiscutoff > 0 && v < xaxiscutoff) return false;
    }
    return true;
}

// An unknown series arrives as 0 and is raised to 1, which keeps the palette index from going
// negative.
QColor GraphControl::defaultColor(int overall) const {
    return kPalette[(std::max(overall, 1) - 1) % kPaletteSize];
}

QColor GraphControl::seriesColor(int group, int series) const {
    auto it = styles_.find({group, series});
    if (it != styles_.end() && it->second.colour >= 0) return color_from_packed(it->second.colour);
    return defaultColor(overallSeries(group, series));
}

// The values must stand in the order of View's fields. A public setting that Redraw reads has to
// be listed here, or changing it alone would leave the old picture on screen.
GraphControl::View GraphControl::currentView() const {
    return View{xaxismin,   xaxismax,   yaxismin,   yaxismax,   XAxisStep, YAxisStep,  backcolor,
                markersize, xaxistype_, yaxistype_, plotpoints, datanull,  xaxiscutoff};
}

void GraphControl::drawLines() {
    // The items on the plot are reused: adding or removing one marks every
    // buffer of the plot for a full redraw, which would make each move of a
    // marker line (and each resize of a panel) draw all the data again.
    const int wanted = static_cast<int>(lines_.size());
    while (plot_->itemCount() > wanted) plot_->removeItem(plot_->itemCount() - 1);
    for (int i = 0; i < wanted; ++i) {
        const Line& l = lines_[static_cast<size_t>(i)];
        // Line i is shown by item i. New items go to the end of the plot's list, so the two orders
        // stay in step; the plot owns the items.
        auto* item = i < plot_->itemCount() ? qobject_cast<QCPItemLine*>(plot_->item(i)) : nullptr;
        if (!item) {
            item = new QCPItemLine(plot_);
            item->setLayer(QStringLiteral("lines"));
        }
        item->start->setCoords(l.x1, l.y1);
        item->end->setCoords(l.x2, l.y2);
        item->setPen(QPen(color_from_packed(l.colour), std::max(1, l.width)));
    }
}

// The key holds the size in tenths of a pixel, so sizes that round to the same tenth share a
// pixmap. At the default markersize of 35 the size is 5.83: the key gets 58 and the side is 6 + 4
// = 10 pixels. The four extra pixels leave room around the shape for the width of its outline.
QPixmap GraphControl::markerPixmap(int shape, const QColor& pen, bool filled, double size) {
    const auto key = std::make_tuple(shape, pen.rgba(), filled, qRound(size * 10));
    if (auto it = markers_.find(key); it != markers_.end()) return it->second;
    const int side = static_cast<int>(std::ceil(size)) + 4;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // that is copied into the cache.
        QCPPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QCPScatterStyle style(static_cast<QCPScatterStyle::ScatterShape>(shape), QPen(pen, 1.2),
                              filled ? QBrush(pen) : QBrush(Qt::NoBrush), size);
        style.applyTo(&p, QPen(pen, 1.2));
        style.drawShape(&p, side / 2.0, side / 2.0);
    }
    markers_.emplace(key, pm);
    return pm;
}

// Draws everything again only when the content or a setting changed since the last full drawing.
// Otherwise the graphs stay as they are and only the layer of added lines is painted.
void GraphControl::Redraw() {
    const View view = currentView();
    if (!content_dirty_ && drawn_ && view == last_view_) {
        drawLines();
        plot_->layer(QStringLiteral("lines"))->replot();
        return;
    }
    content_dirty_ = false;
    drawn_ = true;
    last_view_ = view;
    // Graphs and items are built anew from the stored data. The line items come back through
    // drawLines near the end.
    plot_->clearGraphs();
    plot_->clearItems();
    plot_->setBackground(color_from_packed(backcolor));
    drawn_points_ = 0;

    // The default 35 gives about 5.8 pixels; a markersize of 18 or less gives the minimum of 3.
    const double marker_px = std::max(3.0, markersize / 6.0);
    // Starts with the lower limit above the upper one. If no point is drawn it stays that way,
    // which auto_range takes as the sign of an empty graph.
    double xmin = std::numeric_limits<double>::max(), xmax = -xmin;
    double ymin = xmin, ymax = -xmin;

    for (size_t si = 0; si < series_.size(); ++si) {
        const SeriesRef& s = series_[si];
        const auto& xr = data_[s.x_row];
        const auto& yr = data_[s.y_row];
        // Point 0 is not a value, hence the minus one. With rows of unequal length only the points
        // present in both are used.
        const int n = static_cast<int>(std::min(xr.size(), yr.size())) - 1;
        const int overall = static_cast<int>(si) + 1;
        const QColor colour = seriesColor(s.group, s.series);
        int style = 1;
        if (auto it = styles_.find({s.group, s.series}); it != styles_.end())
            style = it->second.style;

        // The line's points: a missing X leaves the point out, a missing Y
        // (a NaN value) breaks the line there.
        QVector<double> kx, ky;
        // A graph has a single scatter style, so points are gathered by symbol code and each code
        // gets a graph of its own.
        std::map<int, std::pair<QVector<double>, QVector<double>>> by_symbol;
        QVector<double> hx, hy;
        for (int p = 1; p <= n; ++p) {
            const double x = xr[p], y = yr[p];
            const bool x_ok = drawable(x, true);
            const bool ok = x_ok && drawable(y, false);
            if (x_ok) {
                kx.push_back(x);
                ky.push_back(ok ? y : kNaN);
            }
            if (!ok) continue;
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
            int code = 1;
            // Both indices count from 1, so index 0 of the symbol array is not read. A point
            // without an entry keeps code 1, the plain marker.
            if (overall < static_cast<int>(symbols_.size()) &&
                p < static_cast<int>(symbols_[overall].size()))
                code = symbols_[overall][p];
            by_symbol[code].first.push_back(x);
            by_symbol[code].second.push_back(y);
            ++drawn_points_;
            if (PointHighlight(s.group, s.series, p)) {
                hx.push_back(x);
                hy.push_back(y);
            }
        }

        if (style != 2) {
            QCPGraph* g = plot_->addGraph();
            // The last argument promises that X is already in ascending order, so QCustomPlot does
            // not sort. The marker graphs below make no such promise and are sorted.
            g->setData(kx, ky, true);
            g->setPen(QPen(colour, 1));
            g->setLineStyle(QCPGraph::lsLine);
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
            if (auto it = styles_.find({s.group, s.series}); it != styles_.end())
                g->setName(it->second.label);
        }
        if (plotpoints && style != 3) {
            for (auto& [code, xy] : by_symbol) {
                QColor c = colour;
                // Code -1 takes the first palette colour and -2 the second; -13 is back at the
                // first.
                if (code < 0) c = kPalette[(-code - 1) % kPaletteSize];
                if (code == 2) c = QColor(128, 128, 128);
                QCPGraph* g = plot_->addGraph();
                g->setData(xy.first, xy.second);
                g->setLineStyle(QCPGraph::lsNone);
                // Masked points and those with negative codes are drawn as outlines only.
                const bool filled = code != 2 && code >= 0;
                g->setScatterStyle(
                    QCPScatterStyle(markerPixmap(shape_for(code), c, filled, marker_px)));
            }
        }
        // Added after the markers so that the rings lie over them, at twice their size. They
        // appear whatever the style or plotpoints says.
        if (!hx.isEmpty()) {
            QCPGraph* g = plot_->addGraph();
            g->setData(hx, hy);
            g->setLineStyle(QCPGraph::lsNone);
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red, 2),
                                               QBrush(Qt::NoBrush), marker_px * 2));
        }
    }

    // Axis types and ranges.
    auto setup_axis = [](QCPAxis* axis, int type, double step) {
        // A logarithmic axis puts its ticks at powers of ten and ignores the step.
        if (type == 1) {
            axis->setScaleType(QCPAxis::stLogarithmic);
            axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
            axis->setNumberFormat(QStringLiteral("eb"));
            axis->setNumberPrecision(0);
        } else {
            axis->setScaleType(QCPAxis::stLinear);
            if (step > 0) {
                auto fixed = QSharedPointer<QCPAxisTickerFixed>(new QCPAxisTickerFixed);
                fixed->setTickStep(step);
                axis->setTicker(fixed);
            } else {
                axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
            }
            axis->setNumberFormat(QStringLiteral("gb"));
            axis->setNumberPrecision(6);
        }
    };
    setup_axis(plot_->xAxis, xaxistype_, XAxisStep);
    setup_axis(plot_->yAxis, yaxistype_, YAxisStep);

    // Logarithmic limits go out to whole decades: 3 to 250 becomes 1 to 1000, and a lone value of
    // 100 becomes 10 to 1000. Here lo is positive, since drawable turned away the rest. Linear
    // limits get a margin of 5 percent: 10 to 30 becomes 9 to 31.
    auto auto_range = [](double lo, double hi, int type) -> QCPRange {
        if (lo > hi) return type == 1 ? QCPRange(1, 10) : QCPRange(0, 1);
        if (type == 1) {
            double a = std::pow(10.0, std::floor(std::log10(lo)));
            double b = std::pow(10.0, std::ceil(std::log10(hi)));
            if (a == b) {
                a /= 10;
                b *= 10;
            }
            return QCPRange(a, b);
        }
        if (lo == hi) return QCPRange(lo - 1, hi + 1);
        const double m = 0.05 * (hi - lo);
        return QCPRange(lo - m, hi + m);
    };
    QCPRange xr = auto_range(xmin, xmax, xaxistype_);
    QCPRange yr = auto_range(ymin, ymax, yaxistype_);
    // Each limit is replaced on its own, so one end can be fixed while the other follows the data.
    if (xaxismin != static_cast<float>(kAutoLimit)) xr.lower = xaxismin;
    if (xaxismax != static_cast<float>(kAutoLimit)) xr.upper = xaxismax;
    if (yaxismin != static_cast<float>(kAutoLimit)) yr.lower = yaxismin;
    if (yaxismax != static_cast<float>(kAutoLimit)) yr.upper = yaxismax;
    // Must come after setup_axis: on a logarithmic axis QCustomPlot corrects a range that touches
    // zero, and it needs the scale type for that.
    plot_->xAxis->setRange(xr);
    plot_->yAxis->setRange(yr);
    // A logarithmic axis over less than two decades has few powers of ten
    // to label: its ticks show plain numbers instead.
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        if (axis->scaleType() != QCPAxis::stLogarithmic) continue;
        const QCPRange r = axis->range();
        // 1 to 50 has a ratio of 50 and gets plain numbers; 1 to 100 reaches the bound and keeps
        // powers of ten. Testing the lower limit first keeps the division from meeting zero.
        const bool narrow = r.lower > 0 && r.upper / r.lower < 100;
        axis->setNumberFormat(narrow ? QStringLiteral("gb") : QStringLiteral("eb"));
        axis->setNumberPrecision(narrow ? 3 : 0);
    }

    drawLines();
    plot_->replot();
}

double GraphControl::xRangeLower() const { return plot_->xAxis->range().lower; }
double GraphControl::xRangeUpper() const { return plot_->xAxis->range().upper; }
double GraphControl::yRangeLower() const { return plot_->yAxis->range().lower; }
double GraphControl::yRangeUpper() const { return plot_->yAxis->range().upper; }

// The axes give pixels within the plot, which are then moved into this widget's coordinates;
// dataAt goes the opposite way. Both use the ranges and layout the plot has at the moment of the
// call.
QPoint GraphControl::pixelOf(double x, double y) const {
    const QPoint inside(qRound(plot_->xAxis->coordToPixel(x)),
                        qRound(plot_->yAxis->coordToPixel(y)));
    return plot_->mapTo(const_cast<GraphControl*>(this), inside);
}

QPointF GraphControl::dataAt(const QPoint& pixel) const {
    const QPoint p = plot_->mapFrom(const_cast<GraphControl*>(this), pixel);
    return QPointF(plot_->xAxis->pixelToCoord(p.x()), plot_->yAxis->pixelToCoord(p.y()));
}

// Searches the stored data, not the graphs, so series drawn as a line only can be hit too. The
// position is in the plot's pixels. On a tie the earlier point wins, and the three results are
// left untouched when nothing is near.
bool GraphControl::hitPoint(const QPoint& pos, int& group, int& series, int& point) const {
    constexpr double kRadius = 6.0;
    // Squared distances are compared, which saves the root. The start value of 37 lets in a point
    // exactly 6 pixels away (36), while one 6 across and 1 down (37) is missed.
    double best = kRadius * kRadius + 1;
    bool found = false;
    for (const SeriesRef& s : series_) {
        const auto& xr = data_[s.x_row];
        const auto& yr = data_[s.y_row];
        const int n = static_cast<int>(std::min(xr.size(), yr.size())) - 1;
        for (int p = 1; p <= n; ++p) {
            if (!drawable(xr[p], true) || !drawable(yr[p], false)) continue;
            const double px = plot_->xAxis->coordToPixel(xr[p]);
            const double py = plot_->yAxis->coordToPixel(yr[p]);
            const double d = (px - pos.x()) * (px - pos.x()) + (py - pos.y()) * (py - pos.y());
            if (d < best) {
                best = d;
                group = s.group;
                series = s.series;
                point = p;
                found = true;
            }
        }
    }
    return found;
}

// The coordinates are sent even when the cursor is outside the axes; the sixth argument is then 1,
// and receivers have to check it.
void GraphControl::handleMouseMove(QMouseEvent* e) {
    const QPoint pos = e->pos();
    const bool inside = plot_->axisRect()->rect().contains(pos);
    const float x = static_cast<float>(plot_->xAxis->pixelToCoord(pos.x()));
    const float y = static_cast<float>(plot_->yAxis->pixelToCoord(pos.y()));
    emit CursorMoved(index_, 0, 0, 0, 0, inside ? 0 : 1, x, y);
}

// A left press emits exactly one signal: PointClicked if a point is near enough, GraphClicked
// otherwise.
void GraphControl::handleMousePress(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    int g = 0, s = 0, p = 0;
    if (hitPoint(e->pos(), g, s, p))
        emit PointClicked(index_, g, s, p);
    else
        emit GraphClicked(index_);
}

}  // namespace outside
