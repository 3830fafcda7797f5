/*
 * Shows message, file and input prompts, either as real Qt dialogs or from a script held in one
 * global. Each prompt function looks at the script first: while it is active, the prompt is
 * recorded, an answer is taken from the front of the matching queue, and no dialog opens.
 * Otherwise the style number is split into buttons, icon and default button, and the button
 * pressed is mapped back to the program's own answer numbers. An unanswered scripted prompt and a
 * box closed without a button both end in the cancelling answer.
 */
#include "outside/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace outside {

namespace {

DialogScript g_script;

// The picture a message box of `icon` shows, from the style in use.
QPixmap standard_icon(QMessageBox::Icon icon) {
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
    switch (icon) {
        case QMessageBox::Warning:
            which = QStyle::SP_MessageBoxWarning;
            break;
        case QMessageBox::Critical:
            which = QStyle::SP_MessageBoxCritical;
            break;
        case QMessageBox::Question:
            which = QStyle::SP_MessageBoxQuestion;
            break;
        default:
            break;
    }
    const QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    return style->standardIcon(which).pixmap(size, size);
}

// Gives the answer that stands for backing out of a button set, chosen by the low three bits of
// the style. Yes/No has no Cancel, so No takes its place; a box with OK alone can yield nothing
// but OK. It serves scripted boxes without a queued answer as well as real boxes closed without a
// button.
int cancelling_answer(int style) {
    switch (style & 7) {
        case vbOKCancel:
        case vbYesNoCancel:
        case vbRetryCancel:
            return vbCancel;
        case vbYesNo:
            return vbNo;
        case vbAbortRetryIgnore:
            return vbAbort;
        default:
            return vbOK;
    }
}

// Null when no window of the program is active; the dialogs then open without a parent.
QWidget* dialog_parent() { return QApplication::activeWindow(); }

QMessageBox::Icon message_icon(int style) {
    // The icon is a number within these bits, not a set of separate flags: vbExclamation (48)
    // equals vbCritical plus vbQuestion, so the masked value has to be compared whole.
    switch (style & 0x70) {
        case vbCritical:
            return QMessageBox::Critical;
        case vbQuestion:
            return QMessageBox::Question;
        case vbExclamation:
            return QMessageBox::Warning;
        case vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A text of more lines than a message box shows comfortably (the summary
// of an import that names every file it could not read, for one) goes into
// a box of its own whose text scrolls.
bool is_long_message(const QString& text) {
    // The length test catches texts with few line breaks that would still grow tall once wrapped.
    return text.count(QLatin1Char('\n')) >= kLongMessageLines || text.size() > 2400;
}

// Runs the scrolling counterpart of a message box and returns the QMessageBox button value
// pressed, or NoButton when the dialog is closed by Escape or its frame. message_box turns that
// NoButton into the cancelling answer.
int long_message_dialog(const QString& text, const QString& caption, QMessageBox::Icon icon,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton default_button) {
    QDialog dialog(dialog_parent());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    // The row and the widgets put in it are created without a parent; adding the row to the
    // dialog's layout hands them to the dialog, which deletes them when it goes out of scope.
    auto* row = new QHBoxLayout;
    if (icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel;
        picture->setPixmap(standard_icon(icon));
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture);
    }
    auto* view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("long_message_text"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    row->addWidget(view, 1);
    layout->addLayout(row, 1);
    auto* box =
        new QDialogButtonBox(QDialogButtonBox::StandardButtons(static_cast<int>(buttons.toInt())));
    layout->addWidget(box);
    int pressed = QMessageBox::NoButton;
    QObject::connect(box, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton* b) {
        // Each button, Cancel and No included, closes the dialog through accept(), so the outcome
        // travels in `pressed` and the result of exec() is ignored. Capturing locals by reference
        // works because exec() does not return before the dialog closes.
        pressed = static_cast<int>(box->standardButton(b));
        dialog.accept();
    });
    if (default_button != QMessageBox::NoButton)
        if (QPushButton* b = box->button(
                static_cast<QDialogButtonBox::StandardButton>(static_cast<int>(default_button))))
            b->setDefault(true);
    dialog.resize(720, 480);
    dialog.exec();
    return pressed;
}

}  // namespace

std::vector<QString> DialogScript::messages() const {
    std::vector<QString> out;
    for (const auto& p : shown)
        if (p.kind == ShownPrompt::Message) out.push_back(p.text);
    return out;
}

DialogScript& dialog_script() { return g_script; }

void begin_dialog_script() {
    // Starting from a fresh script drops answers and records left by an earlier one, so they
    // cannot leak into the next test.
    g_script = DialogScript{};
    g_script.active = true;
}

void end_dialog_script() { g_script = DialogScript{}; }

QString qt_filter_from_pairs(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    // Steps through label and pattern pairs; a last label without a pattern is dropped. "Survey
    // (*.mdb)|*.mdb|Zonge|*.avg;*.stn" becomes "Survey (*.mdb);;Zonge (*.avg *.stn)", because Qt
    // separates patterns by blanks and filters by ";;".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // A label that already names its patterns keeps them once.
        const QString label = parts[i].trimmed();
        if (label.endsWith(QStringLiteral("(%1)").arg(patterns)))
            out << label;
        else
            out << QStringLiteral("%1 (%2)").arg(label, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

int message_box(const QString& text, int style, const QString& title) {
    const QString caption = title.isEmpty() ? QStringLiteral("Pelorin") : title;
    if (g_script.active) {
        ShownPrompt p{ShownPrompt::Message, text, caption, style};
        g_script.shown.push_back(p);
        // The callback runs after the prompt is recorded and before the queue is examined, so it
        // can find the prompt in `shown` and may still queue the answer for it.
        if (g_script.while_shown) g_script.while_shown(p);
        if (g_script.message_answers.empty()) {
            g_script.unexpected.push_back(p);
            return cancelling_answer(style);
        }
        const int a = g_script.message_answers.front();
        g_script.message_answers.pop_front();
        return a;
    }

    struct B {
        QMessageBox::StandardButton b;
        int answer;
    };
    std::vector<B> buttons;
    switch (style & 7) {
        case vbOKCancel:
            buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort},
                       {QMessageBox::Retry, vbRetry},
                       {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes},
                       {QMessageBox::No, vbNo},
                       {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
            break;
        case vbRetryCancel:
            buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
            break;
        default:
            buttons = {{QMessageBox::Ok, vbOK}};
            break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons) set |= b.b;
    // The default is an index into the buttons in their listed order. Style 292 is 4 + 32 + 256:
    // Yes/No, question icon, index 1, so No is the default. Asking for the third of two buttons
    // gives no explicit default.
    const int def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    const QMessageBox::StandardButton default_button = def < static_cast<int>(buttons.size())
                                                           ? buttons[static_cast<size_t>(def)].b
                                                           : QMessageBox::NoButton;
    const QMessageBox::Icon icon = message_icon(style);

    int pressed = QMessageBox::NoButton;
    if (is_long_message(text)) {
        pressed = long_message_dialog(text, caption, icon, set, default_button);
    } else {
        QMessageBox box(dialog_parent());
        box.setWindowTitle(caption);
        box.setText(text);
        box.setIcon(icon);
        box.setStandardButtons(set);
        if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
        pressed = box.exec();
    }
    // Translates Qt's button value into the program's answer; a value outside the offered set,
    // such as NoButton, falls through to the cancelling answer.
    for (const auto& b : buttons)
        if (pressed == b.b) return b.answer;
    return cancelling_answer(style);
}

namespace {

// Returns true when the script answered (file_name and result set).
bool scripted_file(ShownPrompt::Kind kind, QString& file_name, const QString& title, int& result) {
    if (!g_script.active) return false;
    // The proposed name is recorded first, since `file_name` is overwritten with the answer below.
    ShownPrompt p{kind, file_name, title, 0};
    g_script.shown.push_back(p);
    if (g_script.file_answers.empty()) {
        g_script.unexpected.push_back(p);
        file_name.clear();
        result = -1;
        return true;
    }
    file_name = g_script.file_answers.front();
    g_script.file_answers.pop_front();
    result = file_name.isEmpty() ? -1 : 0;
    return true;
}

}  // namespace

void open_file_dialog(QString& file_name, const QString& filter, const QString& title,
                      int& result) {
    if (scripted_file(ShownPrompt::OpenFile, file_name, title, result)) return;
    const QString chosen = QFileDialog::getOpenFileName(dialog_parent(), title, file_name,
                                                        qt_filter_from_pairs(filter));
    // Cancelling returns an empty name, so the caller's proposal is lost then; a caller that needs
    // it must keep a copy.
    file_name = chosen;
    result = chosen.isEmpty() ? -1 : 0;
}

void save_file_dialog(QString& file_name, const QString& default_ext, const QString& filter,
                      const QString& title, int& result) {
    if (scripted_file(ShownPrompt::SaveFile, file_name, title, result)) return;
    QFileDialog dlg(dialog_parent(), title, file_name, qt_filter_from_pairs(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // callers ask themselves
    QString ext = default_ext;
    // Reduces "*.mdb" or ".mdb" to "mdb"; "*.*" leaves nothing, and then no suffix is set.
    ext.remove(QStringLiteral("*")).remove('.');
    if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
    // A proposal that is an existing folder serves as the starting place alone and is not
    // preselected as a file name.
    if (!file_name.isEmpty() && !QFileInfo(file_name).isDir()) dlg.selectFile(file_name);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        file_name = dlg.selectedFiles().first();
        result = 0;
    } else {
        file_name.clear();
        result = -1;
    }
}

std::optional<QString> input_box(const QString& prompt, const QString& title,
                                 const QString& default_text) {
    if (g_script.active) {
        ShownPrompt p{ShownPrompt::Input, prompt, title, 0};
        g_script.shown.push_back(p);
        if (g_script.input_answers.empty()) {
            g_script.unexpected.push_back(p);
            return std::nullopt;
        }
        // An empty text that was queued is a real answer, distinct from an empty optional, which
        // means cancel. Both parts are read before the entry is popped.
        const bool answered = g_script.input_answers.front().has_value();
        const QString text = g_script.input_answers.front().value_or(QString());
        g_script.input_answers.pop_front();
        if (!answered) return std::nullopt;
        return text;
    }
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialog_parent(), title, prompt, QLineEdit::Normal, default_text, &ok);
    if (!ok) return std::nullopt;
    return text;
}

void show_messages(const QStringList& texts) {
    // Under a script each text uses up one queued message answer, although the answer is ignored
    // here.
    for (const QString& text : texts) message_box(text, vbOKOnly);
}

}  // namespace outside
