// Editing readings of the survey of 1,000 stations in the main window
// (offscreen, 1400 x 980 pixels): one use-flag edit stored in its own
// transaction with its undo entry, recalculated and every graph drawn
// again; and the undo of such an edit (written back, recalculated, the
// station reselected and drawn). Run by hand: build/bin/bench_editing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <cstdio>

#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/graphs.h"
#include "gui/main_window/state.h"
#include "gui/main_window/undo.h"
#include "gui/main_window/use_flag_handlers.h"
#include "outside/dialogs.h"
#include "survey_1000.h"
#include "survey_db/reading_edits.h"

namespace {

frame::Form_main* g_form = nullptr;

// The run stops at the first message: an edit must never fail here.
bool quiet() { return outside::dialog_script().messages().empty(); }

// A repeat's "Phz" cell of the first station's repeats grid: the repeat
// stored, its average and the station's merge recalculated, the profiles,
// station and repeat graphs drawn.
void BM_RepeatUseFlagEdit(benchmark::State& state) {
    int step = 0;
    for (auto _ : state) {
        main_window::Grid_repeats_Click(1 + step++ % 3, 3);
        if (!quiet()) {
            state.SkipWithError("the edit failed");
            break;
        }
    }
    main_window::clear_undo_stack();
}
BENCHMARK(BM_RepeatUseFlagEdit)->Unit(benchmark::kMillisecond)->Iterations(30);

// "Use Phase" of the merged record: stored, the merge recalculated, drawn.
void BM_MergedUseFlagEdit(benchmark::State& state) {
    QCheckBox* box = g_form->Check_use_merged[2];
    for (auto _ : state) {
        box->click();
        if (!quiet()) {
            state.SkipWithError("the edit failed");
            break;
        }
    }
    main_window::clear_undo_stack();
}
BENCHMARK(BM_MergedUseFlagEdit)->Unit(benchmark::kMillisecond)->Iterations(30);

// Edit > Undo of a repeat's use flag: written back, the average and merge
// recalculated, the station reselected with its line's profiles rebuilt,
// every graph and the plan map drawn.
void BM_UndoRepeatUseFlag(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        main_window::Grid_repeats_Click(2, 3);
        state.ResumeTiming();
        main_window::undo_last_edit();
        if (!quiet() || main_window::undo_stack.entry_count != 0) {
            state.SkipWithError("the undo failed");
            break;
        }
    }
}
BENCHMARK(BM_UndoRepeatUseFlag)->Unit(benchmark::kMillisecond)->Iterations(30);

// The parts of an edit, for comparison: the stored row alone (one
// transaction), the average and merge recalculated, the three redraws.
void BM_PartWriteOneRow(benchmark::State& state) {
    const int id = display_data::repeat_graph_data.record_id[2];
    bool on = false;
    for (auto _ : state) {
        survey_db::ReadingEdit e;
        e.reading_id = id;
        e.use_phase = on = !on;
        if (!survey_db::write_reading_edits({e}).committed()) {
            state.SkipWithError("failed");
            break;
        }
    }
}
BENCHMARK(BM_PartWriteOneRow)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PartRecalculateAverage(benchmark::State& state) {
    for (auto _ : state) displays::recalculate_current_average();
}
BENCHMARK(BM_PartRecalculateAverage)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PartRedrawAll(benchmark::State& state) {
    for (auto _ : state) {
        displays::display_profile();
        displays::display_station_data();
        displays::display_repeat_data();
    }
}
BENCHMARK(BM_PartRedrawAll)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PartRedrawProfile(benchmark::State& state) {
    for (auto _ : state) displays::display_profile();
}
BENCHMARK(BM_PartRedrawProfile)->Unit(benchmark::kMillisecond)->Iterations(30);
void BM_PartRedrawStation(benchmark::State& state) {
    for (auto _ : state) displays::display_station_data();
}
BENCHMARK(BM_PartRedrawStation)->Unit(benchmark::kMillisecond)->Iterations(30);
void BM_PartRedrawRepeats(benchmark::State& state) {
    for (auto _ : state) displays::display_repeat_data();
}
BENCHMARK(BM_PartRedrawRepeats)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_fixture::read_flags(argc, argv)) return 1;
    bench_fixture::Session session(argc, argv);
    bench_survey::build_survey(session.survey_path);

    bench_fixture::MainWindow window;
    g_form = &window.form;
    // Any message box would wait for a click: the script answers it and
    // keeps its text, and the benchmarks stop on it.
    outside::begin_dialog_script();
    bench_fixture::open_survey(session.survey_path);
    if (display_data::repeat_graph_data.repeat_count != 3) {
        std::printf("the first station's repeats were not shown\n");
        return 1;
    }

    bench_fixture::run_benchmarks();
    for (const QString& m : outside::dialog_script().messages())
        std::printf("message: %s\n", qPrintable(m));
    outside::end_dialog_script();
    bench_fixture::close_survey();
    return 0;
}
