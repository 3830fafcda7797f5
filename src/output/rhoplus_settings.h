// The rho+ options in the per-user settings (application "Quendra",
// section "Pelorin").
#pragma once

#include <QString>
#include <optional>

namespace output {

// Clears the rho+ window flags, sets `rhoplus_settings` to its defaults and
// then takes every stored value that passes its test; a value that fails is
// ignored silently.
void load_rhoplus_settings();

// The number a settings text holds when the whole text (blanks around it
// allowed) is one decimal number with a point; nothing otherwise.
std::optional<double> settings_number(const QString& text);

}  // namespace output
