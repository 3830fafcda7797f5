// "Create Occam Inversion": the set-up of an Occam2D inversion of the main
// window's current line. The boxes come from and go to the per-user
// settings; Create Inversion checks them, walks the line's stations in the
// main window and writes the run folder that Occam2D works in.
#pragma once

#include <QDialog>
#include <functional>

#include "occam/setup_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace outside {
class DirListBox;
}

namespace occam {

class Form_occam : public QDialog {
    Q_OBJECT
  public:
    // Builds the controls and loads them (Form_Load).
    explicit Form_occam(QWidget* parent = nullptr);

    QComboBox* DriveList = nullptr;
    outside::DirListBox* DirList = nullptr;
    QLineEdit* Text_occam_directory = nullptr;
    QLineEdit* Text_description = nullptr;
    QLineEdit* Text_model_file = nullptr;
    QLineEdit* Text_data_file = nullptr;
    QLineEdit* Text_first_station = nullptr;
    QLineEdit* Text_last_station = nullptr;
    QLineEdit* Text_iterations = nullptr;
    QLineEdit* Text_RMS = nullptr;
    QLineEdit* Text_res_error_floor = nullptr;
    QLineEdit* Text_phase_error_floor = nullptr;
    QLineEdit* Text_num_layers = nullptr;
    QLineEdit* Text_Layers_decade = nullptr;
    QLineEdit* Text_top_layer = nullptr;
    QLineEdit* Text_block_width = nullptr;
    QLineEdit* Text_doubling_threshold = nullptr;
    QLineEdit* Text_initial_model = nullptr;
    QCheckBox* Check_use_rhoplus_error = nullptr;
    QCheckBox* Check_use_standard_error = nullptr;
    QCheckBox* Check_occam_apply_static = nullptr;
    QPushButton* Command_create_inversion = nullptr;
    QPushButton* Command_done = nullptr;

    // Caption with the current line; boxes from the settings store.
    void Form_Load();
    // Checks the entries (the first fault is shown and nothing changes),
    // stores them and runs the set-up. The dialog stays open.
    void Command_create_inversion_Click();
    // Closes the dialog; nothing is stored. Ignored while a run is going.
    void Command_done_Click();
    // The folder list shows the chosen drive.
    void DriveList_Change();

    // The boxes as they stand.
    OccamRunSettings entries() const;
    // True while Create Inversion runs.
    bool running() const { return running_; }

    // The wait between the steps of the station walk; tests and the
    // benchmark may shorten it.
    std::function<void(int)> pause;

    // Escape and the close box do nothing while a run is going.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void show_folder(const QString& folder);
    bool running_ = false;
};

// The Create Occam command: counts the stations of the current line and the
// enabled master frequencies into the shared counts and opens the set-up
// dialog modally when there are more than two stations and more than one
// frequency; says which is short otherwise.
void create_occam_Click(QWidget* parent);

}  // namespace occam
