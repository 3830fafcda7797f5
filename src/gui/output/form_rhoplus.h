// "Rhoplus 1D Inversion options": edits the rho+ options in place and
// stores them with Done.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace output {

class Form_rhoplus : public QDialog {
    Q_OBJECT
  public:
    explicit Form_rhoplus(QWidget* parent = nullptr);

    QLineEdit* Text_rhoplus_root_name = nullptr;
    QComboBox* Combo_rhoplus_surface = nullptr;  // "Conducting" (0), "Insulating" (1)
    QLineEdit* Text_rhoplus_res_error_floor = nullptr;
    QLineEdit* Text_rhoplus_phase_error_floor = nullptr;
    QLineEdit* Text_rhoplus_resistivity_scale = nullptr;
    QCheckBox* Check_rhoplus_exclude_data = nullptr;
    QCheckBox* Check_rhoplus_apply_static = nullptr;
    QCheckBox* Check_rhoplus_exclude_negative_phase = nullptr;
    QPushButton* Command_done = nullptr;

    // Handlers. Each edit changes `rhoplus_settings` at once when the text
    // is acceptable; an unacceptable text leaves the last accepted value.
    void Form_Load();
    void Text_rhoplus_root_name_Change();
    void Combo_rhoplus_surface_Click();
    void Text_rhoplus_res_error_floor_Change();
    void Text_rhoplus_phase_error_floor_Change();
    void Text_rhoplus_resistivity_scale_Change();
    void Check_rhoplus_exclude_data_Click();
    void Check_rhoplus_apply_static_Click();
    void Check_rhoplus_exclude_negative_phase_Click();
    // Stores the options and closes; while a box shows a text that was not
    // taken, says which and stays open.
    void Command_done_Click();
};

// The text a floor or scale is shown with: the shortest that reads back as
// the value, in the user's number format.
QString rhoplus_value_text(float value);

}  // namespace output
