#include "output/rhoplus_settings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "output/state.h"
#include "outside/settings_store.h"

namespace output {

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
const QString kNoValue = QStringLiteral("<no value>");

QString stored(const char* key) {
    return outside::get_setting(kApp, kSection, QString::fromLatin1(key), kNoValue);
}

// A switch or choice: numeric, 0 to 1, rounded to the nearest whole number
// (halves to even).
void take_switch(const char* key, std::int32_t& field) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = settings_number(text);
    if (!v || *v < 0.0 || *v > 1.0) return;
    field = static_cast<std::int32_t>(std::nearbyint(*v));
}

// A floor or scale: numeric and above 0.
void take_positive(const char* key, float& field) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = settings_number(text);
    if (!v || !(*v > 0.0)) return;
    field = static_cast<float>(*v);
}

}  // namespace

std::optional<double> settings_number(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') ++first;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

void load_rhoplus_settings() {
    rhoplus_window_open = 0;
    rhoplus_inversion_running = 0;
    rhoplus_settings = RhoplusSettings{};
    RhoplusSettings& s = rhoplus_settings;

    const QString root = stored("RhoPlusRootName");
    // A blank root would name station files "_<station>"; the default stays.
    if (root != kNoValue && !root.trimmed().isEmpty()) s.root_name = root;
    take_switch("RhoPlusSurface", s.surface);
    take_positive("RhoPlusResFloor", s.resistivity_error_floor);
    take_positive("RhoPlusResScale", s.resistivity_scale);
    take_positive("RhoPlusphaseFloor", s.phase_error_floor);
    take_switch("RhoPlusExcludeData", s.exclude_data);
    take_switch("RhoPlusApplyStatic", s.apply_static);
    take_switch("RhoPlusExcludeNegativePhase", s.exclude_negative_phase);
}

}  // namespace output
