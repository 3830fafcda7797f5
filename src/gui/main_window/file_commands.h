// The survey file commands of the main window (File: New, Open, Close,
// Save As and the recent files) and the View Table items.
#pragma once

namespace frame {
class Form_main;
}

namespace main_window {

// The window steps around the survey store's own. Create: the new file at
// `survey_db::database_path`, over an existing file there only with
// `replace_existing` (the user agreed); a failure is shown (status -1).
void create_database(int& status, bool replace_existing = false);
// Open the survey at `survey_db::database_path`: on success the survey
// menus are shown, the survey's folder recorded as the current folder, the
// caption set to "PLN DATABASE " and the path, the survey's coordinate
// system read, the path put first in the recent files and the site map
// drawn; on failure the store's message is shown and status is -1.
void open_database(int& status);
// Close the open survey, forget its coordinate system and name no survey
// in the caption.
void close_database(int& status);
// The survey store's own close, which close_database calls; tests put one
// that fails in its place.
extern void (*close_survey_store)(int& status);

// File menu item 0 "&New Database", 1 "&Open Database", 2 "&Close Database".
// New asks for a file name (and before replacing an existing file), Open
// for a file that can be opened as a survey (else it says why); only then
// is an open survey closed and the main window reset, and the survey
// created and opened. A survey replaced goes with its journal, log and
// shared-memory files, and so do those a survey that is gone left beside
// the name. Cancelling, a file that cannot be opened, or such a file
// beside the name that cannot be removed (said, naming it) leaves the
// open survey open. Close closes the open survey and resets the window.
// The caption names the open survey, or is "Pelorin" when none is open.
void menu_database_file_Click(int index);
// A recent-file item (0 is the most recent): when that file can be opened,
// closes the open survey, resets and opens it; else says why ("The
// specified file does not exist") and leaves the open survey open.
void menu_file_list_Click(int index);
// "Save Database &As": asks for a new name (not that of the open survey),
// closes the survey, copies its file to the new name and opens the copy.
// The copy replaces a file of that name with its journal, log and
// shared-memory files; when these cannot be removed the command is refused
// before the survey is closed, naming them.
void menu_saveas_Click();
// View Table items 0 "Survey Header", 1 "File Headers", 2 "Data Readings":
// shows that table in the table viewer, modally.
void menu_view_table_Click(int index);

// Connects the items above of the form to their handlers.
void connect_file_commands(frame::Form_main& form);

}  // namespace main_window
