/*
 * Lets the user switch single frequencies on or off in a grid and save the result to the survey
 * database. Form_Load reads the selection into selection_ and builds one row per frequency from
 * it. A click changes the grid and selection_ together, and only Save Changes writes selection_
 * back. Cancel Changes simply loads again, which drops the unsaved switches. The two buttons are
 * visible only while there is a change to save or drop.
 */
#include "gui/reduction/form_frequency.h"

#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>

#include "base/number_format.h"
#include "gui/frame/grids.h"
#include "outside/dialogs.h"
#include "outside/units.h"
#include "reduction/state.h"
#include "survey_db/sqlite_db.h"

namespace reduction {

namespace {

using outside::twips_rect;
using outside::twips_to_pixels;

// Item data role that keeps a cell's state as a bool, because the state cannot be read back from
// the icon.
constexpr int kCheckedRole = Qt::UserRole + 1;

}  // namespace

Form_frequency::Form_frequency(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_frequency"));
    setWindowTitle(QStringLiteral("Select Frequencies to use"));
    setFixedSize(twips_to_pixels(5490), twips_to_pixels(6480));

    Frame_frequencies = new QFrame(this);
    Frame_frequencies->setObjectName(QStringLiteral("Frame_frequencies"));
    Frame_frequencies->setGeometry(twips_rect(0, 0, 5475, 6465));

    Grid_frequencies = new QTableWidget(Frame_frequencies);
    Grid_frequencies->setObjectName(QStringLiteral("Grid_frequencies"));
    Grid_frequencies->setGeometry(twips_rect(390, 270, 4605, 5445));
    Grid_frequencies->verticalHeader()->hide();
    Grid_frequencies->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_frequencies->setSelectionMode(QAbstractItemView::NoSelection);

    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    auto button = [&](const char* name, const char* caption, QRect geometry) {
        auto* b = new QPushButton(QString::fromLatin1(caption), Frame_frequencies);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFont(bold);
        // Push buttons in a QDialog are auto-default otherwise, and Enter would then press one of
        // them.
        b->setAutoDefault(false);
        return b;
    };
    Command_save_changes =
        button("Command_save_changes", "Save Changes", twips_rect(420, 5910, 1545, 315));
    Command_cancel_changes =
        button("Command_cancel_changes", "Cancel Changes", twips_rect(2100, 5910, 1545, 315));
    Command_done = button("Command_done", "Done", twips_rect(3990, 5910, 1005, 315));

    // Both icons must exist before Form_Load runs at the end of the constructor, since it draws
    // the use cells with them.
    checked_icon_ = frame::check_box_icon(this, true);
    unchecked_icon_ = frame::check_box_icon(this, false);

    connect(Grid_frequencies, &QTableWidget::cellClicked, this,
            [this](int row, int column) { Grid_frequencies_Click(row, column); });
    connect(Command_save_changes, &QPushButton::clicked, this,
            [this] { Command_save_changes_Click(); });
    connect(Command_cancel_changes, &QPushButton::clicked, this,
            [this] { Command_cancel_changes_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });

    Form_Load();
}

// Without a loaded list the dialog is never shown and the caller gets Rejected at once. The
// constructor has already tried the load, so any error message came before this call.
int Form_frequency::exec() {
    if (!has_list_) return QDialog::Rejected;
    return QDialog::exec();
}

void Form_frequency::Form_Load() {
    // clear() empties the cells and headers but keeps the rows, so the row count is set to 0
    // separately; a failed load then leaves no old rows to click.
    Grid_frequencies->clear();
    Grid_frequencies->setRowCount(0);
    Command_save_changes->hide();
    Command_cancel_changes->hide();
    // Stays false on both early exits below, when there is no selection to show and when the
    // database reading fails.
    has_list_ = false;
    try {
        auto s = read_frequency_selection(shown_reference_type());
        if (!s) return;
        selection_ = std::move(*s);
    } catch (const survey_db::DbError& e) {
        outside::message_box(
            QStringLiteral("An error occurred while reading the frequency list: ") +
            e.description());
        return;
    }
    has_list_ = true;

    const int n = selection_.count;
    Grid_frequencies->setColumnCount(3);
    Grid_frequencies->setRowCount(n);
    Grid_frequencies->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Frequency"), QStringLiteral("Use")});
    const double width = Grid_frequencies->width();
    // The shares add up to 0.9: a grid 300 pixels wide gets columns of 30, 180 and 60, which
    // leaves 30 free.
    Grid_frequencies->setColumnWidth(0, qRound(0.1 * width));
    Grid_frequencies->setColumnWidth(1, qRound(0.6 * width));
    Grid_frequencies->setColumnWidth(2, qRound(0.2 * width));
    for (int i = 0; i < n; ++i) {
        Grid_frequencies->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        Grid_frequencies->setItem(
            i, 1, new QTableWidgetItem(base::str_number(selection_.frequencies[i])));
        // The empty item has to be in place first, because set_use_cell uses it without a null
        // test.
        Grid_frequencies->setItem(i, 2, new QTableWidgetItem());
        // Only a flag of exactly 1 shows as checked; any other stored value shows as unchecked.
        set_use_cell(i, selection_.use_flags[i] == 1);
    }
}

// Sets the icon and the stored state together; changing one alone would make row_checked disagree
// with what the user sees.
void Form_frequency::set_use_cell(int row, bool checked) {
    QTableWidgetItem* item = Grid_frequencies->item(row, 2);
    item->setIcon(checked ? checked_icon_ : unchecked_icon_);
    item->setData(kCheckedRole, checked);
}

bool Form_frequency::row_checked(int row) const {
    const QTableWidgetItem* item = Grid_frequencies->item(row, 2);
    return item != nullptr && item->data(kCheckedRole).toBool();
}

void Form_frequency::Grid_frequencies_Click(int row, int column) {
    // Only the Use column reacts, and the row is checked against selection_.count because it
    // indexes use_flags below.
    if (column != 2 || row < 0 || row >= selection_.count) return;
    const bool now = !row_checked(row);
    set_use_cell(row, now);
    selection_.use_flags[row] = now ? 1 : 0;
    // The buttons appear on any click, even one that switches a frequency back to its saved state.
    Command_save_changes->show();
    Command_cancel_changes->show();
}

void Form_frequency::Command_save_changes_Click() {
    if (selection_.count > 0) {
        try {
            write_frequency_selection(selection_);
            // Reached only when the write did not throw, so a failed save does not raise the flag.
            frequencies_changed = true;
        } catch (const survey_db::DbError& e) {
            outside::message_box(
                QStringLiteral("An error occurred while saving the frequency selection: ") +
                e.description());
            return;  // the switches stay, so the user can try again or cancel
        }
    }
    Command_save_changes->hide();
    Command_cancel_changes->hide();
}

void Form_frequency::Command_cancel_changes_Click() { Form_Load(); }

// Closes with Accepted whether or not anything was saved; a successful save shows in
// frequencies_changed, not in the dialog's result.
void Form_frequency::Command_done_Click() { accept(); }

}  // namespace reduction
