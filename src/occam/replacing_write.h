// Writing a file of an Occam2D run folder so that a failure loses nothing:
// the bytes go into a temporary file of the same folder, which then takes
// the file's name. A link at that name is replaced, never followed, so a
// write cannot reach a file outside the folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace occam {

// Writes `bytes` as the file at `path`, replacing a file of that name only
// once the new one is complete. False with `error` (why, without the path)
// when it could not be written; an earlier file is then left as it was.
bool write_file_replacing(const QString& path, const QByteArray& bytes, QString& error);

// A new, empty temporary file in `folder` for a writer that takes a path
// (the numerical library); its path, or an empty text with `error` set.
QString reserve_temporary_file(const QString& folder, QString& error);

// Gives the finished temporary file the name `path` (replacing a file of
// that name); removes the temporary file when that fails.
bool move_into_place(const QString& temporary, const QString& path, QString& error);

// True when `path` (an existing folder) lies inside `folder` once links are
// resolved, or is that folder itself.
bool folder_lies_within(const QString& path, const QString& folder);

}  // namespace occam
