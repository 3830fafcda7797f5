// Shut-down of the program (the main window's Unload), the one-time set-up
// of the environment and the version text.
#pragma once

#include <QString>
#include <cstdint>

namespace frame {

class Form_main;

// Start-up is the main window's Load (main_window::Form_main_Load).
// Shut-down: writes the preferences file.
void Form_main_Unload(Form_main& form);

// "<major>.<minor as two digits> February, 2012".
QString make_version_text(int major, int minor);

// One-time set-up: crash handlers, program folders, token delimiters.
// `status` ends as 0. A second call changes nothing.
void initialise_globals(std::int32_t& status);
// Sets windows_folder, system_folder, local_app_folder and program_folder
// and creates the two program folders when missing.
void init_application_folders();
// The folder the old shell numbers stood for: 28 the per-user data
// location, 36 the system's shared library folder, 37 the system library
// folder of this platform; empty for any other number.
QString get_special_folder(std::int32_t number);

// The name of a fatal fault's exception code ("Access Violation", ...), or
// "Unknown (&H" with eight upper-case hex digits and ")".
QString exception_code_name(std::uint32_t code);

}  // namespace frame
