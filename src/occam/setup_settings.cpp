#include "occam/setup_settings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <optional>

#include "base/number_format.h"
#include "outside/settings_store.h"

namespace occam {

namespace {

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");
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

void take_text(const char* key, QString& field) {
    const QString text = stored(key);
    if (text != kNoValue) field = text;
}

void take_positive(const char* key, QString& field, const QLocale& locale) {
    const QString text = stored(key);
    if (text == kNoValue) return;
    const auto v = typed_number(text, locale);
    if (v && *v > 0.0) field = text;
}

void take_switch(const char* key, bool& field, const QLocale& locale) {
    const QString text = stored(key);
    double v = 1.0;
    if (text != kNoValue) {
        const auto n = typed_number(text, locale);
        if (n && *n >= 0.0 && *n <= 1.0) v = *n;
    }
    field = base::round_half_even(v) == 1.0;
}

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
    take_positive("OccamIterations", e.iterations, locale);
    take_positive("OccamRMS", e.target_rms, locale);
    take_positive("OccamResFloor", e.res_error_floor, locale);
    take_positive("OccamPhaseFloor", e.phase_error_floor, locale);
    take_positive("OccamNumLayers", e.layer_count, locale);
    take_positive("OccamLayersPerDecade", e.layers_per_decade, locale);
    take_positive("OccamTopLayer", e.top_layer, locale);
    take_positive("OccamBlockWidth", e.block_width, locale);
    take_positive("OccamDoublingThreshold", e.doubling_threshold, locale);
    take_positive("OccamInitialRes", e.initial_resistivity, locale);
    take_switch("OccamStandardResError", e.use_standard_error, locale);
    take_switch("OccamUseRhoplusError", e.use_rhoplus_error, locale);
    return e;
}

bool save_occam_setup_settings(const OccamRunSettings& e, QString& error) {
    const std::pair<const char*, QString> keys[] = {
        {"OccamDirectory", e.folder},
        {"OccamModelFile", e.model_file},
        {"OccamDataFile", e.data_file},
        {"OccamIterations", e.iterations},
        {"OccamRMS", e.target_rms},
        {"OccamResFloor", e.res_error_floor},
        {"OccamPhaseFloor", e.phase_error_floor},
        {"OccamNumLayers", e.layer_count},
        {"OccamLayersPerDecade", e.layers_per_decade},
        {"OccamTopLayer", e.top_layer},
        {"OccamBlockWidth", e.block_width},
        {"OccamDoublingThreshold", e.doubling_threshold},
        {"OccamInitialRes", e.initial_resistivity},
        {"OccamStandardResError", e.use_standard_error ? QStringLiteral("1") : QStringLiteral("0")},
        {"OccamUseRhoplusError", e.use_rhoplus_error ? QStringLiteral("1") : QStringLiteral("0")},
    };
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
