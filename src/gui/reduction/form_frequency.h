// "Select Frequencies to use": switches each frequency of the master list
// of the reference type the main window shows on or off.
#pragma once

#include <QDialog>
#include <QIcon>

#include "reduction/frequency_selection.h"

class QFrame;
class QPushButton;
class QTableWidget;

namespace reduction {

class Form_frequency : public QDialog {
    Q_OBJECT
  public:
    explicit Form_frequency(QWidget* parent = nullptr);

    // Shows the dialog modally; returns at once when the reference type has
    // no frequency list.
    int exec() override;

    QFrame* Frame_frequencies = nullptr;
    QTableWidget* Grid_frequencies = nullptr;  // number, "Frequency", "Use"
    QPushButton* Command_save_changes = nullptr;
    QPushButton* Command_cancel_changes = nullptr;
    QPushButton* Command_done = nullptr;

    // Handlers. Grid rows are the frequencies, 0-based; column 2 is "Use".
    void Form_Load();
    void Grid_frequencies_Click(int row, int column);
    void Command_save_changes_Click();
    void Command_cancel_changes_Click();
    void Command_done_Click();

    // The working list (for tests and the grid).
    const FrequencySelection& selection() const { return selection_; }
    bool has_list() const { return has_list_; }
    // True when the cell of `row` shows the ticked box.
    bool row_checked(int row) const;

  private:
    void set_use_cell(int row, bool checked);

    FrequencySelection selection_;
    bool has_list_ = false;
    QIcon checked_icon_;
    QIcon unchecked_icon_;
};

}  // namespace reduction
