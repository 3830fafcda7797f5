/*
 * Sets the process up once and saves the preferences at shut-down. initialise_globals installs the
 * crash handlers before it resolves the folders, then fills the delimiters in the base state; a
 * flag there turns a repeated call into an immediate return. The folder numbers are mapped to this
 * platform's paths by get_special_folder.
 */
#include "gui/frame/startup.h"

#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QStandardPaths>

#include "base/debug_log.h"
#include "base/number_format.h"
#include "base/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/preferences.h"
#include "gui/frame/state.h"
#include "outside/services.h"

namespace frame {

QString make_version_text(int major, int minor) {
    // Major 3 and minor 5 give "3.05 February, 2012": the minor number is padded to two digits.
    return QString::number(major) + QStringLiteral(".") +
           base::format_number(minor, QStringLiteral("00")) + QStringLiteral(" February, 2012");
}

void Form_main_Unload(Form_main& /*form*/) { write_preferences(); }

void initialise_globals(std::int32_t& status) {
    // A repeated call returns before `status` is written, so the caller's value stands.
    if (base::globals_initialised) return;
    base::debug_log(1, QStringLiteral("Set UnhandledExceptionFilter"));
    outside::install_crash_handlers();
    init_application_folders();
    base::delimiter_characters = QStringLiteral(" \t") + QChar(27) + QStringLiteral(",;'");
    status = 0;
    base::globals_initialised = true;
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
        default:
            return QString();
    }
}

void init_application_folders() {
    base::windows_folder = get_special_folder(36);
    base::system_folder = get_special_folder(37);
    // The per-user folder is created by the service that names it.
    base::local_app_folder = outside::user_data_folder();
    base::debug_log(1, base::local_app_folder);
    base::program_folder = outside::program_folder();
    // mkpath also creates missing parent folders, which a plain mkdir would not.
    if (!QDir(base::program_folder).exists()) QDir().mkpath(base::program_folder);
    base::debug_log(1, base::program_folder);
}

QString exception_code_name(std::uint32_t code) { return outside::exception_code_name(code); }

}  // namespace frame
