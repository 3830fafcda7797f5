// Form_import_MTData, "Import MT Data": the modal dialog in which the user
// lists field data files, tells how line, station, event and sample rate are
// read from their names, sets the import options and scans or imports the
// files. Two panels share one place: the file selection (shown first) and
// the settings, shown over it by "Process Files".
#pragma once

#include <QDialog>
#include <QIcon>
#include <array>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeView;
class QTreeWidget;

namespace importer {

class Form_import_MTData : public QDialog {
    Q_OBJECT

  public:
    explicit Form_import_MTData(QWidget* parent = nullptr);
    ~Form_import_MTData() override;

    // The folder whose files the file list shows (the folder list's folder).
    QString current_folder() const;
    // Shows `folder` in the drive and folder lists, as a user's pick does.
    void set_folder(const QString& folder);

    // Handlers, named as the controls and events they serve.
    void Form_Load();
    void Form_Unload();
    void Drive_binary_Change();
    void Dir_binary_Change();
    void File_binary_DblClick(int row);
    void Text_file_extension_Change();
    void Command_add_all_Click();
    void Command_add_selected_Click();
    void Command_clear_list_Click();
    void Command_clear_selected_Click();
    void Command_process_files_Click();
    void Command_done_select_files_Click();
    void Grid_import_decode_Click(int row, int column);
    void Text_edit_Change();
    void Text_edit_LostFocus();
    void Combo_data_type_Click();
    void Combo_data_reduced_Click();
    void Option_linedirection_Click(int index);
    void Check_use_SECTID_as_station_Click();
    void Command_define_projection_Click();
    void Command_next_sample_Click();
    void Command_previous_sample_Click();
    void Command_import_data_Click(int index);  // 0 scan, 1 import
    void Command_cancel_import_Click();

    // File selection panel.
    QFrame* Frame_select_files = nullptr;
    QComboBox* Drive_binary = nullptr;
    QTreeView* Dir_binary = nullptr;
    QLineEdit* Text_file_extension = nullptr;
    QListWidget* File_binary = nullptr;
    QTreeWidget* ListView_binary = nullptr;
    QPushButton* Command_add_selected = nullptr;
    QPushButton* Command_clear_list = nullptr;
    QPushButton* Command_process_files = nullptr;
    QPushButton* Command_add_all = nullptr;
    QPushButton* Command_clear_selected = nullptr;
    QPushButton* Command_done_select_files = nullptr;

    // Settings panel.
    QFrame* Frame_import_data = nullptr;
    QLineEdit* Text_current_directory = nullptr;
    QTableWidget* Grid_import_decode = nullptr;
    QLineEdit* Text_edit = nullptr;
    std::array<QRadioButton*, 2> Option_linedirection{};
    QPushButton* Command_define_projection = nullptr;
    QComboBox* Combo_data_type = nullptr;
    QComboBox* Combo_data_reduced = nullptr;
    QCheckBox* Check_convert_geographic_coordinates = nullptr;
    QLineEdit* Text_start_station = nullptr;
    QLineEdit* Text_station_step = nullptr;
    QCheckBox* Check_use_SECTID_as_station = nullptr;
    QLineEdit* Text_import_file = nullptr;
    QPushButton* Command_next_sample = nullptr;
    QPushButton* Command_previous_sample = nullptr;
    QLineEdit* Text_sample_line = nullptr;
    QLineEdit* Text_sample_event = nullptr;
    QLineEdit* Text_sample_rate = nullptr;
    QLineEdit* Text_sample_station = nullptr;
    QLineEdit* Text_sample_date = nullptr;
    std::array<QPushButton*, 2> Command_import_data{};
    QPushButton* Command_cancel_import = nullptr;
    QProgressBar* ProgressBar_import = nullptr;

    // True while a scan or import runs.
    bool running() const { return running_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_form();
    void build_select_panel();
    void build_settings_panel();
    // Lists the file list's files matching the extension box's pattern.
    void fill_file_list();
    // Puts the listed files into the import state, in list order.
    void list_files_for_import();
    // The grid shows the decode rules (rows 1 to 4).
    void show_decode_rules();
    // Previews listed file `current_sample_file` (silent validation).
    void preview_sample();
    // Shows the scanned values of the import state.
    void show_scanned_values();
    // Every control that would change a run's input, on or off.
    void set_inputs_enabled(bool enabled);

    QFileSystemModel* folders_ = nullptr;
    QIcon checked_icon_;
    QIcon unchecked_icon_;
    int edit_row_ = 0;
    int edit_column_ = 0;
    bool running_ = false;
    bool cancel_requested_ = false;
};

// The main window's "MT Data" of its Import menu: shows the dialog modally.
void show_import_dialog(QWidget* parent);

}  // namespace importer
