// The survey displays on a survey of 1,000 stations (10 lines of 100; per
// station 3 repeats of the 4 tensor components over 60 frequencies at one
// sample rate, their averages and merges), in the main window (offscreen,
// 1400 x 980 pixels): opening the survey to the first station drawn,
// changing the current station (station and repeat graphs, marker on the
// profiles, plan map) and building and drawing one line's profiles.
// Run by hand: build/bin/bench_displays.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <cmath>
#include <cstdio>

#include "display_data/graph_limits.h"
#include "display_data/profile_data.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/graphs.h"
#include "gui/displays/site_map.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/undo.h"
#include "outside/graph_control.h"
#include "outside/splitter.h"
#include "reduction/state.h"
#include "survey_1000.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_group_index.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace {

QString g_path;
frame::Form_main* g_form = nullptr;

using namespace bench_survey;

void open_survey() { bench_fixture::open_survey(g_path); }

using bench_fixture::close_survey;

// File > Open to the first station drawn: the store's open (check,
// compaction, backup), the lists, the first station's profiles, station and
// repeat graphs, and the plan map.
void BM_OpenToFirstStationDrawn(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        close_survey();
        state.ResumeTiming();
        open_survey();
        if (display_data::current_selection.station_row != 1 ||
            display_data::station_graph_data.slot_count != 2) {
            state.SkipWithError("the first station was not shown");
            break;
        }
    }
}
BENCHMARK(BM_OpenToFirstStationDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

// The store's part of the open alone (check, compaction into a new file,
// backup copy), for comparison.
void BM_StoreOpenOnly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        close_survey();
        state.ResumeTiming();
        const QString failure = survey_db::open_database(g_path);
        if (!failure.isEmpty()) {
            state.SkipWithError("the survey did not open");
            break;
        }
    }
    close_survey();
    open_survey();
}
BENCHMARK(BM_StoreOpenOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// The displays' part of the open alone: from an open survey whose lists
// were forgotten to the first station drawn.
void BM_FirstStationDrawnOfAnOpenSurvey(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    for (auto _ : state) {
        display_data::station_cache.station_count = 0;
        displays::display_site_map();
        if (display_data::current_selection.station_row != 1) {
            state.SkipWithError("the first station was not shown");
            break;
        }
    }
}
BENCHMARK(BM_FirstStationDrawnOfAnOpenSurvey)->Unit(benchmark::kMillisecond)->Iterations(10);

// A station picked on the same line: station and repeat graphs rebuilt and
// drawn, the marker moved on both profiles, the plan map drawn.
void BM_ChangeStation(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    int step = 0;
    for (auto _ : state) {
        const int row = 2 + (step++ % 50);
        displays::select_current_reading(row);
        displays::display_site_map();
        if (display_data::current_selection.station_row != row) {
            state.SkipWithError("no station change");
            break;
        }
    }
}
BENCHMARK(BM_ChangeStation)->Unit(benchmark::kMillisecond)->Iterations(50);

// A station of another line: the line's profiles too.
void BM_ChangeStationToAnotherLine(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    int step = 0;
    for (auto _ : state) {
        const int row = 1 + kStationsPerLine * (1 + step++ % (kLines - 1)) + 10;
        displays::select_current_reading(row);
        displays::display_site_map();
    }
}
BENCHMARK(BM_ChangeStationToAnotherLine)->Unit(benchmark::kMillisecond)->Iterations(20);

// One line's profiles: its 100 merged records over the 60 master
// frequencies, built and drawn on both profile graphs.
void BM_LineProfiles(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    const auto& sel = display_data::current_selection;
    for (auto _ : state) {
        display_data::generate_profile_data(sel.line_text, sel.reference_type, sel.data_type,
                                            sel.dipole_length);
        displays::display_profile();
        if (display_data::profile_data.station_count != kStationsPerLine) {
            state.SkipWithError("the profile is not the line's");
            break;
        }
    }
}
BENCHMARK(BM_LineProfiles)->Unit(benchmark::kMillisecond)->Iterations(20);

// A window resize with the survey open: the panels laid out again and the
// graphs and plan map drawn at the new size (painted, not only scheduled).
void BM_WindowResize(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    int step = 0;
    for (auto _ : state) {
        const int grow = 40 * (1 + step++ % 2);
        g_form->resize(1400 + grow, 980 + grow / 2);
        g_form->repaint();
        QApplication::processEvents();
    }
    g_form->resize(1400, 980);
    QApplication::processEvents();
}
BENCHMARK(BM_WindowResize)->Unit(benchmark::kMillisecond)->Iterations(20);

// A splitter move: the new split laid out, the reference layout taken and
// the plan map drawn at its new size, then everything painted.
void BM_SplitterMove(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    int step = 0;
    for (auto _ : state) {
        g_form->Splitter_profile->setRatio(step++ % 2 ? 0.45 : 0.5);
        main_window::Timer_resizer_Timer();
        g_form->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SplitterMove)->Unit(benchmark::kMillisecond)->Iterations(20);

// A click on a repeat point (the first repeat, resistivity, 1 Hz: point 30
// of the ascending frequencies) through
// the graph control's signal: the flag toggled and stored with its undo
// entry, the average and merge recalculated and every graph drawn again.
// Each click toggles the flag back and forth.
void BM_RepeatPointClick(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    displays::select_current_reading(5);
    auto& r = display_data::repeat_graph_data;
    for (auto _ : state) {
        const std::int32_t before = r.point_mask[1][2][30];
        emit g_form->wdgraph_raw_data[0]->PointClicked(0, 2, 1, 30);
        if (r.point_mask[1][2][30] == before) {
            state.SkipWithError("the point was not toggled");
            break;
        }
    }
    main_window::clear_undo_stack();
}
BENCHMARK(BM_RepeatPointClick)->Unit(benchmark::kMillisecond)->Iterations(50);

// The second click on a profile point of the current station: the merged
// record's flag stored with its undo entry, the profile drawn again and the
// station's graphs built anew.
void BM_ProfilePointToggle(benchmark::State& state) {
    if (!survey_db::database_open) open_survey();
    displays::select_current_reading(5);
    const int column = display_data::current_selection.profile_column;
    g_form->Text_frequency->setText(QStringLiteral("1.0000"));
    const int series = display_data::master_position(reduction::master_frequencies, 1.0f);
    auto& p = display_data::profile_data;
    for (auto _ : state) {
        const std::int32_t before = p.mask[1][series][static_cast<size_t>(column)];
        emit g_form->wdgraph_Profile[0]->PointClicked(0, 1, series, column);
        if (p.mask[1][series][static_cast<size_t>(column)] == before) {
            state.SkipWithError("the point was not toggled");
            break;
        }
    }
    main_window::clear_undo_stack();
}
BENCHMARK(BM_ProfilePointToggle)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_fixture::read_flags(argc, argv)) return 1;
    bench_fixture::Session session(argc, argv);
    g_path = session.survey_path;
    build_survey(g_path);
    std::printf("survey: %lld bytes\n", static_cast<long long>(QFile(g_path).size()));

    bench_fixture::MainWindow window;
    g_form = &window.form;
    // The first open makes the displays' index (once per survey file).
    QElapsedTimer first;
    first.start();
    open_survey();
    std::printf("first open, the displays' index made: %lld ms\n",
                static_cast<long long>(first.elapsed()));

    bench_fixture::run_benchmarks();
    close_survey();
    return 0;
}
