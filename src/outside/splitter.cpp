/*
 * Holds two panes at a share that survives resizing: a drag updates ratio_, and a resize applies
 * it again, so rounding to whole pixels does not build up.
 */
#include "outside/splitter.h"

#include "outside/units.h"

namespace outside {

Splitter::Splitter(int orientation, int bar_twips, double ratio, QWidget* parent)
    : QSplitter(orientation == 2 ? Qt::Vertical : Qt::Horizontal, parent), ratio_(ratio) {
    setHandleWidth(std::max(2, twips_to_pixels(bar_twips)));
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
        const QList<int> s = sizes();
        const int total = s.size() >= 2 ? s[0] + s[1] : 0;
        if (total > 0) ratio_ = static_cast<double>(s[0]) / total;
        emit SplitterMoved();
    });
}

void Splitter::setPanes(QWidget* first, QWidget* second) {
    addWidget(first);
    addWidget(second);
    setRatio(ratio_);
}

double Splitter::ratio() const { return ratio_; }

void Splitter::setRatio(double ratio) {
    ratio_ = ratio;
    const int total = (orientation() == Qt::Vertical ? height() : width()) - handleWidth();
    // Without two panes or any room the ratio is just kept; setPanes or a later resize applies it.
    if (count() < 2 || total <= 0) return;
    // A width of 804 with a bar of 4 leaves 800; a ratio of 0.3 then gives 240 and 560.
    const int first = static_cast<int>(total * ratio_ + 0.5);
    setSizes({first, total - first});
}

void Splitter::resizeEvent(QResizeEvent* e) {
    QSplitter::resizeEvent(e);
    setRatio(ratio_);
}

}  // namespace outside
