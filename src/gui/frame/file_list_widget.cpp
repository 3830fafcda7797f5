/*
 * Adds one tree row per file; a name counts as present when column 0 matches it whole and in case,
 * whatever the folder.
 */
#include "gui/frame/file_list_widget.h"

#include <QTreeWidget>

namespace frame {

bool TreeWidgetFileList::contains_text(const QString& text) const {
    return !tree_->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive, 0).isEmpty();
}

void TreeWidgetFileList::add_item(const base::FileListItem& item) {
    auto* row = new QTreeWidgetItem(tree_, QStringList{item.text, item.folder});
    row->setData(0, Qt::UserRole, item.tag);
}

}  // namespace frame
