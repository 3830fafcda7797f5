/*
 * Holds the rho+ settings, exchange tables and flags, with two resets: one empties the tables and
 * the record ID, the other restores start-up values throughout.
 */
#include "output/state.h"

namespace output {

RhoplusSettings rhoplus_settings;
RhoplusExchange rhoplus_exchange;
std::int16_t rhoplus_window_open = 0;
std::int16_t rhoplus_inversion_running = 0;
std::int16_t rhoplus_batch_mode = 0;
std::int32_t rhoplus_reading_id = 0;

void empty_rhoplus_exchange() {
    RhoplusExchange& x = rhoplus_exchange;
    x.row_count = 0;
    // One blank row remains although row_count is 0, so the table keeps its minimum room.
    x.rows.assign(1, RhoplusDataRow{});
    x.row_index.assign(2, {0, 0});
    x.model = {};
    rhoplus_reading_id = 0;
}

void reset_output_state() {
    rhoplus_settings = RhoplusSettings{};
    rhoplus_exchange = RhoplusExchange{};
    rhoplus_window_open = 0;
    rhoplus_inversion_running = 0;
    rhoplus_batch_mode = 0;
    rhoplus_reading_id = 0;
}

}  // namespace output
