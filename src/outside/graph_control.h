// The graph control every display draws with: a QWidget over QCustomPlot
// with the operations, properties and events the displays rely on.
//
// Data come as a GraphDataArray: rows of values, point 0 of each row saying
// what the row is (1 an X row, 0 a Y row belonging to the nearest X row
// above it), values at points 1..n, -1E32 (the `datanull` mark) not drawn.
// Each X row opens a group; the Y rows under it are series 1, 2, ... of
// that group. Point symbols are addressed by overall series number (the
// order of the Y rows, from 1) and point (from 1).
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <map>
#include <tuple>
#include <vector>

class QCustomPlot;
class QMouseEvent;

namespace outside {

using GraphDataArray = std::vector<std::vector<double>>;  // [row][point]
using PointSymbolArray = std::vector<std::vector<int>>;   // [series][point], index 0 unused

// Marker codes of the symbol array.
enum PointSymbolCode : int {
    kSymbolUsed = 1,
    kSymbolMasked = 2,
    // 3..7: frequency symbols of the profile graphs; k + 2: further merged
    // records; negative: neighbouring stations by their position on the line.
};

constexpr double kAutoLimit = -99999.0;  // an axis limit of this value is automatic

class GraphControl : public QWidget {
    Q_OBJECT
  public:
    explicit GraphControl(QWidget* parent = nullptr, int index = 0);
    ~GraphControl() override;

    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    // ---- design values -----------------------------------------------------
    int charttype = 1;
    bool displayaxes = false;
    bool plotpoints = true;
    double datanull = -1e32;
    int markersize = 35;  // in the old control's units; scaled to pixels
    long backcolor = 16777215;
    bool dozoom = false;
    double xaxiscutoff = 0.0;     // on a log X axis, values below it are not drawn
    void setXAxisType(int type);  // 0 linear, 1 logarithmic (base 10)
    void setYAxisType(int type);
    int xaxistype() const { return xaxistype_; }
    int yaxistype() const { return yaxistype_; }

    // ---- limits and ticks (data units; kAutoLimit = automatic) ------------
    float xaxismin = static_cast<float>(kAutoLimit);
    float xaxismax = static_cast<float>(kAutoLimit);
    float yaxismin = static_cast<float>(kAutoLimit);
    float yaxismax = static_cast<float>(kAutoLimit);
    float XAxisStep = 0.0f;  // 0: automatic tick spacing
    float YAxisStep = 0.0f;

    // ---- operations ----------------------------------------------------------
    void ClearGraph();
    void SetGraphData(const GraphDataArray& data);
    void SetPointSymbols(const PointSymbolArray& symbols);
    // colour -1: the control's own colour for the series; style 1 line and
    // points, 2 points only, 3 line only.
    void SetSeriesStyle(int group, int series, long colour, const QString& label = QString(),
                        int reserved1 = 0, int reserved2 = 1, int style = 1);
    void Redraw();
    void ClearLines();
    void AddLine(float x1, float y1, float x2, float y2, long colour, int width = 1);
    void setPointHighlight(int group, int series, int point, bool on);
    bool PointHighlight(int group, int series, int point) const;

    // ---- what is held, for callers and tests ---------------------------------
    const GraphDataArray& graphData() const { return data_; }
    const PointSymbolArray& pointSymbols() const { return symbols_; }
    int groupCount() const;
    int seriesCount(int group) const;
    // Overall series number (from 1) of (group, series in group), or 0.
    int overallSeries(int group, int series) const;
    // X and Y values of a series, missing values included.
    std::vector<double> seriesX(int group, int series) const;
    std::vector<double> seriesY(int group, int series) const;
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Number of points that the last Redraw actually drew (missing and
    // out-of-axis values left out).
    int drawnPointCount() const { return drawn_points_; }
    QColor seriesColor(int group, int series) const;
    // Axis ranges in force after the last Redraw.
    double xRangeLower() const;
    double xRangeUpper() const;
    double yRangeLower() const;
    double yRangeUpper() const;

    // Screen position of a data point (pixels in this widget), for tests.
    QPoint pixelOf(double x, double y) const;
    // Data coordinates of a pixel position.
    QPointF dataAt(const QPoint& pixel) const;

    QCustomPlot* plot() const { return plot_; }

  signals:
    void GraphClicked(int index);
    void CursorMoved(int index, int unused1, int unused2, int unused3, int unused4,
                     long outside_plot, float x, float y);
    void PointClicked(int index, int group, int series, int point);

  private:
    struct SeriesRef {
        int group = 0;
        int series = 0;  // within group
        int x_row = -1;
        int y_row = -1;
    };
    struct Style {
        long colour = -1;
        QString label;
        int style = 1;
    };
    struct Line {
        float x1, y1, x2, y2;
        long colour;
        int width;
    };

    void rebuildSeries();
    // The state a full redraw was made for: the data, symbols, styles and
    // highlights (dirty flag) and the public settings read at each redraw.
    struct View {
        float xmin, xmax, ymin, ymax, xstep, ystep;
        long backcolor;
        int markersize, xtype, ytype;
        bool plotpoints;
        double datanull, cutoff;
        bool operator==(const View&) const = default;
    };
    View currentView() const;
    // Only the added lines: drawn again on their own layer over the plot.
    void drawLines();
    // A marker drawn once into a pixmap, which the plot then copies.
    QPixmap markerPixmap(int shape, const QColor& pen, bool filled, double size);
    bool drawable(double v, bool is_x) const;
    QColor defaultColor(int overall) const;
    // The nearest drawn point to a pixel position within a few pixels.
    bool hitPoint(const QPoint& pos, int& group, int& series, int& point) const;
    void handleMouseMove(QMouseEvent* e);
    void handleMousePress(QMouseEvent* e);

    int index_ = 0;
    int xaxistype_ = 0;
    int yaxistype_ = 0;
    GraphDataArray data_;
    PointSymbolArray symbols_;
    std::vector<SeriesRef> series_;  // overall order
    std::map<std::pair<int, int>, Style> styles_;
    std::vector<Line> lines_;
    std::map<std::tuple<int, int, int>, bool> highlight_;
    int drawn_points_ = 0;
    bool content_dirty_ = true;
    bool drawn_ = false;
    View last_view_{};
    std::map<std::tuple<int, QRgb, bool, int>, QPixmap> markers_;
    QCustomPlot* plot_ = nullptr;
};

}  // namespace outside
