/*
 * Keeps one chosen folder and rebuilds the whole list around it whenever it changes. Activating an
 * entry passes the path stored in it to setPath, which checks it, refills the list and then emits
 * Change, so listeners find the new path and entries in place.
 */
#include "outside/dir_list_box.h"

#include <QDir>
#include <QFileInfo>

namespace outside {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // toString() yields a separate string, which matters because fill() deletes the activated
        // item while the path is in use.
        if (item) setPath(item->data(kPathRole).toString());
    });
    setPath(QDir::currentPath());
}

void DirListBox::setPath(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return;
    const QString chosen = QDir::cleanPath(info.absoluteFilePath());
    // Choosing the same folder again neither rereads the disk nor emits Change.
    if (chosen == path_ && count() > 0) return;
    path_ = chosen;
    fill();
    emit Change();
}

void DirListBox::fill() {
    clear();
    // The chain from the top down to the chosen folder.
    QStringList chain;
    for (QDir d(path_);;) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp()) break;
    }
    int depth = 0;
    auto add = [&](const QString& folder, const QString& caption, int indent) {
        auto* item = new QListWidgetItem(QString(indent * 2, QLatin1Char(' ')) + caption, this);
        item->setData(kPathRole, folder);
        item->setToolTip(folder);
        return item;
    };
    QListWidgetItem* current = nullptr;
    // For /data/lines the captions are "/", "data" and "lines", indented by 0, 2 and 4 blanks; its
    // subfolders get 6. A root has no file name, so its full path is shown.
    for (const QString& folder : chain) {
        const QString name = QFileInfo(folder).fileName();
        current = add(folder, name.isEmpty() ? folder : name, depth++);
    }
    const QStringList inside =
        QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : inside) add(QDir(path_).filePath(name), name, depth);
    setCurrentItem(current);
}

}  // namespace outside
