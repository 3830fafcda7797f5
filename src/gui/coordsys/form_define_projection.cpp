/*
 * Builds and runs a modal dialog over the shared list of coordinate systems, the settings store
 * behind it and the working copy current_coord_system. Choosing a line puts that list entry in the
 * projection control, and the actions that need the edited values read them back through
 * read_control and stop when it fails. The save and delete buttons change the settings store, then
 * reload the list and display it again. Done copies the edited definition to current_coord_system,
 * and dialog_cancelled tells the caller how the dialog was closed.
 */
#include "gui/coordsys/form_define_projection.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

#include "coordsys/definition_store.h"
#include "coordsys/definitions.h"
#include "coordsys/projection_file.h"
#include "gui/coordsys/projection_loader.h"
#include "gui/frame/file_dialogs.h"
#include "outside/dialogs.h"
#include "outside/file_utility.h"
#include "outside/settings_store.h"
#include "outside/units.h"

namespace coordsys {

namespace {

using outside::twips_rect;
using outside::twips_to_pixels;

const QString kDefinitionFilter =
    QStringLiteral("Projection Definition Files (*.csv)|*.csv|All files (*.*)|*.*");

}  // namespace

// The order matters: Form_Load fills the combo box and the projection control that build_form
// creates.
Form_define_projection::Form_define_projection(QWidget* parent) : QDialog(parent) {
    build_form();
    Form_Load();
}

void Form_define_projection::build_form() {
    setObjectName(QStringLiteral("Form_define_projection"));
    setWindowTitle(QStringLiteral("Define Projection"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    menu_bar = new QMenuBar(this);
    menu_file = menu_bar->addMenu(QStringLiteral("File"));
    menu_file->setObjectName(QStringLiteral("menu_file"));
    menu_read = menu_file->addAction(QStringLiteral("Read Projection Definitions"));
    menu_read->setObjectName(QStringLiteral("menu_read"));
    menu_save = menu_file->addAction(QStringLiteral("Save Projection Definitions"));
    menu_save->setObjectName(QStringLiteral("menu_save"));
    menu_clear_list = menu_bar->addAction(QStringLiteral("Clear current list"));
    menu_clear_list->setObjectName(QStringLiteral("menu_clear_list"));
    // The design sizes leave out the menu bar, so its height is added to the form's height and the
    // frame below starts at that offset.
    const int bar = menu_bar->sizeHint().height();
    menu_bar->setGeometry(0, 0, twips_to_pixels(7230), bar);
    setFixedSize(twips_to_pixels(7230), twips_to_pixels(5410) + bar);

    Frame_source_data_coordinate_system = new QFrame(this);
    Frame_source_data_coordinate_system->setObjectName(
        QStringLiteral("Frame_source_data_coordinate_system"));
    Frame_source_data_coordinate_system->setGeometry(0, bar, twips_to_pixels(7230),
                                                     twips_to_pixels(5410));
    QWidget* frame = Frame_source_data_coordinate_system;

    QFont list_font;
    list_font.setPointSizeF(8);
    list_font.setBold(true);
    lblLabels[6] = new QLabel(QStringLiteral("Coordinate System"), frame);
    lblLabels[6]->setObjectName(QStringLiteral("lblLabels_6"));
    lblLabels[6]->setGeometry(twips_rect(120, 330, 1815, 255));
    lblLabels[6]->setFont(list_font);
    Combo_coordsys = new QComboBox(frame);
    Combo_coordsys->setObjectName(QStringLiteral("Combo_coordsys"));
    Combo_coordsys->setGeometry(twips_rect(1890, 270, 4815, 315));
    Combo_coordsys->setFont(list_font);

    QFont button_font;
    button_font.setPointSizeF(8.5);
    button_font.setBold(true);
    auto button = [&](const QString& caption, const QString& name, QRect r) {
        auto* b = new QPushButton(caption, frame);
        b->setObjectName(name);
        b->setGeometry(r);
        b->setFont(button_font);
        // Push buttons in a QDialog are auto-default otherwise, and Enter pressed while editing
        // could then trigger one of them.
        b->setAutoDefault(false);
        return b;
    };
    // The array index is the action number handed to Command_modify_projections_Click, not the
    // place in the row: Delete Current stands first but is number 2.
    Command_modify_projections[2] =
        button(QStringLiteral("Delete Current"), QStringLiteral("Command_modify_projections_2"),
               twips_rect(150, 4920, 1425, 336));
    Command_modify_projections[0] =
        button(QStringLiteral("Save Current"), QStringLiteral("Command_modify_projections_0"),
               twips_rect(1650, 4920, 1305, 336));
    Command_modify_projections[1] =
        button(QStringLiteral("Save New"), QStringLiteral("Command_modify_projections_1"),
               twips_rect(3060, 4920, 1005, 336));
    Command_cancel = button(QStringLiteral("Cancel"), QStringLiteral("Command_cancel"),
                            twips_rect(4470, 4920, 1035, 336));
    Command_done = button(QStringLiteral("Done"), QStringLiteral("Command_done"),
                          twips_rect(5580, 4920, 1425, 336));

    // The button row keeps its design places unless a caption needs more
    // room; then the buttons after it move right.
    int row_end = 0;
    // Has to go through the buttons from left to right, because row_end carries the right edge of
    // the one before. When a button ends at pixel 100, the next starts at 106 or at its design
    // place, whichever is further right. The 16 pixels added to the text width leave room around
    // the caption.
    for (QPushButton* b : {Command_modify_projections[2], Command_modify_projections[0],
                           Command_modify_projections[1], Command_cancel, Command_done}) {
        QRect r = b->geometry();
        r.moveLeft(std::max(r.left(), row_end + 6));
        r.setWidth(std::max(r.width(), b->fontMetrics().horizontalAdvance(b->text()) + 16));
        b->setGeometry(r);
        row_end = r.right();
    }
    int needed_width = row_end + twips_to_pixels(150);

    // The control is created as the form loads.
    QString error;
    // Without a control the dialog still opens: the list, the menus and Cancel work,
    // show_in_control does nothing, and the actions that need the edited values stop at
    // read_control.
    CoordProjection = create_projection_control(frame, error);
    if (CoordProjection) {
        CoordProjection->widget()->setObjectName(QStringLiteral("CoordProjection"));
        CoordProjection->widget()->move(twips_to_pixels(180), twips_to_pixels(780));
        // The editor widens where the font needs room.
        needed_width = std::max(
            needed_width, CoordProjection->widget()->geometry().right() + twips_to_pixels(180));
    } else {
        outside::message_box(QStringLiteral("The projection editor cannot be shown: ") + error);
    }
    // The width is only ever raised, to whichever needs more, the button row or the editor. The
    // menu bar and the frame have fixed geometry rather than a layout, so they must be widened
    // along with the form.
    if (needed_width > width()) {
        setFixedSize(needed_width, height());
        menu_bar->resize(needed_width, menu_bar->height());
        frame->resize(needed_width, frame->height());
    }

    // The activated signal comes from a choice by the user, not from changes made by code.
    // Refilling the box therefore does not run the handler, and display_projection_system has to
    // call it itself.
    connect(Combo_coordsys, &QComboBox::activated, this, [this] { Combo_coordsys_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Command_modify_projections[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_modify_projections_Click(i); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
    connect(Command_cancel, &QPushButton::clicked, this, [this] { Command_cancel_Click(); });
    connect(menu_read, &QAction::triggered, this, [this] { menu_read_Click(); });
    connect(menu_save, &QAction::triggered, this, [this] { menu_save_Click(); });
    connect(menu_clear_list, &QAction::triggered, this, [this] { menu_clear_list_Click(); });
}

void Form_define_projection::Form_Load() {
    QStringList messages;
    // The definitions are loaded only while the list is empty, so opening the dialog again keeps
    // the entries already in memory.
    if (coord_system_count == 0) load_coord_system_definitions(messages);
    add_coord_definitions_to_list(current_coord_system, messages);
    outside::show_messages(messages);
    display_projection_system();
    // Starts out as cancelled, so that closing the window from its title bar, which runs neither
    // button's handler, counts as Cancel.
    dialog_cancelled = true;
}

// The definition is written to `out` only when the control returns 0, so callers leave at once on
// any other result. Control results below -1 are reported here with the control's own error text,
// while a -1 from the control is passed on without a message from this method.
int Form_define_projection::read_control(CoordSystem& out) {
    if (!CoordProjection) {
        outside::message_box(QStringLiteral("The projection editor is not available"));
        return -1;
    }
    QVariant v;
    const int r = CoordProjection->CoordinateSystem(v);
    if (r == 0) {
        out = v.value<CoordSystem>();
        return 0;
    }
    if (r < -1)
        outside::message_box(
            QStringLiteral("An error occurred while reading the coordinate system: ") +
            CoordProjection->error_string());
    return r;
}

void Form_define_projection::show_in_control(const CoordSystem& cs) {
    if (!CoordProjection) return;
    // The definition travels to the control wrapped in a QVariant, and read_control unwraps it the
    // same way. A failure is reported, and the caller carries on.
    if (CoordProjection->setCoordinateSystem(QVariant::fromValue(cs), 0) != 0)
        outside::message_box(QStringLiteral("The coordinate system %1 cannot be shown: %2")
                                 .arg(cs.Name, CoordProjection->error_string()));
}

void Form_define_projection::display_projection_system() {
    const QString working = display_part(current_coord_system.Name);
    Combo_coordsys->clear();
    shown_entry = -1;
    for (int i = 1; i <= coord_system_count; ++i) {
        const QString shown = display_part(coord_system_entry(i).Name);
        Combo_coordsys->addItem(shown);
        if (shown.compare(working, Qt::CaseInsensitive) == 0) shown_entry = i;
    }
    // With no matching entry, the box shows no selection and the editor gets the working copy
    // itself.
    if (shown_entry < 0) {
        Combo_coordsys->setCurrentIndex(-1);
        show_in_control(current_coord_system);
        return;
    }
    Combo_coordsys->setCurrentIndex(shown_entry - 1);
    Combo_coordsys_Click();
}

void Form_define_projection::Combo_coordsys_Click() {
    const int line = Combo_coordsys->currentIndex();
    // An empty selection has index -1 and leaves both the editor and shown_entry as they are.
    if (line < 0 || line >= coord_system_count) return;
    shown_entry = line + 1;
    show_in_control(coord_system_entry(shown_entry));
}

// Reads the editor before anything else, so even Delete Current goes no further when the control
// gives no valid definition. The two saves then look for a duplicate, the chosen action settles
// the name or removes the entry, and the list is reloaded from the store.
void Form_define_projection::Command_modify_projections_Click(int index) {
    const bool save_current = index == 0, save_new = index == 1, delete_current = index == 2;
    CoordSystem working;
    if (read_control(working) != 0) return;
    const int selected = Combo_coordsys->currentIndex() + 1;  // list entry, 0 for none
    if (!save_new && selected < 1) {
        outside::message_box(
            QStringLiteral("You have to select an existing projection to perform this action"));
        return;
    }
    // Taken now because working.Name is replaced further down. The part is put back behind a bar
    // before saving, so the name "A" with the part "B" is stored as "A | B".
    const QString erm = ermapper_part(working.Name);
    const QString display = display_part(working.Name);

    if (save_current || save_new) {
        // Looks for the same values under another entry. Save Current skips the selected entry, so
        // unchanged values can be saved again, while Save New checks that one too and so refuses a
        // mere copy under a new name.
        for (int i = 1; i <= coord_system_count; ++i) {
            if (save_current && i == selected) continue;
            if (compare_coordinate_system_values(coord_system_entry(i), working)) {
                outside::message_box(QStringLiteral("That projection is already defined as ") +
                                     coord_system_entry(i).Name);
                return;
            }
        }
    }

    if (save_new) {
        const std::optional<QString> answer =
            outside::input_box(QStringLiteral("Enter the name to use for the new projection"),
                               QStringLiteral("Projection Name"), display);
        // A cancelled or blank answer ends the action before anything in the store or the list has
        // changed.
        if (!answer || answer->trimmed().isEmpty()) return;
        // Anything typed after a bar is dropped.
        const QString new_name = answer->contains(QLatin1Char('|'))
                                     ? answer->left(answer->indexOf(QLatin1Char('|'))).trimmed()
                                     : answer->trimmed();
        // An answer such as "| B" has nothing before the bar and ends here.
        if (new_name.isEmpty()) return;
        // Every entry of that display name goes, after one question, or none.
        std::vector<int> same;
        for (int i = 1; i <= coord_system_count; ++i)
            if (display_part(coord_system_entry(i).Name).compare(new_name, Qt::CaseInsensitive) ==
                0)
                same.push_back(i);
        if (!same.empty()) {
            if (outside::message_box(
                    QStringLiteral("That name is already in use. Replace the existing definition?"),
                    outside::vbYesNo) == outside::vbNo)
                return;
            // Goes from the highest entry number down, so that a removal cannot shift the numbers
            // still to be handled: of entries 2 and 5, 5 goes first and 2 keeps its number. The
            // setting is deleted before the list entry, because its key is the name held in that
            // entry.
            for (auto it = same.rbegin(); it != same.rend(); ++it) {
                outside::delete_setting(kSettingsApp, kSettingsSection,
                                        coord_system_entry(*it).Name.trimmed());
                remove_coord_list_entry(*it);
            }
        }
        working.Name = new_name;
    } else if (delete_current) {
        outside::delete_setting(kSettingsApp, kSettingsSection,
                                coord_system_entry(selected).Name.trimmed());
        remove_coord_list_entry(selected);
    } else {
        // Save Current takes the name of the selected line, not the one the editor returned; only
        // the part after the bar comes from the editor.
        working.Name = Combo_coordsys->currentText().trimmed();
    }

    if (save_current || save_new) {
        if (!erm.isEmpty()) working.Name += QStringLiteral(" | ") + erm;
        // The key is the trimmed full name, the same form that the deletions use to find a
        // setting.
        outside::save_setting(kSettingsApp, kSettingsSection, working.Name.trimmed(),
                              coord_system_value_text(working));
    }
    // Reloading brings the list in line with the store after all three actions. The display then
    // picks the entry named like current_coord_system, so a definition just saved under another
    // name is not the one selected.
    QStringList messages;
    load_coord_system_definitions(messages);
    outside::show_messages(messages);
    display_projection_system();
}

void Form_define_projection::Command_done_Click() {
    CoordSystem working;
    // Values the control refuses keep the dialog open for correcting.
    if (read_control(working) != 0) return;
    const bool names_differ =
        display_part(current_coord_system.Name)
                .compare(display_part(working.Name), Qt::CaseInsensitive) != 0 ||
        ermapper_part(current_coord_system.Name)
                .compare(ermapper_part(working.Name), Qt::CaseInsensitive) != 0;
    // When neither the names nor the values differ, the working copy is left alone and nothing is
    // decoded again. Names that differ only in case count as equal.
    if (names_differ || !compare_coordinate_system_values(current_coord_system, working)) {
        QStringList messages;
        add_coord_definitions_to_list(working, messages);
        // Has to precede the decoding, which is given current_coord_system itself and not the
        // local copy.
        current_coord_system = working;
        int status = 0;
        decode_coordinate_system(current_coord_system, status, messages);
        outside::show_messages(messages);
    }
    dialog_cancelled = false;
    accept();
}

// Hands the working copy to the list once more, since its entry may have been deleted or cleared
// while the dialog was open. Edits in the control are not read and so are lost, but saves and
// deletions already made in the store are not undone.
void Form_define_projection::Command_cancel_Click() {
    QStringList messages;
    add_coord_definitions_to_list(current_coord_system, messages);
    outside::show_messages(messages);
    dialog_cancelled = true;
    reject();
}

void Form_define_projection::menu_read_Click() {
    // Choosing a file can change the process's current folder, so it is remembered here and set
    // back at the end, whether or not a file was chosen.
    const QString folder = outside::current_folder();
    QString file = QStringLiteral("projection.csv");
    int result = 0;
    frame::select_file_to_open(file, kDefinitionFilter,
                               QStringLiteral("Projection Definition Files"), result);
    if (result == 0 && !file.isEmpty()) {
        int status = 0;
        QStringList messages;
        read_coord_projection_file(file, status, messages);
        outside::show_messages(messages);
        display_projection_system();
    }
    outside::set_current_folder(folder);
}

void Form_define_projection::menu_save_Click() {
    const QString folder = outside::current_folder();
    QString file = QStringLiteral("projection.csv");
    int result = -1;
    frame::select_file_to_save(file, QStringLiteral("csv"), kDefinitionFilter,
                               QStringLiteral("Select Projection Definition File to create"),
                               result);
    if (result == 0 && !file.isEmpty()) {
        // The question is asked only when the file exists; a new file is written straight away.
        // After No nothing is written, but the current folder is still restored below.
        if (!outside::file_exists(file) ||
            outside::message_box(QStringLiteral("That file already, exists, overwrite?"),
                                 outside::vbYesNo) != outside::vbNo) {
            QStringList messages;
            write_coord_projection_file(file, messages);
            outside::show_messages(messages);
        }
    }
    outside::set_current_folder(folder);
}

void Form_define_projection::menu_clear_list_Click() {
    if (coord_system_count == 0) return;
    if (outside::message_box(
            QStringLiteral("Confirm that all Projection transform definitions should be deleted"),
            outside::vbYesNo) == outside::vbNo)
        return;
    // The settings go while coord_system_count still covers the list, because the entry names are
    // the keys. The count drops to 0 only afterwards, and the display then falls back to
    // current_coord_system with no line selected.
    for (int i = 1; i <= coord_system_count; ++i)
        outside::delete_setting(kSettingsApp, kSettingsSection,
                                coord_system_entry(i).Name.trimmed());
    coord_system_count = 0;
    display_projection_system();
}

// The form lives only for this call, so callers find the outcome in current_coord_system and
// dialog_cancelled.
void show_define_projection_dialog(QWidget* parent) {
    Form_define_projection form(parent);
    form.exec();
}

}  // namespace coordsys
