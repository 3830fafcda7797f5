/*
 * Wraps the open and save dialogs so that callers read the outcome from a result code: 0 counts as
 * a chosen file, and an empty name gives -1. The two plain wrappers let the dialog write into the
 * caller's name, while select_input_file and show_file_dialog work on a copy and change the
 * caller's path only on success.
 */
#include "gui/frame/file_dialogs.h"

#include <QLineEdit>

#include "base/text_helpers.h"
#include "outside/dialogs.h"
#include "outside/file_utility.h"

namespace frame {

void select_file_to_open(QString& file_name, const QString& filter, const QString& title,
                         int& result) {
    outside::open_file_dialog(file_name, filter, title, result);
    if (file_name.isEmpty()) result = -1;
}

void select_file_to_save(QString& file_name, const QString& default_ext, const QString& filter,
                         const QString& title, int& result) {
    result = -1;
    outside::save_file_dialog(file_name, default_ext, filter, title, result);
    if (file_name.isEmpty()) result = -1;
}

void select_input_file(const QString& title, const QString& filter, QString& path,
                       QLineEdit* text_box, int& result) {
    // Put back at the end whether or not a file was chosen, so browsing does not change what
    // relative paths refer to.
    const QString folder_before = outside::current_folder();
    result = 0;
    QString chosen = path;
    select_file_to_open(chosen, filter, title, result);
    if (result == 0) {
        path = chosen;
        if (text_box) text_box->setText(base::file_name_from_path(path));
    }
    outside::set_current_folder(folder_before);
}

void show_file_dialog(QString& path, const QString& filter, const QString& title, int& result) {
    result = -1;
    QString name = base::file_name_from_path(path);
    // Windows file names cannot contain a colon, so a name such as 10:30.dat is offered as
    // 10_30.dat.
    name.replace(':', '_');
    const QString default_ext = base::file_extension(path);
    QString chosen = base::folder_from_path(path) + name;
    // The output file may not exist yet, so the dialog takes any name; it
    // does not ask about replacing a file (the writers decide that).
    int answer = -1;
    outside::save_file_dialog(chosen, default_ext, filter, title, answer);
    if (answer != 0 || chosen.isEmpty()) return;
    // A name typed without an extension takes that of the original path: with out.dat before,
    // "result" becomes "result.dat". A name ending in a dot stays as typed.
    if (!default_ext.isEmpty() && base::file_extension(chosen).isEmpty() && !chosen.endsWith('.'))
        chosen += '.' + default_ext;
    path = chosen;
    result = 0;
}

}  // namespace frame
