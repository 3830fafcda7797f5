// Scales a window's controls in proportion to the window's size relative to
// a captured reference layout.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace outside {

class ControlResizer {
  public:
    explicit ControlResizer(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    // Takes the present positions and sizes of the window's controls as the
    // reference layout.
    void CaptureLayout();
    // Moves and sizes the controls in proportion to the window's present size
    // relative to the reference.
    void ResizeControls();
    // The controls inside `owner` are placed by `owner`'s own resize
    // handling: the resizer scales `owner` and leaves its contents alone.
    void LeaveChildrenAlone(QWidget* owner) { owners_.push_back(owner); }

    bool hasLayout() const { return reference_.isValid(); }
    QSize referenceSize() const { return reference_; }

  private:
    struct Item {
        QPointer<QWidget> widget;
        QRect geometry;
    };
    QWidget* window_ = nullptr;
    QSize reference_;
    std::vector<Item> items_;
    std::vector<QPointer<QWidget>> owners_;
};

}  // namespace outside
