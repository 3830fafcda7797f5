// The busy pointer of the window system (a program with windows only).
#pragma once

namespace outside {

// Busy (hourglass) pointer over the whole application, and back.
void set_busy_pointer(bool busy);

}  // namespace outside
