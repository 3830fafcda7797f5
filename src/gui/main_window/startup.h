// The main window's Load event: the program's start-up.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

// Start-up, in order: debug level 0; the resizer takes the design layout;
// the version label; the environment; the preferences (which may resize
// the window); display defaults; the window's size recorded; room for the
// undo stack; the rho+ settings; the window brought to its no-survey state.
void Form_main_Load(frame::Form_main& form);

}  // namespace main_window
