// The preferences file on disk and the recent-file items of the File menu.
#include "gui/frame/preferences.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <set>

#include "base/output_file.h"
#include "base/text_helpers.h"
#include "gui/frame/form_main.h"
#include "outside/dialogs.h"
#include "outside/file_utility.h"
#include "outside/services.h"

namespace frame {

namespace {

// A picture that does not load is left out; its path is kept.
void show_opening_picture() {
    const QString path = base::trim_blanks(user_preferences.opening_picture);
    if (path.isEmpty() || !outside::file_exists(path)) return;
    Form_main* form = main_form();
    if (!form) return;
    QPixmap pm(path);
    if (!pm.isNull()) form->Picture_open->setPixmap(pm);
}

// Each file is reported once per run, not at every write.
void report_write_failure(const QString& path, const QString& why) {
    static std::set<QString> reported;
    if (!reported.insert(path).second) return;
    outside::message_box(QStringLiteral("The preferences file could not be written: ") + path +
                             QStringLiteral("\n") + why,
                         outside::vbOKOnly | outside::vbExclamation);
}

// The preferences are the user's own file: a link the user made to it is
// followed, and the file it names is replaced.
bool write_file(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!base::write_file_replacing(path, bytes, why, base::WriteOptions{.follow_link = true})) {
        report_write_failure(path, why);
        return false;
    }
    return true;
}

}  // namespace

QString preferences_file_path() {
    return outside::user_data_folder() + QStringLiteral("/Pelorin.prf");
}

void read_preferences() {
    set_default_preferences(user_preferences);
    preferences_path = preferences_file_path();
    if (!QFileInfo::exists(preferences_path) &&
        !write_file(preferences_path, base::default_preferences_file()))
        return;

    QFile f(preferences_path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const std::vector<QString> fields = base::preference_fields(f.readAll());
    f.close();

    base::UserPreferences read = user_preferences;
    if (!base::parse_preferences(fields, read)) {
        outside::message_box(QStringLiteral("Preference file is invalid"), outside::vbOKOnly);
        return;
    }
    user_preferences = read;
    show_opening_picture();

    const float w = user_preferences.preferred_width;
    const float h = user_preferences.preferred_height;
    if (w > 0 && h > 0 && (w != main_window_size.width || h != main_window_size.height)) {
        if (Form_main* form = main_form()) form->resize_twips(w, h);
    }
}

bool write_preferences() {
    if (preferences_path.isEmpty()) preferences_path = preferences_file_path();
    return write_file(preferences_path, format_preferences(user_preferences));
}

void add_recent_file(const QString& path) {
    push_recent_file(user_preferences, path);
    rebuild_recent_file_menu();
}

void rebuild_recent_file_menu() {
    Form_main* form = main_form();
    if (form) {
        form->sep1->setVisible(false);
        while (form->menu_file_list.size() > 1) form->remove_last_menu_file_list_item();
        form->menu_file_list[0]->setText(QString());
        form->menu_file_list[0]->setVisible(false);
    }
    recent_file_count = 0;
    for (int n = 1; n <= base::kRecentFileCount; ++n) {
        const QString entry = base::trim_blanks(user_preferences.recent_files[n]);
        if (entry.isEmpty()) break;
        user_preferences.recent_files[n] = entry;
        recent_file_count = static_cast<std::int16_t>(n);
        if (!form) continue;
        form->sep1->setVisible(true);
        QAction* item = n > 1 ? form->add_menu_file_list_item() : form->menu_file_list[0];
        // "&" in a path is shown as itself, not taken as an access key.
        QString shown = entry;
        shown.replace(u'&', QStringLiteral("&&"));
        item->setText(QStringLiteral("&") + QString::number(n) + QStringLiteral(" ") + shown);
        item->setEnabled(true);
        item->setVisible(true);
    }
}

void apply_preferences() {
    show_opening_picture();
    rebuild_recent_file_menu();
    write_preferences();
}

}  // namespace frame
