// A tree widget shown as a file list (name in column 0, folder in column 1,
// the running number as the item's Qt::UserRole data), for search_files.
#pragma once

#include "base/file_search.h"

class QTreeWidget;

namespace frame {

class TreeWidgetFileList : public base::FileList {
  public:
    explicit TreeWidgetFileList(QTreeWidget* tree) : tree_(tree) {}
    bool contains_text(const QString& text) const override;
    void add_item(const base::FileListItem& item) override;

  private:
    QTreeWidget* tree_;
};

}  // namespace frame
