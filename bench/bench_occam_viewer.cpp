// The Occam2D results viewer on the real Occam2D run (47 sites, 577 x 32
// nodes, 3752 parameters): from the menu command to the section of its
// iteration drawn, and the section redrawn after a change of colour table.
// Targets: under 0.5 s and under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gui/occam/form_occam_inversion.h"
#include "gui/occam/occam_results.h"
#include "gui/occam/state.h"
#include "outside/dialogs.h"

namespace {

// The real run copied into a temporary folder (the viewer makes its product
// folder there).
QString real_run() {
    static QTemporaryDir dir;
    const QDir source(QStringLiteral(PELORIN_BENCH_DATA) + "/occam2d_run");
    for (const QString& f : source.entryList(QDir::Files))
        if (!QFile::exists(dir.path() + "/" + f))
            QFile::copy(source.filePath(f), dir.path() + "/" + f);
    return dir.path() + "/Startup";
}

occam::Form_occam_inversion* open_viewer(const QString& startup) {
    outside::dialog_script().file_answers.push_back(startup);
    occam::menu_occam2d_Click(nullptr);
    return occam::form_occam_inversion.data();
}

// Menu command, run read, viewer made and shown, section of iteration 17
// drawn (and Occam2D's response of it read, as the viewer does on opening).
void BM_OpenRealRunToSection(benchmark::State& state) {
    const QString startup = real_run();
    outside::begin_dialog_script();
    for (auto _ : state) {
        occam::Form_occam_inversion* f = open_viewer(startup);
        QApplication::processEvents();  // painted on the screen
        if (!f || !f->section_note().isEmpty()) {
            state.SkipWithError("no section drawn");
            occam::reset_occam_gui_state();
            break;
        }
        benchmark::DoNotOptimize(f->model_section().blocks.size());
        state.PauseTiming();
        occam::reset_occam_gui_state();
        state.ResumeTiming();
    }
    outside::end_dialog_script();
}
BENCHMARK(BM_OpenRealRunToSection)->Unit(benchmark::kMillisecond);

// A change of colour table: the handler rebuilds the table and redraws the
// section (blocks, scales, sites and colour bar) and the history marks; the
// window is painted.
void BM_ColourTableRedraw(benchmark::State& state) {
    outside::begin_dialog_script();
    occam::Form_occam_inversion* f = open_viewer(real_run());
    int scheme = 0;
    for (auto _ : state) {
        f->Combo_colour_table->setCurrentIndex(scheme);
        emit f->Combo_colour_table->activated(scheme);
        QApplication::processEvents();  // painted on the screen
        scheme = (scheme + 1) % 4;
    }
    state.counters["blocks"] = static_cast<double>(f->model_section().blocks.size());
    occam::reset_occam_gui_state();
    outside::end_dialog_script();
}
BENCHMARK(BM_ColourTableRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The flags first: a bad one ends the run before any file is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
