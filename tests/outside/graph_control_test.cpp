/*
 * Drives the graph control and its companion widgets and reads the result back from their state.
 * The graph tests load data, call Redraw and then query the underlying plot, or send it mouse
 * events and read the emitted signals through spies. Redraw comes before any data point is turned
 * into a pixel, since the axis ranges must be settled by then. The picture box, resizer and
 * splitter tests compare colours, geometries and sizes with values worked out by hand.
 */
#include "outside/graph_control.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QSignalSpy>
#include <QTest>

#include "outside/control_resizer.h"
#include "outside/picture_box.h"
#include "outside/splitter.h"

using namespace outside;

namespace {

// Marks a missing value in a data row; such a point is not drawn but still keeps its place in the
// numbering.
constexpr double M = -1e32;

// A log-log sounding in the pair layout: group 1 = (frequency, rho).
GraphDataArray sounding() { return {{1, 1000, 100, 10, 1, 0.1}, {0, 50, 80, M, 120, 200}}; }

// A visible control with index 3, the number its signals carry first, and both axes logarithmic.
// It is sized and shown so that pixel positions and mouse events have a real layout to work with.
struct Shown {
    GraphControl g{nullptr, 3};
    Shown() {
        g.resize(400, 300);
        g.setXAxisType(1);
        g.setYAxisType(1);
        g.xaxiscutoff = 0.001;
        g.show();
    }
};

}  // namespace

TEST(GraphControl, GroupsAndSeriesFollowTheRowKinds) {
    GraphControl g;
    // Shared X: one X row, three Y rows -> group 1, series 1..3.
    g.SetGraphData({{1, 1, 2, 3}, {0, 5, 6, 7}, {0, 8, 9, 10}, {0, 1, 1, 1}});
    // The first element of a row is its kind, 1 for X and 0 for Y, and the values start at index
    // 1. A new X row opens a new group.
    EXPECT_EQ(g.groupCount(), 1);
    EXPECT_EQ(g.seriesCount(1), 3);
    EXPECT_EQ(g.overallSeries(1, 3), 3);
    // Pairs: rows 2s-2 and 2s-1 -> group s, series 1.
    g.SetGraphData({{1, 1, 2}, {0, 3, 4}, {1, 5, 6}, {0, 7, 8}});
    EXPECT_EQ(g.groupCount(), 2);
    EXPECT_EQ(g.seriesCount(2), 1);
    // The overall number runs on across the groups: group 1 holds one series, so the first series
    // of group 2 is number 2.
    EXPECT_EQ(g.overallSeries(2, 1), 2);
    EXPECT_EQ(g.seriesY(2, 1), (std::vector<double>{7, 8}));
}

TEST(GraphControl, LogLogSeriesLeavesMissingAndNonPositiveValuesOut) {
    Shown s;
    GraphDataArray d = sounding();
    // Index 5 is the fifth point, as index 0 holds the row kind. 0.0001 lies under the cut-off of
    // 0.001 that Shown sets.
    d[0][5] = 0.0001;  // below the frequency cut-off
    s.g.SetGraphData(d);
    s.g.SetPointSymbols({{}, {0, 1, 2, 1, 1, 1}});
    s.g.SetSeriesStyle(1, 1, 255, "", 0, 1, 1);
    s.g.Redraw();
    // 5 points: one missing value, one below the cut-off.
    EXPECT_EQ(s.g.drawnPointCount(), 3);
    // Automatic limits on a log axis snap to whole decades around the data.
    EXPECT_DOUBLE_EQ(s.g.yRangeLower(), 10);
    // The drawn values are 50, 80 and 120, so the decades around them run from 10 to 1000; the
    // dropped 200 has no part in this.
    EXPECT_DOUBLE_EQ(s.g.yRangeUpper(), 1000);
    // Colours are numbers with red in the lowest byte, so 255 is pure red.
    EXPECT_EQ(s.g.seriesColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(s.g.plot()->xAxis->scaleType(), QCPAxis::stLogarithmic);
}

TEST(GraphControl, LimitsSetBeforeDataHoldAndReadBack) {
    Shown s;
    s.g.yaxismin = 1;
    s.g.yaxismax = 10000;
    s.g.SetGraphData(sounding());
    s.g.Redraw();
    // Redraw must not overwrite a limit that was set with an automatic one.
    EXPECT_FLOAT_EQ(s.g.yaxismin, 1);
    EXPECT_DOUBLE_EQ(s.g.yRangeLower(), 1);
    EXPECT_DOUBLE_EQ(s.g.yRangeUpper(), 10000);
}

TEST(GraphControl, AddedLinesAndClearing) {
    Shown s;
    s.g.SetGraphData(sounding());
    s.g.AddLine(10, 1, 10, 1000, 255, 1);
    s.g.Redraw();
    EXPECT_EQ(s.g.lineCount(), 1);
    // Lines are plot items, apart from the graphs that hold the data, so this count covers the
    // added lines alone.
    EXPECT_EQ(s.g.plot()->itemCount(), 1);
    s.g.ClearLines();
    s.g.Redraw();
    EXPECT_EQ(s.g.plot()->itemCount(), 0);
    s.g.ClearGraph();
    EXPECT_EQ(s.g.groupCount(), 0);
    EXPECT_TRUE(s.g.graphData().empty());
}

TEST(GraphControl, MovingOnlyTheLinesKeepsTheDrawnDataAndAnyOtherChangeRedrawsIt) {
    Shown s;
    s.g.SetGraphData(sounding());
    s.g.AddLine(10, 1, 10, 1000, 255, 1);
    s.g.Redraw();
    // Kept to compare identity: the same address later, together with no full replot, shows that
    // the data graph was not rebuilt.
    const QCPGraph* drawn = s.g.plot()->graph(0);
    // A marker moved: the data stay as drawn, the line is on its own layer
    // and only that layer is drawn again.
    QSignalSpy full_replots(s.g.plot(), &QCustomPlot::afterReplot);
    s.g.ClearLines();
    s.g.AddLine(100, 1, 100, 1000, 255, 1);
    s.g.Redraw();
    // A second Redraw with nothing changed must not cause a full replot either.
    s.g.Redraw();
    EXPECT_EQ(full_replots.count(), 0);
    EXPECT_EQ(s.g.plot()->graph(0), drawn);
    ASSERT_EQ(s.g.plot()->itemCount(), 1);
    EXPECT_EQ(s.g.plot()->item(0)->layer()->name(), "lines");
    auto* line = static_cast<QCPItemLine*>(s.g.plot()->item(0));
    EXPECT_DOUBLE_EQ(line->start->coords().x(), 100);
    // A limit set through its property, or new symbols, draw everything again.
    s.g.yaxismin = 5;
    s.g.Redraw();
    EXPECT_DOUBLE_EQ(s.g.yRangeLower(), 5);
    EXPECT_NE(s.g.plot()->graph(0), nullptr);
    // The image is taken out now, so the comparison below does not depend on this graph object
    // surviving the next Redraw.
    const QImage used = s.g.plot()->graph(1)->scatterStyle().pixmap().toImage();
    s.g.SetPointSymbols({{}, {0, 2, 2, 2, 2, 2}});
    s.g.Redraw();
    EXPECT_NE(s.g.plot()->graph(1)->scatterStyle().pixmap().toImage(), used);  // masked marker
}

TEST(GraphControl, ClickOnPointRaisesPointClickedElseGraphClicked) {
    Shown s;
    s.g.SetGraphData(sounding());
    s.g.Redraw();
    QSignalSpy points(&s.g, &GraphControl::PointClicked);
    QSignalSpy graphs(&s.g, &GraphControl::GraphClicked);

    // pixelOf answers in the control's coordinates while the click goes to the plot inside it,
    // hence the mapFrom. The missing third value still counts, which makes this point 4.
    const QPoint on = s.g.pixelOf(1, 120);  // point 4 of group 1
    QTest::mouseClick(s.g.plot(), Qt::LeftButton, {}, s.g.plot()->mapFrom(&s.g, on));
    ASSERT_EQ(points.count(), 1);
    EXPECT_EQ(points[0][0].toInt(), 3);  // the control's index first
    // After the control's index come group, series and point number, the last three counted from
    // 1.
    EXPECT_EQ(points[0][1].toInt(), 1);
    EXPECT_EQ(points[0][2].toInt(), 1);
    EXPECT_EQ(points[0][3].toInt(), 4);

    const QPoint off = s.g.pixelOf(1000, 900);  // far from any point
    QTest::mouseClick(s.g.plot(), Qt::LeftButton, {}, s.g.plot()->mapFrom(&s.g, off));
    EXPECT_EQ(points.count(), 1);
    ASSERT_EQ(graphs.count(), 1);
    EXPECT_EQ(graphs[0][0].toInt(), 3);
}

TEST(GraphControl, CursorMovedGivesDataUnitsAndOutsideFlag) {
    Shown s;
    s.g.SetGraphData(sounding());
    s.g.Redraw();
    QSignalSpy moved(&s.g, &GraphControl::CursorMoved);
    QMouseEvent inside(QEvent::MouseMove, QPointF(s.g.plot()->mapFrom(&s.g, s.g.pixelOf(10, 100))),
                       QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.g.plot(), &inside);
    // The pixel (1, 1) is in the corner of the plot, outside the axes, so argument 5 must be
    // non-zero. Inside, it is 0 and arguments 6 and 7 hold x and y.
    QMouseEvent outside(QEvent::MouseMove, QPointF(1, 1), QPointF(), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(s.g.plot(), &outside);
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved[0][5].toLongLong(), 0);
    EXPECT_NEAR(moved[0][6].toFloat(), 10, 0.5);  // one pixel on a decade axis
    EXPECT_NEAR(moved[0][7].toFloat(), 100, 5);
    EXPECT_NE(moved[1][5].toLongLong(), 0);
}

TEST(GraphControl, HighlightIsKeptPerPoint) {
    GraphControl g;
    g.setPointHighlight(1, 2, 3, true);
    EXPECT_TRUE(g.PointHighlight(1, 2, 3));
    EXPECT_FALSE(g.PointHighlight(1, 2, 4));
    g.setPointHighlight(1, 2, 3, false);
    EXPECT_FALSE(g.PointHighlight(1, 2, 3));
}

TEST(PictureBox, DrawingPersistsInTwipsUntilCleared) {
    PictureBox p;
    p.resize(100, 50);
    p.setDrawWidth(1);
    // Coordinates are in twips, 15 to the pixel, which also makes the 100 pixel width read as 1500
    // below.
    p.PSet(15 * 10, 15 * 20, 255);  // pixel (10, 20), red
    EXPECT_EQ(p.pixelColor(10, 20), QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(p.ScaleWidth(), 1500);
    p.resize(200, 100);  // growing keeps what was drawn
    EXPECT_EQ(p.pixelColor(10, 20), QColor(255, 0, 0));
    p.Cls();
    EXPECT_EQ(p.pixelColor(10, 20), QColor(255, 255, 255));
}

TEST(ControlResizer, ScalesHandPlacedControlsFromTheReference) {
    QWidget w;
    w.resize(400, 200);
    auto* a = new QWidget(&w);
    a->setGeometry(40, 20, 100, 50);
    auto* inner = new QWidget(a);
    inner->setGeometry(10, 10, 20, 20);
    ControlResizer r(&w);
    // The capture fixes the reference of 400 by 200, so it must come before the resize.
    r.CaptureLayout();
    w.resize(800, 100);
    r.ResizeControls();
    // The width doubles and the height halves, so (40, 20, 100, 50) becomes (80, 10, 200, 25). The
    // nested widget scales by the same factors within its parent.
    EXPECT_EQ(a->geometry(), QRect(80, 10, 200, 25));
    EXPECT_EQ(inner->geometry(), QRect(20, 5, 40, 10));
}

TEST(ControlResizer, LeavesTheContentsOfAnOwnerThatPlacesThemItself) {
    QWidget w;
    w.resize(400, 200);
    auto* owner = new QWidget(&w);
    owner->setGeometry(0, 0, 400, 200);
    auto* panel = new QWidget(owner);
    panel->setGeometry(10, 10, 100, 50);
    auto* inner = new QWidget(panel);
    inner->setGeometry(5, 5, 20, 20);
    ControlResizer r(&w);
    // The owner itself still scales; what it contains is left alone at any depth, as the panel and
    // the widget inside it show.
    r.LeaveChildrenAlone(owner);
    r.CaptureLayout();
    // The owner's own handling places its contents after the capture.
    panel->setGeometry(20, 20, 300, 150);
    w.resize(800, 100);
    r.ResizeControls();
    EXPECT_EQ(owner->geometry(), QRect(0, 0, 800, 100));
    EXPECT_EQ(panel->geometry(), QRect(20, 20, 300, 150));
    EXPECT_EQ(inner->geometry(), QRect(5, 5, 20, 20));
}

TEST(Splitter, KeepsItsRatioAndReportsUserMoves) {
    Splitter sp(2, 100, 0.45);
    sp.setPanes(new QWidget, new QWidget);
    // Adding the handle's width leaves exactly 400 pixels for the two panes, so the first gets
    // 0.45 * 400 = 180.
    sp.resize(300, 400 + sp.handleWidth());
    sp.show();
    EXPECT_NEAR(sp.sizes()[0], 180, 1);
    QSignalSpy moved(&sp, &Splitter::SplitterMoved);
    // Emitting Qt's own signal stands in for a drag of the handle.
    emit sp.splitterMoved(100, 1);
    EXPECT_EQ(moved.count(), 1);
}
