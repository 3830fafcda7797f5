// The import dialog driven as a user drives it: a folder, Add All Files,
// the decode grid, Next and Previous, Scan, Import.
#include "gui/import/form_import_mtdata.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "gui_test_env.h"
#include "import/state.h"
#include "outside/settings_store.h"
#include "survey_store_fixture.h"

namespace {

using importer::Form_import_MTData;
using testenv::write_file;

class ImportDialog : public survey_test::SurveyTestOn<testenv::ScriptedDialogs> {
  protected:
    void SetUp() override {
        SurveyTestOn::SetUp();
        importer::reset_import_state();
        outside::delete_setting("Quendra", "Pelorin", "ImportDirectory");
        outside::delete_setting("Quendra", "Pelorin", "ImportFileExtension");
        make_and_open();
        survey_db::database_open = true;
    }
    void TearDown() override {
        importer::reset_import_state();
        SurveyTestOn::TearDown();
    }

    // A folder of the real EDI MT files, one of them also in a sub-folder.
    QString edi_folder() {
        const QString dir =
            testenv::copy_fixture_folder("edi_mt", path_in("fieldwork"), {}, {"*.edi"});
        QDir().mkpath(dir + "/day2");
        QFile::copy(testenv::data_path("edi_mt/tf_edi_cgg.edi"), dir + "/day2/tf_edi_cgg.edi");
        return dir;
    }

    static bool on_settings_panel(Form_import_MTData& form) {
        return static_cast<QStackedLayout*>(form.layout())->currentWidget() ==
               form.Frame_import_data;
    }
    // Types `text` into the grid cell as a user does.
    static void edit_cell(Form_import_MTData& form, int row, int column, const QString& text) {
        form.Grid_import_decode_Click(row, column);
        ASSERT_TRUE(form.Text_edit->isVisibleTo(&form));
        form.Text_edit->setText(text);
        form.Text_edit_Change();
    }
    // The plain settings: line 100N, event 0, rate 1, Not Remote Ref, Raw,
    // start station 100, step 50.
    static void choose_settings(Form_import_MTData& form) {
        edit_cell(form, 1, 4, "100N");
        edit_cell(form, 2, 4, "0");
        edit_cell(form, 3, 4, "0");
        edit_cell(form, 4, 4, "1");
        form.Combo_data_type->setCurrentIndex(0);
        form.Combo_data_type_Click();
        form.Combo_data_reduced->setCurrentIndex(0);
        form.Combo_data_reduced_Click();
        form.Text_start_station->setText("100");
        form.Text_station_step->setText("50");
    }
};

TEST_F(ImportDialog, AFolderOfRealFilesIsScannedThenImported) {
    const QString dir = edi_folder();
    Form_import_MTData form;
    form.resize(760, 620);
    form.show();
    form.set_folder(dir);
    form.Text_file_extension->setText("*.edi");
    form.Text_file_extension_Change();
    EXPECT_EQ(form.File_binary->count(), 5);

    // Add All lists the sub-folder's copy once, and says so.
    script().message_answers.push_back(outside::vbOK);
    form.Command_add_all_Click();
    ASSERT_EQ(form.ListView_binary->topLevelItemCount(), 5);
    ASSERT_EQ(script().messages().size(), 1u);
    // Sub-folders are searched first: the top folder's copy is left out.
    EXPECT_TRUE(script().messages()[0].contains("tf_edi_cgg.edi in " + dir + " (listed from " +
                                                dir + "/day2)"))
        << script().messages()[0].toStdString();
    EXPECT_EQ(form.ListView_binary->topLevelItem(0)->text(1), dir + "/day2");

    form.Command_process_files_Click();
    ASSERT_TRUE(on_settings_panel(form));
    EXPECT_EQ(importer::current_file_header.ReferenceType, -1);  // must be chosen again
    EXPECT_FALSE(form.Command_previous_sample->isEnabled());
    EXPECT_TRUE(form.Command_next_sample->isEnabled());

    // A rule that is not taken leaves the cell and the rule alone.
    edit_cell(form, 3, 4, "-1");
    EXPECT_EQ(importer::file_name_decode_rules[3].specified_value, "");
    choose_settings(form);
    EXPECT_EQ(form.Grid_import_decode->item(1, 4)->text(), "100N");

    // Next and Previous stay within the list.
    for (int i = 0; i < 4; ++i) form.Command_next_sample_Click();
    EXPECT_EQ(importer::current_sample_file, 5);
    EXPECT_FALSE(form.Command_next_sample->isEnabled());
    EXPECT_TRUE(form.Command_previous_sample->isEnabled());
    form.Command_previous_sample_Click();
    EXPECT_EQ(importer::current_sample_file, 4);
    EXPECT_EQ(form.Text_sample_line->text(), "100N");

    // Scan: the survey stays as it was, the panel stays.
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(0);
    EXPECT_EQ(script().messages().back(),
              "Data scan complete\n\n5 files read, 0 failed, 0 skipped");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_TRUE(on_settings_panel(form));

    // Import: every file stored and reduced; the file selection comes back.
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(1);
    EXPECT_EQ(script().messages().back(),
              "Data import complete\n\n5 files imported, 0 failed, 0 skipped");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2"), 20);
    EXPECT_FALSE(on_settings_panel(form));
    EXPECT_EQ(form.ListView_binary->topLevelItemCount(), 5);
    EXPECT_FALSE(form.ProgressBar_import->isVisible());
    EXPECT_EQ(outside::get_setting("Quendra", "Pelorin", "ImportDirectory", "<no value>"), dir);

    // The dialog at its design size, for the record.
    form.Command_process_files_Click();
    choose_settings(form);
    form.grab().save(testenv::screenshot_file("import_dialog_settings.png"));

    // The extension is kept for the next time.
    form.Form_Unload();
    EXPECT_EQ(outside::get_setting("Quendra", "Pelorin", "ImportFileExtension", "<no value>"),
              "*.edi");
}

// Ten files that cannot be imported beside a good one: the run goes on
// without a box per file, and its one closing message names every failed
// file with its reason.
TEST_F(ImportDialog, TenBadFilesAreNamedInOneClosingMessage) {
    const QString dir = path_in("mixed");
    QDir().mkpath(dir);
    QFile::copy(testenv::data_path("edi_mt/tf_edi_metronix.edi"), dir + "/good.edi");
    const QByteArray whole = testenv::file_bytes(dir + "/good.edi");
    ASSERT_FALSE(whole.isEmpty());
    QStringList bad;
    for (int k = 1; k <= 4; ++k) {
        bad << QStringLiteral("cut%1.edi").arg(k);
        write_file(dir + '/' + bad.back(), whole.left(whole.indexOf(">ZXYI") + 10 * k));
    }
    for (int k = 1; k <= 3; ++k) {
        bad << QStringLiteral("foreign%1.edi").arg(k);
        write_file(dir + '/' + bad.back(), QByteArray("\x7f"
                                                      "ELF\x02\x01\x01\0\0\0",
                                                      10));
        bad << QStringLiteral("empty%1.edi").arg(k);
        write_file(dir + '/' + bad.back(), QByteArray(""));
    }

    Form_import_MTData form;
    form.set_folder(dir);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    for (int i = 0; i < form.File_binary->count(); ++i)
        form.File_binary->item(i)->setSelected(true);
    form.Command_add_selected_Click();
    ASSERT_EQ(form.ListView_binary->topLevelItemCount(), 11);
    form.Command_process_files_Click();
    choose_settings(form);
    script().message_answers = {outside::vbOK};
    form.Command_import_data_Click(1);
    const auto shown = script().messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith(
        "Data import complete\n\n1 file imported, 10 failed, 0 skipped\n\nFiles that failed:\n"))
        << shown[0].toStdString();
    const QStringList lines = shown[0].split('\n');
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        // The file's own line, with what was wrong after its name.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(name + ": ") || l.startsWith(name + ", line ");
        });
        ASSERT_NE(line, lines.end()) << shown[0].toStdString();
        EXPECT_GT(line->size(), name.size() + 10);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
}

// With "Use edi SECTID as station" the files give the stations: no
// station number is asked for, neither by the preview nor by Scan and
// Import.
TEST_F(ImportDialog, SectidGivesTheStationWithoutAStationNumber) {
    const QString dir = path_in("sectid");
    QDir().mkpath(dir);
    const QByteArray text = testenv::file_bytes(testenv::data_path("edi_mt/tf_edi_metronix.edi"));
    ASSERT_FALSE(text.isEmpty());
    ASSERT_TRUE(text.contains("SECTID=GEO858"));
    for (const char* station : {"858", "859"})
        write_file(dir + "/site" + station + ".edi",
                   QByteArray(text).replace("SECTID=GEO858", QByteArray("SECTID=") + station));

    Form_import_MTData form;
    form.set_folder(dir);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    form.Command_add_all_Click();
    ASSERT_EQ(form.ListView_binary->topLevelItemCount(), 2);
    form.Command_process_files_Click();
    edit_cell(form, 1, 4, "100N");
    edit_cell(form, 3, 4, "0");
    edit_cell(form, 4, 4, "1");
    form.Combo_data_type->setCurrentIndex(0);
    form.Combo_data_type_Click();
    form.Combo_data_reduced->setCurrentIndex(0);
    form.Combo_data_reduced_Click();
    // Without a station number the preview shows nothing; ticked, it
    // shows the file.
    EXPECT_TRUE(form.Text_sample_line->text().isEmpty());
    form.Check_use_SECTID_as_station->click();
    EXPECT_EQ(form.Text_sample_line->text(), "100N");

    script().message_answers = {outside::vbOK, outside::vbOK};
    form.Command_import_data_Click(0);
    form.Command_import_data_Click(1);
    EXPECT_EQ(script().messages(),
              (std::vector<QString>{"Data scan complete\n\n2 files read, 0 failed, 0 skipped",
                                    "Data import complete\n\n2 files imported, 0 failed, 0 "
                                    "skipped"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE Station IN (858, 859)"), 2);
}

// A SECTID that is no station number is refused with advice; doing what
// it says, and only that, imports the file.
TEST_F(ImportDialog, FollowingTheSectidAdviceImportsTheFile) {
    const QString dir = path_in("sectid_advice");
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::copy(testenv::data_path("edi_mt/tf_edi_metronix.edi"),
                            dir + "/tf_edi_metronix.edi"));  // SECTID=GEO858
    Form_import_MTData form;
    form.set_folder(dir);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    form.Command_add_all_Click();
    form.Command_process_files_Click();
    edit_cell(form, 1, 4, "100N");
    edit_cell(form, 3, 4, "0");
    edit_cell(form, 4, 4, "1");
    // The types every run asks for, chosen again after each Process Files.
    auto choose_types = [&form] {
        form.Combo_data_type->setCurrentIndex(0);
        form.Combo_data_type_Click();
        form.Combo_data_reduced->setCurrentIndex(0);
        form.Combo_data_reduced_Click();
    };
    choose_types();
    form.Check_use_SECTID_as_station->click();
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(1);
    ASSERT_EQ(script().messages().size(), 1u);
    const QString refused = script().messages()[0];
    EXPECT_TRUE(refused.contains("0 files imported, 1 failed")) << refused.toStdString();
    const qsizetype at = refused.indexOf("untick it");
    ASSERT_GE(at, 0) << refused.toStdString();
    const QString advice = refused.mid(at);

    // Every box the dialog can ask for here, filled only when the advice
    // names it.
    const std::vector<std::pair<QString, std::function<void()>>> boxes = {
        {"Station Number", [&] { edit_cell(form, 2, 4, "0"); }},
        {"Start Station", [&] { form.Text_start_station->setText("100"); }},
        {"Station Step", [&] { form.Text_station_step->setText("50"); }},
    };
    // Back on the settings panel, as after any import.
    ASSERT_FALSE(on_settings_panel(form));
    form.Command_process_files_Click();
    choose_types();
    form.Check_use_SECTID_as_station->click();
    for (const auto& [box, fill] : boxes)
        if (advice.contains(box)) fill();
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(1);
    ASSERT_EQ(script().messages().size(), 2u);
    EXPECT_EQ(script().messages()[1].toStdString(),
              "Data import complete\n\n1 file imported, 0 failed, 0 skipped")
        << "advice followed: " << advice.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE Station = 100"), 1);
}

TEST_F(ImportDialog, CancelStopsTheRunAfterTheFileInHand) {
    const QString dir = edi_folder();
    Form_import_MTData form;
    form.set_folder(dir);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    script().message_answers.push_back(outside::vbOK);
    form.Command_add_all_Click();
    form.Command_process_files_Click();
    choose_settings(form);
    // The first progress report comes while the first file is read: the
    // user presses Cancel then.
    auto* const before = importer::import_progress;
    static Form_import_MTData* pressed = nullptr;
    pressed = &form;
    QObject::connect(form.ProgressBar_import, &QProgressBar::valueChanged, &form, [](int value) {
        if (value > 0 && pressed) pressed->Command_cancel_import_Click();
    });
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(1);
    pressed = nullptr;
    EXPECT_EQ(importer::import_progress, before);
    EXPECT_TRUE(script().messages().back().startsWith("Data import complete\n\n1 file imported"))
        << script().messages().back().toStdString();
    EXPECT_TRUE(script().messages().back().endsWith(", 4 cancelled"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    EXPECT_TRUE(form.Command_import_data[1]->isEnabled());
}

// Each way of adding keeps the list's order and takes a name once, the
// names listed before the click included; a name cleared from the list can
// be added again.
TEST_F(ImportDialog, AddingKeepsTheOrderAndListsEachNameOnce) {
    const QString dir = path_in("once");
    for (const char* f : {"a.edi", "b.edi", "c.edi", "sub/b.edi", "sub/d.edi"})
        testenv::touch(dir + '/' + f);
    Form_import_MTData form;
    form.set_folder(dir);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    ASSERT_EQ(form.File_binary->count(), 3);
    auto rows = [&form, &dir] {
        QStringList shown;
        for (int i = 0; i < form.ListView_binary->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.ListView_binary->topLevelItem(i);
            shown << item->text(0) + " in " + QDir(dir).relativeFilePath(item->text(1));
        }
        return shown;
    };

    form.File_binary->item(2)->setSelected(true);  // c.edi
    form.Command_add_selected_Click();
    // The sub-folder first, then the folder's own files; c.edi is listed
    // from here already (no news), b.edi from the sub-folder (told).
    script().message_answers.push_back(outside::vbOK);
    form.Command_add_all_Click();
    EXPECT_EQ(rows(), (QStringList{"c.edi in .", "b.edi in sub", "d.edi in sub", "a.edi in ."}));
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(
        script().messages()[0].endsWith(":\nb.edi in " + dir + " (listed from " + dir + "/sub)"))
        << script().messages()[0].toStdString();

    // Cleared, b.edi comes back at the end; the others stay once.
    form.ListView_binary->topLevelItem(1)->setSelected(true);
    form.Command_clear_selected_Click();
    script().message_answers.push_back(outside::vbOK);
    form.Command_add_all_Click();
    EXPECT_EQ(rows(), (QStringList{"c.edi in .", "d.edi in sub", "a.edi in .", "b.edi in sub"}));
    EXPECT_EQ(script().messages().size(), 2u);
    form.File_binary_DblClick(0);  // a.edi, listed from here: no news
    script().message_answers.push_back(outside::vbOK);
    form.File_binary_DblClick(1);  // b.edi, listed from sub: told
    EXPECT_EQ(form.ListView_binary->topLevelItemCount(), 4);
    EXPECT_EQ(script().messages().size(), 3u);
}

TEST_F(ImportDialog, ProcessFilesWithNothingListedOnlyBeeps) {
    Form_import_MTData form;
    form.Command_process_files_Click();
    EXPECT_FALSE(on_settings_panel(form));
}

}  // namespace

// The EDI spectra files go through the dialog as the MT files do: the
// dialog hands format 1 to the spectra importer.
TEST_F(ImportDialog, SpectraFilesAreScannedThenImported) {
    const QString dir =
        testenv::copy_fixture_folder("edi_spectra", path_in("spectra"), {}, {"*.edi"});
    Form_import_MTData form;
    form.resize(760, 620);
    form.show();
    form.set_folder(dir);
    form.Text_file_extension->setText("*.edi");
    form.Text_file_extension_Change();
    form.Command_add_all_Click();
    ASSERT_EQ(form.ListView_binary->topLevelItemCount(), 3);
    form.Command_process_files_Click();
    choose_settings(form);

    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(0);
    // The closing message goes on with the channels each file's impedance
    // was computed from.
    EXPECT_TRUE(script().messages().back().startsWith(
        "Data scan complete\n\n3 files read, 0 failed, 0 skipped\n"))
        << script().messages().back().toStdString();
    script().message_answers.push_back(outside::vbOK);
    form.Command_import_data_Click(1);
    EXPECT_TRUE(script().messages().back().startsWith(
        "Data import complete\n\n3 files imported, 0 failed, 0 skipped\n"))
        << script().messages().back().toStdString();
    EXPECT_EQ(script().messages().back().count("as the remote reference"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable WHERE Filter = 'EMISpect'"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 12);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2"), 12);

    form.Command_process_files_Click();
    choose_settings(form);
    form.Command_next_sample_Click();
    form.grab().save(testenv::screenshot_file("import_dialog_spectra.png"));
}
