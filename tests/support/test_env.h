// Helpers every test can use.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testenv {

// Points the settings file, the per-user and program folders and the XDG
// folders of this process at a temporary folder of its own (before the
// application object is made), so no test touches the user's.
void use_own_user_folders();

// Creates an empty file (and its folder).
void touch(const QString& path);

// A fresh, empty folder for this test process (removed at exit).
QString temp_dir();
// The path of a fixture file under tests/data.
QString data_path(const QString& relative);
// Copies a fixture into temp_dir() and returns the copy's path.
QString copy_fixture(const QString& relative, const QString& new_name = QString());
// Copies the files of the fixture folder `relative` (those matching
// `patterns`, all when none, less those in `leave_out`) into the folder
// `name` under temp_dir() (or at `name` when it is an absolute path),
// emptied first, and returns that folder's path.
QString copy_fixture_folder(const QString& relative, const QString& name,
                            const QStringList& leave_out = {}, const QStringList& patterns = {});

// A new, empty folder under temp_dir() that no other test uses.
QString fresh_folder();
// The folder `name` under temp_dir(), emptied if an earlier test left it.
QString fresh_folder(const QString& name);
// The bytes of a file; empty when it cannot be read.
QByteArray file_bytes(const QString& path);
// Writes a file whole (the test fails when it cannot).
void write_file(const QString& path, const QByteArray& bytes);
// Every name in a folder, hidden ones and links included, sorted.
QStringList folder_entries(const QString& folder);

}  // namespace testenv
