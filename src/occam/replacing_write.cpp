/*
 * Puts bytes on disk under a temporary name and then renames that file over the wanted one. A full
 * write goes through three stages: reserving the temporary file, filling and closing it, and
 * moving it into place, each reporting its failure as text. A separate check compares two folders
 * by their resolved paths.
 */
#include "occam/replacing_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace occam {

namespace {

std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString folder_of(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

QString reserve_temporary_file(const QString& folder, QString& error) {
    // Made in the target's own folder because a rename cannot cross file systems.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".pelorin_XXXXXX.part")));
    // Otherwise the destructor would delete the reserved file on return.
    file.setAutoRemove(false);
    if (!file.open()) {
        error = QStringLiteral("no file can be made in ") + folder + QStringLiteral(" (") +
                file.errorString() + QStringLiteral(")");
        return QString();
    }
    const QString path = file.fileName();
    file.close();
    return path;
}

bool move_into_place(const QString& temporary, const QString& path, QString& error) {
    std::error_code ec;
    std::filesystem::rename(fs_path(temporary), fs_path(path), ec);
    if (!ec) return true;
    // The text is taken first, since remove() reuses ec.
    error = QString::fromLocal8Bit(ec.message().c_str());
    std::filesystem::remove(fs_path(temporary), ec);
    return false;
}

bool write_file_replacing(const QString& path, const QByteArray& bytes, QString& error) {
    const QString temporary = reserve_temporary_file(folder_of(path), error);
    if (temporary.isEmpty()) return false;
    QFile file(temporary);
    // A short write counts as failure, and flush() brings out errors of buffered bytes before the
    // rename.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(bytes) == bytes.size() && file.flush();
    if (written) {
        written = file.error() == QFileDevice::NoError;
        file.close();
        // Closing can fail too, so the error is looked at again.
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written) {
        error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return false;
    }
    return move_into_place(temporary, path, error);
}

bool folder_lies_within(const QString& path, const QString& folder) {
    const QString inner = QFileInfo(path).canonicalFilePath();
    const QString outer = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist.
    if (inner.isEmpty() || outer.isEmpty()) return false;
    // The added slash keeps /data/run2 from passing as inside /data/run; a root folder already
    // ends in one.
    return inner == outer || inner.startsWith(outer.endsWith('/') ? outer : outer + '/');
}

}  // namespace occam
