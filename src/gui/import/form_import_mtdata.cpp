/*
 * Runs the import dialog, two panels stacked in one window: the first gathers data files into a
 * list, the second sets how file names are decoded and starts a scan or an import. Handlers put
 * the user's choices into the decode rules, the current file header and listed_files; a preview
 * then decodes the current sample file and copies scanned_values into the read-only boxes. Process
 * Files leads from the first panel to the second and resets the sample position. A run blocks its
 * click handler while progress reports process events, so Cancel and closing merely raise a flag
 * for the run to ask about.
 */
#include "gui/import/form_import_mtdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "coordsys/definitions.h"
#include "coordsys/state.h"
#include "coordsys/survey_definition.h"
#include "gui/coordsys/form_define_projection.h"
#include "gui/displays/site_map.h"
#include "gui/displays/survey_lists.h"
#include "gui/frame/grids.h"
#include "import/file_recognition.h"
#include "import/file_selection.h"
#include "import/import_run.h"
#include "import/state.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/settings_store.h"
#include "survey_db/state.h"

namespace importer {

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
// Handed to get_setting as the fallback, so that a setting stored as blank can be told from one
// that was not stored.
const QString kNoValue = QStringLiteral("<no value>");
const QString kExtensionKey = QStringLiteral("ImportFileExtension");
const QString kDirectoryKey = QStringLiteral("ImportDirectory");

// The form a run reports its progress to (one run at a time).
Form_import_MTData* g_running_form = nullptr;

void report_progress(int percent);

// Made without a parent: the layout it is added to gives it to the panel's widget, which then owns
// and deletes it.
QLineEdit* read_only_box() {
    auto* box = new QLineEdit;
    box->setReadOnly(true);
    return box;
}

QLabel* label(const QString& text) { return new QLabel(text); }

}  // namespace

Form_import_MTData::Form_import_MTData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_import_MTData"));
    setWindowTitle(QStringLiteral("Import MT Data"));
    // The widgets must exist before Form_Load, which fills them and reads the tree's current
    // folder.
    build_form();
    Form_Load();
}

Form_import_MTData::~Form_import_MTData() {
    // The pointer is dropped with the form, so a later progress report finds null instead of a
    // destroyed dialog.
    if (g_running_form == this) g_running_form = nullptr;
}

// ---- layout -------------------------------------------------------------------

void Form_import_MTData::build_form() {
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(8);
    setFont(bold);
    // Drawn before the panels are built, because build_settings_panel takes the grid's icon size
    // from the ticked picture. Both icons are then reused whenever a rule's tick is shown.
    checked_icon_ = frame::check_box_icon(this, true);
    unchecked_icon_ = frame::check_box_icon(this, false);

    // This becomes the dialog's own layout. The handlers that switch panels cast layout() to
    // QStackedLayout without a check, so another layout type here would break them.
    auto* stack = new QStackedLayout(this);
    Frame_select_files = new QFrame;
    Frame_select_files->setObjectName(QStringLiteral("Frame_select_files"));
    Frame_import_data = new QFrame;
    Frame_import_data->setObjectName(QStringLiteral("Frame_import_data"));
    stack->addWidget(Frame_select_files);
    stack->addWidget(Frame_import_data);
    build_select_panel();
    build_settings_panel();
    resize(760, 620);
}

void Form_import_MTData::build_select_panel() {
    auto* grid = new QGridLayout(Frame_select_files);

    auto* left = new QVBoxLayout;
    Drive_binary = new QComboBox;
    for (const QFileInfo& drive : QDir::drives()) Drive_binary->addItem(drive.absolutePath());
    left->addWidget(Drive_binary);

    folders_ = new QFileSystemModel(this);
    // Only folders and drives enter the tree; the files of the current folder are listed by
    // fill_file_list.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QString());
    Dir_binary = new QTreeView;
    Dir_binary->setModel(folders_);
    // Column 0 is the name; the model's other columns, such as size and date, are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c) Dir_binary->hideColumn(c);
    Dir_binary->setHeaderHidden(true);
    left->addWidget(Dir_binary, 2);

    auto* ext_row = new QHBoxLayout;
    ext_row->addWidget(label(QStringLiteral("File Extension")));
    // "res" stands until Form_Load finds a stored extension.
    Text_file_extension = new QLineEdit(QStringLiteral("res"));
    Text_file_extension->setToolTip(QStringLiteral("File extension for data files to be selected"));
    ext_row->addWidget(Text_file_extension);
    left->addLayout(ext_row);

    File_binary = new QListWidget;
    File_binary->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(File_binary, 2);
    grid->addLayout(left, 0, 0);

    ListView_binary = new QTreeWidget;
    // Column 0 holds the file name and column 1 its folder. listed_once and list_files_for_import
    // read the cells by these numbers, so the order must stay the same in all three places.
    ListView_binary->setColumnCount(2);
    ListView_binary->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Location")});
    ListView_binary->setRootIsDecorated(false);
    ListView_binary->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_binary->setToolTip(QStringLiteral("Currently selected data files"));
    grid->addWidget(ListView_binary, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QGridLayout;
    Command_add_selected = new QPushButton(QStringLiteral("Add Selected Files"));
    Command_clear_list = new QPushButton(QStringLiteral("Clear All Files"));
    Command_process_files = new QPushButton(QStringLiteral("Process Files"));
    Command_add_all = new QPushButton(QStringLiteral("Add All Files"));
    Command_clear_selected = new QPushButton(QStringLiteral("Clear Selected Files"));
    Command_done_select_files = new QPushButton(QStringLiteral("Done"));
    buttons->addWidget(Command_add_selected, 0, 0);
    buttons->addWidget(Command_clear_list, 0, 1);
    buttons->addWidget(Command_process_files, 0, 2);
    buttons->addWidget(Command_add_all, 1, 0);
    buttons->addWidget(Command_clear_selected, 1, 1);
    buttons->addWidget(Command_done_select_files, 1, 2);
    grid->addLayout(buttons, 1, 0, 1, 2);

    // `activated` comes from a user's choice alone, so set_folder can move the drive box without
    // being called again through this handler.
    connect(Drive_binary, &QComboBox::activated, this, [this] { Drive_binary_Change(); });
    // Connected after setModel, which gives the view a new selection model. Unlike `activated`,
    // currentChanged also fires when code moves the current entry, as set_folder does.
    connect(Dir_binary->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Dir_binary_Change(); });
    // `textEdited` is not sent by setText, so the stored extension put in by Form_Load causes no
    // refill of its own; the set_folder call at the end of Form_Load fills the list.
    connect(Text_file_extension, &QLineEdit::textEdited, this,
            [this] { Text_file_extension_Change(); });
    connect(File_binary, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { File_binary_DblClick(File_binary->row(item)); });
    connect(Command_add_all, &QPushButton::clicked, this, [this] { Command_add_all_Click(); });
    connect(Command_add_selected, &QPushButton::clicked, this,
            [this] { Command_add_selected_Click(); });
    connect(Command_clear_list, &QPushButton::clicked, this,
            [this] { Command_clear_list_Click(); });
    connect(Command_clear_selected, &QPushButton::clicked, this,
            [this] { Command_clear_selected_Click(); });
    connect(Command_process_files, &QPushButton::clicked, this,
            [this] { Command_process_files_Click(); });
    connect(Command_done_select_files, &QPushButton::clicked, this,
            [this] { Command_done_select_files_Click(); });
}

void Form_import_MTData::build_settings_panel() {
    auto* v = new QVBoxLayout(Frame_import_data);

    auto* dir_row = new QHBoxLayout;
    dir_row->addWidget(label(QStringLiteral("Current Directory")));
    Text_current_directory = read_only_box();
    dir_row->addWidget(Text_current_directory, 1);
    v->addLayout(dir_row);

    auto* decode = new QGroupBox(QStringLiteral("Decode information from file name"));
    auto* decode_layout = new QVBoxLayout(decode);
    // Row 0 carries the titles in place of the hidden header, and rows 1 to 4 carry one rule each.
    // The row number is also the index into file_name_decode_rules, so the grid and that array
    // must keep the same order.
    Grid_import_decode = new QTableWidget(5, 5);
    Grid_import_decode->horizontalHeader()->hide();
    Grid_import_decode->verticalHeader()->hide();
    Grid_import_decode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_import_decode->setSelectionMode(QAbstractItemView::NoSelection);
    // The view would otherwise scale the pictures to the style's default icon size. The fallback
    // of 19 pixels equals 285 twips at 96 dots per inch, where a pixel is 15 twips.
    Grid_import_decode->setIconSize(checked_icon_.availableSizes().value(0, QSize(19, 19)));
    const QStringList titles = {QString(), QStringLiteral("Use File Name"),
                                QStringLiteral("Start Column"), QStringLiteral("Width"),
                                QStringLiteral("Specify")};
    for (int c = 0; c < 5; ++c) Grid_import_decode->setItem(0, c, new QTableWidgetItem(titles[c]));
    for (int r = 1; r <= 4; ++r) {
        Grid_import_decode->setItem(r, 0, new QTableWidgetItem(decode_row_caption(r)));
        for (int c = 1; c < 5; ++c) {
            // Each cell gets an item here, blank or not, because later code calls setText and
            // setIcon on item(row, column) without testing for null.
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c == 1 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            Grid_import_decode->setItem(r, c, item);
        }
    }
    // Room for exactly the five rows and the frame above and below, since both scroll bars are
    // switched off: rows of 30 pixels and a frame of 1 give 152.
    Grid_import_decode->setFixedHeight(
        5 * Grid_import_decode->verticalHeader()->defaultSectionSize() +
        2 * Grid_import_decode->frameWidth());
    Grid_import_decode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid_import_decode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    decode_layout->addWidget(Grid_import_decode);
    // One editor serves the whole grid. As a child of the viewport it shares the coordinates of
    // visualRect, so a cell's rectangle can be used unchanged as its geometry.
    Text_edit = new QLineEdit(Grid_import_decode->viewport());
    Text_edit->hide();
    // The filter sees the editor lose the focus and hides it; see eventFilter.
    Text_edit->installEventFilter(this);
    v->addWidget(decode);

    auto* options = new QGridLayout;
    Option_linedirection[0] =
        new QRadioButton(QStringLiteral("Line is Local N, Station is Local E"));
    Option_linedirection[1] =
        new QRadioButton(QStringLiteral("Line is Local E, Station is Local N"));
    // Matches line_is_local_east = 0, which Form_Load sets. The two buttons exclude each other
    // because they share a parent widget.
    Option_linedirection[0]->setChecked(true);
    options->addWidget(Option_linedirection[0], 0, 0, 1, 2);
    options->addWidget(Option_linedirection[1], 0, 2, 1, 2);
    Command_define_projection = new QPushButton(QStringLiteral("Define Projection"));
    options->addWidget(Command_define_projection, 0, 4);

    options->addWidget(label(QStringLiteral("Data Type")), 1, 0);
    Combo_data_type = new QComboBox;
    // The position in this list is what goes into ReferenceType: 0, 1 or 2 from the top, and -1
    // while nothing is chosen. Reordering the texts would change the meaning of the number.
    Combo_data_type->addItems({QStringLiteral("Not Remote Referenced"),
                               QStringLiteral("Remote Referenced"),
                               QStringLiteral("Cross Referenced")});
    Combo_data_type->installEventFilter(this);
    options->addWidget(Combo_data_type, 1, 1);
    options->addWidget(label(QStringLiteral("Data Reduction")), 1, 2);
    Combo_data_reduced = new QComboBox;
    // Here too the position is the stored value: Raw is 0, Averaged 1 and Merged 2 in
    // ReductionType.
    Combo_data_reduced->addItems(
        {QStringLiteral("Raw"), QStringLiteral("Averaged"), QStringLiteral("Merged")});
    options->addWidget(Combo_data_reduced, 1, 3);
    Check_convert_geographic_coordinates =
        new QCheckBox(QStringLiteral("Convert Reference Coords"));
    Check_convert_geographic_coordinates->setToolTip(
        QStringLiteral("Turn this checkbox on to convert the reference lat/lon to UTM"));
    options->addWidget(Check_convert_geographic_coordinates, 1, 4);

    options->addWidget(label(QStringLiteral("Start Station")), 2, 0);
    Text_start_station = new QLineEdit;
    Text_start_station->setToolTip(
        QStringLiteral("Set the station number to start at when reading data from the files"));
    options->addWidget(Text_start_station, 2, 1);
    options->addWidget(label(QStringLiteral("Station Step")), 2, 2);
    Text_station_step = new QLineEdit;
    Text_station_step->setToolTip(
        QStringLiteral("Set the station spacing when reading data from the files"));
    options->addWidget(Text_station_step, 2, 3);
    Check_use_SECTID_as_station = new QCheckBox(QStringLiteral("Use edi SECTID as station"));
    Check_use_SECTID_as_station->setToolTip(
        QStringLiteral("Turn this checkbox on to use the SECTID field as the station number"));
    options->addWidget(Check_use_SECTID_as_station, 2, 4);

    options->addWidget(label(QStringLiteral("Sample File")), 3, 0);
    Text_import_file = read_only_box();
    options->addWidget(Text_import_file, 3, 1, 1, 2);
    Command_next_sample = new QPushButton(QStringLiteral("Next"));
    Command_previous_sample = new QPushButton(QStringLiteral("Previous"));
    options->addWidget(Command_next_sample, 3, 3);
    options->addWidget(Command_previous_sample, 3, 4);
    v->addLayout(options);

    auto* bottom = new QHBoxLayout;
    auto* scanned = new QGroupBox(QStringLiteral("Scanned values"));
    auto* sv = new QGridLayout(scanned);
    Text_sample_line = read_only_box();
    Text_sample_event = read_only_box();
    Text_sample_rate = read_only_box();
    Text_sample_station = read_only_box();
    Text_sample_date = read_only_box();
    // Pairs captions with boxes, so that one loop lays out both and the order here is the order on
    // screen.
    const std::array<std::pair<const char*, QLineEdit*>, 5> boxes = {{
        {"Line Number", Text_sample_line},
        {"Event Number", Text_sample_event},
        {"Sample Rate", Text_sample_rate},
        {"Station", Text_sample_station},
        {"Collection Date", Text_sample_date},
    }};
    for (int i = 0; i < 5; ++i) {
        sv->addWidget(label(QString::fromLatin1(boxes[i].first)), i, 0);
        sv->addWidget(boxes[i].second, i, 1);
    }
    bottom->addWidget(scanned, 1);
    auto* run_buttons = new QVBoxLayout;
    // The array index is passed on to run_import: 0 scans, 1 imports. Command_import_data_Click
    // also tests it to decide whether to go back to the file selection.
    Command_import_data[0] = new QPushButton(QStringLiteral("Scan Data Files"));
    Command_import_data[1] = new QPushButton(QStringLiteral("Import Data Files"));
    Command_cancel_import = new QPushButton(QStringLiteral("Cancel"));
    run_buttons->addWidget(Command_import_data[0]);
    run_buttons->addWidget(Command_import_data[1]);
    run_buttons->addWidget(Command_cancel_import);
    run_buttons->addStretch(1);
    bottom->addLayout(run_buttons);
    v->addLayout(bottom, 1);

    ProgressBar_import = new QProgressBar;
    ProgressBar_import->setRange(0, 100);
    ProgressBar_import->hide();
    v->addWidget(ProgressBar_import);

    connect(Grid_import_decode, &QTableWidget::cellClicked, this,
            [this](int r, int c) { Grid_import_decode_Click(r, c); });
    // Only typing sends `textEdited`; placing a cell's text into the editor therefore does not
    // count as a change of the rule.
    connect(Text_edit, &QLineEdit::textEdited, this, [this] { Text_edit_Change(); });
    connect(Combo_data_type, &QComboBox::activated, this, [this] { Combo_data_type_Click(); });
    connect(Combo_data_reduced, &QComboBox::activated, this,
            [this] { Combo_data_reduced_Click(); });
    // `i` is captured by value, as the loop variable is gone by the time a button is clicked.
    for (int i = 0; i < 2; ++i)
        connect(Option_linedirection[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { Option_linedirection_Click(i); });
    connect(Check_use_SECTID_as_station, &QCheckBox::clicked, this,
            [this] { Check_use_SECTID_as_station_Click(); });
    connect(Command_define_projection, &QPushButton::clicked, this,
            [this] { Command_define_projection_Click(); });
    connect(Command_next_sample, &QPushButton::clicked, this,
            [this] { Command_next_sample_Click(); });
    connect(Command_previous_sample, &QPushButton::clicked, this,
            [this] { Command_previous_sample_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(Command_import_data[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_import_data_Click(i); });
    connect(Command_cancel_import, &QPushButton::clicked, this,
            [this] { Command_cancel_import_Click(); });
}

// ---- loading and unloading ------------------------------------------------------

void Form_import_MTData::Form_Load() {
    const QString extension = outside::get_setting(kApp, kSection, kExtensionKey, kNoValue);
    if (extension != kNoValue) Text_file_extension->setText(extension);

    // Only the typed values are cleared; tick, start column and width stay as they are and are
    // shown by show_decode_rules below.
    for (int row = row_line; row <= row_event; ++row)
        file_name_decode_rules[static_cast<size_t>(row)].specified_value.clear();
    current_file_header.LineNumber.clear();
    current_file_header.EventNumber = 0;
    current_file_header.SampleRate = 0.0f;
    show_decode_rules();
    line_is_local_east = 0;

    static_cast<QStackedLayout*>(layout())->setCurrentWidget(Frame_select_files);
    ListView_binary->setColumnWidth(0, ListView_binary->width() / 2);

    // The folder of the last run while it exists, else the survey's.
    QString folder = outside::get_setting(kApp, kSection, kDirectoryKey, kNoValue);
    if (folder == kNoValue || !QFileInfo(folder).isDir()) {
        folder = base::folder_from_path(survey_db::database_path);
        // The survey's folder is checked like the stored one, as it may be unset or gone; the home
        // folder is the last resort.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    }
    // Comes after the extension is in its box, because filling the file list builds its pattern
    // from that text.
    set_folder(folder);
}

// Not called by the destructor: show_import_dialog calls it once exec has returned, however the
// dialog was ended. Code that opens the form in another way has to call it too, or the extension
// is not kept.
void Form_import_MTData::Form_Unload() {
    outside::save_setting(kApp, kSection, kExtensionKey, Text_file_extension->text());
}

void Form_import_MTData::closeEvent(QCloseEvent* event) {
    if (running_) {
        // A run ends after the file in hand; the window stays until then.
        cancel_requested_ = true;
        // The run is still on the call stack below this event, since report_progress processes
        // events from inside it. Ignoring the event keeps the dialog open; after the run the user
        // closes it again.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches a dialog here without a close event, so the guard of closeEvent is needed a
// second time.
void Form_import_MTData::reject() {
    if (running_) {
        cancel_requested_ = true;
        return;
    }
    QDialog::reject();
}

// Hides the cell editor when it or the data type box loses the focus. The event is only watched:
// the base class's answer is returned, so the widget still handles it.
bool Form_import_MTData::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == Text_edit) Text_edit_LostFocus();
        if (watched == Combo_data_type) Text_edit->hide();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- file selection ---------------------------------------------------------------

QString Form_import_MTData::current_folder() const {
    // Without a current entry in the tree the path is empty, which fill_file_list and
    // Command_add_all_Click both test for.
    return folders_->filePath(Dir_binary->currentIndex());
}

void Form_import_MTData::set_folder(const QString& folder) {
    // Made absolute so that it can be compared with the drives' absolute paths below.
    const QString path = QDir(folder).absolutePath();
    const QModelIndex index = folders_->index(path);
    Dir_binary->setCurrentIndex(index);
    Dir_binary->scrollTo(index);
    // The loop runs to the end, so if several drives' paths begin this folder's path the last of
    // them is selected.
    for (int i = 0; i < Drive_binary->count(); ++i)
        if (path.startsWith(Drive_binary->itemText(i))) Drive_binary->setCurrentIndex(i);
    // Moving the tree's current entry already refills the list through currentChanged, but no
    // signal comes when the folder was current before; this call covers that case.
    fill_file_list();
}

void Form_import_MTData::Drive_binary_Change() { set_folder(Drive_binary->currentText()); }

void Form_import_MTData::Dir_binary_Change() { fill_file_list(); }

void Form_import_MTData::Text_file_extension_Change() { fill_file_list(); }

void Form_import_MTData::fill_file_list() {
    // Cleared before the folder is tested, so a missing folder leaves an empty list and not the
    // files of the previous one.
    File_binary->clear();
    const QString folder = current_folder();
    if (folder.isEmpty()) return;
    const QString pattern = import_file_pattern(Text_file_extension->text());
    // Takes the folder's files, hidden ones included, sorted by name without regard to case. The
    // extension is applied afterwards by file_name_matches and not by QDir's own name filter.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        if (base::file_name_matches(f.fileName(), pattern)) File_binary->addItem(f.fileName());
}

namespace {

// The selected-files list as a list that takes each name once. The names
// listed are looked up in a table of their folders, taken from the list
// when it is made and kept up with every file it adds (nothing else changes
// the list meanwhile: a search lets no user input through).
ListedOnce listed_once(QTreeWidget* list) {
    // Shared by the two functions below, which hold it by value; the table thus lives as long as
    // the ListedOnce that keeps them, beyond the end of this function.
    auto folders = std::make_shared<std::unordered_map<QString, QString>>();
    folders->reserve(static_cast<std::size_t>(list->topLevelItemCount()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        folders->try_emplace(row->text(0), row->text(1));  // the first row of a name
    }
    auto folder_of = [folders](const QString& name) {
        const auto found = folders->find(name);
        // A name that is not in the table is answered with an empty folder.
        return found == folders->end() ? QString() : found->second;
    };
    return ListedOnce(folder_of, [list, folders](const base::FileListItem& item) {
        // The constructor appends the row to the list, which then owns it.
        auto* row = new QTreeWidgetItem(list, QStringList{item.text, item.folder});
        row->setData(0, Qt::UserRole, item.tag);
        // Recorded at once, so that a repeat within the same batch is noticed: after a.res from
        // /d1 is added, looking up a.res from /d2 gives /d1.
        folders->try_emplace(item.text, item.folder);
    });
}

// Called once after a whole batch, so several files left out lead to one message; with nothing
// left out no box appears.
void tell_left_out(const ListedOnce& list) {
    const QString message = list.left_out_message();
    if (!message.isEmpty()) outside::message_box(message, outside::vbOKOnly);
}

}  // namespace

void Form_import_MTData::File_binary_DblClick(int row) {
    // QListWidget::row gives -1 for an item it does not hold, hence the test of both ends.
    if (row < 0 || row >= File_binary->count()) return;
    ListedOnce list = listed_once(ListView_binary);
    list.add_file(File_binary->item(row)->text(), current_folder());
    tell_left_out(list);
}

void Form_import_MTData::Command_add_selected_Click() {
    ListedOnce list = listed_once(ListView_binary);
    const QString folder = current_folder();
    for (int i = 0; i < File_binary->count(); ++i)
        if (File_binary->item(i)->isSelected()) list.add_file(File_binary->item(i)->text(), folder);
    tell_left_out(list);
}

void Form_import_MTData::Command_add_all_Click() {
    QString folder = current_folder();
    // Never the whole file system: a blank folder is the user's home.
    if (base::trim_blanks(folder).isEmpty() || QDir(folder).isRoot()) folder = QDir::homePath();
    QString pattern = import_file_pattern(Text_file_extension->text());
    ListedOnce list = listed_once(ListView_binary);
    outside::set_busy_pointer(true);
    base::search_files(pattern, folder, list);
    // Switched back before the message, so that the box does not appear under a busy pointer.
    outside::set_busy_pointer(false);
    tell_left_out(list);
}

void Form_import_MTData::Command_clear_list_Click() { ListView_binary->clear(); }

void Form_import_MTData::Command_clear_selected_Click() {
    // Goes from the bottom up because taking a row moves the later ones: with rows 1 and 2
    // selected, an upward count would take row 1, find the old row 2 at index 1 and step past it.
    for (int i = ListView_binary->topLevelItemCount() - 1; i >= 0; --i)
        if (ListView_binary->topLevelItem(i)->isSelected())
            delete ListView_binary->takeTopLevelItem(i);
}

void Form_import_MTData::Command_done_select_files_Click() { close(); }

void Form_import_MTData::list_files_for_import() {
    // Rebuilt from the rows on screen by Process Files and again at the start of a run. The order
    // of the rows becomes the order of the samples, and folder and name change places compared
    // with the columns.
    listed_files.clear();
    for (int i = 0; i < ListView_binary->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView_binary->topLevelItem(i);
        listed_files.push_back({item->text(1), item->text(0)});
    }
}

// ---- settings panel -----------------------------------------------------------------

void Form_import_MTData::Command_process_files_Click() {
    if (ListView_binary->topLevelItemCount() == 0) {
        QApplication::beep();
        return;
    }
    list_files_for_import();
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(Frame_import_data);
    Text_current_directory->setText(QDir::toNativeSeparators(current_folder()));

    // Setting the index by code does not send `activated`, so the two header fields are set to -1
    // here as well to agree with the blank boxes.
    Combo_data_type->setCurrentIndex(-1);
    Combo_data_reduced->setCurrentIndex(-1);
    current_file_header.ReferenceType = -1;
    current_file_header.ReductionType = -1;

    // Caption and tick columns alike; "Start Column" and "Width" share the
    // rest with "Specify", which is 1.6 times as wide as each.
    const int width = Grid_import_decode->viewport()->width();
    // For a width of 700, narrow is 140, shared 420 and each 116 (116.67 cut off); "Specify" then
    // gets 420 - 232 = 188. Because it takes the remainder, the five columns add up to 700 again
    // and leave no gap.
    const int narrow = width / 5;
    const int shared = std::max(1, width - 2 * narrow);
    const int each = static_cast<int>(shared / 3.6);
    Grid_import_decode->setColumnWidth(0, narrow);
    Grid_import_decode->setColumnWidth(1, narrow);
    Grid_import_decode->setColumnWidth(2, each);
    Grid_import_decode->setColumnWidth(3, each);
    Grid_import_decode->setColumnWidth(4, shared - 2 * each);
    show_decode_rules();
    // show_decode_rules passes over this cell, so a text from an earlier edit would otherwise stay
    // in view.
    Grid_import_decode->item(row_sample_rate, 4)->setText(QString());

    Text_import_file->clear();
    for (QLineEdit* box : {Text_sample_line, Text_sample_event, Text_sample_rate,
                           Text_sample_station, Text_sample_date})
        box->clear();
    Command_previous_sample->setEnabled(false);
    Command_next_sample->setEnabled(listed_files.size() > 1);
    // Samples are counted from 1. This position and the SECTID flag have to be set before the
    // preview, which depends on them.
    current_sample_file = 1;
    use_sectid_as_station = Check_use_SECTID_as_station->isChecked() ? 1 : 0;
    preview_sample();
}

void Form_import_MTData::show_decode_rules() {
    for (int row = row_line; row <= row_sample_rate; ++row) {
        const auto& rule = file_name_decode_rules[static_cast<size_t>(row)];
        Grid_import_decode->item(row, 1)->setIcon(rule.use_file_name ? checked_icon_
                                                                     : unchecked_icon_);
        if (row == row_sample_rate) continue;  // kept, not shown
        // A start column or width of zero counts as unset and is shown as a blank cell.
        Grid_import_decode->item(row, 2)->setText(
            rule.start_column > 0 ? QString::number(rule.start_column) : QString());
        Grid_import_decode->item(row, 3)->setText(rule.width > 0 ? QString::number(rule.width)
                                                                 : QString());
        Grid_import_decode->item(row, 4)->setText(rule.specified_value);
    }
}

// The error code is not looked at: the boxes are refreshed in either case and show what
// scanned_values holds after the decode.
void Form_import_MTData::preview_sample() {
    int ierr = 0;
    display_file_decode(0, ierr);
    show_scanned_values();
}

// Also called after a run, so that the boxes match the values the run left behind.
void Form_import_MTData::show_scanned_values() {
    Text_import_file->setText(scanned_values.sample_file);
    Text_sample_line->setText(scanned_values.line);
    Text_sample_event->setText(scanned_values.event);
    Text_sample_rate->setText(scanned_values.sample_rate);
    Text_sample_station->setText(scanned_values.station);
    Text_sample_date->setText(scanned_values.date);
}

void Form_import_MTData::Grid_import_decode_Click(int row, int column) {
    // Hidden before the cell is tested, so a click on a title or a caption also ends an open edit.
    Text_edit->hide();
    if (row < 1 || column < 1) return;
    auto& rule = file_name_decode_rules[static_cast<size_t>(row)];
    if (column == 1) {
        // The tick changes the rule directly, without the editor, and the sample is decoded again
        // at once.
        rule.use_file_name = !rule.use_file_name;
        Grid_import_decode->item(row, 1)->setIcon(rule.use_file_name ? checked_icon_
                                                                     : unchecked_icon_);
        preview_sample();
        return;
    }
    // Text_edit_Change is not told which cell is being edited, so the cell is remembered here.
    edit_row_ = row;
    edit_column_ = column;
    const QRect cell =
        Grid_import_decode->visualRect(Grid_import_decode->model()->index(row, column));
    Text_edit->setGeometry(cell);
    Text_edit->setText(Grid_import_decode->item(row, column)->text());
    Text_edit->show();
    Text_edit->setFocus();
}

// Runs at each change the user types, so there is no separate step that accepts the text. A text
// that does not pass returns early and leaves the last accepted value in both the rule and the
// cell, while the editor keeps what was typed.
void Form_import_MTData::Text_edit_Change() {
    if (edit_row_ < row_line || edit_row_ > row_sample_rate) return;
    auto& rule = file_name_decode_rules[static_cast<size_t>(edit_row_)];
    const QString text = Text_edit->text();
    const bool number = base::is_numeric(text);
    const double value = number ? base::locale_number(text) : 0.0;
    QString shown;
    if (edit_column_ == 2 || edit_column_ == 3) {
        // Written as !(value > 0) so that a NaN fails too. The upper limit keeps the rounded value
        // well within an int; a value of 2.6 is stored as 3.
        if (!number || !(value > 0) || value > 1e6) return;
        const int whole = static_cast<int>(std::lround(value));
        (edit_column_ == 2 ? rule.start_column : rule.width) = whole;
        shown = QString::number(whole);
    } else if (edit_column_ == 4) {
        // Station and event need a number of zero or more; the other rows take any text, blank
        // included.
        if ((edit_row_ == row_station || edit_row_ == row_event) && !(number && value >= 0)) return;
        rule.specified_value = base::trim_blanks(text);
        shown = rule.specified_value;
    } else {
        return;
    }
    // The cell lies under the editor and is seen again once that is hidden, so it must already
    // carry the accepted value.
    Grid_import_decode->item(edit_row_, edit_column_)->setText(shown);
    int ierr = 0;
    display_file_decode(-1, ierr);
    show_scanned_values();
}

// Nothing has to be saved here, as Text_edit_Change has stored each accepted text already.
void Form_import_MTData::Text_edit_LostFocus() { Text_edit->hide(); }

void Form_import_MTData::Combo_data_type_Click() {
    current_file_header.ReferenceType = Combo_data_type->currentIndex();
}

void Form_import_MTData::Combo_data_reduced_Click() {
    current_file_header.ReductionType = Combo_data_reduced->currentIndex();
}

void Form_import_MTData::Check_use_SECTID_as_station_Click() {
    // The files then give the station: the preview no longer waits for one.
    use_sectid_as_station = Check_use_SECTID_as_station->isChecked() ? 1 : 0;
    preview_sample();
}

void Form_import_MTData::Option_linedirection_Click(int /*index*/) {
    // Read from the first button and not from the index, so the result is the same whichever
    // button called: 0 for "Line is Local N", 1 for "Line is Local E".
    line_is_local_east = Option_linedirection[0]->isChecked() ? 0 : 1;
}

void Form_import_MTData::Command_next_sample_Click() {
    // With three files the step from 2 to 3 is the last one: it disables Next, and at 3 this test
    // stops any further step.
    if (current_sample_file >= static_cast<int>(listed_files.size())) return;
    ++current_sample_file;
    Command_previous_sample->setEnabled(true);
    Command_next_sample->setEnabled(current_sample_file < static_cast<int>(listed_files.size()));
    preview_sample();
}

void Form_import_MTData::Command_previous_sample_Click() {
    if (current_sample_file <= 1) return;
    // Mirrors the Next handler: stepping back from 2 to 1 enables Next and disables Previous.
    --current_sample_file;
    Command_next_sample->setEnabled(true);
    Command_previous_sample->setEnabled(current_sample_file > 1);
    preview_sample();
}

void Form_import_MTData::Command_define_projection_Click() {
    // The dialog starts from the survey's definition and its outcome is read from
    // current_coord_system, so leaving early below keeps the survey's own definition in place.
    coordsys::current_coord_system = coordsys::survey_coord_system;
    // Set before the dialog opens: unless it has been cleared when the dialog returns, the result
    // is discarded, so closing the window by other means counts as cancelling.
    coordsys::dialog_cancelled = true;
    coordsys::show_define_projection_dialog(this);
    if (coordsys::dialog_cancelled) return;
    const auto name = outside::input_box(QStringLiteral("Enter a name for this projection"),
                                         QStringLiteral("Enter a projection name"),
                                         coordsys::survey_coord_system.Name);
    // No answer and an empty name are treated alike: the new projection is dropped without a
    // message.
    if (!name || name->isEmpty()) return;
    // The survey's definition changes only when the new one is sound.
    QStringList messages;
    coordsys::adopt_survey_coord_system(coordsys::current_coord_system, *name, messages);
    outside::show_messages(messages);
}

// ---- the run ------------------------------------------------------------------------

namespace {

void report_progress(int percent) {
    // import_progress is a plain function pointer and cannot carry a form, so the form is found
    // through g_running_form. The percentage is clamped to the bar's range, as QProgressBar
    // ignores values outside it.
    if (g_running_form) g_running_form->ProgressBar_import->setValue(std::clamp(percent, 0, 100));
    // Painting, and the Cancel button: every other input is disabled.
    QCoreApplication::processEvents();
}

// The main window shows what the import stored: the lists loaded again,
// the first station of the first line current, the plan map drawn.
void refresh_main_window() {
    displays::load_survey_lists();
    displays::display_site_map();
}

}  // namespace

// Command_cancel_import is left out of the list on purpose, as it has to work during a run.
void Form_import_MTData::set_inputs_enabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             Grid_import_decode, Option_linedirection[0], Option_linedirection[1],
             Command_define_projection, Combo_data_type, Combo_data_reduced,
             Check_convert_geographic_coordinates, Text_start_station, Text_station_step,
             Check_use_SECTID_as_station, Command_next_sample, Command_previous_sample,
             Command_import_data[0], Command_import_data[1]})
        w->setEnabled(enabled);
    // The loop has just enabled both sample buttons, so their state is worked out again from the
    // position; with a single file both end up disabled.
    if (enabled) {
        Command_previous_sample->setEnabled(current_sample_file > 1);
        Command_next_sample->setEnabled(current_sample_file <
                                        static_cast<int>(listed_files.size()));
    }
}

void Form_import_MTData::Command_import_data_Click(int index) {
    // Progress reports process events during a run, so this handler could be entered again; a
    // second run would overwrite the running form's state.
    if (running_) return;
    Text_edit->hide();
    list_files_for_import();
    ImportRunSettings settings;
    settings.convert_reference_coords = Check_convert_geographic_coordinates->isChecked();
    settings.use_sectid_as_station = Check_use_SECTID_as_station->isChecked();
    settings.start_station = Text_start_station->text();
    settings.station_step = Text_station_step->text();
    settings.import_directory = current_folder();
    // Asked during the run, so a cancel raised while events are processed is seen. Capturing
    // `this` is sound because the dialog cannot be closed before the run has returned.
    settings.cancel_requested = [this] { return cancel_requested_; };

    running_ = true;
    // Cleared before the run starts, or the cancel of an earlier run would stop this one.
    cancel_requested_ = false;
    set_inputs_enabled(false);
    ProgressBar_import->setValue(0);
    ProgressBar_import->show();
    g_running_form = this;
    // The previous callback is put back after the run, so that later progress does not go to this
    // form.
    auto* const previous_progress = import_progress;
    import_progress = report_progress;

    // Blocks until the run has finished or given way to a cancel; in between the dialog is served
    // only by the event processing in report_progress.
    const ImportRunResult result = run_import(index, settings);

    import_progress = previous_progress;
    g_running_form = nullptr;
    ProgressBar_import->hide();
    // Reset before the messages are shown, so that from here on closing and Cancel act on the
    // dialog again and not on a run.
    running_ = false;
    set_inputs_enabled(true);
    show_scanned_values();

    outside::show_messages(result.messages_for_user());
    // A scan, or an import that was refused, stays on the settings panel so that the user can
    // change the settings and try again.
    if (index == 1 && !result.refused) {
        // The main window is loaded again only if the run left reading groups behind.
        if (!imported_reading_groups.empty()) refresh_main_window();
        // After an import the file selection comes back, with its list.
        static_cast<QStackedLayout*>(layout())->setCurrentWidget(Frame_select_files);
    }
}

void Form_import_MTData::Command_cancel_import_Click() {
    // The button has two meanings: during a run it asks for a stop and leaves the panel as it is;
    // otherwise it goes back to the file selection, whose list is untouched.
    if (running_) {
        cancel_requested_ = true;
        return;
    }
    Text_edit->hide();
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(Frame_select_files);
}

void show_import_dialog(QWidget* parent) {
    Form_import_MTData dialog(parent);
    dialog.exec();
    // Done while the dialog still exists, because the extension is read from its text box.
    dialog.Form_Unload();
}

}  // namespace importer
