// The Check File Path dialog: the current and program folders, a look-up of
// any file along the search path, and the system-files report.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace frame {

class Form_find_file : public QDialog {
    Q_OBJECT
  public:
    explicit Form_find_file(QWidget* parent = nullptr);

    QFrame* Frame_find_file_in_path;
    QLabel* Label1[13] = {};
    QLineEdit* Text_CWD;
    QLineEdit* Text_app_folder;
    QLineEdit* Text_file_name;
    QPushButton* Command_find_file_in_path[2];
    QPlainTextEdit* Text_file_path;
    QTextEdit* RichText_file_path;
    QLabel* Label_version;
    QLineEdit* Text_version;
    QListWidget* List_DLL;
    QPushButton* Command_done;

    void Command_find_file_in_path_Click(int index);
    void Command_done_Click();

  private:
    // The design layout, or the report's: the report box grows to show every
    // line whole and the buttons move below it.
    void place_for_report(bool report);
    QSize design_size_;
    QRect design_report_;
};

}  // namespace frame
