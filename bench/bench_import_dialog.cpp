// An import through the import dialog, as the user starts it: 500 EDI MT
// files of 60 frequencies listed with Add All Files, then Import Data
// Files, averaging and merging included; the progress bar's steps are
// counted. And Add All Files alone on a folder of 5,000 and of 20,000 EDI
// files, into an empty list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "edi_fixture.h"
#include "gui/import/form_import_mtdata.h"
#include "import/state.h"
#include "outside/dialogs.h"
#include "outside/settings_store.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

// Each iteration builds a new database and a new form with the timer paused, then times the
// import. The EDI files are written once, before the loop, and reused. range(0) is the number of
// files and range(1) the frequencies in each.
void BM_import_through_the_dialog(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const int nfreq = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    outside::set_settings_file(dir.filePath("settings.ini"));
    const QString data = dir.filePath("field");
    QDir().mkpath(data);
    for (int k = 0; k < files; ++k) {
        // Padding to four digits keeps name order equal to number order: k = 7 gives site0007.edi.
        QFile f(data + QStringLiteral("/site%1.edi").arg(k, 4, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(bench::realistic_edi(nfreq, k));
    }
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // This state is global and outlives an iteration, so it is reset before the next database
        // is made.
        survey_db::reset_survey_db_state();
        importer::reset_import_state();
        // A new name per iteration: survey0.mdb, then survey1.mdb.
        survey_db::database_path = dir.filePath(QStringLiteral("survey%1.mdb").arg(run++));
        int status = 0;
        survey_db::create_database(survey_db::database_path, status);
        // open_database is tried only if the creation left status at 0; an empty string from it
        // means success.
        if (status != 0 || !survey_db::open_database(survey_db::database_path).isEmpty()) {
            state.SkipWithError("the survey could not be made");
            break;
        }
        survey_db::database_open = true;
        importer::Form_import_MTData form;
        form.set_folder(data);
        form.Text_file_extension->setText("edi");
        form.Text_file_extension_Change();
        form.Command_add_all_Click();
        form.Command_process_files_Click();
        // Entry 0 is a filler so that the index equals the rule's row: row 1 gets "100N" and row 4
        // gets "64".
        const char* values[5] = {"", "100N", "0", "0", "64"};
        for (int row = 1; row <= 4; ++row)
            importer::file_name_decode_rules[size_t(row)].specified_value =
                QLatin1String(values[row]);
        form.Combo_data_type->setCurrentIndex(0);
        form.Combo_data_type_Click();
        form.Combo_data_reduced->setCurrentIndex(0);
        form.Combo_data_reduced_Click();
        form.Text_start_station->setText("0");
        form.Text_station_step->setText("50");
        int steps = 0;
        // Connected only now, so changes of the bar during the listing and processing above are
        // not counted. Qt emits valueChanged only when the value differs, so setting the same
        // value twice counts once.
        QObject::connect(form.ProgressBar_import, &QProgressBar::valueChanged,
                         [&steps] { ++steps; });
        outside::begin_dialog_script();
        outside::dialog_script().message_answers = {outside::vbOK};
        state.ResumeTiming();

        form.Command_import_data_Click(1);

        state.PauseTiming();
        // Copied before the script is ended, because the check below still reads the messages.
        const auto shown = outside::dialog_script().messages();
        state.counters["listed"] = form.ListView_binary->topLevelItemCount();
        state.counters["progress_steps"] = steps;
        outside::end_dialog_script();
        // After a skip the loop ends with the timer left paused.
        if (shown.empty() || !shown.back().startsWith("Data import complete")) {
            // Success is judged by the last message shown, which must start with "Data import
            // complete".
            state.SkipWithError("the import did not complete");
            break;
        }
        // The timer must run again before the next pass or the normal end of the loop. The form is
        // destroyed after this line, so its destruction is timed too.
        state.ResumeTiming();
    }
    // Done while dir still exists; its destructor removes the database files on return.
    survey_db::reset_survey_db_state();
    state.SetItemsProcessed(state.iterations() * files);  // files
}
BENCHMARK(BM_import_through_the_dialog)
    ->Args({500, 60})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// One form serves all iterations, and clearing the list is not timed.
void BM_add_all_files(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    outside::set_settings_file(dir.filePath("settings.ini"));
    const QString data = dir.filePath("field");
    QDir().mkpath(data);
    for (int k = 0; k < files; ++k) {
        QFile f(data + QStringLiteral("/site%1.edi").arg(k, 5, 10, QLatin1Char('0')));
        // Opening for writing creates the file; nothing is written, so every file stays empty and
        // the cost is that of listing names.
        f.open(QIODevice::WriteOnly);
    }
    importer::Form_import_MTData form;
    form.show();  // the list's view keeps up as it fills
    form.set_folder(data);
    form.Text_file_extension->setText("edi");
    form.Text_file_extension_Change();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, the second iteration would start from a full list.
        form.Command_clear_list_Click();
        state.ResumeTiming();

        form.Command_add_all_Click();
    }
    state.counters["listed"] = form.ListView_binary->topLevelItemCount();
    // Checked once after the loop, so it covers the last listing.
    if (form.ListView_binary->topLevelItemCount() != files)
        state.SkipWithError("not every file was listed");
    state.SetItemsProcessed(state.iterations() * files);  // files
}
// Four times the files: a time much more than four times longer shows that listing grows faster
// than the file count.
BENCHMARK(BM_add_all_files)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Set only when the caller has not chosen a platform, and before QApplication, which reads it
    // when constructed.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
