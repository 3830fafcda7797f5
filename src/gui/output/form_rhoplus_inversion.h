// "Rhoplus Inversion": the modeless window that inverts the main window's
// current station with rho+ and shows the observed and model curves with
// error bars, the target and achieved chi, a data grid with a use mark per
// frequency and the inversion's listing. It follows the main window's
// station, steps along the line with its own scroll bar, inverts the whole
// line (Run All) and switches single frequencies of the merged record.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <array>

#include "output/rhoplus_inversion.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTableWidget;

namespace outside {
class GraphControl;
class PictureBox;
}  // namespace outside

namespace output {

class Form_rhoplus_inversion : public QMainWindow {
    Q_OBJECT
  public:
    explicit Form_rhoplus_inversion(QWidget* parent = nullptr);
    ~Form_rhoplus_inversion() override;

    QFrame* Frame_inversion = nullptr;
    std::array<outside::GraphControl*, 2> wdgraph_station{};  // 0 resistivity, 1 phase
    outside::PictureBox* Picture_res_model = nullptr;
    QTableWidget* Grid_inversion_data = nullptr;
    QPlainTextEdit* Text_rhoplus_out = nullptr;
    QStatusBar* Status_inversion = nullptr;
    std::array<QLabel*, 3> status_panels{};
    QScrollBar* HScroll_repeat = nullptr;
    QPushButton* Command_run_all = nullptr;
    QPushButton* Command_rhoplus_log = nullptr;
    QLineEdit* Text_rhoplus_target_chi = nullptr;
    QLineEdit* Text_rhoplus_achieved_chi = nullptr;
    QPushButton* Command_occam = nullptr;
    QPushButton* Command_done = nullptr;
    QPixmap PicChecked, PicUnchecked;
    QAction* menu_exit = nullptr;
    QAction* menu_rhoplus_options = nullptr;

    // Milliseconds of each pause of Run All (200; tests and timing runs
    // shorten it).
    int pause_ms = 200;

    // Handlers.
    void Form_Load();
    void Form_Unload();
    void Command_done_Click();
    void menu_rhoplus_options_Click();
    void Command_rhoplus_log_Click();
    void Command_run_all_Click();
    void HScroll_repeat_Change();
    void Grid_inversion_data_Click(int row, int column);
    void Command_occam_Click();
    void wdgraph_station_CursorMoved(int index, long outside_plot, float x, float y);

    // Inverts every station of the current line in turn, from its first.
    void invert_all();
    bool running_all() const { return running_all_; }

    // The window's part of a run: emptied before it, then filled from its
    // result (the graphs and grid only outside batch mode).
    void prepare_for_run();
    void show_result(const RhoplusInversion& inversion);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void draw_graph(int index, const RhoplusView& view);
    void fill_grid(const RhoplusView& view);

    bool running_all_ = false;
};

// Shows the window (made once, a child window of the main window) and runs
// its load: the Invert button of the main window.
Form_rhoplus_inversion* show_rhoplus_inversion_window();

// The window while it is open; nullptr otherwise.
Form_rhoplus_inversion* rhoplus_inversion_window();

// Inverts the main window's current station and, while the window is open,
// shows the result there. Refused at once while another inversion runs
// (the row count is then 0). Failures that stop the station's run are shown
// in a message box; a failed inversion is said in the window.
void run_rhoplus_inversion();

}  // namespace output
