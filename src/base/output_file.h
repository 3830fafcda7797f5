// The replacing writer (base/replacing_file.h) for the program's own code:
// paths as the program holds them, reasons as text for the user.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <vector>

#include "base/replacing_file.h"

namespace base {

// The path as the system spells it.
std::filesystem::path native_path(const QString& path);

// Why a write failed: the system's own words ("No space left on device"),
// or the refusal of a name that is a symbolic link.
QString write_reason(const WriteResult& result);

// Writes `bytes` as the file at `path`, replacing a file of that name only
// once the new one is complete. False with `error` set to the reason
// (without the path); an earlier file is then left as it was.
bool write_file_replacing(const QString& path, const QByteArray& bytes, QString& error,
                          WriteOptions options = {});

// One file of a group written together.
struct OutputBytes {
    QString path;
    QByteArray bytes;
    WriteOptions options = {};
};

// Files that belong together (replace_files): all are written before any
// is renamed into place, and a failure leaves every earlier file as it was.
// False with the index of the file that failed and the reason.
bool write_files_replacing(const std::vector<OutputBytes>& files, std::size_t& failed,
                           QString& error);

// Copies the file `from` to `to` in pieces, replacing a file at `to` only
// once the copy is complete. False with `error` set to the reason.
bool copy_file_replacing(const QString& from, const QString& to, QString& error,
                         WriteOptions options = {});

// True when `path` (an existing folder) lies inside `folder` once links are
// resolved, or is that folder itself.
bool folder_lies_within(const QString& path, const QString& folder);

}  // namespace base
