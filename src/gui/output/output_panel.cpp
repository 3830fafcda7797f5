/*
 * Runs the export panel that is laid over the main window, from the menu item that opens it to the
 * files it writes. Opening fills the line and dipole lists, marks the main window busy and stores
 * the chosen export in output_kind. The output button later reads output_kind to pick output_zonge
 * or output_rhoplus, so the panel has to be opened first. Both exports take their choices through
 * read_choice, show progress in Label_numout and show the messages of the report they get back.
 * Done hides the panel and clears the busy mark.
 */
#include "gui/output/output_panel.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/state.h"
#include "base/text_helpers.h"
#include "gui/frame/file_dialogs.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"
#include "gui/output/state.h"
#include "output/line_output.h"
#include "output/rhoplus_line_files.h"
#include "output/state.h"
#include "output/zonge_files.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/dir_list_box.h"
#include "outside/services.h"
#include "survey_db/state.h"

namespace output {

namespace {

const QString kNoSurveyData = QStringLiteral("There is no data in the database");

// The wait pointer while files are written; the normal one again before
// anything is said.
class BusyPointer {
  public:
    // Events are run once here so that the new pointer can appear before the writing occupies the
    // event loop.
    BusyPointer() {
        outside::set_busy_pointer(true);
        outside::process_events();
    }
    // Covers the paths that leave the scope without an explicit release, such as an exception
    // during the writing.
    ~BusyPointer() { release(); }
    void release() {
        if (on_) outside::set_busy_pointer(false);
        on_ = false;
    }

  private:
    // True until the first release; it makes a second release, such as the destructor's after an
    // explicit one, do nothing.
    bool on_ = true;
};

// The panel's choices, read when an export starts.
struct PanelChoice {
    QString line;
    int reference_type = 0;
    float dipole_length = 0.0f;
    QString data_type;
    QString folder;
};

// Fills c from the controls and returns false, after a message, when the dipole text is not a
// number or no data type is chosen. The line and the reference type are not checked here;
// Command_output_data_Click has already refused an empty choice for them.
bool read_choice(frame::Form_main& f, PanelChoice& c) {
    c.line = base::trim_blanks(f.Combo_output_linelist->currentText());
    // The reference type is the position in the panel's list, counted from 0, not the text shown
    // there.
    c.reference_type = f.Combo_output_datatype->currentIndex();
    bool ok = false;
    c.dipole_length = f.Combo_output_dipole->currentText().trimmed().toFloat(&ok);
    if (!ok) {
        outside::message_box(QStringLiteral("Please select which dipole to output"));
        return false;
    }
    // The data type comes from the main window's own Combo_data_type; the similarly named
    // Combo_output_datatype on the panel gives the reference type.
    c.data_type = f.Combo_data_type->currentText();
    if (c.data_type.isEmpty()) {
        outside::message_box(
            QStringLiteral("Please select the data type to output in the main window"));
        return false;
    }
    c.folder = f.DirList->path().trimmed();
    return true;
}

// Makes the progress callback handed to the file writers. It keeps the bare label pointer, so the
// label must outlive the export. Running events after each update lets the new number be painted
// while the writer is still at work.
std::function<void(int)> count_on(QLabel* label) {
    return [label](int rows) {
        label->setText(QString::number(rows));
        outside::process_events();
    };
}

}  // namespace

// Call it once per form: the connections are to lambdas, so a second call would run each handler
// twice per click.
void connect_output_panel(frame::Form_main& form) {
    // The position in menu_output_data is passed on as the index and ends up in output_kind, so
    // the order of the menu items decides which export runs.
    for (int i = 0; i < static_cast<int>(form.menu_output_data.size()); ++i)
        QObject::connect(form.menu_output_data[i], &QAction::triggered, &form,
                         [i] { menu_output_data_Click(i); });
    QObject::connect(form.Command_output_data, &QPushButton::clicked, &form,
                     [] { Command_output_data_Click(); });
    QObject::connect(form.Command_done_output, &QPushButton::clicked, &form,
                     [] { Command_done_output_Click(); });
}

void menu_output_data_Click(int index) {
    frame::Form_main* f = frame::main_form();
    if (!f || !survey_db::database_open) return;

    // Cleared first, since addItems appends and reopening the panel would otherwise list each line
    // twice.
    f->Combo_output_linelist->clear();
    QString error;
    const QStringList lines = survey_output_lines(error);
    // An empty list has two meanings, told apart by the error text: none means that the survey
    // holds no data, otherwise the reading failed. Either way the panel stays closed and the busy
    // flag is untouched.
    if (lines.isEmpty()) {
        outside::message_box(error.isEmpty()
                                 ? kNoSurveyData
                                 : QStringLiteral("An error occurred while reading the lines: ") +
                                       error);
        return;
    }
    f->Combo_output_linelist->addItems(lines);
    // Index -1 leaves nothing chosen, which is what Command_output_data_Click tests for; without
    // it the first line would count as the user's choice.
    f->Combo_output_linelist->setCurrentIndex(-1);

    f->Combo_output_dipole->clear();
    const QStringList dipoles = survey_output_dipoles(error);
    if (dipoles.isEmpty()) {
        outside::message_box(error.isEmpty() ? kNoSurveyData
                                             : QStringLiteral("An error occurred while reading "
                                                              "the dipole lengths: ") +
                                                   error);
        return;
    }
    f->Combo_output_dipole->addItems(dipoles);
    f->Combo_output_dipole->setCurrentIndex(-1);
    f->Combo_output_datatype->setCurrentIndex(-1);

    // Set only after both lists have been filled, so the early returns above cannot leave the main
    // window inactive with no panel, and so no Done button, to free it.
    main_window::busy_flag = -1;
    f->Frame_rhoplus->setVisible(index == 0);
    const QString folder = base::folder_from_path(survey_db::database_path);
    // When no folder can be taken from the database path, the folder list keeps the one it already
    // shows.
    if (!folder.isEmpty()) f->DirList->setPath(folder);
    f->Label_numout->setText(QStringLiteral("0"));
    f->Frame_store->setGeometry(0, 0, f->client->width(), f->client->height());
    f->Frame_store->show();
    f->Frame_store->raise();
    output_kind = index;
}

void Command_output_data_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    f->Label_numout->setText(QStringLiteral("0"));
    if (f->Combo_output_linelist->currentIndex() < 0) {
        outside::message_box(QStringLiteral("Please select which line to output"));
        return;
    }
    if (f->Combo_output_datatype->currentIndex() < 0) {
        outside::message_box(QStringLiteral("Please select which data type to output"));
        return;
    }
    if (f->Combo_output_dipole->currentIndex() < 0) {
        outside::message_box(QStringLiteral("Please select which dipole to output"));
        return;
    }
    // Only the rho+ export depends on these options. The first fault found is the only one
    // reported, and nothing is written until all the tests pass.
    if (output_kind == 0) {
        const RhoplusSettings& s = rhoplus_settings;
        const char* fault = nullptr;
        if (s.root_name.trimmed().isEmpty())
            fault = "You must specify an output root file name";
        else if (s.surface == -1)
            fault = "Please select a surface boundary condition";
        else if (!(s.resistivity_error_floor > 0))
            fault = "The resistivity error floor is not valid";
        else if (!(s.phase_error_floor > 0))
            fault = "The phase error flor is not valid";
        else if (!(s.resistivity_scale > 0))
            fault = "The resistivity scale is not valid";
        if (fault) {
            outside::message_box(QString::fromLatin1(fault));
            return;
        }
    }
    if (!survey_db::database_open) return;
    // Any kind other than 1 goes to rho+. The exports show their own messages and return false on
    // cancel or failure, so the completion message is limited to true.
    const bool written = output_kind == 1 ? output_zonge() : output_rhoplus();
    if (written) outside::message_box(QStringLiteral("Data output completed"));
    outside::process_events();
}

void Command_done_output_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    f->Frame_store->hide();
    main_window::busy_flag = 0;
}

bool output_zonge() {
    frame::Form_main* f = frame::main_form();
    if (!f) return false;
    PanelChoice c;
    if (!read_choice(*f, c)) return false;
    // The line's name becomes part of the suggested file name, so it is tested before the path is
    // built; an empty answer means that it can be used.
    const QString fault = path_part_fault(c.line);
    if (!fault.isEmpty()) {
        outside::message_box(QStringLiteral("The line \"") + c.line +
                             QStringLiteral("\" cannot be used in a file name: ") + fault);
        return false;
    }

    // Suggested name only, which the dialog may replace: line "L10" with reference type 2 gives
    // "L10_2.avg" in the chosen folder.
    QString path = QDir(c.folder).filePath(
        c.line + QLatin1Char('_') + QString::number(c.reference_type) + QStringLiteral(".avg"));
    // Starts negative, so a dialog that leaves it unset counts as cancelled.
    int result = -1;
    frame::show_file_dialog(path,
                            QStringLiteral("Output data File (*.avg)|*.avg|All files (*.*)|*.*"),
                            QStringLiteral("Enter Name Output Data File"), result);
    if (result < 0 || path.isEmpty()) return false;
    if (QFileInfo::exists(path) &&
        outside::message_box(QStringLiteral("The specified file already exists, overwrite?"),
                             outside::vbYesNo | outside::vbQuestion) != outside::vbYes)
        return false;
    // The three files share the chosen file's folder and name.
    const QFileInfo chosen(path);
    // Only the last suffix is dropped: "L10.a.avg" gives the stem "L10.a".
    const QString stem = chosen.dir().filePath(chosen.completeBaseName());

    const ZongeRequest request{c.line,
                               c.reference_type,
                               c.data_type,
                               c.dipole_length,
                               base::version_text,
                               QDate::currentDate(),
                               survey_db::database_path};
    // Created after the dialog and the overwrite question, so the user answers those with the
    // normal pointer.
    BusyPointer busy;
    const ZongeReport report = write_zonge_files(stem, request, count_on(f->Label_numout));
    busy.release();
    // Puts the report's final count in place of whatever the last progress call showed.
    f->Label_numout->setText(QString::number(report.rows));
    outside::show_messages(report.messages);
    return report.status == ZongeReport::Written;
}

// Asks for no file name: the folder, the sub-folder text and rhoplus_settings go to the writer as
// they are. The settings are tested in Command_output_data_Click, not here, so another caller has
// to check them first.
bool output_rhoplus() {
    frame::Form_main* f = frame::main_form();
    if (!f) return false;
    PanelChoice c;
    if (!read_choice(*f, c)) return false;
    const RhoplusLineRequest request{c.folder,    f->Text_rhoplus_output_directory->text(),
                                     c.line,      c.reference_type,
                                     c.data_type, c.dipole_length};
    BusyPointer busy;
    const RhoplusLineReport report = write_rhoplus_line_files(
        request, rhoplus_settings, rhoplus_exchange, count_on(f->Label_numout));
    // Released before show_messages, so that the messages do not appear under the wait pointer.
    busy.release();
    f->Label_numout->setText(QString::number(report.rows));
    outside::show_messages(report.messages);
    return report.status == RhoplusLineReport::Written;
}

}  // namespace output
