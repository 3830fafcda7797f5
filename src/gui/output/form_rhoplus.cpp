/*
 * Edits the global rhoplus_settings through a dialog whose handlers write an accepted value
 * straight into them. The constructor builds the widgets, fills them through Form_Load and then
 * connects the signals. Numbers are shown by rhoplus_value_text and read back by typed_positive,
 * so both directions use the user's number format. Done checks the text boxes once more, writes
 * the options to the store and closes. Leaving the dialog another way neither undoes the edits
 * made so far nor stores them.
 */
#include "gui/output/form_rhoplus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <optional>

#include "base/number_format.h"
#include "output/rhoplus_settings.h"
#include "outside/dialogs.h"
#include "outside/units.h"

namespace output {

namespace {

using outside::twips_rect;
using outside::twips_to_pixels;

// A floor or scale typed in the box: numeric in the user's number format,
// above 0 and representable; nothing otherwise.
std::optional<float> typed_positive(const QLineEdit* box) {
    const QString text = box->text().trimmed();
    // An empty box gives nothing, so clearing it to type a new number keeps the last accepted
    // value meanwhile.
    if (text.isEmpty() || !base::is_numeric(text)) return std::nullopt;
    bool ok = false;
    const double v = base::locale_number(text, &ok);
    if (!ok) return std::nullopt;
    return output::positive_setting(v);
}

// The options hold ticks as integers, and Form_Load ticks a box just for the value 1, so a tick
// must be written as exactly 1.
std::int32_t checked(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

// Widening the float straight to double would show its rounding error: 0.1 would appear as
// 0.10000000149011612. Going through the shortest text first gives 0.1. Group separators are left
// out, so 12000 is not shown as 12,000.
QString rhoplus_value_text(float value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The float's shortest decimal, then that decimal in the user's format.
    return locale.toString(output::shortest_text(value).toDouble(), 'g',
                           QLocale::FloatingPointShortest);
}

Form_rhoplus::Form_rhoplus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_rhoplus"));
    setWindowTitle(QStringLiteral("Rhoplus 1D Inversion options"));
    setFixedSize(twips_to_pixels(5040), twips_to_pixels(4320));

    // Running vertical position in twips, moved on by both helpers below, so the order of their
    // calls is the order on screen. Five rows of 420 take it from 240 to 2340, the gap of 60 to
    // 2400 and three ticks of 360 to 3480. The button then ends at 4035, inside the height of
    // 4320; a further row needs a taller dialog.
    int top = 240;
    auto row = [&](const char* label, QWidget* input, const char* name) {
        auto* l = new QLabel(QString::fromLatin1(label), this);
        l->setGeometry(twips_rect(240, top + 30, 2460, 285));
        input->setObjectName(QString::fromLatin1(name));
        input->setGeometry(twips_rect(2760, top, 2040, 315));
        l->setBuddy(input);
        top += 420;
    };
    Text_rhoplus_root_name = new QLineEdit(this);
    row("Root Name", Text_rhoplus_root_name, "Text_rhoplus_root_name");
    Combo_rhoplus_surface = new QComboBox(this);
    // The order of the items carries meaning: the index is stored as the surface type, 0 for
    // conducting and 1 for insulating.
    Combo_rhoplus_surface->addItems({QStringLiteral("Conducting"), QStringLiteral("Insulating")});
    row("Surface type", Combo_rhoplus_surface, "Combo_rhoplus_surface");
    Text_rhoplus_res_error_floor = new QLineEdit(this);
    row("Resistivity error floor (%)", Text_rhoplus_res_error_floor,
        "Text_rhoplus_res_error_floor");
    Text_rhoplus_phase_error_floor = new QLineEdit(this);
    row("Phase error floor (deg)", Text_rhoplus_phase_error_floor,
        "Text_rhoplus_phase_error_floor");
    Text_rhoplus_resistivity_scale = new QLineEdit(this);
    Text_rhoplus_resistivity_scale->setToolTip(
        QStringLiteral("Enter a value to multiply resistivities when inverting data"));
    row("Resistivity scale value", Text_rhoplus_resistivity_scale,
        "Text_rhoplus_resistivity_scale");

    auto check = [&](const char* caption, const char* name) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(twips_rect(240, top, 4560, 315));
        top += 360;
        return c;
    };
    top += 60;
    Check_rhoplus_exclude_data =
        check("Exclude frequencies with no data", "Check_rhoplus_exclude_data");
    Check_rhoplus_apply_static =
        check("Apply Static shift corrections", "Check_rhoplus_apply_static");
    Check_rhoplus_exclude_negative_phase =
        check("Exclude negative phase data", "Check_rhoplus_exclude_negative_phase");

    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setObjectName(QStringLiteral("Command_done"));
    Command_done->setGeometry(twips_rect(1920, top + 180, 1200, 375));
    // Enter in one of the boxes therefore presses Done, with its checks.
    Command_done->setDefault(true);

    Form_Load();

    // textEdited, activated and clicked are sent for the user's input and not for setText,
    // setCurrentIndex or setChecked. Filling the widgets from code thus calls no handler, which is
    // why Form_Load calls the text handlers itself.
    connect(Text_rhoplus_root_name, &QLineEdit::textEdited, this,
            [this] { Text_rhoplus_root_name_Change(); });
    connect(Combo_rhoplus_surface, &QComboBox::activated, this,
            [this] { Combo_rhoplus_surface_Click(); });
    connect(Text_rhoplus_res_error_floor, &QLineEdit::textEdited, this,
            [this] { Text_rhoplus_res_error_floor_Change(); });
    connect(Text_rhoplus_phase_error_floor, &QLineEdit::textEdited, this,
            [this] { Text_rhoplus_phase_error_floor_Change(); });
    connect(Text_rhoplus_resistivity_scale, &QLineEdit::textEdited, this,
            [this] { Text_rhoplus_resistivity_scale_Change(); });
    connect(Check_rhoplus_exclude_data, &QCheckBox::clicked, this,
            [this] { Check_rhoplus_exclude_data_Click(); });
    connect(Check_rhoplus_apply_static, &QCheckBox::clicked, this,
            [this] { Check_rhoplus_apply_static_Click(); });
    connect(Check_rhoplus_exclude_negative_phase, &QCheckBox::clicked, this,
            [this] { Check_rhoplus_exclude_negative_phase_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
}

void Form_rhoplus::Form_Load() {
    // A reference to the live options, not a copy. The widgets are filled from it before the
    // handlers at the end may write to it.
    const auto& s = rhoplus_settings;
    Text_rhoplus_root_name->setText(s.root_name);
    // A stored value other than 0 shows as Insulating. Showing it does not rewrite it; that
    // happens when the user picks an item.
    Combo_rhoplus_surface->setCurrentIndex(s.surface == 0 ? 0 : 1);
    Text_rhoplus_res_error_floor->setText(rhoplus_value_text(s.resistivity_error_floor));
    Text_rhoplus_phase_error_floor->setText(rhoplus_value_text(s.phase_error_floor));
    Text_rhoplus_resistivity_scale->setText(rhoplus_value_text(s.resistivity_scale));
    // Just the value 1 shows as ticked. The tick handlers are not called here, so another stored
    // value stays as it is until the box is clicked.
    Check_rhoplus_exclude_data->setChecked(s.exclude_data == 1);
    Check_rhoplus_apply_static->setChecked(s.apply_static == 1);
    Check_rhoplus_exclude_negative_phase->setChecked(s.exclude_negative_phase == 1);
    // The values shown go through the same rules as typed ones; shown in
    // full, they leave the options as they are.
    Text_rhoplus_root_name_Change();
    Text_rhoplus_res_error_floor_Change();
    Text_rhoplus_phase_error_floor_Change();
    Text_rhoplus_resistivity_scale_Change();
}

void Form_rhoplus::Text_rhoplus_root_name_Change() {
    const QString text = Text_rhoplus_root_name->text();
    // A refused text is passed over in silence while the user types; Command_done_Click is where
    // it is reported. Blanks at the ends are not stored.
    if (output::valid_rhoplus_root_name(text)) rhoplus_settings.root_name = text.trimmed();
}

void Form_rhoplus::Combo_rhoplus_surface_Click() {
    rhoplus_settings.surface = Combo_rhoplus_surface->currentIndex() == 0 ? 0 : 1;
}

void Form_rhoplus::Text_rhoplus_res_error_floor_Change() {
    // Runs at each keystroke. Typing 0.5 over a floor of 10 first gives 0, which is not above 0,
    // so 10 stays in force until an acceptable number is in the box.
    if (const auto v = typed_positive(Text_rhoplus_res_error_floor))
        rhoplus_settings.resistivity_error_floor = *v;
}

void Form_rhoplus::Text_rhoplus_phase_error_floor_Change() {
    if (const auto v = typed_positive(Text_rhoplus_phase_error_floor))
        rhoplus_settings.phase_error_floor = *v;
}

void Form_rhoplus::Text_rhoplus_resistivity_scale_Change() {
    // Same rule as the floors: a text that is not a positive number leaves the earlier scale in
    // use.
    if (const auto v = typed_positive(Text_rhoplus_resistivity_scale))
        rhoplus_settings.resistivity_scale = *v;
}

void Form_rhoplus::Check_rhoplus_exclude_data_Click() {
    rhoplus_settings.exclude_data = checked(Check_rhoplus_exclude_data);
}

void Form_rhoplus::Check_rhoplus_apply_static_Click() {
    // In force at once for the next rho+ run, which reads rhoplus_settings directly; Done adds
    // just the storing.
    rhoplus_settings.apply_static = checked(Check_rhoplus_apply_static);
}

void Form_rhoplus::Check_rhoplus_exclude_negative_phase_Click() {
    rhoplus_settings.exclude_negative_phase = checked(Check_rhoplus_exclude_negative_phase);
}

// Checks the boxes from top to bottom and reports the first refused one; a second bad box comes up
// at the next press of Done. The surface and the ticks need no check, as their widgets cannot hold
// a wrong value.
void Form_rhoplus::Command_done_Click() {
    // Done stores what the boxes show: a text that was not taken would
    // otherwise be replaced silently by the last value that was.
    QLineEdit* refused = nullptr;
    QString why;
    const QString root = Text_rhoplus_root_name->text().trimmed();
    // Tested apart from the character rule so that an empty box gets a message of its own.
    if (root.isEmpty()) {
        refused = Text_rhoplus_root_name;
        why = QStringLiteral("Enter a root name for the station files");
    } else if (!output::valid_rhoplus_root_name(root)) {
        refused = Text_rhoplus_root_name;
        why = QStringLiteral("The root name may hold only letters, digits, \"_\", \"-\" and \".\"");
    } else {
        const std::pair<QLineEdit*, const char*> numbers[] = {
            {Text_rhoplus_res_error_floor, "The resistivity error floor"},
            {Text_rhoplus_phase_error_floor, "The phase error floor"},
            {Text_rhoplus_resistivity_scale, "The resistivity scale value"},
        };
        for (const auto& [box, name] : numbers) {
            // The same test the handlers use, so a number that passes here has already been taken
            // into the options.
            if (!typed_positive(box)) {
                refused = box;
                why =
                    QString::fromLatin1(name) + QStringLiteral(" must be a number greater than 0");
                break;
            }
        }
    }
    // Returns before anything is stored. The text is left selected, so typing replaces it.
    if (refused) {
        outside::message_box(why, outside::vbOKOnly | outside::vbExclamation);
        refused->setFocus();
        refused->selectAll();
        return;
    }
    QString error;
    // A failed store is told but does not keep the dialog open: the options already hold in
    // memory, and accept follows either way.
    if (!output::save_rhoplus_settings(rhoplus_settings, error))
        outside::message_box(QStringLiteral("The rho+ options hold until the program ends but "
                                            "could not be stored: ") +
                                 error,
                             outside::vbOKOnly | outside::vbExclamation);
    accept();
}

}  // namespace output
