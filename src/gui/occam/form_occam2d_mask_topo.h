// "Mask Occam Model using Topo": takes an Occam2D model with its mesh and a
// topography profile of the line, fits a spline through the topography and
// shows the mesh with every triangle above the ground fixed ("0"); the
// masked mesh is saved beside the model. Modal; opened from the main
// window's Occam Utilities menu.
//
// The dialog reads its own copy of the model and mesh: an open results
// viewer keeps what it shows.
#pragma once

#include <QDialog>
#include <array>

#include "occam/topo_mask.h"

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace occam {

class Form_occam2d_mask_topo : public QDialog {
    Q_OBJECT
  public:
    explicit Form_occam2d_mask_topo(QWidget* parent = nullptr);

    // ---- controls --------------------------------------------------------------
    QTabWidget* Tab_occam_files = nullptr;  // 0 "Occam Files", 1 "Topo File", 2 "Mask Model"
    QLineEdit* Text_occam_model_file = nullptr;
    QPushButton* Command_select_occam_model_file = nullptr;
    QPlainTextEdit* Text_model_file = nullptr;
    QLineEdit* Text_data_locations = nullptr;
    QPushButton* Command_select_data_location_file = nullptr;
    QLineEdit* Text_occam_topo_nhead = nullptr;
    QLineEdit* Text_occam_topo_nstep = nullptr;
    QLineEdit* Text_occam_topo_xpos = nullptr;
    QLineEdit* Text_occam_topo_dtmpos = nullptr;
    QPushButton* Command_load_locations = nullptr;
    QLineEdit* Text_number_locations = nullptr;
    QPlainTextEdit* Text_data_file = nullptr;
    QPlainTextEdit* Text_mesh_mask = nullptr;
    std::array<QRadioButton*, 4> Option_triangle{};      // Top, Left, Bottom, Right
    std::array<QRadioButton*, 2> Option_mask_display{};  // Unmasked, Masked
    QFrame* Frame_mask_style = nullptr;                  // hidden: the style stays triangular
    std::array<QRadioButton*, 2> Option_mask_style{};    // Triangular, Rectangular
    QPushButton* Command_save_mesh = nullptr;
    QPushButton* Command_done = nullptr;

    // ---- dialog state --------------------------------------------------------------
    QString topo_path;       // the topography file chosen
    QString model_path;      // the model file chosen
    int point_count = 0;     // topography points loaded; 0: no topography
    int shown_triangle = 0;  // 0 Top, 1 Left, 2 Bottom, 3 Right
    int mask_style = 0;      // 0 triangular, 1 rectangular

    // What the mask view shows: the model read at the last visit of the
    // "Mask Model" tab and the masked code rows.
    const MaskModel& mask_model() const { return model_; }
    const MeshCodeRows& mesh_mask() const { return mask_; }

    // ---- handlers -------------------------------------------------------------------
    void Command_select_occam_model_file_Click();
    void Command_select_data_location_file_Click();
    void Command_load_locations_Click();
    void reading_setting_Change();
    void Tab_occam_files_Click(int tab);
    void Option_triangle_Click(int index);
    void Option_mask_display_Click();
    void Option_mask_style_Click();
    void Command_save_mesh_Click();
    void Command_done_Click();

    // Rebuilds the mask from the model's code rows and the topography;
    // `ierr` -1 when the mesh is empty or the ground could not be found.
    void apply_topo_mask(int& ierr);
    // Shows one triangle's code rows: 0 of the mesh, otherwise of the mask.
    void display_occam_model(int iType);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_controls();
    void drop_topography();
    int shown_mask_kind() const;

    TopoReading reading_;
    TopoSpline spline_;
    MaskModel model_;
    MeshCodeRows mask_;
};

}  // namespace occam
