// A folder list: the folders from the top of the file system down to the
// chosen one, then the folders inside it, each a step further in. Choosing
// an entry (double click or Enter) makes it the chosen folder.
#pragma once

#include <QListWidget>
#include <QString>

namespace outside {

class DirListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit DirListBox(QWidget* parent = nullptr);

    // The chosen folder, an absolute path with "/" separators.
    QString path() const { return path_; }
    // Chooses a folder and lists it; a path that is no folder is ignored.
    void setPath(const QString& path);

  signals:
    // The chosen folder changed.
    void Change();

  private:
    void fill();
    QString path_;
};

}  // namespace outside
