// A splitter of two panes with a bar the user drags; SplitterMoved is raised
// when a drag has moved the split.
#pragma once

#include <QSplitter>

namespace outside {

class Splitter : public QSplitter {
    Q_OBJECT
  public:
    // orientation 1: panes side by side; 2: one pane over the other.
    // bar_twips: the bar's thickness; ratio: the first pane's share.
    Splitter(int orientation, int bar_twips, double ratio, QWidget* parent = nullptr);

    void setPanes(QWidget* first, QWidget* second);
    double ratio() const;
    void setRatio(double ratio);

  signals:
    void SplitterMoved();

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    double ratio_;
};

}  // namespace outside
