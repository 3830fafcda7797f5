/*
 * Queues message texts while a depth counter is above 0 and shows them together when the outermost
 * hold ends.
 */
#include "gui/displays/messages.h"

#include "outside/dialogs.h"

namespace displays {

namespace {

int hold_depth = 0;
QStringList held;

void end_hold() {
    if (--hold_depth > 0) return;
    QStringList texts;
    // Emptied before showing, so texts already taken cannot be shown a second time by a later
    // hold.
    texts.swap(held);
    outside::show_messages(texts);
}

}  // namespace

void holding_messages(const std::function<void()>& work) {
    ++hold_depth;
    try {
        work();
    } catch (...) {
        end_hold();
        throw;
    }
    end_hold();
}

void tell(const QStringList& texts) {
    if (hold_depth > 0)
        held << texts;
    else
        outside::show_messages(texts);
}

}  // namespace displays
