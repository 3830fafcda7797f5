#include "outside/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace outside {

namespace {

DialogScript g_script;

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

QWidget* dialog_parent() { return QApplication::activeWindow(); }

}  // namespace

std::vector<QString> DialogScript::messages() const {
    std::vector<QString> out;
    for (const auto& p : shown)
        if (p.kind == ShownPrompt::Message) out.push_back(p.text);
    return out;
}

DialogScript& dialog_script() { return g_script; }

void begin_dialog_script() {
    g_script = DialogScript{};
    g_script.active = true;
}

void end_dialog_script() { g_script = DialogScript{}; }

QString qt_filter_from_pairs(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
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
        if (g_script.message_answers.empty()) {
            g_script.unexpected.push_back(p);
            return cancelling_answer(style);
        }
        const int a = g_script.message_answers.front();
        g_script.message_answers.pop_front();
        return a;
    }

    QMessageBox box(dialog_parent());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (style & 0x70) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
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
    box.setStandardButtons(set);
    const int def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    if (def < static_cast<int>(buttons.size())) box.setDefaultButton(buttons[def].b);
    const int pressed = box.exec();
    for (const auto& b : buttons)
        if (pressed == b.b) return b.answer;
    return cancelling_answer(style);
}

namespace {

// Returns true when the script answered (file_name and result set).
bool scripted_file(ShownPrompt::Kind kind, QString& file_name, const QString& title, int& result) {
    if (!g_script.active) return false;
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
    ext.remove(QStringLiteral("*")).remove('.');
    if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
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
    for (const QString& text : texts) message_box(text, vbOKOnly);
}

}  // namespace outside
