// The enabled state of every entry of a window's menus, kept to be put back
// after work that switches menus off for a while: re-enabling a menu bar
// also enables each submenu under it, also those the program had switched
// off.
#pragma once

#include <QPointer>
#include <utility>
#include <vector>

class QAction;
class QWidget;

namespace frame {

class MenuStates {
  public:
    // Records the entries of `holder` (a menu bar or a menu), the entries of
    // its submenus included.
    explicit MenuStates(const QWidget* holder);
    // Enables or disables each recorded entry that still exists as it was.
    void restore() const;

  private:
    std::vector<std::pair<QPointer<QAction>, bool>> states_;
};

}  // namespace frame
