// Message boxes, file dialogs and input boxes, through one facade.
//
// The program never calls QMessageBox or QFileDialog directly: every prompt
// goes through these functions, so that a test can pre-answer them (see
// DialogScript) and nothing modal ever blocks a test run.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace outside {

// Button and icon flags, and answers, with the values the program's
// message texts were written against (OK only 0, OK/Cancel 1, ...).
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgAnswer : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// A message of this many lines or more is shown in a box whose text
// scrolls, with the same buttons.
inline constexpr int kLongMessageLines = 20;

// Shows a modal message box; returns the button pressed. The title
// defaults to the program's name.
int message_box(const QString& text, int style = vbOKOnly, const QString& title = QString());

// Shows each of the texts a routine without a window returned, in order,
// one message box (OK only) each.
void show_messages(const QStringList& texts);

// Open-file dialog. On entry `file_name` proposes a name (its folder is the
// starting folder); on return it holds the full chosen path, or is empty.
// `result` becomes 0 when a file was chosen and -1 on cancel.
// `filter` is "Description|pattern|Description|pattern".
void open_file_dialog(QString& file_name, const QString& filter, const QString& title, int& result);

// Save-file dialog; `default_ext` is a pattern or extension ("*.mdb", "csv")
// appended when the typed name has none.
void save_file_dialog(QString& file_name, const QString& default_ext, const QString& filter,
                      const QString& title, int& result);

// Input box: returns the text typed, or an empty optional on cancel.
std::optional<QString> input_box(const QString& prompt, const QString& title,
                                 const QString& default_text = QString());

// Turns a "Description|pattern|..." filter into Qt's ";;" form.
QString qt_filter_from_pairs(const QString& filter);

// ---- scripting, for tests ---------------------------------------------------

struct ShownPrompt {
    enum Kind { Message, OpenFile, SaveFile, Input } kind;
    QString text;  // message or prompt text, or the proposed file name
    QString title;
    int style = 0;  // message style flags
};

// While active, prompts take their answers from the queues instead of the
// user. A prompt with no queued answer is recorded in `unexpected` and gets
// the cancelling answer (Cancel, No, OK for an OK-only box, no file, no text).
struct DialogScript {
    bool active = false;
    std::deque<int> message_answers;
    std::deque<QString> file_answers;  // empty string = cancelled
    std::deque<std::optional<QString>> input_answers;
    std::vector<ShownPrompt> shown;
    std::vector<ShownPrompt> unexpected;
    // Runs while a message box is up, before it is answered: a test looks
    // at the windows under it.
    std::function<void(const ShownPrompt&)> while_shown;

    // Texts of the message boxes shown, in order.
    std::vector<QString> messages() const;
};

DialogScript& dialog_script();
void begin_dialog_script();  // clears the script and activates it
void end_dialog_script();    // deactivates and clears it

}  // namespace outside
