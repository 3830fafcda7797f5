// The main window: its areas, controls and menus as the other parts of the
// program reach them by name. The window only holds and shows; the
// handlers are free functions of main_window connected to its signals,
// start-up and shut-down are Form_main_Load and Form_main_Unload (frame).
#pragma once

#include <QDialog>
#include <QFrame>
#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <vector>

#include "outside/control_resizer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace outside {
class DirListBox;
class GraphControl;
class PictureBox;
class Splitter;
}  // namespace outside

namespace frame {

// A container panel (a picture box that holds controls) that tells its
// handler when its size changes.
class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* parent = nullptr);
  signals:
    void Resize();

  protected:
    void resizeEvent(QResizeEvent* e) override;
};

class Form_main : public QMainWindow {
    Q_OBJECT
  public:
    explicit Form_main(QWidget* parent = nullptr);
    ~Form_main() override;

    // The client area (the old form's inside), which the resizer scales.
    QWidget* client = nullptr;

    // ---- held directly -------------------------------------------------------
    QFrame* Frame_display = nullptr;
    QFrame* Frame_store = nullptr;
    QLabel* Picture_open = nullptr;
    QLabel* Label_version = nullptr;
    QLabel* PicChecked = nullptr;
    QLabel* PicUnchecked = nullptr;
    outside::ControlResizer wdReSizer;
    QTimer* Timer_resizer = nullptr;

    // ---- display area ------------------------------------------------------------
    outside::Splitter* Splitter_profile = nullptr;
    outside::Splitter* Splitter_map = nullptr;

    Panel* Picture_profile = nullptr;
    Panel* Picture_stats = nullptr;
    std::array<outside::GraphControl*, 2> wdgraph_Profile{};
    QComboBox* Combo_reference_type = nullptr;
    QComboBox* Combo_data_type = nullptr;
    QComboBox* Combo_dipole = nullptr;
    QComboBox* Combo_coords = nullptr;
    QComboBox* Combo_line = nullptr;
    QLineEdit* Text_sample_station = nullptr;
    QLineEdit* Text_frequency = nullptr;
    QLineEdit* Text_file = nullptr;
    QLineEdit* Text_event = nullptr;
    QLineEdit* Text_static = nullptr;
    std::array<QCheckBox*, 3> Check_use_merged{};
    QCheckBox* Check_hide_masked_data = nullptr;
    QCheckBox* Check_fixed_scale = nullptr;
    QScrollBar* HScroll_repeat = nullptr;
    // The labels of the selection panel, "Type" to "Static".
    std::array<QLabel*, 10> stats_labels{};

    Panel* Picture_station = nullptr;
    QLabel* Label_station = nullptr;
    QLabel* Label_station_graph = nullptr;
    QPushButton* Command_invert = nullptr;
    std::array<outside::GraphControl*, 2> wdgraph_station{};
    QCheckBox* Check_multi_station = nullptr;
    QCheckBox* Check_multi_all = nullptr;
    QLineEdit* Text_multi_count = nullptr;
    QComboBox* Combo_multi_side = nullptr;

    Panel* Picture_plan_group = nullptr;
    Panel* Picture_plan = nullptr;
    outside::PictureBox* Picture_site_map = nullptr;
    QScrollBar* HScroll_x_centre = nullptr;
    QScrollBar* VScroll_y_centre = nullptr;
    QScrollBar* VScroll_scale = nullptr;
    QStatusBar* Status_site_map = nullptr;
    std::array<QLabel*, 4> Status_site_map_panels{};  // panels 1 to 4

    Panel* Picture_raw_data = nullptr;
    QLabel* Label_raw = nullptr;
    QLabel* Label_raw_graph = nullptr;
    QPushButton* Command_show_plan = nullptr;
    std::array<outside::GraphControl*, 2> wdgraph_raw_data{};
    Panel* Picture_repeats = nullptr;
    QLabel* Label_scan_rate = nullptr;
    QComboBox* Combo_scan_rate = nullptr;
    std::array<QCheckBox*, 3> Check_use_average{};
    QTableWidget* Grid_repeats = nullptr;
    QLabel* Label_outliers = nullptr;
    QLineEdit* Text_outliers = nullptr;
    std::array<QRadioButton*, 3> Option_outlier{};
    std::array<QPushButton*, 3> Command_outliers{};
    std::array<QPushButton*, 8> Command_clear_frequencies{};

    // ---- output panel ------------------------------------------------------------
    QFrame* Frame_outputvariable = nullptr;
    QComboBox* Combo_output_datatype = nullptr;
    QComboBox* Combo_output_linelist = nullptr;
    QComboBox* Combo_output_dipole = nullptr;
    outside::DirListBox* DirList = nullptr;
    QFrame* Frame_rhoplus = nullptr;
    QLineEdit* Text_rhoplus_output_directory = nullptr;
    QLabel* Label_numout = nullptr;
    QPushButton* Command_done_output = nullptr;
    QPushButton* Command_output_data = nullptr;

    // ---- menus ---------------------------------------------------------------------
    QMenu* menu_file = nullptr;
    std::array<QAction*, 3> menu_database_file{};
    QAction* menu_saveas = nullptr;
    QAction* sep1 = nullptr;
    // Item 0 always exists; items 1 to 5 come and go with the recent files.
    std::vector<QAction*> menu_file_list;
    QAction* sep_exit = nullptr;
    QAction* menu_exit = nullptr;
    QMenu* menu_occam2d_utilities = nullptr;
    QAction* menu_occam2d_create = nullptr;  // the Occam2D set-up of the current line
    QAction* menu_occam2d = nullptr;
    QAction* menu_occam2d_topo_mask = nullptr;
    QMenu* menu_edit = nullptr;
    QAction* menu_undo = nullptr;
    QAction* menu_rhoplus_options = nullptr;
    QMenu* menu_database = nullptr;
    QMenu* menu_import = nullptr;
    QAction* menu_import_MT = nullptr;
    QAction* sep23 = nullptr;
    QMenu* menu_view = nullptr;
    std::array<QAction*, 3> menu_view_table{};
    QAction* sep3 = nullptr;
    QMenu* menu_display_database = nullptr;
    std::array<QAction*, 6> menu_display_database_by{};
    QAction* sep4 = nullptr;
    QMenu* menu_delete = nullptr;
    QAction* menu_delete_thresholds = nullptr;
    QAction* menu_delete_overrides = nullptr;
    QAction* sep5 = nullptr;
    QMenu* menu_Recalculate = nullptr;
    QAction* menu_Recalculate_merged = nullptr;
    QMenu* menu_view_data = nullptr;
    QAction* menu_thresholds = nullptr;
    QMenu* menu_output = nullptr;
    std::array<QAction*, 2> menu_output_data{};
    QMenu* menu_help = nullptr;
    QAction* menu_about = nullptr;
    QAction* menu_find_file = nullptr;
    QAction* menu_whats_new = nullptr;

    // Adds item `menu_file_list.size()` of the recent-file array (after the
    // last one) and returns it; its choice raises menu_file_list_clicked.
    QAction* add_menu_file_list_item();
    // Destroys the last item of the recent-file array (never item 0).
    void remove_last_menu_file_list_item();

    // Shows or hides a menu of the menu bar (or a submenu) as an item.
    static void set_menu_visible(QMenu* menu, bool visible);
    static bool menu_visible(const QMenu* menu);

    // The window's width and height in twips (the whole window, menu bar
    // included, as its size is stored in the preferences).
    float width_twips() const;
    float height_twips() const;
    // Resizes the window to a size in twips, keeping its left and top.
    void resize_twips(float width, float height);

    // Gives every control that shows something of a survey the value it
    // has when the program starts: the Type list its three entries with
    // none chosen; the other lists, the station, frequency, file, event and
    // static boxes, the labels of the graphs, the repeats grid and the
    // status panels empty; the use boxes clear; the station bar on its one
    // position and the plan bars centred; the repeat panel hidden. The
    // pictures are clear_survey_pictures' work. The caller keeps the
    // handlers of these controls still (busy_flag).
    void blank_survey_controls();
    // The six graphs drawn empty with automatic axis limits, the plan map
    // blank, the repeat panel hidden.
    void clear_survey_pictures();

  signals:
    void Resize();
    // One signal serves each menu-item array, with the item's index.
    void menu_file_list_clicked(int index);
    // The window is about to close (its close button or File > Exit); a
    // handler that sets *cancel keeps it open.
    void QueryUnload(bool* cancel);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void build_menus();
    void build_display_area();
    void build_output_panel();
};

// The main window of this process, or nullptr while there is none.
Form_main* main_form();

// The ticked or empty check-box picture, 285 twips square, of the grids'
// use columns.
QPixmap check_picture(bool ticked);

// The What's New window, shown modally.
class Form_Whats_New : public QDialog {
    Q_OBJECT
  public:
    explicit Form_Whats_New(QWidget* parent = nullptr);
    QPlainTextEdit* Text_whats_new = nullptr;
    QPushButton* Command_done = nullptr;

  private:
    void Command_done_Click();
};

}  // namespace frame
