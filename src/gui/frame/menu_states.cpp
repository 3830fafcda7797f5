#include "gui/frame/menu_states.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace frame {

namespace {

void record(const QList<QAction*>& actions, std::vector<std::pair<QPointer<QAction>, bool>>& out,
            int depth) {
    for (QAction* a : actions) {
        out.emplace_back(a, a->isEnabled());
        // A menu never holds itself; the depth bounds any other loop.
        if (a->menu() && depth < 16) record(a->menu()->actions(), out, depth + 1);
    }
}

}  // namespace

MenuStates::MenuStates(const QWidget* holder) {
    if (holder) record(holder->actions(), states_, 0);
}

void MenuStates::restore() const {
    for (const auto& [action, enabled] : states_)
        if (action) action->setEnabled(enabled);
}

}  // namespace frame
