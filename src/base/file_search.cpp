/*
 * Gathers matching files from a folder tree and reads settings sections. search_files normalises
 * both arguments, then search_folder calls itself for each subfolder before looking at the
 * folder's own files. The FileList passed down is the only shared result, and it also decides
 * which names count as duplicates.
 */
#include "base/file_search.h"

#include <QDir>
#include <QFileInfo>

#include "base/text_helpers.h"
#include "outside/file_utility.h"
#include "outside/services.h"
#include "outside/settings_store.h"

namespace base {

namespace {

// Glob matching with "*" and "?", case folded.
bool glob_match(const QString& name, const QString& pat) {
    // Only the latest star is remembered. It first matches nothing; on a mismatch it takes one
    // more character and matching resumes after it. With "*ab" and "aab", the b fails against the
    // second a, the star takes the first a, and the rest fits.
    qsizetype ni = 0;
    qsizetype pi = 0;
    qsizetype star_p = -1;
    qsizetype star_n = 0;
    while (ni < name.size()) {
        if (pi < pat.size() && pat[pi] == '*') {
            star_p = pi++;
            star_n = ni;
        } else if (pi < pat.size() &&
                   (pat[pi] == '?' || pat[pi].toCaseFolded() == name[ni].toCaseFolded())) {
            ++ni;
            ++pi;
        } else if (star_p >= 0) {
            pi = star_p + 1;
            ni = ++star_n;
        } else {
            return false;
        }
    }
    while (pi < pat.size() && pat[pi] == '*') ++pi;
    return pi == pat.size();
}

bool is_separator(QChar c) { return c == '/' || c == '\\'; }

QString child_path(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void search_folder(const QString& pattern, const QString& folder, FileList& list) {
    const QDir dir(folder);

    const QFileInfoList dirs =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : dirs) {
        // Following links could lead back to a parent folder and recurse without end.
        if (fi.isSymLink()) continue;
        search_folder(pattern, child_path(folder, fi.fileName()), list);
        // Event handlers may run here in mid-search, so the list must stay valid throughout.
        outside::process_events();
    }

    int added = 0;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName();
        if (!file_name_matches(name, pattern)) continue;
        if (list.contains_text(name)) {
            list.passed_over(name, folder);
            continue;
        }
        // The number counts only files added from this folder, so it starts at 1 in each folder
        // and skips duplicates.
        list.add_item(FileListItem{name, ++added, folder});
    }
}

}  // namespace

// The comparison respects letter case, unlike the pattern match, so "A.txt" and "a.txt" are both
// kept.
bool FileItemList::contains_text(const QString& text) const {
    for (const auto& item : items)
        if (item.text == text) return true;
    return false;
}

bool file_name_matches(const QString& name, const QString& pattern) {
    // Matched literally, "*.*" would demand a dot in the name, so it is answered before the glob.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    return glob_match(name, pattern);
}

void search_files(QString& pattern, QString& folder, FileList& list) {
    QString f = trim_blanks(folder);
    while (!f.isEmpty() && is_separator(f.back())) f.chop(1);
    if (f.isEmpty()) f = QDir::rootPath();
    folder = f;

    QString p = trim_blanks(pattern);
    // Thus "readme" and ".txt" both become "*.*", while "data." becomes "data.*".
    const qsizetype last_dot = p.lastIndexOf('.');
    if (last_dot <= 0)
        p = QStringLiteral("*.*");
    else if (last_dot == p.size() - 1)
        p += '*';
    pattern = p;

    search_folder(p, f, list);
}

int get_all_settings(const QString& app_and_section, std::vector<std::array<QString, 2>>& rows) {
    // The split is at the first backslash; further ones stay in the section name.
    const qsizetype sep = app_and_section.indexOf('\\');
    if (sep < 0) return 0;
    const auto values =
        outside::section_settings(app_and_section.left(sep), app_and_section.mid(sep + 1));
    if (values.empty()) return 0;
    // Rows are collected aside so that the caller's vector is replaced only when there is
    // something to return.
    std::vector<std::array<QString, 2>> filled;
    for (const auto& [name, value] : values) {
        const QString n = outside::trim_at_nul(name);
        if (n.isEmpty()) continue;
        filled.push_back({n, outside::trim_at_nul(value)});
    }
    if (filled.empty()) return 0;
    rows = std::move(filled);
    return static_cast<int>(rows.size());
}

}  // namespace base
