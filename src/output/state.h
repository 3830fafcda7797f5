// Shared state of the rho+ output and inversion: the options, the data
// handed to the inversion and the window flags.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "rhoplus_data_row.h"

namespace output {

// The rho+ options, loaded at start-up and edited by the options dialog.
struct RhoplusSettings {
    QString root_name = QStringLiteral("tmd");
    std::int32_t surface = 1;              // 0 conducting, 1 insulating
    float resistivity_error_floor = 4.0f;  // percent
    float phase_error_floor = 2.0f;        // degrees
    float resistivity_scale = 1.0f;
    std::int32_t exclude_data = 1;
    std::int32_t apply_static = 1;
    std::int32_t exclude_negative_phase = 1;
};
extern RhoplusSettings rhoplus_settings;

// The rows handed to the inversion (RhoplusDataRow, shared with the
// numerical library).
using ::RhoplusDataRow;

struct RhoplusExchange {
    std::int32_t row_count = 0;
    std::vector<RhoplusDataRow> rows;                    // room for at least one row
    std::vector<std::array<std::int32_t, 2>> row_index;  // column 0, column 1
    std::array<std::array<float, 64>, 2> model{};
    std::int32_t extra_value = 0;
};
extern RhoplusExchange rhoplus_exchange;

// -1 set, 0 clear.
extern std::int16_t rhoplus_window_open;
extern std::int16_t rhoplus_inversion_running;
extern std::int16_t rhoplus_batch_mode;

// ID of the merged record that the last rho+ inversion fetched (0: none);
// the rho+ window's data grid edits that record's mask.
extern std::int32_t rhoplus_reading_id;

// Gives the exchange tables their empty sizes: one row, a two-by-two row
// index, the 2 x 64 model; contents cleared, and no record fetched.
void empty_rhoplus_exchange();

// Back to the values of a process that has not started up yet (tests).
void reset_output_state();

}  // namespace output
