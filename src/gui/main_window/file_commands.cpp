#include "gui/main_window/file_commands.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include "coordsys/survey_definition.h"
#include "gui/displays/site_map.h"
#include "gui/frame/file_dialogs.h"
#include "gui/frame/form_main.h"
#include "gui/frame/preferences.h"
#include "gui/frame/state.h"
#include "gui/main_window/selection_handlers.h"
#include "gui/main_window/survey_state.h"
#include "gui/survey_db/view_table.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/file_utility.h"
#include "survey_db/database_file.h"
#include "survey_db/reduced_gaps.h"
#include "survey_db/state.h"
#include "survey_db/survey_logs.h"

namespace main_window {

namespace {

const QString kFilter = QStringLiteral("Pelorin Database Files (*.mdb)|*.mdb|All files (*.*)|*.*");
const QString kCreateTitle = QStringLiteral("Select the database file to create");
const QString kOpenTitle = QStringLiteral("Select the database file to open");
const QString kNoFile = QStringLiteral("The specified file does not exist");
const QString kOverwrite = QStringLiteral("The specified file already exists. Overwrite?");
const QString kCreateNewFailed =
    QStringLiteral("An error occurred while creating the new database: ");
const QString kSaveAsFailed = QStringLiteral("An error occurred while saving the database as: ");

// The common beginning of the file commands: closes an open survey.
// False when the close failed (the command ends).
bool close_open_survey() {
    if (!survey_db::database_open) return true;
    int status = 0;
    close_database(status);
    if (status < 0) return false;
    survey_db::database_open = false;
    return true;
}

// Asks before an existing file is replaced. False when the user said No.
bool may_replace(const QString& path) {
    return !outside::file_exists(path) ||
           outside::message_box(kOverwrite, outside::vbYesNo) == outside::vbYes;
}

// Whether a survey may be made at `path`: a name the folder can take, no
// other program holding the survey there, and journal, log and
// shared-memory files beside it that can be removed (they go when it is
// made); when not, says why in the command's words (`failure`). Asked
// before the open survey is closed, so that a refused command changes
// nothing.
bool may_make_survey_at(const QString& path, const QString& failure) {
    const QString refusal = survey_db::survey_replace_refusal(path);
    if (refusal.isEmpty()) return true;
    outside::message_box(failure + refusal);
    return false;
}

// Whether the survey at `path` can be opened; when not, says why. The open
// survey is not touched.
bool found_openable(const QString& path) {
    if (!outside::file_exists(path)) {
        outside::message_box(kNoFile);
        return false;
    }
    const QString refusal = survey_db::survey_file_refusal(path);
    if (refusal.isEmpty()) return true;
    outside::message_box(refusal);
    return false;
}

// Closes the open survey and brings the window to its state without one,
// before another survey is created or opened at `path`. False when the
// close failed (the command ends, the survey still open).
bool make_way_for(const QString& path) {
    if (!close_open_survey()) return false;
    reset_survey_state();
    survey_db::database_path = path;
    return true;
}

void open_current_path() {
    int status = 0;
    open_database(status);
}

}  // namespace

void create_database(int& status, bool replace_existing) {
    QString file_failure;
    const QString message = survey_db::create_database(survey_db::database_path, status,
                                                       replace_existing, &file_failure);
    if (!message.isEmpty())
        outside::message_box(message);
    else if (status < 0)
        outside::message_box(kCreateNewFailed + file_failure);
}

void open_database(int& status) {
    // Never carry the previous survey's coordinate system into this one.
    coordsys::reset_survey_coord_system();
    outside::set_busy_pointer(true);
    const QString error = survey_db::open_database(survey_db::database_path);
    outside::set_busy_pointer(false);
    if (!error.isEmpty()) {
        outside::message_box(error);
        status = -1;
        return;
    }
    // Names the program resolves relative to the survey's folder (the
    // process's own current folder is never changed).
    show_database_menus(true);
    outside::set_current_folder(QFileInfo(survey_db::database_path).absolutePath());
    if (auto* form = frame::main_form())
        form->setWindowTitle(QStringLiteral("PLN DATABASE ") + survey_db::database_path);
    QStringList messages;
    coordsys::open_survey_coord_system(status, messages);
    outside::show_messages(messages);
    frame::add_recent_file(survey_db::database_path);
    displays::display_site_map();
    // A survey whose averages and merged soundings lag behind its readings
    // (an import cut short) says so once it is shown; nothing is changed.
    const QString notice = survey_db::reduced_records_notice();
    if (!notice.isEmpty()) outside::message_box(notice);
}

void (*close_survey_store)(int& status) = &survey_db::close_database;

void close_database(int& status) {
    close_survey_store(status);
    // A survey left open keeps its coordinate system and its caption.
    if (status < 0) return;
    coordsys::reset_survey_coord_system();
    if (auto* form = frame::main_form()) form->setWindowTitle(QStringLiteral("Pelorin"));
}

void menu_database_file_Click(int index) {
    // New and Open close the open survey only once another is about to be
    // created or opened: a cancelled dialog, a No to replacing a file or a
    // file that cannot be opened leave it open.
    if (index == 0) {
        QString path = survey_db::database_path;
        int result = 0;
        frame::select_file_to_save(path, QStringLiteral("*.mdb"), kFilter, kCreateTitle, result);
        if (path.isEmpty() || result < 0) return;
        const bool replacing = outside::file_exists(path);
        if (!may_replace(path)) return;
        if (!may_make_survey_at(path, kCreateNewFailed)) return;
        if (!make_way_for(path)) return;
        // The new survey takes the name of the one replaced in one rename
        // over it, once the journal, log and shared-memory files beside the
        // name are gone: the name never lacks a whole survey.
        int status = 0;
        create_database(status, replacing);
        if (status < 0) return;
        open_current_path();
    } else if (index == 1) {
        QString path = survey_db::database_path;
        int result = 0;
        frame::select_file_to_open(path, kFilter, kOpenTitle, result);
        if (path.isEmpty() || result < 0) return;
        if (!found_openable(path)) return;
        if (!make_way_for(path)) return;
        open_current_path();
    } else {
        if (!close_open_survey()) return;
        reset_survey_state();
    }
}

void menu_file_list_Click(int index) {
    const int entry = index + 1;
    if (entry < 1 || entry >= static_cast<int>(frame::user_preferences.recent_files.size())) return;
    const QString path = frame::user_preferences.recent_files[static_cast<size_t>(entry)];
    if (!found_openable(path)) return;
    if (!make_way_for(path)) return;
    open_current_path();
}

void menu_saveas_Click() {
    // The dialog starts in the open survey's folder.
    QString new_name = QFileInfo(survey_db::database_path).absolutePath() + '/';
    int result = 0;
    frame::select_file_to_save(new_name, QStringLiteral("*.mdb"), kFilter, kCreateTitle, result);
    if (new_name.isEmpty() || result < 0) return;
    const QString current = survey_db::database_path;
    if (outside::file_exists(new_name) &&
        QFileInfo(new_name).fileName() == QFileInfo(current).fileName()) {
        outside::message_box(
            QStringLiteral("You must specify a name different from current database name"));
        return;
    }
    // An existing file is replaced only once the copy is complete.
    if (!may_replace(new_name)) return;
    if (!may_make_survey_at(new_name, kSaveAsFailed)) return;
    if (!close_open_survey()) return;
    // A failure is said, not kept silent, and the survey that was open
    // comes back.
    const auto give_up = [&current](const QString& why) {
        outside::message_box(kSaveAsFailed + why);
        reset_survey_state();
        if (outside::file_exists(current)) open_current_path();
    };
    // The copy is of the file alone: a log another program still holds
    // beside it would be missing from the copy.
    const QString unsettled = survey_db::settle_survey_file(current);
    if (!unsettled.isEmpty()) {
        give_up(unsettled);
        return;
    }
    // The copy replaces the file at the new name with the journal and log
    // beside it, which were that file's.
    if (const QString why = survey_db::copy_survey_file(current, new_name); !why.isEmpty()) {
        give_up(why);
        return;
    }
    survey_db::database_path = new_name;
    reset_survey_state();
    open_current_path();
}

void menu_view_table_Click(int index) {
    static const char* const tables[] = {"SurveyHeader", "FileTable", "ReadingsDataTable"};
    if (index < 0 || index > 2) return;
    survey_db::view_table_name = QString::fromLatin1(tables[index]);
    survey_db::Form_view_table form(frame::main_form());
    form.exec();
}

void connect_file_commands(frame::Form_main& form) {
    // A failure inside a command is told in the command's own words.
    static const char* const failures[3] = {"An error occurred while creating the new database: ",
                                            "An error occurred while opening the database: ",
                                            "An error occurred while closing database: "};
    for (int i = 0; i < 3; ++i) {
        if (form.menu_database_file[static_cast<size_t>(i)])
            QObject::connect(form.menu_database_file[static_cast<size_t>(i)], &QAction::triggered,
                             &form, [i] {
                                 run_handler([i] { menu_database_file_Click(i); },
                                             QString::fromLatin1(failures[i]));
                             });
        if (form.menu_view_table[static_cast<size_t>(i)])
            QObject::connect(form.menu_view_table[static_cast<size_t>(i)], &QAction::triggered,
                             &form, [i] { run_handler([i] { menu_view_table_Click(i); }); });
    }
    if (form.menu_saveas)
        QObject::connect(form.menu_saveas, &QAction::triggered, &form, [] {
            run_handler([] { menu_saveas_Click(); },
                        QStringLiteral("An error occurred while saving the database as: "));
        });
    QObject::connect(&form, &frame::Form_main::menu_file_list_clicked, &form, [](int index) {
        run_handler([index] { menu_file_list_Click(index); },
                    QStringLiteral("An error occurred while opening the database: "));
    });
}

}  // namespace main_window
