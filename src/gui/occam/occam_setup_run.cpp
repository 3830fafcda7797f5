#include "gui/occam/occam_setup_run.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <cmath>
#include <exception>
#include <span>

#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/site_map.h"
#include "gui/main_window/state.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "output/rhoplus_inversion.h"
#include "output/rhoplus_settings.h"
#include "output/rhoplus_station_file.h"
#include "output/state.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/services.h"
#include "outside/settings_store.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "survey_db/reading_values.h"

namespace occam {

namespace {

const QString kFailure = QStringLiteral("An error occurred while creating the Occam inversion: ");

// The apply-static option as the settings store holds it; the run's choice
// stays when the store holds nothing usable.
void restore_apply_static() {
    const QString text =
        outside::get_setting(QStringLiteral("Quendra"), QStringLiteral("Pelorin"),
                             QStringLiteral("RhoPlusApplyStatic"), QStringLiteral("<no value>"));
    const auto v = output::settings_number(text);
    if (v && *v >= 0.0 && *v <= 1.0)
        output::rhoplus_settings.apply_static = static_cast<std::int32_t>(std::nearbyint(*v));
}

// The walk's hold on the program: the run's apply-static choice, the rho+
// batch mode, the busy flag and pointer, and the rho+ window's station bar,
// which only follows the walk. Let go on every way out.
class WalkState {
  public:
    WalkState(bool apply_static, bool refit) : refit_(refit) {
        output::rhoplus_settings.apply_static = apply_static ? 1 : 0;
        output::rhoplus_batch_mode = -1;
        main_window::busy_flag = -1;
        outside::set_busy_pointer(true);
        window_ = output::rhoplus_inversion_window();
        if (window_) window_->HScroll_repeat->setEnabled(false);
    }
    ~WalkState() { end(false); }
    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    // Puts the rho+ window's bar on the station at `position` in the line
    // (the busy flag holds its handler off).
    void follow(int position) {
        if (output::Form_rhoplus_inversion* w = open_window())
            w->HScroll_repeat->setValue(position);
    }

    // After a walk that went through (`finished`) the rho+ inversion runs
    // once more with its window output when the walk fitted the stations or
    // the rho+ window is open, so that the window shows the fit of the
    // station under its bar. After a failure the window keeps no fit of
    // another station.
    void end(bool finished) {
        if (ended_) return;
        ended_ = true;
        output::rhoplus_batch_mode = 0;
        struct LetGo {
            WalkState* s;
            ~LetGo() { s->let_go(); }
        } let_go{this};
        output::Form_rhoplus_inversion* w = open_window();
        if (finished && (refit_ || w)) {
            main_window::busy_flag = -1;
            output::run_rhoplus_inversion();
        } else if (w) {
            w->prepare_for_run();
        }
    }

  private:
    output::Form_rhoplus_inversion* open_window() const {
        return window_ && output::rhoplus_inversion_window() == window_ ? window_.data() : nullptr;
    }
    void let_go() {
        if (window_) window_->HScroll_repeat->setEnabled(true);
        restore_apply_static();
        main_window::busy_flag = 0;
        outside::set_busy_pointer(false);
    }

    bool refit_;
    bool ended_ = false;
    QPointer<output::Form_rhoplus_inversion> window_;
};

// The rows of the current station as the rho+ preparation makes them from
// its merged record, without a fit. Empty rows: the station gives nothing.
struct StationRows {
    std::vector<RhoplusDataRow> rows;
    std::vector<std::int32_t> master_positions;
    QString failure;
};

StationRows prepared_rows() {
    const auto& sel = display_data::current_selection;
    StationRows out;
    reduction::ReductionKey key;
    key.line = sel.line_text;
    key.station = sel.station;
    key.reference_type = sel.reference_type;
    key.sample_rate = 0.0f;
    key.data_type = sel.data_type;
    key.dipole_length = sel.dipole_length;
    const reduction::ReducedRecord record = reduction::get_reduced_data(2, 1, key);
    if (!record.failure.isEmpty()) {
        out.failure = record.failure;
        return out;
    }
    if (record.record_id < 1) return out;
    output::RhoplusStationRows rows = output::rhoplus_station_rows(
        record.values, key.data_type, record.use_reading, record.use_resistivity, record.use_phase,
        record.res_offset, reduction::master_frequencies, output::rhoplus_settings);
    if (!rows.error.isEmpty()) {
        out.failure = rows.error;
        return out;
    }
    out.rows = std::move(rows.rows);
    out.master_positions = std::move(rows.master_position);
    return out;
}

// The rows of the current station with the rho+ fit's model response: the
// rho+ inversion in batch mode, which leaves them in the exchange. Without a
// fit (the library failed) the rows stand with their model values missing.
StationRows fitted_rows(const std::function<void()>& yield) {
    const output::RhoplusInversion fit = output::invert_current_rhoplus_station(yield);
    StationRows out;
    if (fit.refused) {
        out.failure = QStringLiteral("another rho+ inversion is under way");
        return out;
    }
    if (fit.outcome == output::RhoplusOutcome::failed) {
        out.failure = fit.message;
        return out;
    }
    const auto& exchange = output::rhoplus_exchange;
    for (std::int32_t r = 0; r < exchange.row_count; ++r) {
        RhoplusDataRow row = exchange.rows[static_cast<size_t>(r)];
        if (fit.outcome != output::RhoplusOutcome::inverted) {
            row.model_resistivity = display_data::missing_single;
            row.model_phase = display_data::missing_single;
        }
        out.rows.push_back(row);
        out.master_positions.push_back(exchange.row_index[static_cast<size_t>(r)][1]);
    }
    return out;
}

OccamRunReport failed(const QString& why) {
    OccamRunReport report;
    report.outcome = OccamRunReport::Outcome::Failed;
    report.message = why;
    return report;
}

}  // namespace

OccamRunReport run_occam_setup(const OccamRunParameters& p, const std::function<void(int)>& pause) {
    const QString folder_error = prepare_occam_run_folder(p);
    if (!folder_error.isEmpty()) {
        outside::message_box(folder_error);
        return failed(folder_error);
    }
    auto wait = [&pause] {
        if (pause) pause(occam_step_pause_ms);
        outside::process_events();
    };

    std::vector<OccamStationData> stations;
    try {
        WalkState state(p.apply_static, p.use_rhoplus_error);
        const auto& cache = display_data::station_cache;
        const QString line = display_data::current_selection.line_text;
        const std::int32_t line_index = display_data::current_selection.line_index;
        const std::int32_t first = cache.first_row(line_index);
        const std::int32_t count = cache.stations_on_line(line_index);
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t row = first + k;
            if (cache.line_texts[static_cast<size_t>(row)] != line) continue;
            // The display routines clear the flag when they finish.
            main_window::busy_flag = -1;
            state.follow(k + 1);
            displays::select_current_reading(row);
            wait();
            displays::display_site_map();
            wait();
            StationRows rows;
            if (p.use_rhoplus_error) {
                rows = fitted_rows(outside::process_events);
                wait();
            } else {
                rows = prepared_rows();
            }
            if (!rows.failure.isEmpty()) {
                state.end(false);
                outside::message_box(kFailure + rows.failure);
                return failed(kFailure + rows.failure);
            }
            stations.push_back(occam_station_data(
                cache.station_values[static_cast<size_t>(row)], rows.rows, rows.master_positions,
                reduction::master_frequencies, display_data::current_selection.data_type, p));
        }
        state.end(true);
    } catch (const std::exception& e) {
        // The state is let go by now; the folder's scratch file is not
        // written before write_occam_run.
        const QString why = kFailure + QString::fromLocal8Bit(e.what());
        outside::message_box(why);
        return failed(why);
    }

    outside::set_busy_pointer(true);
    const OccamRunReport report = write_occam_run(p, stations);
    outside::set_busy_pointer(false);
    outside::message_box(report.message);
    return report;
}

}  // namespace occam
