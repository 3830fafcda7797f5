// Form_define_projection: the modal dialog in which the user picks, edits,
// stores and removes coordinate-system definitions, with the control
// Projection of QNDProjection (CoordProjection) editing the one at hand.
// The definition to start from is current_coord_system; after Done it holds
// the chosen one and dialog_cancelled is false.
#pragma once

#include <QDialog>
#include <array>

#include "coordsys/state.h"
#include "qnd_projection/projection_interface.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace coordsys {

class Form_define_projection : public QDialog {
    Q_OBJECT

  public:
    explicit Form_define_projection(QWidget* parent = nullptr);

    // Refills Combo_coordsys and shows either the list entry whose display
    // name is that of current_coord_system or current_coord_system itself.
    void display_projection_system();

    // Handlers.
    void Form_Load();
    void Combo_coordsys_Click();
    void Command_modify_projections_Click(
        int index);  // 0 Save Current, 1 Save New, 2 Delete Current
    void Command_done_Click();
    void Command_cancel_Click();
    void menu_read_Click();
    void menu_save_Click();
    void menu_clear_list_Click();

    // Controls.
    QMenuBar* menu_bar = nullptr;
    QMenu* menu_file = nullptr;
    QAction* menu_read = nullptr;
    QAction* menu_save = nullptr;
    QAction* menu_clear_list = nullptr;
    QFrame* Frame_source_data_coordinate_system = nullptr;
    std::array<QLabel*, 7> lblLabels{};
    QComboBox* Combo_coordsys = nullptr;
    qnd::ProjectionControl* CoordProjection = nullptr;
    std::array<QPushButton*, 3> Command_modify_projections{};
    QPushButton* Command_cancel = nullptr;
    QPushButton* Command_done = nullptr;

    // The list entry shown in the control (1 to count), or -1 for the
    // working copy.
    int shown_entry = -1;

  private:
    void build_form();
    // The control's definition: 0 accepted, below 0 refused or failed (the
    // user has been told).
    int read_control(CoordSystem& out);
    void show_in_control(const CoordSystem& cs);
};

// Shows the dialog modally over `parent`.
void show_define_projection_dialog(QWidget* parent);

}  // namespace coordsys
