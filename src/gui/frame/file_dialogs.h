// The program's file dialogs: choosing a file to open or to save, an input
// file shown in a text box, and an output file proposed from a path. All go
// through the dialogs facade (outside/dialogs.h), so tests pre-answer them.
//
// A result of 0 means a file was chosen; negative means cancelled or no name.
// Callers treat the dialog as cancelled when the result is negative or the
// name is empty.
#pragma once

#include <QString>

class QLineEdit;

namespace frame {

// The open-file dialog, preset with `file_name`. On return `file_name` holds
// the chosen path (or is empty) and an empty name sets `result` to -1;
// otherwise `result` is what the dialog gave.
void select_file_to_open(QString& file_name, const QString& filter, const QString& title,
                         int& result);

// The save-file dialog, preset with `file_name`; `default_ext` is a pattern
// or extension ("*.mdb", "csv") added to a name typed without one.
void select_file_to_save(QString& file_name, const QString& default_ext, const QString& filter,
                         const QString& title, int& result);

// Asks for an input file proposing `path`. When one is chosen: result 0,
// `path` becomes the chosen path and `text_box` (when given) shows its file
// name. Cancelled: result -1 and `path` unchanged. The current folder
// (outside::current_folder) is the same afterwards as before.
void select_input_file(const QString& title, const QString& filter, QString& path,
                       QLineEdit* text_box, int& result);

// Asks for a file name proposing the file part of `path` (every colon turned
// into an underscore) in the folder of `path`; a name chosen without an
// extension gets the extension of `path`. Chosen: result 0 and `path` is the
// full chosen path. Cancelled: result -1 and `path` unchanged. Any name may
// be given, also one of a file that does not exist yet.
void show_file_dialog(QString& path, const QString& filter, const QString& title, int& result);

}  // namespace frame
