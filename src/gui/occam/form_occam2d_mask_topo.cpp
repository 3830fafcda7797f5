/*
 * Builds a tabbed dialog that reads a mesh model and a topography profile, fixes the mesh
 * triangles that lie above the ground and writes the result as a new mesh file. The file handlers
 * only store a path and fill a preview. Load Topo turns the topography file into a spline, and
 * showing the third tab reads the model and combines it with that spline into the mask. The view
 * and the save both draw on that stored model and mask, so a path, a loaded topography and a visit
 * to the third tab must come before a save.
 */
#include "gui/occam/form_occam2d_mask_topo.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/number_format.h"
#include "gui/frame/file_dialogs.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/units.h"

namespace occam {

namespace {

// Sizes in this dialog are written in twips; every width, height or margin goes through here
// before it reaches Qt, which counts in pixels.
int px(double twips) { return outside::twips_to_pixels(twips); }

// A read-only box in a fixed-width font with no wrapping, so that columns stay aligned and one row
// of mesh codes stays on one line. A point_size of 0 keeps the size of the system's fixed font;
// the mask view passes 10.
QPlainTextEdit* preview_box(QWidget* parent, int point_size) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The families are tried in order; the system's fixed font comes last, so the box still has a
    // fixed-width font where neither Courier is installed.
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Courier"), font.family()});
    font.setStyleHint(QFont::TypeWriter);
    if (point_size > 0) font.setPointSize(point_size);
    box->setFont(font);
    return box;
}

// The text given here is the start value of a reading setting. It is only parsed when Load Topo is
// pressed.
QLineEdit* setting_box(QWidget* parent, const char* text) {
    auto* box = new QLineEdit(QString::fromLatin1(text), parent);
    box->setFixedWidth(px(900));
    return box;
}

// A file box with its "..." button: the box shows the file part of the
// path; a double-click on it or the button chooses the file.
QHBoxLayout* file_row(QLineEdit*& box, QPushButton*& button, QWidget* parent) {
    // Both pointers are references to the caller's members, so this call is what fills them; they
    // must not be used before it. The returned row has no parent until the caller adds it to a
    // layout.
    auto* row = new QHBoxLayout;
    box = new QLineEdit(parent);
    box->setReadOnly(true);
    button = new QPushButton(QStringLiteral("..."), parent);
    button->setFixedWidth(px(450));
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

// A text of CR LF lines as a text box shows it.
QString box_text(QString text) {
    // Only the pair CR LF is replaced; a CR or LF standing alone passes through unchanged.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Pairs of description and patterns divided by "|", with ";" between the patterns of one pair. The
// bare name inmodel is listed because it has no extension that a wildcard could match.
const char* const kModelFilter =
    "Model Files (inmodel;*.mod;*.txt)|inmodel;*.mod;*.txt|All files (*.*)|*.*";
const char* const kTopoFilter =
    "Data Files (*.dat;*.xyz;*.csv;*.txt)|*.dat;*.xyz;*.csv;*.txt|All files (*.*)|*.*";

}  // namespace

Form_occam2d_mask_topo::Form_occam2d_mask_topo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Mask Occam Model using Topo"));
    resize(px(9600), px(7800));
    build_controls();
    // Form load.
    shown_triangle = 0;
    // Must agree with the buttons that build_controls checks, Top and Triangular, since setting a
    // button checked in code does not run its click handler.
    mask_style = 0;
}

// Creates the widgets tab by tab and connects the handlers last. Adding the first page already
// makes QTabWidget emit currentChanged, so with this order no handler runs on a half-built dialog.
// The order of the addTab calls fixes the tab numbers that Tab_occam_files_Click relies on.
void Form_occam2d_mask_topo::build_controls() {
    auto* outer = new QVBoxLayout(this);
    Tab_occam_files = new QTabWidget(this);
    outer->addWidget(Tab_occam_files, 1);

    // ---- "Occam Files" ------------------------------------------------------------
    auto* files = new QWidget(Tab_occam_files);
    auto* files_layout = new QVBoxLayout(files);
    auto* model_row = new QHBoxLayout;
    model_row->addWidget(new QLabel(QStringLiteral("Model File"), files));
    model_row->addLayout(file_row(Text_occam_model_file, Command_select_occam_model_file, files),
                         1);
    files_layout->addLayout(model_row);
    Text_model_file = preview_box(files, 0);
    files_layout->addWidget(Text_model_file, 1);
    Tab_occam_files->addTab(files, QStringLiteral("Occam Files"));

    // ---- "Topo File" -----------------------------------------------------------------
    auto* topo = new QWidget(Tab_occam_files);
    auto* topo_layout = new QVBoxLayout(topo);
    auto* topo_row = new QHBoxLayout;
    topo_row->addWidget(new QLabel(QStringLiteral("Topo File"), topo));
    topo_row->addLayout(file_row(Text_data_locations, Command_select_data_location_file, topo), 1);
    topo_layout->addLayout(topo_row);
    auto* settings = new QGridLayout;
    Text_occam_topo_nhead = setting_box(topo, "2");
    Text_occam_topo_nstep = setting_box(topo, "1");
    Text_occam_topo_xpos = setting_box(topo, "2");
    Text_occam_topo_dtmpos = setting_box(topo, "3");
    const std::pair<const char*, QLineEdit*> boxes[] = {{"First data line", Text_occam_topo_nhead},
                                                        {"Data read step", Text_occam_topo_nstep},
                                                        {"Stn column", Text_occam_topo_xpos},
                                                        {"DTM column", Text_occam_topo_dtmpos}};
    // Lays the four settings out two to a row, each label left of its box. For k = 3 the label
    // goes to row 1, column 2 and the box to row 1, column 3.
    for (int k = 0; k < 4; ++k) {
        settings->addWidget(new QLabel(QString::fromLatin1(boxes[k].first), topo), k / 2,
                            (k % 2) * 2);
        settings->addWidget(boxes[k].second, k / 2, (k % 2) * 2 + 1);
    }
    Command_load_locations = new QPushButton(QStringLiteral("Load Topo"), topo);
    Text_number_locations = new QLineEdit(topo);
    Text_number_locations->setReadOnly(true);
    Text_number_locations->setFixedWidth(px(900));
    settings->addWidget(Command_load_locations, 0, 4);
    settings->addWidget(new QLabel(QStringLiteral("Number of Data"), topo), 1, 4, Qt::AlignRight);
    settings->addWidget(Text_number_locations, 1, 5);
    // Column 6 holds nothing; it takes up the spare width so that the boxes stay together at the
    // left.
    settings->setColumnStretch(6, 1);
    topo_layout->addLayout(settings);
    Text_data_file = preview_box(topo, 0);
    topo_layout->addWidget(Text_data_file, 1);
    Tab_occam_files->addTab(topo, QStringLiteral("Topo File"));

    // ---- "Mask Model" ---------------------------------------------------------------
    auto* mask = new QWidget(Tab_occam_files);
    auto* mask_layout = new QVBoxLayout(mask);
    Text_mesh_mask = preview_box(mask, 10);
    mask_layout->addWidget(Text_mesh_mask, 1);
    auto* options = new QHBoxLayout;
    // Radio buttons exclude each other among those with the same parent. Each of the three groups
    // therefore has its own frame; with one shared parent, choosing "Masked" would clear the
    // chosen triangle.
    auto* triangles = new QFrame(mask);
    auto* triangles_layout = new QHBoxLayout(triangles);
    triangles_layout->setContentsMargins(0, 0, 0, 0);
    const char* const triangle_names[4] = {"Top", "Left", "Bottom", "Right"};
    for (int i = 0; i < 4; ++i) {
        Option_triangle[i] = new QRadioButton(QString::fromLatin1(triangle_names[i]), triangles);
        triangles_layout->addWidget(Option_triangle[i]);
    }
    Option_triangle[0]->setChecked(true);
    auto* display = new QFrame(mask);
    auto* display_layout = new QHBoxLayout(display);
    display_layout->setContentsMargins(px(240), 0, 0, 0);
    Option_mask_display[0] = new QRadioButton(QStringLiteral("Unmasked"), display);
    Option_mask_display[1] = new QRadioButton(QStringLiteral("Masked"), display);
    Option_mask_display[0]->setChecked(true);
    display_layout->addWidget(Option_mask_display[0]);
    display_layout->addWidget(Option_mask_display[1]);
    Frame_mask_style = new QFrame(mask);
    auto* style_layout = new QHBoxLayout(Frame_mask_style);
    style_layout->setContentsMargins(px(240), 0, 0, 0);
    Option_mask_style[0] = new QRadioButton(QStringLiteral("Triangular"), Frame_mask_style);
    Option_mask_style[1] = new QRadioButton(QStringLiteral("Rectangular"), Frame_mask_style);
    Option_mask_style[0]->setChecked(true);
    style_layout->addWidget(Option_mask_style[0]);
    style_layout->addWidget(Option_mask_style[1]);
    // With the frame hidden the user cannot reach the style buttons, though their handler is
    // connected and works if they are clicked from code.
    Frame_mask_style->setVisible(false);
    Command_save_mesh = new QPushButton(QStringLiteral("Save Masked Mesh"), mask);
    options->addWidget(triangles);
    options->addWidget(display);
    options->addWidget(Frame_mask_style);
    options->addStretch(1);
    options->addWidget(Command_save_mesh);
    mask_layout->addLayout(options);
    Tab_occam_files->addTab(mask, QStringLiteral("Mask Model"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setFixedWidth(px(1150));
    bottom->addWidget(Command_done);
    outer->addLayout(bottom);

    // ---- handlers --------------------------------------------------------------------------
    connect(Command_select_occam_model_file, &QPushButton::clicked, this,
            [this] { Command_select_occam_model_file_Click(); });
    connect(Command_select_data_location_file, &QPushButton::clicked, this,
            [this] { Command_select_data_location_file_Click(); });
    // QLineEdit has no double-click signal, so the dialog watches the events of both file boxes in
    // eventFilter.
    Text_occam_model_file->installEventFilter(this);
    Text_data_locations->installEventFilter(this);
    connect(Command_load_locations, &QPushButton::clicked, this,
            [this] { Command_load_locations_Click(); });
    // textEdited comes only from typing by the user, not from setText, so filling a box from code
    // keeps the loaded topography.
    for (QLineEdit* box : {Text_occam_topo_nhead, Text_occam_topo_nstep, Text_occam_topo_xpos,
                           Text_occam_topo_dtmpos})
        connect(box, &QLineEdit::textEdited, this, [this] { reading_setting_Change(); });
    connect(Tab_occam_files, &QTabWidget::currentChanged, this,
            [this](int tab) { Tab_occam_files_Click(tab); });
    for (int i = 0; i < 4; ++i)
        connect(Option_triangle[i], &QRadioButton::clicked, this,
                [this, i] { Option_triangle_Click(i); });
    for (QRadioButton* option : Option_mask_display)
        connect(option, &QRadioButton::clicked, this, [this] { Option_mask_display_Click(); });
    for (QRadioButton* option : Option_mask_style)
        connect(option, &QRadioButton::clicked, this, [this] { Option_mask_style_Click(); });
    connect(Command_save_mesh, &QPushButton::clicked, this, [this] { Command_save_mesh_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
}

// Sends a double-click on a file box to the same handler as its "..." button. Returning true ends
// the event there, so the box does not also select a word; everything else goes on to QDialog.
bool Form_occam2d_mask_topo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Text_occam_model_file) {
            Command_select_occam_model_file_Click();
            return true;
        }
        if (watched == Text_data_locations) {
            Command_select_data_location_file_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- choosing the files -------------------------------------------------------------------

void Form_occam2d_mask_topo::Command_select_occam_model_file_Click() {
    // Starts as a failure, so only a call that sets 0 counts as a choice; otherwise the preview
    // stays as it was. The model is not parsed here, which happens when the Mask Model tab is
    // shown.
    int result = -1;
    frame::select_input_file(QStringLiteral("Select the Occam model file"),
                             QString::fromLatin1(kModelFilter), model_path, Text_occam_model_file,
                             result);
    if (result != 0) return;
    Text_model_file->setPlainText(box_text(file_preview_text(model_path)));
}

void Form_occam2d_mask_topo::Command_select_data_location_file_Click() {
    int result = -1;
    frame::select_input_file(QStringLiteral("Select the topo data file"),
                             QString::fromLatin1(kTopoFilter), topo_path, Text_data_locations,
                             result);
    if (result != 0) return;
    Text_data_file->setPlainText(box_text(file_preview_text(topo_path)));
    // The loaded points came from the file chosen before, so the user has to press Load Topo again
    // for the new one.
    drop_topography();
}

// Resets the count, the points and the spline together. Other methods test only point_count, so it
// must be 0 whenever the spline is not usable.
void Form_occam2d_mask_topo::drop_topography() {
    point_count = 0;
    reading_ = TopoReading{};
    spline_ = TopoSpline{};
    Text_number_locations->clear();
}

// ---- the topography ---------------------------------------------------------------------------

void Form_occam2d_mask_topo::Command_load_locations_Click() {
    // Dropped before any check, so a load that stops at one of the returns below leaves no
    // topography rather than the earlier one.
    drop_topography();
    const QString path = topo_path.trimmed();
    if (path.isEmpty()) {
        outside::message_box(QStringLiteral("No data file has been specified"), outside::vbOKOnly);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        outside::message_box(QStringLiteral("The specified data file does not exist"),
                             outside::vbOKOnly);
        return;
    }
    TopoReadSettings settings;
    QString message;
    if (!topo_read_settings(Text_occam_topo_nhead->text(), Text_occam_topo_nstep->text(),
                            Text_occam_topo_xpos->text(), Text_occam_topo_dtmpos->text(), settings,
                            message)) {
        outside::message_box(message, outside::vbOKOnly);
        return;
    }

    // The pointer is busy only while reading and fitting, and is set back before any message box
    // waits for the user.
    outside::set_busy_pointer(true);
    TopoReading reading = read_locations_file(path, settings);
    TopoSpline spline;
    QString error;
    // The fit runs only on a good reading with at least one point. A false value can thus mean
    // three things, which the tests below tell apart in turn: failed reading, no points, failed
    // fit.
    const bool fitted =
        reading.ok && !reading.points.empty() && fit_topo_spline(reading, spline, error);
    outside::set_busy_pointer(false);
    if (!reading.ok) {
        outside::message_box(reading.message, outside::vbOKOnly);
        return;
    }
    // Notes are shown for a reading that succeeded, even when it turns out to hold no points.
    outside::show_messages(reading.notes);
    if (reading.points.empty()) {
        outside::message_box(QStringLiteral("No topography point was read from ") + path,
                             outside::vbOKOnly);
        return;
    }
    if (!fitted) {
        outside::message_box(error, outside::vbOKOnly);
        return;
    }
    // The members are set only here, after all checks have passed. The count is taken before the
    // move, because the moved-from reading can no longer be relied on for its size.
    point_count = static_cast<int>(reading.points.size());
    reading_ = std::move(reading);
    spline_ = std::move(spline);
    Text_number_locations->setText(base::format_number(point_count, QStringLiteral("0")));
}

void Form_occam2d_mask_topo::reading_setting_Change() {
    // A loaded topography was read with the settings before the change.
    drop_topography();
}

// ---- the mask
// -------------------------------------------------------------------------------------

int Form_occam2d_mask_topo::shown_mask_kind() const {
    return Option_mask_display[1]->isChecked() ? 1 : 0;
}

// Does its work only for tab 2, Mask Model. The model file is read again on each visit, so changes
// made to it on disk since the last visit are picked up.
void Form_occam2d_mask_topo::Tab_occam_files_Click(int tab) {
    if (tab != 2) return;
    // Setting the index to 0 emits currentChanged and enters this handler again, where the test
    // for tab 2 ends it at once.
    auto back_to_files = [this](const QString& message) {
        if (!message.isEmpty()) outside::message_box(message, outside::vbOKOnly);
        Tab_occam_files->setCurrentIndex(0);
    };
    const QString path = model_path.trimmed();
    if (path.isEmpty()) return back_to_files(QStringLiteral("No model file has been specified"));
    if (!QFileInfo(path).isFile())
        return back_to_files(QStringLiteral("The specified model file does not exist"));
    outside::set_busy_pointer(true);
    // Read into a local first: if the reading fails, the model from the last good visit is left
    // untouched.
    MaskModel read;
    QString message;
    const bool ok = read_mask_model(path, read, message);
    outside::set_busy_pointer(false);
    if (!ok) return back_to_files(message);
    model_ = std::move(read);
    // The old mask belongs to the old mesh. Clearing it here keeps the two from being paired if
    // one of the returns below is taken.
    mask_.clear();
    Text_mesh_mask->clear();
    if (model_.mesh_empty()) {
        outside::message_box(QStringLiteral("The specified model file is not defined properly"),
                             outside::vbOKOnly);
        return;
    }
    // Tested after the model has been stored, so without topography model_ is the new one and
    // mask_ is empty, which Save Masked Mesh refuses.
    if (point_count == 0) return back_to_files(QStringLiteral("No topo has been defined"));
    // The code is not looked at afterwards: apply_topo_mask has already shown its message, and the
    // view is drawn either way.
    int ierr = 0;
    apply_topo_mask(ierr);
    display_occam_model(shown_mask_kind());
}

void Form_occam2d_mask_topo::apply_topo_mask(int& ierr) {
    ierr = 0;
    if (model_.mesh_empty()) {
        outside::message_box(QStringLiteral("The specified model file is not defined properly"),
                             outside::vbOKOnly);
        ierr = -1;
        return;
    }
    // The spline is evaluated at the mesh's node positions to get the ground that the triangles
    // are compared with.
    GroundSurface ground;
    QString error;
    if (!ground_surface(spline_, model_.mesh.node_positions, ground, error)) {
        // Without a ground the mask becomes a plain copy of the mesh's code rows, so the Masked
        // view shows the same codes as the Unmasked one instead of a mask from an earlier run.
        mask_ = model_.mesh.code_rows;
        outside::message_box(
            QStringLiteral("An error occurred while applying the topo mask: ") + error,
            outside::vbOKOnly);
        ierr = -1;
        return;
    }
    // Built from the mesh's own rows and not from the previous mask, so switching between styles
    // does not add one mask to another.
    mask_ = mask_code_rows(model_.mesh, ground, mask_style);
}

// Clears the box first, so that an empty mesh leaves an empty view and not the rows of an earlier
// model.
void Form_occam2d_mask_topo::display_occam_model(int iType) {
    Text_mesh_mask->clear();
    if (model_.mesh_empty()) return;
    const MeshCodeRows& rows = iType != 0 ? mask_ : model_.mesh.code_rows;
    // The buttons count triangles from 0 and triangle_rows_text from 1: Left is 1 here and is
    // passed as 2.
    Text_mesh_mask->setPlainText(box_text(triangle_rows_text(rows, shown_triangle + 1)));
}

// Only the view changes; the mask covers all four triangles and need not be built again.
void Form_occam2d_mask_topo::Option_triangle_Click(int index) {
    shown_triangle = index;
    display_occam_model(shown_mask_kind());
}

void Form_occam2d_mask_topo::Option_mask_display_Click() { display_occam_model(shown_mask_kind()); }

void Form_occam2d_mask_topo::Option_mask_style_Click() {
    mask_style = Option_mask_style[1]->isChecked() ? kRectangularMask : kTriangularMask;
    // Without a mesh or topography there is nothing to mask, and calling apply_topo_mask with an
    // empty mesh would show an error. The new style is kept for the next visit to the tab.
    if (!model_.mesh_empty() && point_count > 0) {
        int ierr = 0;
        apply_topo_mask(ierr);
    }
    display_occam_model(shown_mask_kind());
}

// ---- saving
// ---------------------------------------------------------------------------------------

void Form_occam2d_mask_topo::Command_save_mesh_Click() {
    // The mask is empty until a visit to the Mask Model tab has got as far as applying the
    // topography, so both tests are needed.
    if (model_.mesh_empty() || mask_.empty()) {
        outside::message_box(
            QStringLiteral("No masked mesh has been made: choose a model and load a topography, "
                           "then show the Mask Model tab"),
            outside::vbOKOnly);
        return;
    }
    // Proposes a name in the model's own folder: for /line1/inmodel it is
    // /line1/mesh_topo_mask.msh. The save dialog can replace it through the same variable.
    QString path =
        QFileInfo(model_.model_path).absolutePath() + QStringLiteral("/mesh_topo_mask.msh");
    int result = -1;
    frame::select_file_to_save(path, QStringLiteral("*.msh"),
                               QStringLiteral("Occam mesh Files (*.msh)|*.msh|All files (*.*)|*.*"),
                               QStringLiteral("Select the Occam mesh file to create"), result);
    // Here a negative result means that no file was chosen, whereas the handlers that open files
    // accept only 0.
    if (result < 0 || path.isEmpty()) return;
    // Asked before the overwrite question, so the user is not asked to confirm a target that is
    // then refused.
    const QString problem = masked_mesh_target_problem(model_, path);
    if (!problem.isEmpty()) {
        outside::message_box(problem, outside::vbOKOnly);
        return;
    }
    // The question appears only for an existing file, and any answer but Yes leaves it as it is.
    if (QFileInfo::exists(path) &&
        outside::message_box(QStringLiteral("The specified file already exists. Overwrite?"),
                             outside::vbYesNo) != outside::vbYes)
        return;
    QString message;
    if (!write_masked_mesh(path, model_.mesh, mask_, message)) {
        outside::message_box(message, outside::vbOKOnly);
        return;
    }
    // Counted from the model's blocks together with the mask, and reported only once the mesh has
    // been written.
    const int free_blocks = free_block_count(model_.model, mask_);
    outside::message_box(QStringLiteral("Number of free parameters: ") +
                             base::format_number(free_blocks, QStringLiteral("0")),
                         outside::vbOKOnly);
}

// Closes without asking or saving; a mask that has not been written goes when the dialog is
// destroyed.
void Form_occam2d_mask_topo::Command_done_Click() { accept(); }

}  // namespace occam
