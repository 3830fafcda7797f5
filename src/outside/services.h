// What the old program asked of Windows: program folders, the version, the
// crash filter, pauses that keep the window alive, the busy pointer, memory
// figures, the loaded-module list and library load tests.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace outside {

// The program folder (share/Quendrix under the install prefix; in a build
// tree, beside the executable). PELORIN_PROGRAM_FOLDER overrides it.
QString program_folder();
// The per-user application-data folder "Quendrix" (created when missing).
// PELORIN_USER_FOLDER overrides it.
QString user_data_folder();
QString temp_folder();

// The program's version, from the build.
int version_major();
int version_minor();
int version_revision();

// Installs the handlers that turn an uncaught exception or a fatal signal
// into a crash note in the per-user folder and end the program.
void install_crash_handlers();
// The name of a fatal signal, for the crash note: the exception name of the
// fault it stands for ("Access Violation" for SIGSEGV, ...).
QString crash_name(int signal_number);
// The fault code of a fatal signal with its si_code (0 when not known), in
// the numbering the program's exception names were written against
// (0xC0000005 access violation, 0xC0000094 integer divide by zero, ...).
std::uint32_t exception_code_for_signal(int signal_number, int si_code);
// The name of an exception code from the table ("Access Violation", ...);
// any other code gives "Unknown (&H" with eight upper-case hex digits and ")".
QString exception_code_name(std::uint32_t code);

// Waits `ms` milliseconds while the event loop keeps running (user input
// excluded), never a blocking sleep.
void pause_with_events(int ms);
// Waits `ms` milliseconds while the event loop keeps running with user
// input, for a run that offers a stop button; the caller disables whatever
// else could start work meanwhile.
void pause_with_input(int ms);
// Lets the window system process pending events, user input excluded.
void process_events();

struct MemoryStatus {
    std::uint64_t total_physical = 0;
    std::uint64_t available_physical = 0;
    std::uint64_t total_swap = 0;
    std::uint64_t free_swap = 0;
    std::uint64_t total_virtual = 0;      // the process's address-space limit
    std::uint64_t available_virtual = 0;  // that limit less what the process maps
    int load_percent = 0;
};
// From /proc/meminfo; false when it cannot be read.
bool memory_status(MemoryStatus& out);

// Paths of the shared objects mapped into this process (/proc/self/maps).
std::vector<QString> loaded_modules();
// True when the library at `path` is already loaded in this process. Never
// loads anything.
bool module_loaded(const QString& path);

// The platform identifier, from the running kernel's name (uname): 2 for
// Linux, whose /proc/self/maps gives the module list; 1 for another kernel;
// 0 when the kernel cannot be asked.
int get_os_platform();

// A test load of the library at `path` (lazy binding, symbols kept local):
// its handle, or nullptr when it cannot be loaded, `error` then holding the
// loader's reason. Every handle goes back through free_library.
void* test_load_library(const QString& path, QString& error);
void free_library(void* handle);

// Whether `path` is an existing file (links followed), from one look at
// it. `failure` becomes the system's description when the path could not
// be looked at (a name too long, a loop of links, ...); it is empty when
// the file is there or simply is not, or lies where this user may not look.
bool look_for_file(const QString& path, QString& failure);

}  // namespace outside
