/*
 * Records the geometry of hand-placed controls once, then computes each later geometry from that
 * record and the window's present size. Working from the reference rather than the last result
 * keeps rounding errors from adding up over many resizes. Owners must be registered before
 * CaptureLayout, which is where their contents are skipped.
 */
#include "outside/control_resizer.h"

#include <QLayout>
#include <QSplitter>

namespace outside {

namespace {

// Controls placed by hand: not managed by a layout or a splitter.
bool placed_by_hand(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow()) return false;
    if (qobject_cast<QSplitter*>(parent)) return false;
    if (parent->layout() && parent->layout()->indexOf(w) >= 0) return false;
    return true;
}

}  // namespace

void ControlResizer::CaptureLayout() {
    items_.clear();
    if (!window_) return;
    reference_ = window_->size();
    auto inside_an_owner = [this](QWidget* w) {
        // The walk starts at the parent, so an owner itself is still recorded and scaled; what
        // lies inside it, at any depth, is not.
        for (QWidget* p = w->parentWidget(); p && p != window_; p = p->parentWidget())
            for (const auto& owner : owners_)
                if (owner == p) return true;
        return false;
    };
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        if (!placed_by_hand(w) || inside_an_owner(w)) continue;
        items_.push_back(Item{w, w->geometry()});
    }
}

void ControlResizer::ResizeControls() {
    if (!window_ || !reference_.isValid() || reference_.width() <= 0 || reference_.height() <= 0)
        return;
    // With a reference of 400 x 300 and a window now 600 x 300, fx is 1.5 and fy is 1: x 10
    // becomes 15 and width 80 becomes 120, while heights stay.
    const double fx = static_cast<double>(window_->width()) / reference_.width();
    const double fy = static_cast<double>(window_->height()) / reference_.height();
    for (const Item& it : items_) {
        // The guarded pointer turns null when a control is deleted after the capture.
        if (!it.widget) continue;
        const QRect& g = it.geometry;
        it.widget->setGeometry(qRound(g.x() * fx), qRound(g.y() * fy),
                               std::max(1, qRound(g.width() * fx)),
                               std::max(1, qRound(g.height() * fy)));
    }
}

}  // namespace outside
