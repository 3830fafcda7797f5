/*
 * Lets the user set up an Occam 2D inversion for the current line and starts the run that creates
 * it. create_occam_Click is the way in: it counts stations and enabled frequencies and opens the
 * modal dialog when there are enough. The constructor builds the widgets and then fills them from
 * the stored settings. A click on Create Inversion gathers the entries as text, has them checked
 * and turned into run parameters, saves them and runs the set-up. While that runs, running_ keeps
 * the dialog from being closed or started a second time.
 */
#include "gui/occam/form_occam.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_helpers.h"
#include "display_data/state.h"
#include "gui/occam/occam_setup_run.h"
#include "occam/setup_settings.h"
#include "outside/dialogs.h"
#include "outside/dir_list_box.h"
#include "outside/services.h"
#include "outside/units.h"
#include "reduction/state.h"
#include "survey_db/state.h"

namespace occam {

namespace {

using outside::twips_to_pixels;

QLineEdit* text_box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A check box with its caption on the left of the box.
QCheckBox* check_box(QWidget* parent, const char* caption, const char* name, const char* tip) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setLayoutDirection(Qt::RightToLeft);
    box->setToolTip(QString::fromLatin1(tip));
    return box;
}

}  // namespace

// The pause function is a member with a default, handed to run_occam_setup at each run, so it can
// be replaced without touching the run itself.
Form_occam::Form_occam(QWidget* parent) : QDialog(parent), pause(outside::pause_with_events) {
    setObjectName(QStringLiteral("Form_occam"));
    setWindowTitle(QStringLiteral("Create Occam Inversion"));
    resize(twips_to_pixels(10190), twips_to_pixels(8900));
    // Child widgets inherit the dialog's font, so setting it here makes the labels and boxes bold
    // too.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto* outer = new QVBoxLayout(this);
    DriveList = new QComboBox(this);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    for (const QFileInfo& drive : QDir::drives()) DriveList->addItem(drive.absolutePath());
    outer->addWidget(DriveList);
    DirList = new outside::DirListBox(this);
    DirList->setObjectName(QStringLiteral("DirList"));
    // The stretch of 1 gives the folder list the spare height when the dialog grows; the other
    // parts have none.
    outer->addWidget(DirList, 1);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Both helpers below capture this counter by reference and advance it, so the order of their
    // calls is the order of the rows on screen. Moving a call moves its row.
    int row = 0;
    // One labelled box over the whole width: the label in column 0, the box across columns 1 to 3.
    auto full = [&](const char* label, QLineEdit* box) {
        auto* l = new QLabel(QString::fromLatin1(label), this);
        l->setBuddy(box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1, 1, 3);
        ++row;
    };
    // Two labelled boxes in one row, in columns 0 and 1 and columns 2 and 3. Both boxes must exist
    // before the call, which is why they are created in twos above it.
    auto pair = [&](const char* left_label, QLineEdit* left, const char* right_label,
                    QLineEdit* right) {
        auto* l = new QLabel(QString::fromLatin1(left_label), this);
        l->setBuddy(left);
        grid->addWidget(l, row, 0);
        grid->addWidget(left, row, 1);
        auto* r = new QLabel(QString::fromLatin1(right_label), this);
        r->setBuddy(right);
        grid->addWidget(r, row, 2);
        grid->addWidget(right, row, 3);
        ++row;
    };
    Text_occam_directory = text_box(this, "Text_occam_directory");
    full("Output Directory", Text_occam_directory);
    Text_description = text_box(this, "Text_description");
    full("Description", Text_description);
    Text_model_file = text_box(this, "Text_model_file");
    Text_data_file = text_box(this, "Text_data_file");
    pair("Model File Name", Text_model_file, "Data File Name", Text_data_file);
    Text_first_station = text_box(this, "Text_first_station");
    Text_first_station->setToolTip(
        QStringLiteral("Enter the first station to be output (leave blank to apply no limit)"));
    Text_last_station = text_box(this, "Text_last_station");
    Text_last_station->setToolTip(
        QStringLiteral("Enter the last station to be output (leave blank to apply no limit)"));
    pair("Start station", Text_first_station, "End station", Text_last_station);
    Text_iterations = text_box(this, "Text_iterations");
    Text_RMS = text_box(this, "Text_RMS");
    pair("Max Iterations", Text_iterations, "Target RMS", Text_RMS);
    Text_res_error_floor = text_box(this, "Text_res_error_floor");
    Text_phase_error_floor = text_box(this, "Text_phase_error_floor");
    // The phase floor is a percentage of the phase.
    pair("Res error floor (%)", Text_res_error_floor, "Phase error floor (%)",
         Text_phase_error_floor);
    Text_num_layers = text_box(this, "Text_num_layers");
    Text_Layers_decade = text_box(this, "Text_Layers_decade");
    pair("Number of Layers", Text_num_layers, "Layers/Decade", Text_Layers_decade);
    Text_top_layer = text_box(this, "Text_top_layer");
    Text_block_width = text_box(this, "Text_block_width");
    pair("Top Layer", Text_top_layer, "Block Width", Text_block_width);
    Text_doubling_threshold = text_box(this, "Text_doubling_threshold");
    Text_initial_model = text_box(this, "Text_initial_model");
    pair("Doubling Threshold", Text_doubling_threshold, "Initial model res", Text_initial_model);

    Check_use_rhoplus_error = check_box(
        this, "Use RhoPlus to estimate resistivity error", "Check_use_rhoplus_error",
        "Turn this checkbox on if you want to use the Rhoplus fitted data to estimate the target "
        "misfit for the resistivity data.");
    grid->addWidget(Check_use_rhoplus_error, row++, 0, 1, 2, Qt::AlignLeft);
    Check_use_standard_error =
        check_box(this, "Define res error using standard error formula", "Check_use_standard_error",
                  "If this checkbox is off, the error will be calculated as a standard deviation. "
                  "Otherwise it will be calculated as a standard error.");
    // The row is not advanced here, so the static shift box joins this one on the same line. After
    // two full rows and seven pairs the counter is 9: the RhoPlus box takes row 9, this one row 10
    // in columns 0 and 1, and the static shift box row 10 in columns 2 and 3.
    grid->addWidget(Check_use_standard_error, row, 0, 1, 2, Qt::AlignLeft);
    Check_occam_apply_static = check_box(
        this, "Apply Static shift corrections", "Check_occam_apply_static",
        "Turn this checkbox on to apply any static corrections specified in the database to the "
        "data before it is exported");
    grid->addWidget(Check_occam_apply_static, row++, 2, 1, 2, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    Command_create_inversion = new QPushButton(QStringLiteral("Create Inversion"), this);
    Command_create_inversion->setObjectName(QStringLiteral("Command_create_inversion"));
    // Enter in a text box presses this button. Done has autoDefault off, so it does not take over
    // that role when it gets the focus.
    Command_create_inversion->setDefault(true);
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setObjectName(QStringLiteral("Command_done"));
    Command_done->setAutoDefault(false);
    buttons->addWidget(Command_create_inversion);
    buttons->addStretch(1);
    buttons->addWidget(Command_done);
    outer->addLayout(buttons);

    connect(Command_create_inversion, &QPushButton::clicked, this,
            [this] { Command_create_inversion_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // show_folder can select a drive without sending the folder list to that drive's root.
    connect(DriveList, &QComboBox::activated, this, [this] { DriveList_Change(); });

    // Must stay last: it writes into the widgets created above.
    Form_Load();
}

// Selects the drive whose path begins the folder's path, for example "C:/" for "C:/surveys/north".
// If several entries match, the last one wins; if none does, the drive list keeps its choice. The
// folder list is given the path in either case.
void Form_occam::show_folder(const QString& folder) {
    for (int i = 0; i < DriveList->count(); ++i)
        if (folder.startsWith(DriveList->itemText(i))) DriveList->setCurrentIndex(i);
    DirList->setPath(folder);
}

// Fills the dialog once, from the constructor. The settings are looked up by the folder of the
// open database, and the numbers among them stay text, so a box shows what was stored without
// being reformatted.
void Form_occam::Form_Load() {
    setWindowTitle(QStringLiteral("Create Occam Inversion for line: ") +
                   display_data::current_selection.line_text);
    const OccamRunSettings s =
        load_occam_setup_settings(base::folder_from_path(survey_db::database_path));
    // A folder that cannot be listed (no survey open, a folder gone) leaves
    // the folder list where it is.
    show_folder(s.folder);
    Text_occam_directory->setText(s.output_directory);
    Text_description->setText(s.description);
    Text_model_file->setText(s.model_file);
    Text_data_file->setText(s.data_file);
    Text_first_station->setText(s.first_station);
    Text_last_station->setText(s.last_station);
    Text_iterations->setText(s.iterations);
    Text_RMS->setText(s.target_rms);
    Text_res_error_floor->setText(s.res_error_floor);
    Text_phase_error_floor->setText(s.phase_error_floor);
    Text_num_layers->setText(s.layer_count);
    Text_Layers_decade->setText(s.layers_per_decade);
    Text_top_layer->setText(s.top_layer);
    Text_block_width->setText(s.block_width);
    Text_doubling_threshold->setText(s.doubling_threshold);
    Text_initial_model->setText(s.initial_resistivity);
    Check_use_rhoplus_error->setChecked(s.use_rhoplus_error);
    Check_use_standard_error->setChecked(s.use_standard_error);
    Check_occam_apply_static->setChecked(s.apply_static);
}

// The counterpart of Form_Load: a setting added to one must be added to the other, or it is lost
// between two openings. Nothing is parsed here, so an invalid number gets through to
// check_occam_run_settings. The folder comes from the folder list, not from the drive list.
OccamRunSettings Form_occam::entries() const {
    OccamRunSettings s;
    s.folder = DirList->path();
    s.output_directory = Text_occam_directory->text();
    s.description = Text_description->text();
    s.model_file = Text_model_file->text();
    s.data_file = Text_data_file->text();
    s.iterations = Text_iterations->text();
    s.target_rms = Text_RMS->text();
    s.res_error_floor = Text_res_error_floor->text();
    s.phase_error_floor = Text_phase_error_floor->text();
    s.layer_count = Text_num_layers->text();
    s.layers_per_decade = Text_Layers_decade->text();
    s.top_layer = Text_top_layer->text();
    s.block_width = Text_block_width->text();
    s.doubling_threshold = Text_doubling_threshold->text();
    s.initial_resistivity = Text_initial_model->text();
    s.first_station = Text_first_station->text();
    s.last_station = Text_last_station->text();
    s.use_rhoplus_error = Check_use_rhoplus_error->isChecked();
    s.use_standard_error = Check_use_standard_error->isChecked();
    s.apply_static = Check_occam_apply_static->isChecked();
    return s;
}

// Works in the order check, save, run. A refusal or a failed save ends it with a message before
// running_ is set, so the dialog stays usable and the entries can be corrected.
void Form_occam::Command_create_inversion_Click() {
    if (running_) return;
    const OccamRunSettings s = entries();
    OccamRunParameters p;
    // An empty text means the entries were accepted and p holds the values for the run; otherwise
    // the text is the message to show.
    const QString refused = check_occam_run_settings(s, p);
    if (!refused.isEmpty()) {
        outside::message_box(refused);
        return;
    }
    QString error;
    // Saved before the run, so the accepted entries are kept whatever the run's outcome. What is
    // stored is the text as typed, not the parsed parameters.
    if (!save_occam_setup_settings(s, error)) {
        outside::message_box(
            QStringLiteral("An error occurred while creating the Occam inversion: ") + error);
        return;
    }
    // Set before the run starts, because events can be handled during its pauses. Disabling the
    // buttons covers clicks alone; Escape and the close box arrive through reject and closeEvent,
    // which test this flag.
    running_ = true;
    Command_create_inversion->setEnabled(false);
    Command_done->setEnabled(false);
    run_occam_setup(p, pause);
    // The dialog stays open after a run, so the entries can be changed and another inversion
    // created.
    Command_create_inversion->setEnabled(true);
    Command_done->setEnabled(true);
    running_ = false;
}

// Leaves the current entries unsaved: they are stored by Create Inversion alone.
void Form_occam::Command_done_Click() {
    if (running_) return;
    QDialog::reject();
}

void Form_occam::DriveList_Change() { DirList->setPath(DriveList->currentText()); }

void Form_occam::reject() {
    // Escape or the window's close box during a run would close the dialog
    // under the run.
    if (running_) return;
    QDialog::reject();
}

// An ignored close event leaves the window open. Outside a run the base class handles the event.
void Form_occam::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Both checks come before the dialog is built, so a line that cannot be inverted gets a message
// and no window.
void create_occam_Click(QWidget* parent) {
    const auto& sel = display_data::current_selection;
    const auto& cache = display_data::station_cache;
    std::int32_t stations = 0;
    // Station rows count from 1. With no current line the text is empty and no row is counted, so
    // the total of 0 leads to the same refusal as a line with two stations.
    for (std::int32_t row = 1; row <= cache.station_count; ++row)
        if (!sel.line_text.isEmpty() && cache.line_texts[static_cast<size_t>(row)] == sel.line_text)
            ++stations;
    if (stations < 3) {
        outside::message_box(QStringLiteral(
            "There are not enough stations for the current line to perform a 2D inversion"));
        return;
    }
    const auto& master = reduction::master_frequencies;
    std::int32_t frequencies = 0;
    // Frequencies count from 0, unlike the station rows, and the loop stops at the shorter of the
    // count and the flag list. With a count of 5 and the flags 1, 0, 1, 1 it reads four entries
    // and finds 3 enabled, which is enough.
    for (std::int32_t m = 0; m < master.count && m < static_cast<int>(master.use_flags.size()); ++m)
        if (master.use_flags[static_cast<size_t>(m)] == 1) ++frequencies;
    if (frequencies < 2) {
        outside::message_box(
            QStringLiteral("There is not enough enabled frequencies to perform a 2D inversion"));
        return;
    }
    // A new dialog for each call, so the title and settings are read afresh for the line and
    // database current now. exec returns when it is closed, and its result is not needed.
    Form_occam dialog(parent);
    dialog.exec();
}

}  // namespace occam
