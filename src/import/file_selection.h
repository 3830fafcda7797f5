// The choice of files for an import: the extension the user types and the
// list of files, which holds each file name once (the survey keys the files
// it stores on their names).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/file_search.h"

namespace importer {

// The file pattern of an extension box's text: "*.res", ".res", "res" and
// " res " all give "*.res" (letter case is kept; matching ignores it); an
// empty text gives "*.*".
QString import_file_pattern(const QString& extension_text);

// A list of files that takes a name only once and remembers the files it
// turned away, for the message that says so.
class ListedOnce : public base::FileList {
  public:
    // `listed_folder` gives the folder a name is listed from (empty: not
    // listed); `add` lists a file.
    ListedOnce(std::function<QString(const QString&)> listed_folder,
               std::function<void(const base::FileListItem&)> add);
    bool contains_text(const QString& text) const override;
    void add_item(const base::FileListItem& item) override;
    void passed_over(const QString& name, const QString& folder) override;
    // Adds one file (name and folder) unless its name is listed.
    void add_file(const QString& name, const QString& folder);

    // The message that tells the user which files were left out and why;
    // empty when none was.
    QString left_out_message() const;

  private:
    std::function<QString(const QString&)> listed_folder_;
    std::function<void(const base::FileListItem&)> add_;
    QStringList left_out_;  // "name in folder (listed from other folder)"
};

}  // namespace importer
