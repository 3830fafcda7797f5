/*
 * Moves the rho+ options between the per-user settings store and the shared `rhoplus_settings`.
 * Loading starts from the defaults and replaces a field only when its stored text passes the test
 * for it, so a missing or unreadable entry costs that one option and no other. Number texts go
 * through settings_number() and then a range test, the root name through
 * valid_rhoplus_root_name(). Saving works on the struct it is given, leaves the shared one alone,
 * and writes texts that loading can parse back.
 */
#include "output/rhoplus_settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "base/debug_log.h"
#include "output/state.h"
#include "outside/settings_store.h"

namespace output {

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
// Handed to the store as the default, so getting it back means the key has no value. A stored text
// that happens to read the same counts as missing too.
const QString kNoValue = QStringLiteral("<no value>");

const char* const kRootName = "RhoPlusRootName";
const char* const kSurface = "RhoPlusSurface";
const char* const kResFloor = "RhoPlusResFloor";
const char* const kResScale = "RhoPlusResScale";
const char* const kPhaseFloor = "RhoPlusphaseFloor";  // lower-case "phase", as it always was
const char* const kExcludeData = "RhoPlusExcludeData";
const char* const kApplyStatic = "RhoPlusApplyStatic";
const char* const kExcludeNegativePhase = "RhoPlusExcludeNegativePhase";

QString stored(const char* key) {
    return outside::get_setting(kApp, kSection, QString::fromLatin1(key), kNoValue);
}

// A switch or choice: numeric, 0 to 1, rounded to the nearest whole number
// (halves to even).
void take_switch(const char* key, std::int32_t& field) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = settings_number(text);
    // The range is tested before rounding: 1.4 and -0.2 are refused although they would round to 1
    // and 0, while 0.5 is taken as 0 and 0.6 as 1.
    if (!v || *v < 0.0 || *v > 1.0) return;
    field = static_cast<std::int32_t>(std::nearbyint(*v));
}

// A floor or scale: numeric and above 0 in single precision.
void take_positive(const char* key, float& field) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = settings_number(text);
    if (!v) return;
    if (const auto f = positive_setting(*v)) field = *f;
}

}  // namespace

std::optional<double> settings_number(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars reads a leading minus but stops at a plus, so the plus is stepped over first.
    if (*first == '+') ++first;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // `end != last` refuses trailing text: "1,5" stops at the comma and "4 %" at the blank.
    // from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> positive_setting(double value) {
    // Negated so that NaN, which fails every comparison, is refused as well.
    if (!(value > 0.0)) return std::nullopt;
    const float f = static_cast<float>(value);
    if (!(f > 0.0f) || !std::isfinite(f)) return std::nullopt;
    return f;
}

QString shortest_text(float value) {
    std::array<char, 32> buf{};
    // The float overload matters: 0.04f widened to double would come out as 0.03999999910593033.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

bool valid_rhoplus_root_name(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return false;
    // Compared by code unit against ASCII ranges, so accented letters, path separators and blanks
    // inside the name are refused; "tmd 1" fails, " tmd_1 " passes.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

void load_rhoplus_settings() {
    rhoplus_window_open = 0;
    rhoplus_inversion_running = 0;
    // Must come before the stored values are read, since the take_ helpers leave a field as it is
    // when they reject a text.
    rhoplus_settings = RhoplusSettings{};
    RhoplusSettings& s = rhoplus_settings;

    const QString root = stored(kRootName);
    if (root != kNoValue) {
        if (valid_rhoplus_root_name(root))
            s.root_name = root.trimmed();
        else
            base::debug_log(1, QStringLiteral("Stored rho+ root name \"") + root +
                                   QStringLiteral("\" ignored: it may hold only letters, digits, "
                                                  "\"_\", \"-\" and \".\""));
    }
    take_switch(kSurface, s.surface);
    take_positive(kResFloor, s.resistivity_error_floor);
    take_positive(kResScale, s.resistivity_scale);
    take_positive(kPhaseFloor, s.phase_error_floor);
    take_switch(kExcludeData, s.exclude_data);
    take_switch(kApplyStatic, s.apply_static);
    take_switch(kExcludeNegativePhase, s.exclude_negative_phase);
}

bool save_rhoplus_settings(const RhoplusSettings& settings, QString& error) {
    const auto whole = [](std::int32_t v) { return QString::number(v); };
    // Nothing is tested here. A value that loading would reject is stored all the same and falls
    // back to its default at the next load.
    const std::pair<const char*, QString> values[] = {
        {kRootName, settings.root_name.trimmed()},
        {kSurface, whole(settings.surface)},
        {kResFloor, shortest_text(settings.resistivity_error_floor)},
        {kPhaseFloor, shortest_text(settings.phase_error_floor)},
        {kResScale, shortest_text(settings.resistivity_scale)},
        {kExcludeData, whole(settings.exclude_data)},
        {kApplyStatic, whole(settings.apply_static)},
        {kExcludeNegativePhase, whole(settings.exclude_negative_phase)},
    };
    error.clear();
    for (const auto& [key, text] : values) {
        // Stops at the first failure; the values before it in the list have already been handed to
        // the store.
        if (!outside::save_setting(kApp, kSection, QString::fromLatin1(key), text)) {
            error = QStringLiteral("The settings file ") + outside::settings_file() +
                    QStringLiteral(" could not be written");
            return false;
        }
    }
    return true;
}

}  // namespace output
