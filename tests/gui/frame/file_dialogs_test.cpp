/*
 * Runs the open, save and input file dialogs against scripted answers, so no real dialog appears
 * and no file has to exist. Each call takes the next answer from the queue, where an empty string
 * stands for a cancel, and is recorded with its kind, title and proposed name. The tests then
 * compare the returned path and the result code, 0 for a choice and -1 for a cancel, with that
 * record. They also fix where the functions differ: after a cancel some keep the caller's path,
 * while opening empties it.
 */
#include "gui/frame/file_dialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "gui_test_env.h"
#include "outside/file_utility.h"

namespace {

using outside::ShownPrompt;

class FileDialogs : public testenv::ScriptedDialogs {};

TEST_F(FileDialogs, OpenAndSave) {
    const QString filter = "Survey Files (*.mdb)|*.mdb|All files (*.*)|*.*";
    // One answer for each of the four calls, in order: open, cancelled open, save, cancelled save.
    script().file_answers = {"/surveys/site a.mdb", "", "/surveys/copy.mdb", ""};

    QString name = "/surveys/old.mdb";
    int result = 0;
    frame::select_file_to_open(name, filter, "Open Survey", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, "/surveys/site a.mdb");

    result = 0;  // callers set 0 first; an empty name turns it into -1
    frame::select_file_to_open(name, filter, "Open Survey", result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(name.isEmpty());

    name = "/surveys/site a.mdb";
    // `result` still holds -1 from the cancelled open, so the 0 below must be set by the save
    // itself.
    frame::select_file_to_save(name, "*.mdb", filter, "Save Survey As", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, "/surveys/copy.mdb");
    frame::select_file_to_save(name, "*.mdb", filter, "Save Survey As", result);
    EXPECT_EQ(result, -1);

    ASSERT_EQ(script().shown.size(), 4u);
    EXPECT_EQ(script().shown[0].kind, ShownPrompt::OpenFile);
    EXPECT_EQ(script().shown[0].text, "/surveys/old.mdb");  // the proposed name
    EXPECT_EQ(script().shown[0].title, "Open Survey");
    EXPECT_EQ(script().shown[2].kind, ShownPrompt::SaveFile);
    EXPECT_EQ(script().shown[2].text, "/surveys/site a.mdb");
}

TEST_F(FileDialogs, InputFileShowsItsNameAndKeepsTheCurrentFolder) {
    const QString filter = "Data Files (*.dat;*.xyz)|*.dat;*.xyz|All files (*.*)|*.*";
    QLineEdit box;
    box.setText("before");
    outside::set_current_folder("/runs/line1");
    script().file_answers = {"/data/topo/hills.xyz", ""};

    QString path = "/data/topo/old.xyz";
    // A value that is neither 0 nor -1 shows that the call writes the result.
    int result = -5;
    frame::select_input_file("Select the topo data file", filter, path, &box, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, "/data/topo/hills.xyz");
    EXPECT_EQ(box.text(), "hills.xyz");

    // A cancel leaves both the path and the text box as they were.
    frame::select_input_file("Select the topo data file", filter, path, &box, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(path, "/data/topo/hills.xyz");
    EXPECT_EQ(box.text(), "hills.xyz");
    EXPECT_EQ(outside::current_folder(), "/runs/line1");
    EXPECT_EQ(script().shown[1].text, "/data/topo/hills.xyz");
    // The current folder is shared state, so it is cleared for the tests that follow.
    outside::set_current_folder(QString());
}

TEST_F(FileDialogs, ShowFileDialogProposesFromThePath) {
    const QString filter = "Output Files (*.avg)|*.avg|All files (*.*)|*.*";
    script().file_answers = {"/out/line3", "/out/line3.txt", ""};

    QString path = "C:\\out\\line 3: final.avg";
    int result = 0;
    frame::show_file_dialog(path, filter, "Output file", result);
    ASSERT_EQ(script().shown.size(), 1u);
    // Colons of the file part become underscores; the folder is kept.
    EXPECT_EQ(script().shown[0].text, "C:\\out\\line 3_ final.avg");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, "/out/line3.avg");  // the path's extension added to a bare name

    frame::show_file_dialog(path, filter, "Output file", result);
    EXPECT_EQ(result, 0);
    // The answer brings its own extension, so .avg is not added to it.
    EXPECT_EQ(path, "/out/line3.txt");

    frame::show_file_dialog(path, filter, "Output file", result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(path, "/out/line3.txt");  // unchanged on cancel
}

}  // namespace
