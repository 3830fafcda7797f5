/*
 * Keeps the set-up entries between sessions by copying them between an OccamRunSettings and the
 * settings store. Two tables pair each number or switch key with a member pointer, and both
 * loading and saving walk them, so a field cannot be read under one key and written under another.
 * Loading starts from the defaults and lets a stored text replace a number only after it passes
 * its check. Saving gathers the key and value pairs first, then writes them one at a time.
 */
#include "occam/setup_settings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/number_format.h"
#include "outside/settings_store.h"

namespace occam {

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
// Asked for as the fallback of a lookup, so a key that was never stored can be told from one
// stored as an empty text.
const QString kNoValue = QStringLiteral("<no value>");

QString stored(const char* key) {
    return outside::get_setting(kApp, kSection, QString::fromLatin1(key), kNoValue);
}

// A number the user typed (or that was stored as typed), in `locale`;
// nothing when the text is not one finite number.
std::optional<double> typed_number(const QString& text, const QLocale& locale) {
    if (!base::is_numeric(text, locale)) return std::nullopt;
    bool ok = false;
    const double v = base::locale_number(text, &ok, locale);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A stored empty text counts as a value and replaces the default; only a missing key leaves the
// field as it was.
void take_text(const char* key, QString& field) {
    const QString text = stored(key);
    if (text != kNoValue) field = text;
}

// The number is parsed only for the test. The field receives the stored text itself, so the user
// gets back what was typed.
void take_positive(const char* key, QString& field, const QLocale& locale) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = typed_number(text, locale);
    if (v && *v > 0.0) field = text;
}

// Unlike the other two, this assigns the field in every case: a missing or rejected entry gives
// on, whatever the field held before.
void take_switch(const char* key, bool& field, const QLocale& locale) {
    const QString text = stored(key);
    double v = 1.0;
    if (text != kNoValue) {
        const auto n = typed_number(text, locale);
        if (n && *n >= 0.0 && *n <= 1.0) v = *n;
    }
    // Halves go to the even number: 0.5 becomes 0 and is off, while 0.7 becomes 1 and is on.
    field = base::round_half_even(v) == 1.0;
}

// The typed numbers and the switches of the set-up, each under its key.
const std::pair<const char*, QString OccamRunSettings::*> kNumberKeys[] = {
    {"OccamIterations", &OccamRunSettings::iterations},
    {"OccamRMS", &OccamRunSettings::target_rms},
    {"OccamResFloor", &OccamRunSettings::res_error_floor},
    {"OccamPhaseFloor", &OccamRunSettings::phase_error_floor},
    {"OccamNumLayers", &OccamRunSettings::layer_count},
    {"OccamLayersPerDecade", &OccamRunSettings::layers_per_decade},
    {"OccamTopLayer", &OccamRunSettings::top_layer},
    {"OccamBlockWidth", &OccamRunSettings::block_width},
    {"OccamDoublingThreshold", &OccamRunSettings::doubling_threshold},
    {"OccamInitialRes", &OccamRunSettings::initial_resistivity},
};
const std::pair<const char*, bool OccamRunSettings::*> kSwitchKeys[] = {
    {"OccamStandardResError", &OccamRunSettings::use_standard_error},
    {"OccamUseRhoplusError", &OccamRunSettings::use_rhoplus_error},
};

}  // namespace

OccamRunSettings load_occam_setup_settings(const QString& database_folder, const QLocale& locale) {
    OccamRunSettings e;
    // The one default with a decimal sign, shown as the user writes it.
    e.target_rms = locale.toString(1.2);
    const QString folder = stored("OccamDirectory");
    e.folder = (folder != kNoValue && !folder.isEmpty() && QFileInfo(folder).isDir())
                   ? folder
                   : database_folder;
    take_text("OccamModelFile", e.model_file);
    take_text("OccamDataFile", e.data_file);
    for (const auto& [key, field] : kNumberKeys) take_positive(key, e.*field, locale);
    for (const auto& [key, field] : kSwitchKeys) take_switch(key, e.*field, locale);
    return e;
}

bool save_occam_setup_settings(const OccamRunSettings& e, QString& error) {
    std::vector<std::pair<const char*, QString>> keys = {
        {"OccamDirectory", e.folder},
        {"OccamModelFile", e.model_file},
        {"OccamDataFile", e.data_file},
    };
    for (const auto& [key, field] : kNumberKeys) keys.emplace_back(key, e.*field);
    for (const auto& [key, field] : kSwitchKeys)
        keys.emplace_back(key, e.*field ? QStringLiteral("1") : QStringLiteral("0"));
    // Stops at the first key that fails; the keys written before it are not put back.
    for (const auto& [key, value] : keys) {
        if (!outside::save_setting(kApp, kSection, QString::fromLatin1(key), value)) {
            error = QStringLiteral("The settings could not be stored in ") +
                    QDir::toNativeSeparators(outside::settings_file());
            return false;
        }
    }
    return true;
}

}  // namespace occam
