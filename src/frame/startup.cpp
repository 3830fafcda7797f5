/*
 * Brings the frame's shared variables to their working values when the main window loads, and
 * writes the preferences when it unloads. Form_main_Load runs initialise_globals before
 * read_preferences, because the folders found there include the per-user folder that holds the
 * preferences file. The folder names come from get_special_folder or the outside services and stay
 * in the variables of frame/state.h.
 */
#include "frame/startup.h"

#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QStandardPaths>

#include "frame/debug_log.h"
#include "frame/form_main.h"
#include "frame/number_format.h"
#include "frame/preferences.h"
#include "frame/state.h"
#include "main_window/state.h"
#include "main_window/survey_state.h"
#include "main_window/undo.h"
#include "output_rhoplus/rhoplus_settings.h"
#include "outside/services.h"

namespace frame {

// The minor number is padded to two digits, so that 2 and 10 read "2.10" and cannot be confused
// with 2 and 1.
QString make_version_text(int major, int minor) {
    return QString::number(major) + QStringLiteral(".") +
           format_number(minor, QStringLiteral("00")) + QStringLiteral(" February, 2012");
}

void Form_main_Load(Form_main& form) {
    // Comes first, so that the debug_log calls made under initialise_globals stay silent.
    debug_level = 0;
    form.wdReSizer.CaptureLayout();
    version_text = make_version_text(outside::version_major(), outside::version_minor());
    form.Label_version->setText(QStringLiteral("Pelorin Version ") + version_text);
    std::int32_t status = 0;
    initialise_globals(status);
    read_preferences();
    main_window::hide_masked_data = 0;
    main_window::plan_coordinates = main_window::PlanCoordinates{0, 1, 2};
    // Taken after read_preferences, which may have resized the window to the stored size.
    main_window_size = WindowSize{form.width_twips(), form.height_twips()};
    main_window::size_undo_stack(32);
    output_rhoplus::load_rhoplus_settings();
    main_window::reset_survey_state();
}

void Form_main_Unload(Form_main& /*form*/) { write_preferences(); }

void initialise_globals(std::int32_t& status) {
    // A second call does nothing and leaves the caller's status as it was.
    if (globals_initialised) return;
    debug_log(1, QStringLiteral("Set UnhandledExceptionFilter"));
    outside::install_crash_handlers();
    init_application_folders();
    delimiter_characters = QStringLiteral(" \t") + QChar(27) + QStringLiteral(",;'");
    status = 0;
    globals_initialised = true;
}

QString get_special_folder(std::int32_t number) {
    switch (number) {
        case 28: {
            const QString base =
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            return base.isEmpty() ? QString() : QDir::cleanPath(base);
        }
        case 36:
            return QStringLiteral("/usr/lib");
        case 37:
            return QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
        // Numbers other than 28, 36 and 37 give an empty string.
        default:
            return QString();
    }
}

void init_application_folders() {
    windows_folder = get_special_folder(36);
    system_folder = get_special_folder(37);
    // The per-user folder is created by the service that names it.
    local_app_folder = outside::user_data_folder();
    debug_log(1, local_app_folder);
    program_folder = outside::program_folder();
    if (!QDir(program_folder).exists()) QDir().mkpath(program_folder);
    debug_log(1, program_folder);
}

QString exception_code_name(std::uint32_t code) { return outside::exception_code_name(code); }

}  // namespace frame
