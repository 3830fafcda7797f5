// The results viewer of an Occam2D run: the iteration history graphs, the
// resistivity section of the iteration chosen, and its response: misfit
// pseudosections, response profiles along the line and the curves of one
// site. A modeless window beside the main window.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "occam/formats/response_file.h"
#include "occam/model_section.h"
#include "occam/response_views.h"
#include "occam/results_run.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedLayout;
class QStatusBar;
class QTimer;
class QGridLayout;

namespace outside {
class GraphControl;
class PictureBox;
class Splitter;
}  // namespace outside

namespace occam {

class Form_occam_inversion : public QWidget {
    Q_OBJECT
  public:
    explicit Form_occam_inversion(QWidget* parent = nullptr);
    ~Form_occam_inversion() override;

    // The load-time set-up on a run: title, iteration list, history graphs,
    // then the first iteration. A later run replaces this one the same way.
    void load_run(occam::OccamRun run);
    const occam::OccamRun& run() const { return run_; }

    // ---- redraw entry points --------------------------------------------------
    // Everything that depends on the iteration chosen: its values, the
    // history marks, the section and, when shown, the response views.
    void display_current_iterate();
    // Finds (or has computed) the response of the iteration and redraws the
    // response views.
    void display_current_response();
    // The curves of the current site and its marks on the profiles and the
    // section.
    void display_current_station();
    void display_response_profiles();
    void display_response_errors();

    // ---- controls -----------------------------------------------------------------
    QLabel* Label_title = nullptr;
    outside::Splitter* Splitter_model = nullptr;
    QWidget* Picture_upper = nullptr;
    QWidget* Picture_lower = nullptr;
    QStatusBar* Status_occam = nullptr;
    std::array<QLabel*, 4> status_panel{};  // panels 1 to 4

    std::array<outside::GraphControl*, 3> wdGraph_occam{};  // RMS, roughness, Lagrange
    QFrame* Frame_response = nullptr;
    outside::Splitter* Splitter_iterate = nullptr;
    QWidget* Picture_iterate_upper = nullptr;
    QWidget* Picture_iterate_lower = nullptr;
    QFrame* Frame_iterate_display = nullptr;
    std::array<outside::GraphControl*, 3> wdGraph_res{};  // 0 upper, 1 lower profile, 2 station
    std::array<outside::GraphControl*, 3> wdGraph_phase{};
    outside::PictureBox* Picture_res_error = nullptr;
    outside::PictureBox* Picture_phase_error = nullptr;
    std::array<QComboBox*, 2> Combo_display_mode{};
    std::array<QComboBox*, 2> Combo_display_oddsevens{};
    QScrollBar* HScroll_station = nullptr;
    QLabel* Label_station = nullptr;

    QLineEdit* Text_iterate = nullptr;
    QLineEdit* Text_RMS = nullptr;
    QLineEdit* Text_roughness = nullptr;
    QLineEdit* Text_multiplier = nullptr;
    QScrollBar* HScroll_iteration = nullptr;
    QComboBox* Combo_iteration = nullptr;
    outside::PictureBox* Picture_model = nullptr;

    QFrame* Frame_model_display = nullptr;
    QComboBox* Combo_colour_table = nullptr;
    QCheckBox* Check_invert_colour = nullptr;
    QLineEdit* Text_min_res = nullptr;
    QLineEdit* Text_max_res = nullptr;
    QLineEdit* Text_min_res_model = nullptr;
    QLineEdit* Text_max_res_model = nullptr;
    QLineEdit* Text_max_depth = nullptr;
    QCheckBox* Check_draw_mesh = nullptr;
    QCheckBox* Check_log_vertical = nullptr;
    QPushButton* Command_write_grid = nullptr;
    QPushButton* Command_display_response = nullptr;
    QPushButton* Command_done = nullptr;
    QTimer* Timer_resizer = nullptr;
    QTimer* Timer_response_resizer = nullptr;  // the response graphs after a resize

    // ---- viewer state -------------------------------------------------------------
    int current_iteration = 1;
    QString shown_iteration_file;
    int response_iteration = -1;
    QString response_path;  // relative to the run folder; empty: none loaded
    int current_station = 1;
    bool graph_enlarged = false;

    // What the pictures show, for the read-outs (and tests).
    const occam::ModelSection& model_section() const { return section_; }
    const occam::SectionMapping& model_mapping() const { return mapping_; }
    const occam::MisfitLayout& misfit_layout() const { return misfit_layout_; }
    const occam::formats::ResponseFile& response() const { return response_; }
    // Why the section is empty (empty text when it is drawn).
    const QString& section_note() const { return section_note_; }
    // The marks of the colour bar last drawn (none while the section is empty).
    const std::vector<occam::ColourBarMark>& colour_bar_marks() const { return bar_marks_; }
    bool station_marker_shown() const { return station_marker_shown_; }
    double station_marker_x() const { return station_marker_x_; }

    // ---- handlers -----------------------------------------------------------------
    void Combo_iteration_Click();
    void HScroll_iteration_Change();
    void Command_display_response_Click();
    // Writes the grids and tables of the iteration shown into the run's
    // product folder; says "Grid file has been written" only when every
    // file was written, and names each one that was not.
    void Command_write_grid_Click();
    void Command_done_Click();
    void HScroll_station_Change();
    void wdGraph_occam_CursorMoved(int index, long outside_plot, float x, float y);
    void response_graph_CursorMoved(bool phase, long outside_plot, float x, float y);
    void response_graph_GraphClicked(bool phase, int index);
    void response_graph_PointClicked(int index, int point);
    void Picture_model_MouseMove(double x_twips, double y_twips);
    void Picture_model_MouseDown(double x_twips, double y_twips);
    void misfit_MouseMove(bool phase, double x_twips, double y_twips);
    void misfit_MouseDown(double x_twips, double y_twips);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window stays while its grids are being written (the writing
    // reads the run it holds).
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_controls();
    void connect_handlers();
    void set_status(int panel, const QString& text);
    // The section of the current iteration at the picture's size.
    void draw_model_picture();
    void show_section_image(bool with_marker);
    void draw_history_graphs();
    occam::SectionOptions section_options() const;
    void restore_enlarged_graph();

    occam::OccamRun run_;
    // The values of shown_iteration_file, or why they could not be read.
    std::vector<double> values_;
    QString values_note_;
    // The section drawn last and where it came from.
    occam::ModelSection section_;
    QString section_key_;
    occam::SectionMapping mapping_;
    QImage section_image_;
    std::vector<occam::ColourBarMark> bar_marks_;
    QString section_note_;
    occam::ModelPalette palette_{};
    bool station_marker_shown_ = false;
    double station_marker_x_ = 0;

    occam::formats::ResponseFile response_;
    occam::MisfitLayout misfit_layout_;
    int highlighted_iteration_ = 0;

    QGridLayout* profile_grid_ = nullptr;
    QStackedLayout* upper_stack_ = nullptr;
    int enlarged_index_ = -1;  // slot of the enlarged profile graph
    bool writing_grids_ = false;
};

}  // namespace occam
