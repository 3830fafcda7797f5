/*
 * Connects Qt paths, byte arrays and error texts to the file-replacing functions, which work with
 * standard library types. Each writing function returns true on success, and on failure returns
 * false with the reason in error, which is otherwise left as it was. The last function compares
 * folders by their resolved paths.
 */
#include "base/output_file.h"

#include <QFile>
#include <QFileInfo>

namespace base {

// Encodes the name as QFile does, so both ways of opening a file use the same bytes.
std::filesystem::path native_path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString write_reason(const WriteResult& result) { return QString::fromLocal8Bit(result.reason()); }

bool write_file_replacing(const QString& path, const QByteArray& bytes, QString& error,
                          WriteOptions options) {
    const WriteResult result =
        replace_file(native_path(path), std::string_view(bytes.constData(), bytes.size()), options);
    if (result) return true;
    error = write_reason(result);
    return false;
}

bool write_files_replacing(const std::vector<OutputBytes>& files, std::size_t& failed,
                           QString& error) {
    // The planned entries only view the callers' byte arrays, so files must stay unchanged until
    // replace_files returns.
    std::vector<FileBytes> planned;
    planned.reserve(files.size());
    for (const OutputBytes& file : files)
        planned.push_back({native_path(file.path),
                           std::string_view(file.bytes.constData(), file.bytes.size()),
                           file.options});
    const WriteResult result = replace_files(planned, failed);
    if (result) return true;
    error = write_reason(result);
    return false;
}

bool copy_file_replacing(const QString& from, const QString& to, QString& error,
                         WriteOptions options) {
    // The source is opened before the output is set up, so an unreadable source ends the copy
    // before the target is involved.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    ReplacingFile out(native_path(to), options);
    // The commit runs only after a complete write. The source must stay open until then, because
    // write_from reads through its handle.
    if (!out.write_from(in.handle()) || !out.commit()) {
        error = write_reason(out.result());
        return false;
    }
    return true;
}

bool folder_lies_within(const QString& path, const QString& folder) {
    // The canonical path resolves links and ".." and is empty for something that does not exist,
    // in which case the answer is false.
    const QString inner = QFileInfo(path).canonicalFilePath();
    const QString outer = QFileInfo(folder).canonicalFilePath();
    if (inner.isEmpty() || outer.isEmpty()) return false;
    // The slash keeps sibling names apart: "/data/ab" is not within "/data/a". A root folder
    // already ends with one. A folder counts as lying within itself.
    return inner == outer || inner.startsWith(outer.endsWith('/') ? outer : outer + '/');
}

}  // namespace base
