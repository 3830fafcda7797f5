// Handlers of the main window's own events and of its window-level menu
// commands, and the connection of the form's signals to them.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

// Connects the form's events to the handlers of this folder.
void connect_form_main_handlers(frame::Form_main& form);

// Window resized: nothing while minimised or busy; otherwise the resizer
// scales the controls and the new size is recorded for the preferences.
// Disables the menu items and buttons whose work the program does not do
// yet, so that none of them shows enabled and does nothing.
void disable_commands_not_built(frame::Form_main& form);

void Form_main_Resize();
// A splitter was moved: the re-layout timer starts (100 ms, one shot).
void Splitter_profile_SplitterMoved();
void Splitter_map_SplitterMoved();
// The re-layout timer: stops, and the present layout becomes the
// resizer's reference, so that later window resizes keep the user's split.
void Timer_resizer_Timer();

// Help > What's New: shows the What's New window modally.
void menu_whats_new_Click();
// File > Exit: closes the main window as its close button does.
void menu_exit_Click();
// The main window is about to close: the open survey is closed first, so
// that it is one whole file again. When that fails the user is told and
// `cancel` keeps the window open.
void Form_main_QueryUnload(bool& cancel);
// The "Plan" button: hides the raw-data panel over the site map.
void Command_show_plan_Click();

// The panels lay their children out again whenever their size changes.
void Picture_profile_Resize();
void Picture_stats_Resize();
void Picture_station_Resize();
void Picture_plan_group_Resize();
void Picture_plan_Resize();
void Picture_raw_data_Resize();
void Picture_repeats_Resize();

}  // namespace main_window
