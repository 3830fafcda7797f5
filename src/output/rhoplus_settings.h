// The rho+ options in the per-user settings (application "Quendra",
// section "Pelorin").
#pragma once

#include <QString>
#include <optional>

#include "output/state.h"

namespace output {

// Clears the rho+ window flags, sets `rhoplus_settings` to its defaults and
// then takes every stored value that passes its test. A rejected number is
// ignored silently; a rejected root name leaves a note in the debug log.
void load_rhoplus_settings();

// Stores the eight values of `settings` under their keys. Numbers are
// written in the shortest text that reads back as the same value (a floor
// of 0.04 is stored as "0.04", a scale of 1.5 as "1.5"), switches as "0" or
// "1". False, with `error` naming the store, when it could not be written.
bool save_rhoplus_settings(const RhoplusSettings& settings, QString& error);

// The number a settings text holds when the whole text (blanks around it
// allowed) is one decimal number with a point; nothing otherwise.
std::optional<double> settings_number(const QString& text);

// A value for a floor or the scale: above 0 and finite once held in single
// precision (1e-50 would become 0, 1e50 infinite). Nothing otherwise.
std::optional<float> positive_setting(double value);

// The shortest decimal text with a point that reads back as `value` in
// single precision: 4 -> "4", 0.04 -> "0.04", 2.26 -> "2.26".
QString shortest_text(float value);

// A root name names the station files and goes into their root line, so it
// holds only letters and digits (ASCII), "_", "-" and "."; blanks around it
// do not count. An empty name is not valid.
bool valid_rhoplus_root_name(const QString& text);

}  // namespace output
