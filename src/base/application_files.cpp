/*
 * Supplies a data file at a wanted path, copying it there only when it is absent. The candidate
 * folders are tried in a fixed order, and the first one holding a file of that name decides the
 * outcome. A failed copy ends the search, so later folders are not tried.
 */
#include "base/application_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/output_file.h"
#include "base/text_helpers.h"
#include "outside/file_utility.h"
#include "outside/services.h"

namespace base {

QString find_application_file(const QString& target, QString* error) {
    const QString trimmed = trim_blanks(target);
    if (trimmed.isEmpty()) return QString();
    if (outside::file_exists(trimmed)) return trimmed;

    const QString name = file_name_from_path(target);
    if (name.isEmpty()) return QString();
    const QString target_abs =
        QFileInfo(outside::to_native_separators_in(trimmed)).absoluteFilePath();
    const QString folders[] = {outside::program_folder(), outside::user_data_folder(),
                               QCoreApplication::applicationDirPath()};
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QString source = QDir(folder).filePath(name);
        // Comparing absolute paths keeps the target from being its own copy source when it lies in
        // one of these folders.
        if (QFileInfo(source).absoluteFilePath() == target_abs) continue;
        if (!outside::file_exists(source)) continue;
        // The program's own file: a link the user made at its place is followed.
        QString why;
        if (!copy_file_replacing(source, outside::to_native_separators_in(trimmed), why,
                                 WriteOptions{.follow_link = true})) {
            // Only a failed copy sets the text; a blank target or a fruitless search leaves it
            // untouched.
            if (error) *error = why;
            return QString();
        }
        return trimmed;
    }
    return QString();
}

}  // namespace base
