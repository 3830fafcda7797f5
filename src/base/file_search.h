// Collecting every matching file of a folder tree into a list, and reading a
// whole section of the per-user settings at once.
#pragma once

#include <QString>
#include <array>
#include <vector>

namespace base {

// One entry of a file list: the file name, the running number of the file
// within its folder's search, and the folder it was found in (no trailing
// separator).
struct FileListItem {
    QString text;
    int tag = 0;
    QString folder;
};

// What search_files needs of a list: finding an item by its text and adding
// one. The import dialog adapts its list widget to this; FileItemList holds
// the items in memory.
class FileList {
  public:
    virtual ~FileList() = default;
    virtual bool contains_text(const QString& text) const = 0;
    virtual void add_item(const FileListItem& item) = 0;
    // Told of a matching file that was not added because its name is listed.
    virtual void passed_over(const QString& /*name*/, const QString& /*folder*/) {}
};

class FileItemList : public FileList {
  public:
    bool contains_text(const QString& text) const override;
    void add_item(const FileListItem& item) override { items.push_back(item); }
    std::vector<FileListItem> items;
};

// Whether a file name matches a file pattern with "*" and "?", letter case
// ignored; "*.*" matches every name, also one without a dot.
bool file_name_matches(const QString& name, const QString& pattern);

// Adds every file of `folder` and all its subfolders whose name matches
// `pattern` to `list`: the files of the subfolders first (depth first, in
// name order), then the folder's own; a name already in the list is not added
// again, so it keeps the folder where it was met first. Symbolic links to
// folders are not followed.
//
// The folder is trimmed of blanks and of trailing separators (empty: the
// root folder); the pattern is trimmed and becomes "*.*" when it has no dot
// or only a leading one, and gets "*" appended when it ends in a dot. Both
// are written back. Folders that cannot be read are passed over. Pending
// events are processed after each subfolder.
void search_files(QString& pattern, QString& folder, FileList& list);

// All names and values of one section of the per-user settings store,
// addressed as "application\section" (e.g. "Quendra\Projection"). Fills
// rows[i] = {name, value} (each up to its first NUL) and returns their
// number. A section that is missing or empty gives 0 and leaves `rows` as it
// was.
int get_all_settings(const QString& app_and_section, std::vector<std::array<QString, 2>>& rows);

}  // namespace base
