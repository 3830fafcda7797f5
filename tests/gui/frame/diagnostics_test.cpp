// Search path, system-files report, about box and memory window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/memory_status.h"
#include "base/search_path.h"
#include "base/system_report.h"
#include "gui/frame/form_about.h"
#include "gui/frame/form_find_file.h"
#include "gui/frame/form_memmax.h"
#include "gui_test_env.h"
#include "outside/numlib_binding.h"
#include "outside/services.h"
#include "outside/settings_store.h"
#include "outside/units.h"

using namespace frame;
using namespace base;

namespace {

// Creates the folder first, because opening a QFile for writing does not make missing folders. The
// content is filler, so whatever a test later reads back about the file can come only from its
// name, place or size; the returned path is `dir`, a slash and `name`, which tests compare with
// look-up results.
QString make_file(const QString& dir, const QString& name, int bytes = 3) {
    QDir().mkpath(dir);
    QFile f(dir + '/' + name);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return f.fileName();
}

// The split search folders are one list shared by the whole process. It is emptied before and
// after each test, so folders split by one test cannot answer a look-up in the next.
class Diagnostics : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        reset_search_directories();
    }
    void TearDown() override {
        reset_search_directories();
        ScriptedDialogs::TearDown();
    }
};

}  // namespace

// Each case is split on top of the previous one without a reset between them, so the exact
// comparison also shows that a new split replaces the old list instead of adding to it.
TEST_F(Diagnostics, PathSplitsAtColonsIntoFoldersEndingInSlash) {
    struct Case {
        QString path;
        QStringList dirs;
    };
    // A slash is added only where an entry lacks one: "/a:/b/" gives the entries "/a" and "/b/",
    // stored as "/a/" and "/b/". In "/a::/c" the two colons enclose an empty entry, which becomes
    // "/" between its neighbours and keeps its place in the order.
    const Case cases[] = {
        {"/a:/b/", {"/a/", "/b/"}},
        {"/a", {"/a/"}},
        {"/a:", {"/a/", "/"}},  // an empty entry is the root folder
        {"/a::/c", {"/a/", "/", "/c/"}},
    };
    for (const Case& c : cases) {
        split_path_value(c.path);
        EXPECT_EQ(search_directories, c.dirs) << c.path.toStdString();
        EXPECT_EQ(search_directories_count(), c.dirs.size());
    }
    EXPECT_TRUE(script().shown.empty());

    // An empty value is answered by the returned text, and the three folders left by the last case
    // are dropped.
    EXPECT_EQ(split_path_value(""), "The path is undefined");
    EXPECT_EQ(search_directories_count(), 0);
}

TEST_F(Diagnostics, LookupTakesTheFirstFolderThatHoldsTheFile) {
    const QString a = testenv::temp_dir() + "/A", b = testenv::temp_dir() + "/B";
    make_file(a, "both.so");
    make_file(b, "both.so");
    make_file(b, "only_b.so");
    // One folder is given without a closing slash and one with it; both must lead to paths with a
    // single slash before the file name.
    split_path_value(a + ":" + b + "/");

    QString full;
    // The return value is the length of the full path found, and 0 stands for not found.
    EXPECT_EQ(search_path_for_file("both.so", full), (a + "/both.so").size());
    EXPECT_EQ(full, a + "/both.so");
    EXPECT_GT(search_path_for_file("only_b.so", full), 0);
    EXPECT_EQ(full, b + "/only_b.so");
    // `full` still holds the previous hit here, so the check below it shows that a miss clears the
    // output.
    EXPECT_EQ(search_path_for_file("nowhere.so", full), 0);
    EXPECT_TRUE(full.isEmpty());

    // Through the numerical library, which reads PATH itself ...
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", (a + ":" + b).toLocal8Bit());
    // The buffer arrives as 256 blanks and must come back cut to the path itself, since the
    // comparison allows no trailing blanks.
    QString name = "only_b.so", buffer(256, ' ');
    EXPECT_GT(find_file_in_path(name, buffer), 0);
    EXPECT_EQ(buffer, b + "/only_b.so");
    // PATH is put back before the second look-up, which leaves the list split above as the only
    // source that knows folder B.
    qputenv("PATH", saved);
    // ... and, with the library missing, along the split directories.
    outside::reset_numlib_binding("/no/such/folder/libQND_missing.so");
    // Blanked again, so the path written by the first look-up cannot satisfy the second check.
    buffer = QString(256, ' ');
    EXPECT_GT(find_file_in_path(name, buffer), 0);
    EXPECT_EQ(buffer, b + "/only_b.so");
    // The numbers start at 9 so that a 0 afterwards proves the call wrote it.
    int major = 9, minor = 9, revision = 9;
    get_numerical_library_version(major, minor, revision);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(system_files_report().lines[3],
              "QND DLL version not found. You need to install the latest version.");
    // The binding is shared by the process: without this call the tests that follow would run with
    // the library missing. A major version of at least 1 confirms that the real library answers
    // again.
    outside::reset_numlib_binding();
    get_numerical_library_version(major, minor, revision);
    EXPECT_GE(major, 1);
}

// The same file name exists in the program folder and in the only search folder, so the result
// shows which is asked first. The program folder is taken from an environment variable, which must
// already be set when this test runs. A name in neither place gives an empty path.
TEST_F(Diagnostics, ProgramFolderComesBeforeThePath) {
    const QString program = qEnvironmentVariable("PELORIN_PROGRAM_FOLDER");
    const QString other = testenv::temp_dir() + "/other";
    make_file(program, "twice.so");
    make_file(other, "twice.so");
    split_path_value(other);
    EXPECT_EQ(locate_app_file("twice.so"), program + "/twice.so");
    EXPECT_EQ(locate_app_file("missing.so"), QString());
}

TEST(FormatBytes, ThreeSignificantDigitsAndUnits) {
    // Counts below 1024 stay in bytes with a thousands comma; larger ones are divided by powers of
    // 1024 and keep three digits, so the decimals shrink as the number grows: 1536 / 1024 = 1.50,
    // 10240 / 1024 = 10.0, and 123 MB has none. The long form adds the exact count in brackets.
    // For -1 the unsigned reading is 4294967295, which is just under 4 GB and rounds to 4.00.
    const struct {
        double bytes;
        bool long_display;
        const char* text;
    } cases[] = {
        {0, false, "0 bytes"},
        {1, false, "1 byte"},
        {1000, false, "1,000 bytes"},
        {1023, false, "1,023 bytes"},
        {1536, false, "1.50 KB"},
        {10240, false, "10.0 KB"},
        {1536, true, "1.50 KB (1,536 bytes)"},
        {123.0 * 1048576, false, "123 MB"},
        {1.25 * 1073741824, false, "1.25 GB"},
        {2.0 * 1099511627776, false, "2.00 TB"},
        {-1, false, "4.00 GB"},  // a negative 32-bit count is read unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBytes(c.bytes, c.long_display), QString(c.text)) << c.bytes;
}

TEST(MemoryStatus, ChangeHasNoValueBeforeASecondLook) {
    CMemoryStatus s;
    EXPECT_FALSE(s.Change(kPhysical).has_value());
    // An index with no figure behind it gives no value, which a caller can tell apart from a real
    // total of 0.
    EXPECT_FALSE(s.Total(7).has_value());
    outside::MemoryStatus m;
    // The second reading is built from the first, so the difference is 4096 whatever memory the
    // machine has. The total stays as it was, which shows that the change is taken from the
    // available figure.
    m.available_physical = s.Available(kPhysical).value_or(0) + 4096;
    m.total_physical = s.Total(kPhysical).value_or(0);
    s.setFigures(m);
    // Stops the test here if there is no value, because reading an empty optional is undefined.
    ASSERT_TRUE(s.Change(kPhysical).has_value());
    EXPECT_EQ(*s.Change(kPhysical), 4096);
}

TEST(SystemReport, VersionComesFromTheLibraryFileName) {
    const QString dir = testenv::temp_dir() + "/ver";
    // The version is the run of numbers after ".so.", filled up with zeros to four parts: 6.4.2
    // becomes 6.4.2.0. A part may be as large as 40000. A name with no numbers after ".so", or one
    // that is no library, gives an empty version.
    const struct {
        const char* name;
        const char* version;
    } cases[] = {
        {"libfoo.so.6.4.2", "6.4.2.0"},
        {"libbar.so.25.9.1.1", "25.9.1.1"},
        {"libbig.so.1.2.3.40000", "1.2.3.40000"},
        {"libplain.so", ""},
        {"notes.txt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_file_version(make_file(dir, c.name)), QString(c.version)) << c.name;
    // A link is read through to the real file.
    QFile::link(dir + "/libfoo.so.6.4.2", dir + "/libfoo.so.6");
    EXPECT_EQ(get_file_version(dir + "/libfoo.so.6"), "6.4.2.0");
}

TEST(SystemReport, ListsOwnLibrariesWithPathVersionSizeAndLoadState) {
    qputenv("PELORIN_PROGRAM_FOLDER", PELORIN_BIN_DIR);
    // The query passed in takes the place of asking the numerical library. Three zeros mean that
    // no version was found, which lets this line of the report be tested while the library is
    // present.
    const QStringList without =
        system_files_report([](int& a, int& b, int& c) { a = b = c = 0; }).lines;
    // The fixed lines below are read by index, so the test must stop here if the report is
    // shorter.
    ASSERT_GE(without.size(), 5);
    EXPECT_TRUE(without[0].startsWith("System files for ")) << without[0].toStdString();
    EXPECT_TRUE(without[0].contains(" Version 2.1.")) << without[0].toStdString();
    EXPECT_EQ(without[1], "");
    EXPECT_EQ(without[2], QString("App Location ") + PELORIN_BIN_DIR);
    EXPECT_EQ(without[3], "QND DLL version not found. You need to install the latest version.");

    // Of the numbers 1, 2 and 7 the report shows the last two, as 2.7.
    const QStringList with = system_files_report([](int& a, int& b, int& c) {
                                 a = 1;
                                 b = 2;
                                 c = 7;
                             }).lines;
    EXPECT_EQ(with[3], "QND DLL version 2.7");

    const QString numlib = QString(PELORIN_BIN_DIR) + "/" + PELORIN_NUMLIB_NAME;
    const QString row = QString(PELORIN_NUMLIB_NAME) + "    Path:  " + numlib;
    // Rows are recognised by how they begin, not by position. The flags are needed because the
    // checks inside the loop would pass unnoticed if a row were missing.
    bool numlib_seen = false, qt_seen = false;
    for (const QString& line : with) {
        if (line.startsWith(row)) {
            numlib_seen = true;
            EXPECT_TRUE(line.contains(" Size:  " + QString::number(QFileInfo(numlib).size())))
                << line.toStdString();
            // Both endings are accepted, since an earlier test in the same process may have loaded
            // the library already.
            EXPECT_TRUE(line.endsWith(" DLL can be loaded") || line.endsWith(" DLL is loaded"))
                << line.toStdString();
        }
        if (line.startsWith("libQt6Core.so    Path:  ")) {
            qt_seen = true;
            EXPECT_TRUE(line.contains(" Version:  6.")) << line.toStdString();
            // Qt Core is in use by this test program itself, so here only the loaded state is
            // right.
            EXPECT_TRUE(line.endsWith(" DLL is loaded")) << line.toStdString();
        }
    }
    EXPECT_TRUE(numlib_seen);
    EXPECT_TRUE(qt_seen);
    EXPECT_TRUE(
        with.contains("Program Modules for " +
                      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
}

namespace {

// Asks the process for its modules anew at each call, so a test can compare the state before and
// after a report. The name may match anywhere in a module's path.
bool fixture_mapped(const QString& name) {
    const std::vector<QString> modules = outside::loaded_modules();
    return std::any_of(modules.begin(), modules.end(),
                       [&](const QString& m) { return m.contains(name); });
}

// Points the program folder at `folder` for the fixture's lifetime.
struct ProgramFolder {
    // The old value is read in the initializer list, before the body overwrites it.
    explicit ProgramFolder(const QString& folder) : saved(qgetenv("PELORIN_PROGRAM_FOLDER")) {
        qputenv("PELORIN_PROGRAM_FOLDER", folder.toLocal8Bit());
    }
    // Runs on the way out of the test, also when a failed ASSERT returns early, so the changed
    // folder does not reach later tests.
    ~ProgramFolder() { qputenv("PELORIN_PROGRAM_FOLDER", saved); }
    QByteArray saved;
};

// Fixes the version line of the report, so the tests below do not depend on the numerical library.
const LibraryVersionQuery kNoLibraryVersion = [](int& a, int& b, int& c) { a = b = c = 0; };

}  // namespace

// Covers the load states a row can end with: loadable, not loadable, already loaded, untested
// control and absent file. The report may load a library to try it, but has to leave the process
// as it found it.
TEST(SystemReport, TestLoadsLibrariesNotLoadedAndReleasesThem) {
    const QString dir = testenv::temp_dir() + "/loads";
    QDir().mkpath(dir);
    // Two copies of one real library under different names let the module list tell which of them
    // was loaded.
    const QString good = dir + "/libpelorin_loadable.so";
    const QString control = dir + "/libpelorin_control.so";
    // QFile::copy does not overwrite, so copies left by an earlier run would make the ASSERTs
    // below fail.
    QFile::remove(good);
    QFile::remove(control);
    ASSERT_TRUE(QFile::copy(PELORIN_LOADABLE_LIBRARY, good));
    ASSERT_TRUE(QFile::copy(PELORIN_LOADABLE_LIBRARY, control));
    // This file can be found and measured, but its 14 filler bytes are nothing the loader accepts.
    const QString text = make_file(dir, "libnot_a_library.so", 14);
    ProgramFolder folder(dir);
    // If the copy were loaded already, its row would end with "DLL is loaded" and the release
    // check at the end would have no meaning.
    ASSERT_FALSE(fixture_mapped("libpelorin_loadable.so"));

    // Each entry is a file name, whether it is a control, and a group number. A blank row is
    // written before each new group, so the groups 1, 1, 2, 3, 3 give three blank rows and five
    // file rows: the eight rows taken from index 4, after the four heading lines.
    const SystemFilesReport report =
        system_files_report(kNoLibraryVersion, {{"libpelorin_loadable.so", false, 1},
                                                {"libnot_a_library.so", false, 1},
                                                {"libQt6Core.so", false, 2},
                                                {"libpelorin_control.so", true, 3},
                                                {"libpelorin_absent.so", false, 3}});
    const QString size = QString::number(QFileInfo(good).size());
    const QStringList rows = report.lines.mid(4, 8);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], "libpelorin_loadable.so    Path:  " + good +
                           " Version:  N/A Size:  " + size + " DLL can be loaded");
    EXPECT_EQ(rows[2], "libnot_a_library.so    Path:  " + text +
                           " Version:  N/A Size:  14 DLL cannot be loaded");
    EXPECT_EQ(rows[3], "");
    // Where Qt is installed differs between machines, so only the start and the end of this row
    // are fixed.
    EXPECT_TRUE(rows[4].startsWith("libQt6Core.so    Path:  /")) << rows[4].toStdString();
    EXPECT_TRUE(rows[4].endsWith(" DLL is loaded")) << rows[4].toStdString();
    EXPECT_EQ(rows[5], "");
    // A control is never test-loaded: no load state when it is not loaded.
    EXPECT_EQ(rows[6],
              "libpelorin_control.so    Path:  " + control + " Version:  N/A Size:  " + size);
    EXPECT_EQ(rows[7], "libpelorin_absent.so    File not found");

    // The loader's reason for the file that is no library is told once.
    ASSERT_EQ(report.messages.size(), 1);
    const QString prefix = " Loadlib error return for libnot_a_library.so : ";
    EXPECT_TRUE(report.messages[0].startsWith(prefix)) << report.messages[0].toStdString();
    // The rest of the reason is worded by the system's loader, so only the file's path is looked
    // for in it.
    EXPECT_TRUE(report.messages[0].mid(prefix.size()).contains(text))
        << report.messages[0].toStdString();

    // Released again: neither fixture is left in the process.
    EXPECT_FALSE(fixture_mapped("libpelorin_loadable.so"));
    EXPECT_FALSE(fixture_mapped("libpelorin_control.so"));
    // The failed load did not end the report: its last section and the module list still follow.
    EXPECT_TRUE(report.lines.contains(
        "Program Modules for " +
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
    EXPECT_FALSE(report.modules.isEmpty());
}

TEST(SystemReport, StopsAtAFileThatCannotBeLookedFor) {
    ProgramFolder folder(testenv::temp_dir());
    // With its 303 characters the name exceeds the 255 bytes that common Linux file systems allow.
    // The look-up then fails with an error, which is a different outcome from a file that is
    // merely absent.
    const QString too_long = QString(300, 'a') + ".so";
    const SystemFilesReport report = system_files_report(
        kNoLibraryVersion,
        {{"libQt6Core.so", false, 1}, {too_long, false, 1}, {"libQt6Gui.so", false, 2}});
    ASSERT_EQ(report.messages.size(), 1);
    EXPECT_EQ(report.messages[0], "An error occurred while locating the file: " + too_long + " " +
                                      QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    // The rows before it stand; nothing after it is written.
    ASSERT_EQ(report.lines.size(), 6);
    EXPECT_TRUE(report.lines[5].startsWith("libQt6Core.so    Path:  "));
}

TEST_F(Diagnostics, FindFileDialogLooksUpTheTypedName) {
    const QString dir = testenv::temp_dir() + "/P";
    make_file(dir, "libthing.so.3.1");
    const QByteArray saved = qgetenv("PATH");
    // PATH holds just this one folder, so the look-ups below cannot hit a file of the machine.
    qputenv("PATH", dir.toLocal8Bit());
    Form_find_file f;
    EXPECT_EQ(f.windowTitle(), "Check File Path");

    // Blanks alone count as no name: the click leaves the path empty and shows no message.
    f.Text_file_name->setText("   ");
    f.Command_find_file_in_path[0]->click();
    EXPECT_TRUE(f.Text_file_path->toPlainText().isEmpty());

    f.Text_file_name->setText("nothing.so");
    f.Command_find_file_in_path[0]->click();
    EXPECT_TRUE(f.Text_file_path->toPlainText().isEmpty());
    EXPECT_TRUE(f.Text_version->text().isEmpty());

    // A name no folder can hold is told, not taken for "not found".
    script().message_answers.push_back(outside::vbOK);
    // 300 characters are again beyond the length a file name may have.
    f.Text_file_name->setText(QString(300, 'n'));
    f.Command_find_file_in_path[0]->click();
    // This is the full list of messages so far, so the blank and the unknown name caused none.
    // Unlike the report's message, the dialog's does not repeat the file name.
    EXPECT_EQ(script().messages(),
              std::vector<QString>{"An error occurred while locating the file: " +
                                   QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))});
    EXPECT_TRUE(f.Text_file_path->toPlainText().isEmpty());

    // The blanks around the name must be trimmed, or no file would match. The version 3.1 is
    // filled up to 3.1.0.0.
    f.Text_file_name->setText(" libthing.so.3.1 ");
    f.Command_find_file_in_path[0]->click();
    EXPECT_EQ(f.Text_file_path->toPlainText(), dir + "/libthing.so.3.1");
    EXPECT_EQ(f.Text_version->text(), "3.1.0.0");
    qputenv("PATH", saved);

    f.show();
    f.Command_find_file_in_path[1]->click();
    // Lets the pending show, resize and layout events run; the geometry read below is settled only
    // after them.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.RichText_file_path->isHidden());
    EXPECT_TRUE(f.Text_file_path->isHidden());
    EXPECT_TRUE(f.RichText_file_path->toPlainText().startsWith("System files for "));
    EXPECT_GT(f.List_DLL->count(), 0);  // the module list behind the report's last section
    EXPECT_TRUE(f.grab().save(testenv::screenshot_file("check_file_path_report.png")));
    // The report shows whole: no field over it, every line and every row
    // inside the box, the buttons below it and inside the window.
    EXPECT_TRUE(f.Text_version->isHidden());
    const QRect box = f.RichText_file_path->geometry();
    const QFontMetrics fm(f.RichText_file_path->font());
    const QStringList lines = f.RichText_file_path->toPlainText().split('\n');
    EXPECT_GT(lines.size(), 4);
    int widest = 0;
    // The width of the longest line is measured in the box's own font and must be less than the
    // visible area, so no line is cut off or needs sideways scrolling.
    for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
    EXPECT_LT(widest, f.RichText_file_path->viewport()->width());
    // Thirty rows at once (a longer report scrolls).
    EXPECT_LE(std::min<int>(lines.size(), 30) * fm.lineSpacing(),
              f.RichText_file_path->viewport()->height());
    for (QPushButton* b : {f.Command_find_file_in_path[1], f.Command_done}) {
        EXPECT_GT(b->geometry().top(), box.bottom());
        EXPECT_TRUE(f.rect().contains(b->geometry()));
    }
    // Back to a path look-up: the design layout again.
    f.Command_find_file_in_path[0]->click();
    // The report enlarges the window, so going back must also restore the size: 12000 by 3780
    // twips are 800 by 252 pixels at 15 twips each.
    EXPECT_EQ(f.size(), QSize(outside::twips_to_pixels(12000), outside::twips_to_pixels(3780)));
}

TEST_F(Diagnostics, AboutBoxShowsTheProgramsVersion) {
    // The numbers are joined without padding, so 2, 1 and 3 give 2.1.3 and not 2.01.3.
    EXPECT_EQ(about_version_text(2, 1, 3), "Version 2.1.3");
    frmAbout about;
    // The program is version 2.01 build 3.
    EXPECT_EQ(about.lblVersion->text(), "Version 2.1.3");
    // The report and the box must name the same version. The closing blank keeps a longer number
    // such as 2.1.30 from matching, and value(0) gives an empty string if the report has no lines.
    EXPECT_TRUE(base::system_files_report().lines.value(0).contains(" Version 2.1.3 "))
        << base::system_files_report().lines.value(0).toStdString();
    about.Command_memory_status->click();  // no action
    EXPECT_TRUE(script().shown.empty());
    about.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(about.grab().save(testenv::screenshot_file("about_box.png")));
}

namespace {

// Waits a short while for a started program's record; its text, or empty.
QString wait_for_record(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    // The program runs on its own, so its record appears some time after the click. The file is
    // tried every 10 ms, for at most 5 seconds.
    while (clock.elapsed() < 5000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            // echo ends its line with a newline, so a file without one is still being written and
            // is read again on the next round.
            if (text.endsWith('\n')) return QString::fromUtf8(text).trimmed();
        }
        QThread::msleep(10);
    }
    // After the time limit the caller's comparison fails on the empty text instead of the test
    // hanging.
    return QString();
}

}  // namespace

// Goes through the order in which a program is chosen, the named one first and then the list along
// the PATH, and through the three ways in which starting one can fail. Each started program leaves
// its name in `record`, which shows which one really ran.
TEST_F(Diagnostics, SystemInfoStartsTheNamedOrFirstFoundProgram) {
    const QString bin = testenv::temp_dir() + "/sysinfo_bin";
    const QString elsewhere = testenv::temp_dir() + "/sysinfo_elsewhere";
    const QString record = testenv::temp_dir() + "/sysinfo_started";
    // Programs left by an earlier run would make the first step, which needs an empty PATH folder,
    // find something.
    QDir(bin).removeRecursively();
    QDir().mkpath(bin);
    QDir().mkpath(elsewhere);
    // A program that notes its name in `record` when it runs.
    auto program = [&](const QString& path, const QString& first_line, bool runnable) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // For a file hardinfo this writes the given first line and then "echo hardinfo >> " with
        // the record's path.
        f.write((first_line + "\necho " + QFileInfo(path).fileName() + " >> " + record + "\n")
                    .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to run a file that is still open
        // for writing.
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                        (runnable ? QFile::ExeOwner : QFile::Permissions()));
    };
    const QByteArray saved_path = qgetenv("PATH");
    // Only the test's folder is searched, so tools installed on the machine play no part. The
    // scripts still run, because /bin/sh is given by its full path and echo is built into the
    // shell.
    qputenv("PATH", bin.toLocal8Bit());
    frmAbout about;
    about.show();
    auto click = [&] {
        // The old record is removed first, so what is read afterwards comes from the program this
        // click started.
        QFile::remove(record);
        about.Command_SystemInfo->click();
    };
    const QString unavailable = "System Information Is Unavailable At This Time";

    // Nothing on the PATH: the message, OK only, and the box stays open.
    script().message_answers.push_back(outside::vbOK);
    click();
    ASSERT_EQ(script().shown.size(), 1u);
    EXPECT_EQ(script().shown[0].text, unavailable);
    EXPECT_EQ(script().shown[0].style, outside::vbOKOnly);
    EXPECT_TRUE(about.isVisible());

    // The first program of the list found on the PATH is started; one
    // without the run bit is passed over.
    program(bin + "/hardinfo", "#!/bin/sh", false);
    program(bin + "/gnome-system-monitor", "#!/bin/sh", true);
    program(bin + "/xfce4-taskmanager", "#!/bin/sh", true);
    // hardinfo comes earlier in the list but lacks the run bit, and xfce4-taskmanager comes later,
    // so the middle one is chosen.
    EXPECT_EQ(find_system_info_program(), bin + "/gnome-system-monitor");
    click();
    EXPECT_EQ(wait_for_record(record), "gnome-system-monitor");

    // The settings' program comes before the PATH.
    program(elsewhere + "/my-sysinfo", "#!/bin/sh", true);
    outside::save_setting("Quendra", "Pelorin", kSystemInfoKey, elsewhere + "/my-sysinfo");
    click();
    EXPECT_EQ(wait_for_record(record), "my-sysinfo");
    // Still the one message from the empty PATH: the two successful starts showed none.
    EXPECT_EQ(script().shown.size(), 1u);

    // A program that cannot start, named or found, gives the message; the
    // search does not go on past it.
    outside::save_setting("Quendra", "Pelorin", kSystemInfoKey, elsewhere + "/missing");
    script().message_answers.push_back(outside::vbOK);
    click();
    // Without this the next click would try the missing program again and not reach the PATH.
    outside::delete_setting("Quendra", "Pelorin", kSystemInfoKey);
    program(bin + "/hardinfo", "#!/no/such/interpreter", true);
    // hardinfo now has the run bit, so the search accepts it; that its interpreter is missing
    // shows only when it is started.
    EXPECT_EQ(find_system_info_program(), bin + "/hardinfo");
    script().message_answers.push_back(outside::vbOK);
    click();
    // The three messages belong to the empty PATH, the missing named program and the program
    // without an interpreter.
    EXPECT_EQ(script().messages(), (std::vector<QString>(3, unavailable)));
    EXPECT_TRUE(about.isVisible());
    // The last click removed the record and nothing wrote it again, so gnome-system-monitor was
    // not started in place of hardinfo.
    EXPECT_FALSE(QFile::exists(record));
    qputenv("PATH", saved_path);
}

TEST(MemoryWindow, TestStopsAtItsBoundAndResetFreesTheBlocks) {
    Form_MemMax w;
    w.block_size = 1024;
    // The small sizes keep the test quick and its end exact: blocks of 1024 bytes reach the bound
    // of 10240 after 10 steps.
    w.allocation_bound = 10 * 1024;
    EXPECT_EQ(w.cmdAction->text(), "Start");
    w.cmdAction->click();
    EXPECT_EQ(w.cmdAction->text(), "Stop");
    // The timer's handler is called directly, so no event loop or waiting is needed. The limit of
    // 20 rounds ends the loop even if `stopped` is not set.
    for (int i = 0; i < 20 && !w.stopped; ++i) w.Timer1_Timer();
    EXPECT_TRUE(w.stopped);
    EXPECT_EQ(w.step_count, 10);
    EXPECT_EQ(w.held_bytes(), 10u * 1024);
    EXPECT_EQ(w.cmdAction->text(), "Reset");
    // The same button runs through Start, Stop and Reset; this press, after the test has stopped,
    // frees the blocks and brings back Start.
    w.cmdAction->click();
    EXPECT_EQ(w.step_count, 0);
    EXPECT_EQ(w.held_bytes(), 0u);
    EXPECT_EQ(w.cmdAction->text(), "Start");

    // Single growing block: the size shown is the largest that fitted.
    w.Check_single->setChecked(false);
    w.cmdAction->click();
    for (int i = 0; i < 20 && !w.stopped; ++i) w.Timer1_Timer();
    // The bound applies to the one block's size and not to the sum of the sizes tried, so growing
    // by 1024 bytes again takes 10 steps.
    EXPECT_EQ(w.step_count, 10);
    EXPECT_EQ(w.held_bytes(), 0u);  // each block is freed at once
}
