// The messages of the displays. While a station (or a sample rate) is being
// made current, a message waits until every graph shows what its label
// names: a box that came up halfway would stand over graphs of the station
// before.
#pragma once

#include <QStringList>
#include <functional>

namespace displays {

// Runs `work`, holding back the messages `tell` is given meanwhile, then
// shows them in order (also when `work` throws, before the exception goes
// on). Holds nest: the outermost one shows them.
void holding_messages(const std::function<void()>& work);

// Shows each text in a message box (OK only), or after the work that holds
// messages.
void tell(const QStringList& texts);

}  // namespace displays
