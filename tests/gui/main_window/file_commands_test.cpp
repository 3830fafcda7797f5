// The survey file commands and View Table items from the main window's
// menus, offscreen, with scripted dialogs.
#include "gui/main_window/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/state.h"
#include "gui_test_env.h"
#include "read_only_folder.h"
#include "survey_db/database_file.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

using namespace survey_db;

namespace {

class FileCommandsTest : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        reset_survey_db_state();
        folder_ = testenv::temp_dir() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(folder_);
        form_ = std::make_unique<frame::Form_main>();
        main_window::connect_file_commands(*form_);
    }
    void TearDown() override {
        // A test that ends a command as a crash would unhooks here too.
        survey_file_taking_name = nullptr;
        form_.reset();
        reset_survey_db_state();
        ScriptedDialogs::TearDown();
    }
    QString path_in(const QString& name) const { return folder_ + '/' + name; }
    // Chooses New Database with `path` answered in the file dialog.
    void new_database(const QString& path) {
        script().file_answers.push_back(path);
        form_->menu_database_file[0]->trigger();
    }
    QString folder_;
    std::unique_ptr<frame::Form_main> form_;
};

TEST_F(FileCommandsTest, NewOpenCloseFromTheFileMenu) {
    const QString path = path_in("Survey.mdb");
    new_database(path);
    ASSERT_TRUE(database_open);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + path);
    EXPECT_TRUE(QFile::exists(path_in("Survey.bak")));
    EXPECT_EQ(frame::user_preferences.recent_files[1], path);
    EXPECT_TRUE(form_->menu_saveas->isVisible());
    ASSERT_FALSE(script().shown.empty());
    EXPECT_EQ(script().shown.front().title, "Select the database file to create");

    // Close: nothing open, and the caption names none.
    form_->menu_database_file[2]->trigger();
    EXPECT_FALSE(database_open);
    EXPECT_FALSE(survey_database.is_open());
    EXPECT_FALSE(form_->menu_saveas->isVisible());
    EXPECT_EQ(form_->windowTitle(), "Pelorin");

    // Open a file that is not there, then the survey.
    script().file_answers.push_back(path_in("missing.mdb"));
    script().message_answers.push_back(outside::vbOK);
    form_->menu_database_file[1]->trigger();
    EXPECT_EQ(script().messages().back(), "The specified file does not exist");
    EXPECT_FALSE(database_open);
    script().file_answers.push_back(path);
    form_->menu_database_file[1]->trigger();
    EXPECT_TRUE(database_open);

    // New over an existing file asks first; No keeps it, and the open
    // survey stays open.
    const QString other = path_in("Other.mdb");
    ASSERT_TRUE(QFile::copy(path_in("Survey.bak"), other));
    script().file_answers.push_back(other);
    script().message_answers.push_back(outside::vbNo);
    form_->menu_database_file[0]->trigger();
    EXPECT_EQ(script().messages().back(), "The specified file already exists. Overwrite?");
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, path);
    EXPECT_TRUE(QFile::exists(other));
    // Yes replaces it with a new survey, which is then the open one.
    script().file_answers.push_back(other);
    script().message_answers.push_back(outside::vbYes);
    form_->menu_database_file[0]->trigger();
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, other);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + other);
}

TEST_F(FileCommandsTest, SaveAsAndRecentFiles) {
    const QString path = path_in("Survey.mdb");
    new_database(path);
    ASSERT_TRUE(database_open);

    // The same file name in another folder is refused.
    QDir().mkpath(path_in("other"));
    QFile::copy(path, path_in("other/Survey.mdb"));
    script().file_answers.push_back(path_in("other/Survey.mdb"));
    script().message_answers.push_back(outside::vbOK);
    form_->menu_saveas->trigger();
    EXPECT_EQ(script().messages().back(),
              "You must specify a name different from current database name");
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, path);

    // A new name: the copy is opened and heads the recent files. The
    // dialog started in the survey's folder.
    const QString copy = path_in("Copy.mdb");
    script().file_answers.push_back(copy);
    form_->menu_saveas->trigger();
    EXPECT_EQ(script().shown.back().kind, outside::ShownPrompt::SaveFile);
    EXPECT_EQ(script().shown.back().text, folder_ + '/');
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, copy);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + copy);
    EXPECT_EQ(frame::user_preferences.recent_files[1], copy);
    EXPECT_EQ(frame::user_preferences.recent_files[2], path);

    // Recent file 2 (index 1) opens the first survey; a file that has gone
    // is said so, and the open survey stays open.
    emit form_->menu_file_list_clicked(1);
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, path);
    QFile::remove(copy);
    script().message_answers.push_back(outside::vbOK);
    emit form_->menu_file_list_clicked(1);
    EXPECT_EQ(script().messages().back(), "The specified file does not exist");
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, path);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + path);
}

TEST_F(FileCommandsTest, AFailedSaveAsIsToldAndReopensTheSurvey) {
    const QString path = path_in("Survey.mdb");
    new_database(path);
    ASSERT_TRUE(database_open);
    QDir().mkpath(path_in("locked"));
    testenv::ReadOnlyFolder locked(path_in("locked"));
    if (!locked.effective()) GTEST_SKIP() << "the folder cannot be made read-only here";
    script().file_answers.push_back(path_in("locked/Copy.mdb"));
    script().message_answers.push_back(outside::vbOK);
    form_->menu_saveas->trigger();
    ASSERT_FALSE(script().messages().empty());
    EXPECT_TRUE(
        script().messages().back().startsWith("An error occurred while saving the database as: "));
    EXPECT_TRUE(database_open);
    EXPECT_TRUE(survey_database.is_open());
    EXPECT_EQ(database_path, path);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + path);
    EXPECT_TRUE(form_->menu_saveas->isVisible());
    EXPECT_FALSE(QFile::exists(path_in("locked/Copy.mdb")));

    // A name that is a symbolic link to a file elsewhere: after the
    // overwrite question the copy is refused naming it; the link and the
    // file it leads to stay as they were.
    QDir().mkpath(path_in("elsewhere"));
    testenv::write_file(path_in("elsewhere/victim.mdb"), "victim");
    ASSERT_TRUE(QFile::link(path_in("elsewhere/victim.mdb"), path_in("Link.mdb")));
    script().file_answers.push_back(path_in("Link.mdb"));
    script().message_answers.push_back(outside::vbYes);
    script().message_answers.push_back(outside::vbOK);
    form_->menu_saveas->trigger();
    EXPECT_EQ(script().messages().back(),
              "An error occurred while saving the database as: " + path_in("Link.mdb") +
                  ": the name is a symbolic link, which is not written through");
    EXPECT_TRUE(QFileInfo(path_in("Link.mdb")).isSymLink());
    EXPECT_EQ(testenv::file_bytes(path_in("elsewhere/victim.mdb")), "victim");
    EXPECT_TRUE(database_open);
    EXPECT_EQ(database_path, path);
}

// File > Exit and the window's close button take one way out: the open
// survey is closed first; a close that fails is told and the window stays.
TEST_F(FileCommandsTest, ExitAndTheCloseButtonCloseTheOpenSurveyFirst) {
    main_window::connect_form_main_handlers(*form_);
    const struct {
        const char* way;
        bool close_fails;
    } cases[] = {{"Exit", false}, {"close button", false}, {"Exit", true}, {"close button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.close_fails ? ", close fails" : ""));
        QFile::remove(path_in("Survey.mdb"));
        new_database(path_in("Survey.mdb"));
        ASSERT_TRUE(database_open);
        form_->show();
        QApplication::processEvents();
        struct Restore {
            ~Restore() { main_window::close_survey_store = &survey_db::close_database; }
        } restore;
        if (c.close_fails) {
            main_window::close_survey_store = [](int& status) { status = -1; };
            script().message_answers.push_back(outside::vbOK);
        }
        const size_t told = script().messages().size();
        if (std::string(c.way) == "Exit")
            form_->menu_exit->trigger();
        else
            form_->windowHandle()->close();  // what the window manager's close does
        QApplication::processEvents();
        if (c.close_fails) {
            ASSERT_EQ(script().messages().size(), told + 1);
            EXPECT_EQ(script().messages().back(),
                      "The survey could not be closed; the program stays open.");
            EXPECT_TRUE(form_->isVisible());
            EXPECT_TRUE(database_open);
            EXPECT_TRUE(survey_database.is_open());
            main_window::close_survey_store = &survey_db::close_database;
            form_->menu_database_file[2]->trigger();
        } else {
            EXPECT_EQ(script().messages().size(), told);
            EXPECT_FALSE(form_->isVisible());
            EXPECT_FALSE(database_open);
            EXPECT_FALSE(survey_database.is_open());
            // Closed, the survey is one file again: no log beside it.
            EXPECT_FALSE(QFile::exists(path_in("Survey.mdb-wal")));
        }
    }
}

// A failure inside a File command is told in the command's words (the
// Save As copy's too) and leaves the store and the flags agreeing.
TEST_F(FileCommandsTest, AFailureInsideAFileCommandIsToldInItsWords) {
    main_window::connect_form_main_handlers(*form_);
    const QString path = path_in("Survey.mdb");
    const struct {
        const char* command;
        std::function<void()> act;
        const char* told;
    } cases[] = {
        {"New",
         [&] {
             script().file_answers.push_back(path_in("Other.mdb"));
             form_->menu_database_file[0]->trigger();
         },
         "An error occurred while creating the new database: "},
        {"Open",
         [&] {
             script().file_answers.push_back(path);
             form_->menu_database_file[1]->trigger();
         },
         "An error occurred while opening the database: "},
        {"Close", [&] { form_->menu_database_file[2]->trigger(); },
         "An error occurred while closing database: "},
        {"recent file", [&] { emit form_->menu_file_list_clicked(0); },
         "An error occurred while opening the database: "},
        {"Save As",
         [&] {
             script().file_answers.push_back(path_in("Copy.mdb"));
             form_->menu_saveas->trigger();
         },
         "An error occurred while saving the database as: "},
        {"close button", [&] { form_->close(); }, "An error occurred while closing database: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        QFile::remove(path);
        new_database(path);
        ASSERT_TRUE(database_open);
        form_->show();
        main_window::close_survey_store = [](int&) { throw DbError("the disk went away", 0); };
        script().message_answers.push_back(outside::vbOK);
        main_window::busy_flag = 0;
        c.act();
        main_window::close_survey_store = &survey_db::close_database;
        ASSERT_FALSE(script().messages().empty());
        EXPECT_EQ(script().messages().back(), QString(c.told) + "the disk went away");
        EXPECT_EQ(main_window::busy_flag, 0);
        EXPECT_TRUE(database_open);
        EXPECT_TRUE(survey_database.is_open());
        EXPECT_TRUE(form_->isVisible());
        form_->menu_database_file[2]->trigger();
        EXPECT_FALSE(survey_database.is_open());
    }
}

// Open Database on a survey the user may not write: the message says so,
// no survey is open, and nothing was written beside the file.
TEST_F(FileCommandsTest, OpenDatabaseRefusesAReadOnlySurvey) {
    const QString path = path_in("Survey.mdb");
    new_database(path);
    form_->menu_database_file[2]->trigger();
    QFile::remove(path_in("Survey.bak"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));

    script().file_answers.push_back(path);
    script().message_answers.push_back(outside::vbOK);
    form_->menu_database_file[1]->trigger();
    const QString said = script().messages().back();
    EXPECT_TRUE(said.startsWith("An error occurred while opening the database: the file ") &&
                said.contains("is read-only"))
        << said.toStdString();
    EXPECT_FALSE(database_open);
    EXPECT_FALSE(form_->menu_saveas->isVisible());
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"Survey.mdb"});
}

// Save As copies the survey file: a log that another program keeps open
// beside it would hold what the copy lacks, so the copy is refused with a
// message. Reopening the survey is refused too while the other program
// holds it; once it let go, the survey opens with everything stored.
TEST_F(FileCommandsTest, SaveAsRefusesWhileAnotherProgramKeepsTheLogOpen) {
    const QString path = path_in("Survey.mdb");
    new_database(path);
    ASSERT_TRUE(database_open);
    // Another program reads the survey from here on ...
    Database other;
    other.open(path);
    other.exec("BEGIN");
    other.prepare("SELECT COUNT(*) FROM FileTable").run();
    // ... while this one stores a file, which stays in the log.
    survey_database.prepare("INSERT INTO FileTable (SurveyFile) VALUES ('late.edi')").run();

    script().file_answers.push_back(path_in("Copy.mdb"));
    script().message_answers.push_back(outside::vbOK);
    script().message_answers.push_back(outside::vbOK);
    form_->menu_saveas->trigger();
    const std::vector<QString> said = script().messages();
    ASSERT_GE(said.size(), 2u);
    EXPECT_TRUE(said[said.size() - 2].startsWith(
        "An error occurred while saving the database as: the survey is in use by another program"))
        << said[said.size() - 2].toStdString();
    EXPECT_TRUE(said.back().startsWith(
        "An error occurred while opening the database: the survey is in use by another program"))
        << said.back().toStdString();
    EXPECT_FALSE(QFile::exists(path_in("Copy.mdb")));
    EXPECT_FALSE(database_open);

    other.close();
    script().file_answers.push_back(path);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    Statement st = survey_database.prepare("SELECT COUNT(*) FROM FileTable");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_int(0), 1);
}

// What a program killed while it wrote leaves: the survey at `path` as it
// stood after `statements`, and beside it the files `tails` SQLite kept
// for them then (closing folds a log into the file, rolls a transaction
// back, and removes them).
void leave_as_killed(const QString& path, const std::vector<std::string>& statements,
                     const QStringList& tails) {
    const QString held = path + ".held";
    const QStringList files = QStringList{""} + tails;
    {
        Database db;
        db.open(path);
        for (const auto& sql : statements) db.exec(sql);
        for (const QString& tail : files)
            ASSERT_TRUE(QFile::copy(path + tail, held + tail)) << tail.toStdString();
    }
    for (const QString& tail : files) {
        QFile::remove(path + tail);
        ASSERT_TRUE(QFile::rename(held + tail, path + tail)) << tail.toStdString();
    }
}

// A log (and the log's index) holding committed transactions (`writes`)
// never folded into the file.
void leave_stale_log(const QString& path, std::vector<std::string> writes) {
    writes.insert(writes.begin(), {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0"});
    leave_as_killed(path, writes, {"-wal", "-shm"});
}

// The pages of the uncommitted `writes` already in the file (a cache of
// two pages spills them into it), and the journal that undoes them.
void leave_hot_journal(const QString& path, std::vector<std::string> writes) {
    writes.insert(writes.begin(), {"PRAGMA cache_size = 2", "BEGIN"});
    leave_as_killed(path, writes, {"-journal"});
}

// The file rows of the closed survey at `path`, sorted.
std::string files_of(const QString& path) {
    Database db;
    db.open(path, Database::Mode::ReadOnly);
    Statement st = db.prepare("SELECT SurveyFile FROM FileTable ORDER BY SurveyFile");
    QStringList out;
    while (st.step()) out << st.get_text(0);
    return out.join(',').toStdString();
}

int readings_in(Database& db) {
    Statement st = db.prepare("SELECT COUNT(*) FROM ReadingsDataTable");
    return st.step() ? st.get_int(0) : -1;
}

// What a folder holds (files, folders and links, also those leading
// nowhere), sorted.
std::string listing(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names.join(',').toStdString();
}

// New Database over a survey whose program was killed with its log beside
// it (answered Yes), or over such a survey too damaged to take the log in,
// or where such a survey was deleted by hand and only its log is left, or
// a symbolic link named like its log that leads into a folder that is
// gone: the new survey is made without the log and opens empty, with
// nothing to say and no copy kept from before a recovery.
TEST_F(FileCommandsTest, NewDatabaseBesideAStaleLogOpensEmpty) {
    const struct {
        const char* name;
        bool survey_gone;
        bool log_leads_nowhere;
        bool damaged = false;
    } cases[] = {{"replaced", false, false},
                 {"damaged", false, false, true},
                 {"gone", true, false},
                 {"link", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path_in(c.name);
        QDir().mkpath(folder);
        const QString path = folder + "/s.mdb";
        int status = 0;
        ASSERT_EQ(survey_db::create_database(path, status), QString());
        if (c.log_leads_nowhere) {
            ASSERT_TRUE(QFile::link(folder + "/gone/s.mdb-wal", path + "-wal"));
        } else {
            leave_stale_log(path, {"INSERT INTO FileTable (SurveyFile) VALUES ('stale.edi')",
                                   "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n "
                                   "WHERE k < 100) INSERT INTO ReadingsDataTable (FileID, "
                                   "DataBinary) SELECT 1, zeroblob(4000) FROM n"});
            if (HasFatalFailure()) return;
            ASSERT_TRUE(QFile::exists(path + "-wal"));
        }
        if (c.survey_gone) {
            ASSERT_TRUE(QFile::remove(path));
        }
        if (c.damaged) testenv::write_file(path, QByteArray(8192, 'x'));

        const size_t told = script().messages().size();
        if (!c.survey_gone) script().message_answers.push_back(outside::vbYes);
        new_database(path);
        const std::vector<QString> said = script().messages();
        ASSERT_EQ(said.size(), told + (c.survey_gone ? 0 : 1)) << said.back().toStdString();
        ASSERT_TRUE(database_open);
        EXPECT_EQ(database_path, path);
        EXPECT_EQ(readings_in(survey_database), 0);
        form_->menu_database_file[2]->trigger();
        EXPECT_EQ(files_of(path), "");
        EXPECT_EQ(listing(folder), "s.bak,s.mdb");
    }
}

// Save Database As onto a survey whose program was killed with its log
// beside it, answered Yes: the copy is the survey saved, byte for byte as
// it came (its backup, written when it opened), and holds nothing of the
// log. Then Save As onto a name whose log is a symbolic link leading into a
// folder that is gone: the link goes, with nothing to say.
TEST_F(FileCommandsTest, SaveAsOverAStaleLogCopiesTheSurveySaved) {
    const QString saved = path_in("Saved.mdb");
    new_database(saved);
    ASSERT_TRUE(database_open);
    survey_database.prepare("INSERT INTO FileTable (SurveyFile) VALUES ('saved.edi')").run();
    form_->menu_database_file[2]->trigger();
    // The survey replaced: laid out as the saved one, so that its log
    // fits the copy page for page and plays into it without a fault.
    const QString target = path_in("Target.mdb");
    ASSERT_TRUE(QFile::copy(saved, target));
    leave_stale_log(target, {"UPDATE FileTable SET SurveyFile = 'stale.edi'"});
    if (HasFatalFailure()) return;
    script().file_answers.push_back(saved);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);

    const size_t told = script().messages().size();
    script().file_answers.push_back(target);
    script().message_answers.push_back(outside::vbYes);
    form_->menu_saveas->trigger();
    const std::vector<QString> said = script().messages();
    ASSERT_EQ(said.size(), told + 1) << said.back().toStdString();
    EXPECT_EQ(said.back(), "The specified file already exists. Overwrite?");
    ASSERT_TRUE(database_open);
    EXPECT_EQ(database_path, target);
    form_->menu_database_file[2]->trigger();
    EXPECT_TRUE(testenv::file_bytes(path_in("Target.bak")) == testenv::file_bytes(saved));
    EXPECT_EQ(files_of(target), "saved.edi");
    EXPECT_EQ(listing(folder_), "Saved.bak,Saved.mdb,Target.bak,Target.mdb");

    const QString linked = path_in("Linked.mdb");
    ASSERT_TRUE(QFile::link(path_in("gone/Linked.mdb-wal"), linked + "-wal"));
    script().file_answers.push_back(saved);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    const size_t told_then = script().messages().size();
    script().file_answers.push_back(linked);
    form_->menu_saveas->trigger();
    EXPECT_EQ(script().messages().size(), told_then) << script().messages().back().toStdString();
    ASSERT_TRUE(database_open);
    EXPECT_EQ(database_path, linked);
    form_->menu_database_file[2]->trigger();
    EXPECT_EQ(files_of(linked), "saved.edi");
    EXPECT_EQ(listing(folder_), "Linked.bak,Linked.mdb,Saved.bak,Saved.mdb,Target.bak,Target.mdb");
}

// A journal, log or index beside the chosen name that cannot be removed (a
// folder of that name) refuses New and Save As, naming it, before the open
// survey is closed: nothing is written, the survey replaced stays as it was
// and the open survey stays open.
TEST_F(FileCommandsTest, AJournalOrLogThatCannotBeRemovedRefusesTheCommand) {
    const QString open_survey = path_in("Open.mdb");
    new_database(open_survey);
    ASSERT_TRUE(database_open);
    const struct {
        const char* name;
        bool save_as;
        bool survey_there;
        const char* file;
        const char* tail;
    } cases[] = {
        {"New over a survey", false, true, "New.mdb", "-wal"},
        {"New where the survey is gone", false, false, "Gone.mdb", "-journal"},
        {"Save As over a survey", true, true, "Copy.mdb", "-shm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path_in(QString::fromLatin1(c.name).replace(' ', '_'));
        QDir().mkpath(folder);
        const QString target = folder + '/' + c.file;
        if (c.survey_there) {
            int status = 0;
            ASSERT_EQ(survey_db::create_database(target, status), QString());
        }
        const QString blocking = target + c.tail;
        QDir().mkpath(blocking);
        testenv::write_file(blocking + "/notes.txt", "kept");
        const QByteArray target_before = testenv::file_bytes(target);
        const std::string listing_before = listing(folder);
        struct stat backup_before {};
        ASSERT_EQ(::stat(QFile::encodeName(path_in("Open.bak")).constData(), &backup_before), 0);

        script().file_answers.push_back(target);
        if (c.survey_there) script().message_answers.push_back(outside::vbYes);
        script().message_answers.push_back(outside::vbOK);
        if (c.save_as)
            form_->menu_saveas->trigger();
        else
            form_->menu_database_file[0]->trigger();
        const QString said = script().messages().back();
        EXPECT_TRUE(said.startsWith(c.save_as
                                        ? "An error occurred while saving the database as: "
                                        : "An error occurred while creating the new database: "))
            << said.toStdString();
        EXPECT_TRUE(said.contains(blocking + " (a folder)")) << said.toStdString();
        EXPECT_TRUE(testenv::file_bytes(target) == target_before);
        EXPECT_EQ(listing(folder), listing_before);
        EXPECT_EQ(testenv::file_bytes(blocking + "/notes.txt"), "kept");
        // The open survey was never closed (an open again writes its
        // backup anew).
        EXPECT_TRUE(database_open);
        EXPECT_TRUE(survey_database.is_open());
        EXPECT_EQ(database_path, open_survey);
        struct stat backup_after {};
        ASSERT_EQ(::stat(QFile::encodeName(path_in("Open.bak")).constData(), &backup_after), 0);
        EXPECT_EQ(backup_after.st_ino, backup_before.st_ino);
    }
}

// A command ended as a crash would, just before its new file takes the
// name: what the name held then, and the temporary file left beside it (a
// second name keeps it from the clean-up the unwinding does, which a
// killed program never reaches).
struct Killed {};
QByteArray g_name_held;
QString g_left_beside;
std::string g_folder_then;
void kill_before_the_name_is_taken(const QString& temporary, const QString& name) {
    g_name_held = testenv::file_bytes(name);
    g_left_beside = temporary;
    g_folder_then = listing(QFileInfo(name).path());
    ::link(QFile::encodeName(temporary).constData(),
           QFile::encodeName(temporary + ".kept").constData());
    throw Killed{};
}

// Chooses New Database (or Save Database As) onto the existing file `path`,
// answers Yes to replacing it, and ends the command as a crash would just
// before its file takes the name. The temporary file the kill left (and
// g_left_beside names) is there afterwards.
void kill_a_command_onto(const QString& path, bool save_as) {
    survey_file_taking_name = &kill_before_the_name_is_taken;
    outside::dialog_script().file_answers.push_back(path);
    outside::dialog_script().message_answers.push_back(outside::vbYes);
    EXPECT_THROW(
        save_as ? main_window::menu_saveas_Click() : main_window::menu_database_file_Click(0),
        Killed);
    survey_file_taking_name = nullptr;
    QFile::remove(g_left_beside);
    EXPECT_TRUE(QFile::rename(g_left_beside + ".kept", g_left_beside));
}

// New Database over a survey and Save Database As onto one, killed just
// before the new file takes the name: the name holds the old survey, byte
// for byte, at that instant and after. The temporary file the kill left
// goes with the next New or Save As at that name.
TEST_F(FileCommandsTest, ACommandKilledBeforeTheNameIsTakenLeavesTheOldSurvey) {
    const auto survey_with = [this](const QString& path, const char* file) {
        new_database(path);
        ASSERT_TRUE(database_open);
        survey_database.prepare("INSERT INTO FileTable (SurveyFile) VALUES (?)")
            .bind_all(file)
            .run();
        form_->menu_database_file[2]->trigger();
    };
    const QString survey = path_in("Survey.mdb");
    const QString target = path_in("Target.mdb");
    survey_with(target, "target.edi");
    survey_with(survey, "old.edi");
    if (HasFatalFailure()) return;
    const QByteArray survey_before = testenv::file_bytes(survey);
    const QByteArray target_before = testenv::file_bytes(target);
    const auto killed = [](const QString& path, bool save_as) {
        g_name_held.clear();
        g_left_beside.clear();
        kill_a_command_onto(path, save_as);
        EXPECT_TRUE(QFileInfo(g_left_beside)
                        .fileName()
                        .startsWith(QFileInfo(path).fileName() + "~pelorin-new."))
            << g_left_beside.toStdString();
        EXPECT_TRUE(QFile::exists(g_left_beside));
    };

    // New over Survey.mdb, killed: the old survey at the name, whole.
    killed(survey, false);
    EXPECT_TRUE(g_name_held == survey_before);
    EXPECT_TRUE(testenv::file_bytes(survey) == survey_before);
    EXPECT_EQ(files_of(survey), "old.edi");
    // New again: the new survey, and nothing left beside it.
    script().message_answers.push_back(outside::vbYes);
    new_database(survey);
    ASSERT_TRUE(database_open);
    EXPECT_EQ(readings_in(survey_database), 0);
    form_->menu_database_file[2]->trigger();
    EXPECT_EQ(files_of(survey), "");
    EXPECT_EQ(listing(folder_), "Survey.bak,Survey.mdb,Target.bak,Target.mdb");

    // New over Target.mdb killed, then Save As onto it killed: the old
    // target stays whole through both.
    killed(target, false);
    const QString new_left = g_left_beside;
    script().file_answers.push_back(survey);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    killed(target, true);
    EXPECT_TRUE(g_name_held == target_before);
    EXPECT_TRUE(testenv::file_bytes(target) == target_before);
    EXPECT_EQ(files_of(target), "target.edi");
    // Save As again: the copy of the empty survey, and neither temporary
    // file left.
    script().file_answers.push_back(survey);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    script().file_answers.push_back(target);
    script().message_answers.push_back(outside::vbYes);
    form_->menu_saveas->trigger();
    ASSERT_TRUE(database_open);
    EXPECT_EQ(database_path, target);
    form_->menu_database_file[2]->trigger();
    EXPECT_EQ(files_of(target), "");
    EXPECT_FALSE(QFile::exists(new_left));
    EXPECT_EQ(listing(folder_), "Survey.bak,Survey.mdb,Target.bak,Target.mdb");
}

// New Database over a survey and Save Database As onto one, whose program
// was killed with a log holding a commit (50 readings deleted, a file
// added) or inside a transaction that spilled into the file (a hot
// journal), each killed just before the new file takes the name: by then
// no journal or log lies beside the name, and the name alone holds the old
// survey, sound, with its last commit. Neither file alone holds that.
TEST_F(FileCommandsTest, ACommandKilledBeforeTheNameIsTakenKeepsTheOldSurveysLastCommit) {
    const QString saved = path_in("Saved.mdb");
    new_database(saved);
    ASSERT_TRUE(database_open);
    form_->menu_database_file[2]->trigger();
    const std::string add_readings =
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 100) INSERT "
        "INTO ReadingsDataTable (FileID, DataBinary) SELECT 1, randomblob(3000) FROM n";
    struct Case {
        const char* name;
        bool save_as;
        bool hot_journal;
    };
    const Case cases[] = {{"New, log", false, false},
                          {"Save As, log", true, false},
                          {"New, journal", false, true},
                          {"Save As, journal", true, true}};
    // The file rows, the readings and SQLite's quick check of a file alone.
    const auto state_of = [this](const QString& path) {
        const QString scratch = path_in("alone");
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        const QString alone = scratch + "/copy.mdb";
        EXPECT_TRUE(QFile::copy(path, alone));
        std::string state;
        try {
            Database db;
            db.open(alone, Database::Mode::ReadOnly);
            Statement check = db.prepare("PRAGMA quick_check(1)");
            state = (check.step() ? check.get_text(0).toStdString() : "?") + " | " +
                    files_of(alone) + " | " + std::to_string(readings_in(db));
        } catch (const DbError& e) {
            state = e.what();
        }
        QDir(scratch).removeRecursively();
        return state;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path_in(QString::fromLatin1(c.name).replace(", ", "_"));
        QDir().mkpath(folder);
        const QString target = folder + "/Target.mdb";
        int status = 0;
        ASSERT_EQ(survey_db::create_database(target, status), QString());
        {
            Database db;
            db.open(target);
            db.exec("INSERT INTO FileTable (SurveyFile) VALUES ('a.edi')");
            db.exec(add_readings);
        }
        std::string last_commit;
        if (c.hot_journal) {
            last_commit = "ok | a.edi | 100";
            leave_hot_journal(target,
                              {"INSERT INTO FileTable (SurveyFile) VALUES ('half.edi')",
                               "DELETE FROM ReadingsDataTable WHERE ID % 3 = 0", add_readings});
        } else {
            last_commit = "ok | a.edi,late.edi | 50";
            leave_stale_log(target, {"DELETE FROM ReadingsDataTable WHERE ID > 50",
                                     "INSERT INTO FileTable (SurveyFile) VALUES ('late.edi')"});
        }
        if (HasFatalFailure()) return;
        ASSERT_NE(state_of(target), last_commit);

        if (c.save_as) {
            script().file_answers.push_back(saved);
            form_->menu_database_file[1]->trigger();
            ASSERT_TRUE(database_open);
        }
        g_folder_then.clear();
        kill_a_command_onto(target, c.save_as);

        const QString temporary = QFileInfo(g_left_beside).fileName();
        EXPECT_EQ(g_folder_then, "Target.mdb," + temporary.toStdString());
        EXPECT_EQ(listing(folder), "Target.mdb," + temporary.toStdString());
        EXPECT_EQ(state_of(target), last_commit);
        QFile::remove(g_left_beside);
    }
}

// New Database and Save Database As onto a survey, each killed ten times
// just before the new file takes the name, then Open of that survey: the
// open removes every temporary file the kills left, and keeps the copies
// a user made beside it (named like the program's steps, but not as the
// program names its files) and the leftovers of another survey. Beside
// T.mdb; beside "Survey (2).mdb", whose name holds characters that mean
// something in a pattern (the other survey there is "Survey 2.mdb");
// beside ".survey.mdb", a hidden file, as are its leftovers; and beside
// "測量 線1.mdb", whose name the file system holds in UTF-8.
TEST_F(FileCommandsTest, AnOpenRemovesOnlyWhatAKilledCommandLeft) {
    const QString source = path_in("Source.mdb");
    new_database(source);
    ASSERT_TRUE(database_open);
    const QString folders[] = {"plain", "brackets", "hidden", "utf-8"};
    const QString names[] = {"T", "Survey (2)", ".survey", QStringLiteral("測量 線1")};
    for (int n = 0; n < 4; ++n) {
        const QString& name = names[n];
        SCOPED_TRACE(folders[n].toStdString());
        const QString folder = path_in(folders[n]);
        QDir().mkpath(folder);
        const QString survey = folder + '/' + name + ".mdb";
        new_database(survey);
        ASSERT_TRUE(database_open);
        form_->menu_database_file[2]->trigger();
        const QByteArray bytes = testenv::file_bytes(survey);
        QStringList kept = {name + ".mdb.new.backup", name + ".mdb.compact.before",
                            name + ".mdb.recovery.merged", name + ".bak.copy.Friday"};
        if (name == "Survey (2)") kept << "Survey 2.mdb~pelorin-new.AbCdEf12";
        for (const QString& k : kept) testenv::write_file(folder + '/' + k, "a copy of mine");

        script().file_answers.push_back(source);
        form_->menu_database_file[1]->trigger();
        ASSERT_TRUE(database_open);
        for (int k = 0; k < 20; ++k) {
            const bool save_as = k % 2 == 1;
            kill_a_command_onto(survey, save_as);
            if (save_as) continue;
            // New closed the source; Save As needs it open.
            script().file_answers.push_back(source);
            form_->menu_database_file[1]->trigger();
            ASSERT_TRUE(database_open);
        }
        ASSERT_TRUE(testenv::file_bytes(survey) == bytes);
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 22 + kept.size());

        script().file_answers.push_back(survey);
        form_->menu_database_file[1]->trigger();
        ASSERT_TRUE(database_open);
        form_->menu_database_file[2]->trigger();
        QStringList expected = kept + QStringList{name + ".mdb", name + ".bak"};
        expected.sort();
        EXPECT_EQ(listing(folder), expected.join(',').toStdString());
        for (const QString& k : kept)
            EXPECT_EQ(testenv::file_bytes(folder + '/' + k), "a copy of mine");
        script().file_answers.push_back(source);
        form_->menu_database_file[1]->trigger();
        ASSERT_TRUE(database_open);
    }
}

// A survey name of `bytes` bytes in UTF-8: "<head>", Chinese characters of
// three bytes each, letters to make up the count, and ".mdb".
QString name_of_bytes(int bytes, const QString& head = QString()) {
    QString name = head;
    const int body = bytes - 4 - int(head.toUtf8().size());
    for (int k = 0; k < body / 3; ++k) name += QChar(0x6e2c);  // 測
    name += QString(body % 3, 'x');
    EXPECT_EQ(QFile::encodeName(name + ".mdb").size(), bytes);
    return name + ".mdb";
}

// Long survey names: a file name holds 255 bytes, and a survey's leaves
// room for its journal (247). New Database and Save Database As make
// surveys of 236 and 247 bytes; surveys of 228 and 244 bytes open, with
// their log played in, a copy kept during the recovery, their free pages
// compacted away and their backup written, each by names that fit; a name
// of 251 bytes is refused, saying why, and nothing is written. A New killed
// before its survey takes a long name leaves a temporary file that the
// next open of that survey removes, and that the open of another survey,
// whose name differs only in its last letter, keeps.
TEST_F(FileCommandsTest, LongSurveyNamesAreMadeOpenedAndSaved) {
    const QString source = path_in("Source.mdb");
    new_database(source);
    ASSERT_TRUE(database_open);
    for (const int bytes : {236, 247}) {
        SCOPED_TRACE(bytes);
        const QString made = path_in(name_of_bytes(bytes, "new"));
        new_database(made);
        ASSERT_TRUE(database_open);
        EXPECT_EQ(database_path, made);
        const QString saved = path_in(name_of_bytes(bytes, "saved"));
        script().file_answers.push_back(saved);
        form_->menu_saveas->trigger();
        ASSERT_TRUE(database_open);
        EXPECT_EQ(database_path, saved);
    }
    form_->menu_database_file[2]->trigger();
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size(), 2 + 4 * 2);

    for (const int bytes : {228, 244}) {
        SCOPED_TRACE(bytes);
        const QString folder = path_in(QString::number(bytes));
        QDir().mkpath(folder);
        const QString survey = folder + '/' + name_of_bytes(bytes);
        int status = 0;
        ASSERT_EQ(survey_db::create_database(survey, status), QString());
        {
            Database db;
            db.open(survey);
            db.exec("INSERT INTO FileTable (SurveyFile) VALUES ('a.edi')");
            db.exec(
                "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 100) "
                "INSERT INTO ReadingsDataTable (FileID, DataBinary) SELECT 1, randomblob(3000) "
                "FROM n");
        }
        leave_stale_log(survey, {"DELETE FROM ReadingsDataTable WHERE ID > 10",
                                 "INSERT INTO FileTable (SurveyFile) VALUES ('late.edi')"});
        if (HasFatalFailure()) return;
        const qint64 size_before = QFileInfo(survey).size();
        script().file_answers.push_back(survey);
        form_->menu_database_file[1]->trigger();
        ASSERT_TRUE(database_open);
        EXPECT_EQ(readings_in(survey_database), 10);
        form_->menu_database_file[2]->trigger();
        EXPECT_EQ(files_of(survey), "a.edi,late.edi");
        EXPECT_LT(QFileInfo(survey).size(), size_before / 2);
        EXPECT_EQ(listing(folder), (QFileInfo(backup_path_for(survey)).fileName() + ',' +
                                    QFileInfo(survey).fileName())
                                       .toStdString());
    }

    script().file_answers.push_back(source);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    const std::string listing_before = listing(folder_);
    const QString too_long = path_in(name_of_bytes(251));
    for (const bool save_as : {false, true}) {
        SCOPED_TRACE(save_as ? "Save As" : "New");
        script().file_answers.push_back(too_long);
        script().message_answers.push_back(outside::vbOK);
        save_as ? form_->menu_saveas->trigger() : form_->menu_database_file[0]->trigger();
        const QString said = script().messages().back();
        EXPECT_TRUE(said.contains("is too long: a survey in this folder may be named with at most "
                                  "247 bytes") &&
                    said.endsWith("this name takes 251. Nothing was written."))
            << said.toStdString();
        EXPECT_TRUE(database_open);
        EXPECT_EQ(database_path, source);
        EXPECT_EQ(listing(folder_), listing_before);
    }

    const QString killed_folder = path_in("killed");
    QDir().mkpath(killed_folder);
    const QString first = killed_folder + '/' + name_of_bytes(247, "a");
    const QString second = first.left(first.size() - 5) + "b.mdb";
    ASSERT_EQ(QFile::encodeName(QFileInfo(second).fileName()).size(), 247);
    QStringList left;
    for (const QString& survey : {first, second}) {
        new_database(survey);
        ASSERT_TRUE(database_open);
        form_->menu_database_file[2]->trigger();
        kill_a_command_onto(survey, false);
        EXPECT_LE(QFile::encodeName(QFileInfo(g_left_beside).fileName()).size(), 255 - 8);
        left << g_left_beside;
    }
    script().file_answers.push_back(first);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    form_->menu_database_file[2]->trigger();
    EXPECT_FALSE(QFile::exists(left[0]));
    EXPECT_TRUE(QFile::exists(left[1]));
    script().file_answers.push_back(second);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    form_->menu_database_file[2]->trigger();
    EXPECT_EQ(QDir(killed_folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// New Database or Save Database As over a file that is no survey (a text
// file), killed before its file takes the name: opening that name refuses
// the file, and removes what the kill left all the same.
TEST_F(FileCommandsTest, AnOpenRefusingAFileStillRemovesWhatAKilledCommandLeft) {
    const QString source = path_in("Source.mdb");
    new_database(source);
    ASSERT_TRUE(database_open);
    const QString folder = path_in("text");
    QDir().mkpath(folder);
    const QString text = folder + "/T.mdb";
    testenv::write_file(text, "not a survey\n");
    for (const bool save_as : {false, true}) {
        SCOPED_TRACE(save_as ? "Save As" : "New");
        if (!database_open) {
            script().file_answers.push_back(source);
            form_->menu_database_file[1]->trigger();
            ASSERT_TRUE(database_open);
        }
        kill_a_command_onto(text, save_as);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    script().file_answers.push_back(text);
    script().message_answers.push_back(outside::vbOK);
    form_->menu_database_file[1]->trigger();
    EXPECT_TRUE(script().messages().back().startsWith(
        "An error occurred while opening the database: file is not a database"))
        << script().messages().back().toStdString();
    EXPECT_EQ(listing(folder), "T.mdb");
    EXPECT_EQ(testenv::file_bytes(text), "not a survey\n");
}

// Another program with a survey open: the sqlite3 shell, which keeps the
// file open between the statements it is given, as a second window of the
// program (write-ahead log) or any SQLite tool (rollback journal) does.
class SqliteShell {
  public:
    explicit SqliteShell(const QString& path) {
        shell_.start(QStringLiteral("sqlite3"), {path});
        started_ = shell_.waitForStarted(10000);
    }
    ~SqliteShell() {
        if (shell_.state() == QProcess::NotRunning) return;
        shell_.write(".quit\n");
        if (!shell_.waitForFinished(10000)) shell_.kill();
    }
    bool started() const { return started_; }
    // Runs `sql` and waits until the shell has done it: what it said on
    // its error output (empty when all went well).
    QString run(const QString& sql) {
        shell_.write((sql + QStringLiteral("\n.print ~done~\n")).toUtf8());
        QByteArray out;
        while (!out.contains("~done~") && shell_.waitForReadyRead(10000))
            out += shell_.readAllStandardOutput();
        if (!out.contains("~done~")) return QStringLiteral("the shell did not answer");
        return QString::fromUtf8(shell_.readAllStandardError());
    }

  private:
    QProcess shell_;
    bool started_ = false;
};

// New Database and Save Database As onto a survey that another program
// keeps open and has written to are refused, before anything is removed or
// written: the survey open here stays open, and the other program's later
// commit lands in the survey beside its earlier one. In write-ahead mode
// the survey would otherwise be replaced under the program, whose later
// commit would then be lost with no error.
TEST_F(FileCommandsTest, NewAndSaveAsRefuseASurveyAnotherProgramHolds) {
    const QString source = path_in("Source.mdb");
    for (const QString mode : {"WAL", "DELETE"}) {
        SCOPED_TRACE(mode.toStdString());
        const QString target = path_in("Target-" + mode + ".mdb");
        int status = 0;
        ASSERT_EQ(survey_db::create_database(target, status), QString());
        SqliteShell other(target);
        ASSERT_TRUE(other.started());
        ASSERT_EQ(other.run("PRAGMA journal_mode = " + mode +
                            "; INSERT INTO FileTable (SurveyFile) VALUES ('first.edi');"),
                  "");
        new_database(source);
        ASSERT_TRUE(database_open);
        const std::string listing_before = listing(folder_);

        // The refusal as a message box shows it.
        script().while_shown = [mode](const outside::ShownPrompt& shown) {
            if (mode != "WAL" || !shown.text.contains("in use")) return;
            QMessageBox box(QMessageBox::NoIcon, "Pelorin", shown.text, QMessageBox::Ok);
            box.grab().save(testenv::screenshot_file("survey_in_use_message.png"));
        };
        for (const bool save_as : {false, true}) {
            SCOPED_TRACE(save_as ? "Save As" : "New");
            script().file_answers.push_back(target);
            script().message_answers.push_back(outside::vbYes);
            script().message_answers.push_back(outside::vbOK);
            save_as ? form_->menu_saveas->trigger() : form_->menu_database_file[0]->trigger();
            EXPECT_EQ(script().messages().back().toStdString(),
                      std::string(save_as ? "An error occurred while saving the database as: "
                                          : "An error occurred while creating the new database: ") +
                          "the survey is in use by another program; close it there first");
            EXPECT_TRUE(database_open);
            EXPECT_EQ(database_path.toStdString(), source.toStdString());
            EXPECT_EQ(listing(folder_), listing_before);
        }
        script().while_shown = nullptr;
        EXPECT_EQ(other.run("INSERT INTO FileTable (SurveyFile) VALUES ('second.edi');"), "");
        form_->menu_database_file[2]->trigger();
        QFile::remove(source);
        QFile::remove(path_in("Source.bak"));
    }
    // Once the programs let go, both commits are in each survey.
    for (const QString mode : {"WAL", "DELETE"})
        EXPECT_EQ(files_of(path_in("Target-" + mode + ".mdb")), "first.edi,second.edi");
}

TEST_F(FileCommandsTest, ViewTableItemsShowTheirTableModally) {
    new_database(path_in("Survey.mdb"));
    ASSERT_TRUE(database_open);
    const char* const expected[] = {"SurveyHeader", "FileTable", "ReadingsDataTable"};
    for (int i = 0; i < 3; ++i) {
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shown = w->windowTitle();
                w->close();
            }
        });
        form_->menu_view_table[static_cast<size_t>(i)]->trigger();
        EXPECT_EQ(shown, QStringLiteral("Database Table : ") + expected[i]);
        EXPECT_EQ(view_table_name, expected[i]);
    }
}

// A survey opened through a symbolic link keeps the name the user chose in
// the caption and the recent files; its backup lies beside the real file.
TEST_F(FileCommandsTest, OpenThroughALinkKeepsTheChosenName) {
    QDir().mkpath(path_in("data"));
    const QString real = path_in("data/Survey.mdb");
    int status = 0;
    ASSERT_EQ(survey_db::create_database(real, status), QString());
    const QString link = path_in("Line5.mdb");
    ASSERT_TRUE(QFile::link(real, link));
    script().file_answers.push_back(link);
    form_->menu_database_file[1]->trigger();
    ASSERT_TRUE(database_open);
    EXPECT_EQ(form_->windowTitle(), "PLN DATABASE " + link);
    EXPECT_EQ(frame::user_preferences.recent_files[1], link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(path_in("data/Survey.bak")));
    EXPECT_FALSE(QFile::exists(path_in("Line5.bak")));
}

}  // namespace
