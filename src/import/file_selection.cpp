#include "import/file_selection.h"

#include <QDir>

#include "base/text_helpers.h"

namespace importer {

QString import_file_pattern(const QString& extension_text) {
    QString ext = base::trim_blanks(extension_text);
    while (ext.startsWith(QLatin1Char('*'))) ext.remove(0, 1);
    while (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    return ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext;
}

ListedOnce::ListedOnce(std::function<QString(const QString&)> listed_folder,
                       std::function<void(const base::FileListItem&)> add)
    : listed_folder_(std::move(listed_folder)), add_(std::move(add)) {}

bool ListedOnce::contains_text(const QString& text) const {
    return !listed_folder_(text).isEmpty();
}

void ListedOnce::add_item(const base::FileListItem& item) { add_(item); }

void ListedOnce::passed_over(const QString& name, const QString& folder) {
    const QString listed = listed_folder_(name);
    // The very file listed again is no news.
    if (QDir::cleanPath(listed) == QDir::cleanPath(folder)) return;
    left_out_ << QStringLiteral("%1 in %2 (listed from %3)")
                     .arg(name, QDir::toNativeSeparators(folder), QDir::toNativeSeparators(listed));
}

void ListedOnce::add_file(const QString& name, const QString& folder) {
    if (contains_text(name)) {
        passed_over(name, folder);
        return;
    }
    add_item(base::FileListItem{name, 0, folder});
}

QString ListedOnce::left_out_message() const {
    if (left_out_.isEmpty()) return {};
    return QStringLiteral(
               "The survey keeps its files by their names, so each name is listed once. "
               "These files were left out because a file of the same name is listed "
               "already:\n") +
           left_out_.join(QLatin1Char('\n'));
}

}  // namespace importer
