/*
 * Checks paths, cuts texts at a NUL, and resolves relative names against a folder the program
 * keeps for itself. Setting that folder does not change the process's working directory, which
 * serves as the fallback while none is set.
 */
#include "outside/file_utility.h"

#include <QDir>
#include <QFileInfo>

namespace outside {

namespace {
QString g_current_folder;
}

bool file_exists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    // A folder of that name does not count as a file.
    return fi.exists() && fi.isFile();
}

bool folder_exists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isDir();
}

void set_current_folder(const QString& folder) { g_current_folder = folder; }

QString current_folder() {
    return g_current_folder.isEmpty() ? QDir::currentPath() : g_current_folder;
}

QString resolve_in_current_folder(const QString& name) {
    // Backslashes are turned first, so "data\a.avg" splits into folder and file even where a
    // backslash is an ordinary character.
    const QString n = to_native_separators_in(name);
    if (QFileInfo(n).isAbsolute()) return n;
    return QDir(current_folder()).filePath(n);
}

QString trim_at_nul(const QString& text) {
    const qsizetype i = text.indexOf(QChar(0));
    return i < 0 ? text : text.left(i);
}

std::string trim_at_nul(const std::string& text) {
    const auto i = text.find('\0');
    return i == std::string::npos ? text : text.substr(0, i);
}

QString to_native_separators_in(const QString& name) {
    QString n = name;
    n.replace('\\', '/');
    return n;
}

}  // namespace outside
