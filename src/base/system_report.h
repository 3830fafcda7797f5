// The system-files report of the Check File Path dialog: the program's and
// the numerical library's versions, where each library Pelorin uses is
// found, with its version, size and whether this process has it loaded or
// could load it, then the modules loaded by the running program.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace base {

struct SystemFileRow {
    QString name;  // file name, or the name's stem up to ".so" for a versioned library
    bool control;  // a control library (plug-in) rather than an ordinary library
    int group;
};

// The libraries of the report, in report order.
std::vector<SystemFileRow> system_file_table();

// "major.minor.build.revision" of a library from the version in its real
// file name (libfoo.so.6.4.2 -> 6.4.2.0); empty when it carries none.
QString get_file_version(const QString& path);

// Sets the three to 0, then asks the numerical library; a missing library or
// entry leaves the zeros.
void get_numerical_library_version(int& first, int& second, int& third);

// The shared libraries loaded by this process, one full path each, into
// `modules`; 0 when at least one is listed, -1 otherwise (nothing is listed
// on a kernel other than Linux). Only this process is ever looked at.
int ProcessInfo(const QString& program_file_name, QStringList& modules);

// Where a row's file is found ("" when nowhere), resolving a versioned name;
// a look that failed leaves the system's description in `failure`.
QString locate_system_file(const SystemFileRow& row, QString* failure = nullptr);

struct SystemFilesReport {
    QStringList lines;
    QStringList modules;  // what ProcessInfo listed
    // For the user, in order: each failed test load, then the failure that
    // stopped the report, if one did.
    QStringList messages;
};

// Writes the report. A library row that this process has not loaded is
// test-loaded from where it was found and released at once. `library_version`
// stands in for the numerical library's version query and `files` for the
// file table (tests pass their own).
using LibraryVersionQuery = std::function<void(int&, int&, int&)>;
SystemFilesReport system_files_report(
    const LibraryVersionQuery& library_version = get_numerical_library_version,
    const std::vector<SystemFileRow>& files = system_file_table());

}  // namespace base
