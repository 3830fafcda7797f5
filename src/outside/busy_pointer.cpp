/*
 * Sets a wait cursor when no override cursor is up, and pops the whole override stack on the way
 * back, so one call with false ends any number of busy calls.
 */
#include "outside/busy_pointer.h"

#include <QApplication>
#include <QCursor>

namespace outside {

void set_busy_pointer(bool busy) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (busy) {
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

}  // namespace outside
