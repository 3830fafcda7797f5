/*
 * Shows the rho+ inversion of the current station as two graphs, a grid and a listing, and lets
 * the user step or run through the line. Scroll bar moves, Run All and edits in the main window
 * lead to run_rhoplus_inversion, which clears the window, inverts the station and passes the
 * result to show_result. Events are processed during this work, so shared flags keep order:
 * busy_flag holds handlers off, rhoplus_inversion_running refuses a nested run, and
 * rhoplus_window_open tells whether the window may still be drawn on. Form_Load installs the hooks
 * through which other windows reach this one, and Form_Unload must take them out again.
 */
#include "gui/output/form_rhoplus_inversion.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <exception>
#include <optional>
#include <stdexcept>

#include "base/number_format.h"
#include "display_data/graph_clicks.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/site_map.h"
#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/grids.h"
#include "gui/frame/menu_states.h"
#include "gui/main_window/edit_command.h"
#include "gui/main_window/state.h"
#include "gui/occam/form_occam.h"
#include "gui/output/form_rhoplus.h"
#include "gui/output/state.h"
#include "outside/dialogs.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/services.h"
#include "outside/units.h"
#include "reduction/state.h"
#include "survey_db/reading_edits.h"

namespace output {

namespace {

using outside::twips_rect;
using outside::twips_to_pixels;

constexpr int kColumns = 7;
// The two columns with check marks. They must match the titles and the cell texts in fill_grid,
// and Grid_inversion_data_Click accepts clicks in these columns alone.
constexpr int kUseResColumn = 1;
constexpr int kUsePhaseColumn = 4;
// Colours carry red in the lowest byte and blue in the third: 255 is red and 255 x 65536 =
// 16711680 is blue.
constexpr long kBlack = 0;
constexpr long kBlue = 16711680;
constexpr long kRed = 255;
constexpr const char* kFailedSentence = "An error occurred while performing the 1d inversion: ";

// Holds the single window without owning it. The QPointer turns null by itself when the window is
// destroyed, for instance with its parent, so a later call can make a new one.
QPointer<Form_rhoplus_inversion>& window_instance() {
    static QPointer<Form_rhoplus_inversion> w;
    return w;
}

QFont control_font() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8);
    f.setBold(true);
    return f;
}

// The current station's position within its line (1 for its first).
int station_position() {
    // With the line's first station in row 40 and the current one in row 42 the position is 3.
    const auto& sel = display_data::current_selection;
    return sel.station_row - display_data::station_cache.first_row(sel.line_index) + 1;
}

// Runs a handler of the window; a failure inside is told, not let through.
template <class F>
void guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        // HScroll_repeat_Change raises and lowers busy_flag by plain assignments. An exception
        // between them would leave the flag up, and the scroll bar would be ignored from then on.
        main_window::busy_flag = 0;
        rhoplus_inversion_running = 0;
        outside::message_box(QLatin1String(kFailedSentence) + QString::fromLocal8Bit(e.what()),
                             outside::vbOKOnly);
    }
}

}  // namespace

// Builds and connects the widgets but inverts nothing; the window is usable once Form_Load has
// run.
Form_rhoplus_inversion::Form_rhoplus_inversion(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form_rhoplus_inversion"));
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Rhoplus Inversion"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    menu_exit = file->addAction(QStringLiteral("Exit"));
    menu_exit->setObjectName(QStringLiteral("menu_exit"));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    menu_rhoplus_options = edit->addAction(QStringLiteral("Rhoplus Parameters"));
    menu_rhoplus_options->setObjectName(QStringLiteral("menu_rhoplus_options"));

    Frame_inversion = new QFrame(this);
    Frame_inversion->setObjectName(QStringLiteral("Frame_inversion"));
    setCentralWidget(Frame_inversion);
    Frame_inversion->setFixedSize(twips_to_pixels(14560), twips_to_pixels(9690));
    QWidget* f = Frame_inversion;
    const QFont font = control_font();

    // Index 0 is the upper graph, for resistivity, and 1 the lower, for phase. draw_graph and the
    // cursor read-out rely on this numbering.
    for (int i = 0; i < 2; ++i) {
        auto* g = new outside::GraphControl(f, i);
        g->setObjectName(QStringLiteral("wdgraph_station_%1").arg(i));
        g->setXAxisType(1);
        g->setYAxisType(i == 0 ? 1 : 0);
        // draw_graph leaves out error bars below this frequency.
        g->xaxiscutoff = 0.001;
        g->datanull = -1e32;
        g->markersize = 35;
        g->backcolor = 16777215;
        g->setGeometry(twips_rect(180, i == 0 ? 180 : 4440, 5565, 4155));
        wdgraph_station[static_cast<size_t>(i)] = g;
        connect(g, &outside::GraphControl::CursorMoved, this,
                [this](int index, int, int, int, int, long outside_plot, float x, float y) {
                    wdgraph_station_CursorMoved(index, outside_plot, x, y);
                });
    }
    Picture_res_model = new outside::PictureBox(f);
    Picture_res_model->setObjectName(QStringLiteral("Picture_res_model"));
    Picture_res_model->setBackColor(16777215);
    Picture_res_model->setGeometry(twips_rect(5820, 180, 675, 8415));

    Grid_inversion_data = new QTableWidget(f);
    Grid_inversion_data->setObjectName(QStringLiteral("Grid_inversion_data"));
    Grid_inversion_data->setGeometry(twips_rect(6600, 180, 7755, 8415));
    Grid_inversion_data->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_inversion_data->setSelectionMode(QAbstractItemView::SingleSelection);
    // The headers are hidden because row 0 of the table holds the titles, so the data start in row
    // 1.
    Grid_inversion_data->horizontalHeader()->hide();
    Grid_inversion_data->verticalHeader()->hide();
    Grid_inversion_data->setColumnCount(kColumns);
    connect(Grid_inversion_data, &QTableWidget::cellClicked, this, [this](int row, int column) {
        guarded([&] { Grid_inversion_data_Click(row, column); });
    });

    Text_rhoplus_out = new QPlainTextEdit(f);
    Text_rhoplus_out->setObjectName(QStringLiteral("Text_rhoplus_out"));
    // The same rectangle as the grid: the listing lies over it and is shown or hidden by the
    // Results button.
    Text_rhoplus_out->setGeometry(twips_rect(6600, 180, 7755, 8415));
    Text_rhoplus_out->setReadOnly(true);
    // Wrapped lines would break up the columns of the listing; the fixed-width font serves the
    // same end.
    Text_rhoplus_out->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont listing_font(QStringLiteral("Courier New"));
    listing_font.setStyleHint(QFont::Monospace);
    listing_font.setPointSizeF(8.5);
    listing_font.setBold(true);
    Text_rhoplus_out->setFont(listing_font);
    Text_rhoplus_out->hide();

    Status_inversion = new QStatusBar(f);
    Status_inversion->setObjectName(QStringLiteral("Status_inversion"));
    Status_inversion->setSizeGripEnabled(false);
    Status_inversion->setGeometry(twips_rect(150, 8700, 6375, 375));
    for (auto*& panel : status_panels) {
        panel = new QLabel(Status_inversion);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        Status_inversion->addWidget(panel, 1);
    }

    HScroll_repeat = new QScrollBar(Qt::Horizontal, f);
    HScroll_repeat->setObjectName(QStringLiteral("HScroll_repeat"));
    HScroll_repeat->setGeometry(twips_rect(150, 9210, 6375, 315));
    HScroll_repeat->setMinimum(1);
    HScroll_repeat->setMaximum(1);
    // valueChanged is also sent when code sets the value, so code that must not start a run raises
    // busy_flag first.
    connect(HScroll_repeat, &QScrollBar::valueChanged, this,
            [this] { guarded([&] { HScroll_repeat_Change(); }); });

    auto button = [&](const char* text, const char* name, int left, int top) {
        auto* b = new QPushButton(QString::fromLatin1(text), f);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(font);
        b->setGeometry(twips_rect(left, top, 2235, 315));
        return b;
    };
    Command_run_all = button("Run All", "Command_run_all", 6690, 8760);
    Command_rhoplus_log = button("Results", "Command_rhoplus_log", 6690, 9210);
    Command_occam = button("Create Occam", "Command_occam", 12120, 8760);
    Command_done = button("Done", "Command_done", 12120, 9180);
    Command_done->setDefault(true);

    auto chi_box = [&](const char* label, const char* name, int top) {
        auto* l = new QLabel(QString::fromLatin1(label), f);
        l->setFont(font);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(twips_rect(9000, top, 1560, 315));
        auto* box = new QLineEdit(f);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true);
        box->setGeometry(twips_rect(10650, top, 1095, 315));
        l->setBuddy(box);
        return box;
    };
    Text_rhoplus_target_chi = chi_box("Target Chi", "Text_rhoplus_target_chi", 8760);
    Text_rhoplus_achieved_chi = chi_box("Achieved Chi", "Text_rhoplus_achieved_chi", 9180);

    // Made once here and used by the grid's cells for both drawing and switching marks.
    PicChecked = frame::check_picture(true);
    PicUnchecked = frame::check_picture(false);

    // Done and Exit both go through close, and so through closeEvent and Form_Unload.
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
    connect(menu_exit, &QAction::triggered, this, [this] { Command_done_Click(); });
    connect(menu_rhoplus_options, &QAction::triggered, this,
            [this] { menu_rhoplus_options_Click(); });
    connect(Command_rhoplus_log, &QPushButton::clicked, this,
            [this] { Command_rhoplus_log_Click(); });
    connect(Command_run_all, &QPushButton::clicked, this,
            [this] { guarded([&] { Command_run_all_Click(); }); });
    connect(Command_occam, &QPushButton::clicked, this,
            [this] { guarded([&] { Command_occam_Click(); }); });

    adjustSize();
    // The frame has a fixed size, so the hint covers it together with the menu bar, and the window
    // cannot be resized.
    setFixedSize(sizeHint());
}

Form_rhoplus_inversion::~Form_rhoplus_inversion() {
    // A window destroyed without having been closed gets no closeEvent. Its hooks and the open
    // flag would then outlive it.
    if (rhoplus_window_open) Form_Unload();
}

// Runs each time the window is asked for, even when it is already open, and brings the bar, the
// hooks and the result in line with the current station.
void Form_rhoplus_inversion::Form_Load() {
    // The changes to the bar below send valueChanged; with the flag up, HScroll_repeat_Change
    // returns at once and the station is inverted once, further down.
    main_window::busy_flag = -1;
    HScroll_repeat->setValue(1);
    HScroll_repeat->setMaximum(std::max(1, display_data::current_selection.stations_on_line));
    // Set after the maximum, because a scroll bar cuts a value to its range: position 7 would
    // become 5 under an old maximum of 5. Without a station on the line, both fall back to 1.
    HScroll_repeat->setValue(std::max(1, station_position()));
    HScroll_repeat->setEnabled(true);
    main_window::busy_flag = 0;
    Command_run_all->setText(QStringLiteral("Run All"));
    // The plan map keeps this scroll bar on the main window's station. (The
    // Occam2D set-up's walk puts the bar on each station itself first.)
    QPointer<Form_rhoplus_inversion> self(this);
    // The hook holds a QPointer, so it does nothing once the window is gone. Moving the bar starts
    // an inversion through HScroll_repeat_Change unless busy_flag is up; an unchanged position is
    // left alone.
    displays::rhoplus_station_position = [self](int position) {
        if (self && self->HScroll_repeat->value() != position)
            self->HScroll_repeat->setValue(position);
    };
    // Edits in the main window invert the station again.
    main_window::reinvert_current_station = [] { run_rhoplus_inversion(); };

    // Must be set before the run: rhoplus_inversion_window returns null while it is 0, and the
    // result would not be drawn. The running flag is cleared so that the run is not refused.
    rhoplus_window_open = -1;
    rhoplus_inversion_running = 0;
    run_rhoplus_inversion();
    rhoplus_window_open = -1;
    rhoplus_inversion_running = 0;
    rhoplus_stop_requested = 0;
    rhoplus_batch_mode = 0;
}

// Reached from closeEvent and, for a window still open, from the destructor.
void Form_rhoplus_inversion::Form_Unload() {
    // From here on rhoplus_inversion_window gives null, so a run still in progress does not draw
    // its result on the closed window.
    rhoplus_window_open = 0;
    rhoplus_inversion_running = 0;
    // A Run All in progress ends after the step in hand.
    if (running_all_) rhoplus_stop_requested = -1;
    // Without this, moves on the map would still drive the hidden window's bar and edits would go
    // on starting inversions.
    displays::rhoplus_station_position = nullptr;
    main_window::reinvert_current_station = nullptr;
}

void Form_rhoplus_inversion::closeEvent(QCloseEvent* event) {
    Form_Unload();
    // Closing just hides the window, as no deletion on close is set here;
    // show_rhoplus_inversion_window brings the same object back.
    event->accept();
}

void Form_rhoplus_inversion::Command_done_Click() { close(); }

void Form_rhoplus_inversion::menu_rhoplus_options_Click() {
    Form_rhoplus dialog(this);
    // The edited options are not applied to the result on screen: no inversion follows here, and
    // the next run takes them up.
    dialog.exec();
}

void Form_rhoplus_inversion::Command_rhoplus_log_Click() {
    // The caption is the state: it names what the next click shows. "Results" means the grid is
    // visible, "Data" that the listing covers it. Code that shows or hides the listing has to set
    // the caption too, as prepare_for_run and show_result do.
    if (Command_rhoplus_log->text() == QLatin1String("Results")) {
        Command_rhoplus_log->setText(QStringLiteral("Data"));
        Text_rhoplus_out->show();
        Text_rhoplus_out->raise();
    } else {
        Command_rhoplus_log->setText(QStringLiteral("Results"));
        Text_rhoplus_out->hide();
    }
}

void Form_rhoplus_inversion::Command_run_all_Click() {
    // Here too the caption is the state. The second click arrives while invert_all is letting
    // events in, so it just raises the stop flag, and the loop ends by itself. invert_all puts the
    // caption back.
    if (Command_run_all->text() == QLatin1String("Run All")) {
        Command_run_all->setText(QStringLiteral("Stop Inverting"));
        rhoplus_stop_requested = 0;
        invert_all();
    } else {
        rhoplus_stop_requested = -1;
    }
}

void Form_rhoplus_inversion::HScroll_repeat_Change() {
    // Set while code moves the bar, as in Form_Load and invert_all, and while an earlier change is
    // still being worked on.
    if (main_window::busy_flag) return;
    main_window::busy_flag = -1;
    // The run processes events, so the bar is closed to input until the result is shown.
    HScroll_repeat->setEnabled(false);
    const int value = HScroll_repeat->value();
    const auto& sel = display_data::current_selection;
    // When the bar was moved to follow a station already selected elsewhere, the selection and the
    // map are left alone and just the inversion runs.
    if (value != sel.profile_column) {
        // Position 1 is the line's first row: with a first row of 40, position 3 selects row 42.
        displays::select_current_reading(display_data::station_cache.first_row(sel.line_index) +
                                         value - 1);
        displays::display_site_map();
    }
    run_rhoplus_inversion();
    HScroll_repeat->setEnabled(true);
    main_window::busy_flag = 0;
}

// Walks the rows of the current line, from its first up to the row before the next line's first,
// inverting each station and pausing so the user can follow, stop or close.
void Form_rhoplus_inversion::invert_all() {
    const auto& sel = display_data::current_selection;
    const auto& cache = display_data::station_cache;
    const int line = sel.line_index;
    const int first = cache.first_row(line);
    const int end = cache.first_row(line + 1);
    running_all_ = true;
    // While the line runs, only the stop button takes input here, and the
    // main window none: nothing can start other work under the run. (The
    // main window's menus and client are disabled, not the window itself,
    // which would disable this window too.)
    // Enabling a menu bar again enables every submenu under it, so each
    // entry of the menus is put back as it was found.
    QList<QWidget*> others = {HScroll_repeat, Grid_inversion_data, Command_occam,
                              Command_done,   Command_rhoplus_log, menuBar()};
    // Taken before the menu bars are disabled below, so that the entries are remembered as the
    // user had them.
    std::vector<frame::MenuStates> menus{frame::MenuStates(menuBar())};
    if (frame::Form_main* main = frame::main_form()) {
        others << main->menuBar() << main->client;
        menus.emplace_back(main->menuBar());
    }
    std::vector<bool> was_enabled;
    for (QWidget* w : others) {
        // Remembered one by one, since a widget may already be disabled and must then stay so
        // after the run.
        was_enabled.push_back(w->isEnabled());
        w->setEnabled(false);
    }
    // The destructor does the clean-up, so it also happens when a station's inversion throws. The
    // lists it refers to are declared earlier and are therefore still alive when it runs.
    struct Restore {
        Form_rhoplus_inversion* w;
        const QList<QWidget*>& others;
        const std::vector<bool>& was;
        const std::vector<frame::MenuStates>& menus;
        ~Restore() {
            main_window::busy_flag = 0;
            for (qsizetype i = 0; i < others.size(); ++i)
                others[i]->setEnabled(was[static_cast<size_t>(i)]);
            // After the loop above, because enabling a menu bar would undo what is restored here.
            for (const frame::MenuStates& m : menus) m.restore();
            w->HScroll_repeat->setEnabled(true);
            w->Command_run_all->setText(QStringLiteral("Run All"));
            w->running_all_ = false;
        }
    } restore{this, others, was_enabled, menus};

    // The window may be closed during a pause; the run then ends at once.
    const auto abandoned = [] { return !rhoplus_window_open; };
    // A first row of 0 or less means there is nothing to walk. Rows 40 to 44 have end 45 and give
    // bar positions 1 to 5.
    for (int r = first; first > 0 && r < end; ++r) {
        // Raised before the bar moves, so that setValue does not make HScroll_repeat_Change invert
        // the station as well.
        main_window::busy_flag = -1;
        HScroll_repeat->setValue(r - first + 1);
        displays::select_current_reading(r);
        // The pauses take input, which is how the stop button and the closing of the window get
        // through; hence the check after each.
        outside::pause_with_input(pause_ms);
        if (abandoned()) break;
        displays::display_site_map();
        outside::pause_with_input(pause_ms);
        if (abandoned()) break;
        run_rhoplus_inversion();
        outside::pause_with_input(pause_ms);
        // A stop is tested just here, after the inversion, so the bar, the map and the result are
        // left on the same station. Closing ends the walk after the earlier pauses too.
        if (rhoplus_stop_requested || abandoned()) break;
    }
}

void Form_rhoplus_inversion::Grid_inversion_data_Click(int row, int column) {
    // Row 0 holds the titles, and the other columns have nothing to switch.
    if (row <= 0 || (column != kUseResColumn && column != kUsePhaseColumn)) return;
    QTableWidgetItem* cell = Grid_inversion_data->item(row, column);
    if (!cell) return;
    // The new state is the opposite of the one kept in the cell: a ticked value becomes 0, left
    // out, and an unticked one 1, used.
    const std::int32_t flag = cell->data(Qt::UserRole).toBool() ? 0 : 1;
    cell->setData(Qt::UserRole, flag == 1);
    cell->setData(Qt::DecorationRole, flag == 1 ? PicChecked : PicUnchecked);

    // The merged record's mask, rewritten as one edit with its undo entry;
    // then the merged record again, the profile and station graphs, and
    // this window inverts the station again. A record that has gone leaves
    // the mark switched until the next run rebuilds the grid.
    const int reading_id = rhoplus_reading_id;
    // The title row shifts the count by one: row 1 is frequency 0.
    const int frequency = row - 1;
    const int which = column == kUseResColumn ? 0 : 1;
    main_window::EditCommand command;
    command.doing = QStringLiteral("switching a frequency of the merged data");
    command.recalculate = main_window::Recalculate::Merged;
    command.redraw = main_window::redraw_profile | main_window::redraw_station;
    main_window::run_edit_command(command, [&]() -> std::vector<survey_db::ReadingEdit> {
        // An empty list means there is nothing to change.
        if (reading_id < 1) return {};
        const std::optional<survey_db::ReadingBefore> before =
            survey_db::read_reading_before(reading_id);
        // The record is read afresh, and may by now be gone or hold fewer frequencies than the
        // grid shows.
        if (!before || frequency >= before->num_frequencies) return {};
        std::vector<std::int32_t> flags;
        QString why;
        if (!survey_db::flags_from_mask_bytes(before->mask_bytes, before->num_frequencies, flags,
                                              &why))
            throw std::runtime_error(why.toStdString());
        // The flags lie in pairs, resistivity before phase, for each frequency. A click on the
        // phase mark in row 4 is frequency 3 and changes flag 3 x 2 + 1 = 7.
        flags[static_cast<size_t>(frequency) * 2 + static_cast<size_t>(which)] = flag;
        survey_db::ReadingEdit edit;
        edit.reading_id = reading_id;
        // The mask is written whole; apart from the switched flag it carries what was just read
        // from the record.
        edit.mask = std::move(flags);
        return {edit};
    });
}

void Form_rhoplus_inversion::Command_occam_Click() {
    // The line's stations and enabled frequencies are counted there first.
    occam::create_occam_Click(this);
}

void Form_rhoplus_inversion::wdgraph_station_CursorMoved(int index, long outside_plot, float x,
                                                         float y) {
    // The window's two graphs read as the main window's station graphs.
    const auto r =
        display_data::cursor_readout(display_data::GraphArea::station, index, outside_plot, x, y);
    status_panels[0]->setText(r.quantity);
    status_panels[1]->setText(r.x);
    status_panels[2]->setText(r.y);
}

// Empties the window before the inversion, so that a station without a record or with a failed run
// does not stand under the previous station's curves and numbers.
void Form_rhoplus_inversion::prepare_for_run() {
    const auto& sel = display_data::current_selection;
    setWindowTitle(QStringLiteral("Rhoplus Inversion for Line ") + sel.line_text +
                   QStringLiteral(", Station ") + base::format_number(sel.station, "0"));
    for (auto* g : wdgraph_station) {
        g->ClearGraph();
        g->ClearLines();
        g->Redraw();
    }
    Text_rhoplus_target_chi->clear();
    Text_rhoplus_achieved_chi->clear();
    Picture_res_model->Cls();
    // Caption and listing are reset together, as Command_rhoplus_log_Click reads the one to tell
    // the other.
    Command_rhoplus_log->setText(QStringLiteral("Results"));
    Text_rhoplus_out->hide();
    Text_rhoplus_out->clear();
    // Removes the title row as well; fill_grid writes it anew.
    Grid_inversion_data->setRowCount(0);
}

void Form_rhoplus_inversion::show_result(const RhoplusInversion& inversion) {
    // Without a record the window stays as prepare_for_run left it.
    if (inversion.outcome == RhoplusOutcome::no_record) return;
    if (inversion.outcome == RhoplusOutcome::inverted) {
        Text_rhoplus_target_chi->setText(base::format_number(inversion.target_chi, "0.00"));
        Text_rhoplus_achieved_chi->setText(base::format_number(inversion.achieved_chi, "0.00"));
    }
    Text_rhoplus_out->setPlainText(
        inversion.outcome == RhoplusOutcome::failed ? inversion.message : inversion.listing_text);
    // Without a fit, the text is what the user needs, so the listing is brought to the front with
    // the caption that leads back to the grid.
    if (inversion.outcome != RhoplusOutcome::inverted) {
        Command_rhoplus_log->setText(QStringLiteral("Data"));
        Text_rhoplus_out->show();
        Text_rhoplus_out->raise();
    }
    // A batch run stops at the text and the chi values. An outcome that is neither inverted nor
    // failed goes on, so its graphs are drawn although the listing covers the grid.
    if (rhoplus_batch_mode || inversion.outcome == RhoplusOutcome::failed) return;

    // Built from the result together with rhoplus_exchange, which the same inversion was given to
    // fill, so no other run may come between.
    const RhoplusView view = rhoplus_view(
        inversion, rhoplus_exchange, reduction::master_frequencies, current_station_graph_ranges());
    outside::process_events();
    draw_graph(0, view);
    outside::process_events();
    draw_graph(1, view);
    outside::process_events();
    fill_grid(view);
}

// Draws one graph from the view: resistivity for index 0, phase for index 1, each with its own
// axis, symbols and error bars.
void Form_rhoplus_inversion::draw_graph(int index, const RhoplusView& view) {
    outside::GraphControl* g = wdgraph_station[static_cast<size_t>(index)];
    const bool res = index == 0;
    g->xaxismin = view.x_min;
    g->xaxismax = view.x_max;
    g->yaxismin = res ? view.resistivity_axis_min : view.phase_axis_min;
    g->yaxismax = res ? view.resistivity_axis_max : view.phase_axis_max;
    g->SetGraphData(res ? view.resistivity : view.phase);
    g->SetPointSymbols(res ? view.resistivity_symbols : view.phase_symbols);
    // Observed values as points with their bars, the model as a line.
    g->SetSeriesStyle(1, 1, kBlack, QString(), 0, 1, 2);
    g->SetSeriesStyle(1, 2, kBlue, QString(), 0, 1, 3);
    // A bar goes with its point: none below the frequency axis' cut-off,
    // where the point is not drawn either.
    for (const RhoplusErrorBar& b : res ? view.resistivity_bars : view.phase_bars)
        if (b.frequency >= g->xaxiscutoff)
            g->AddLine(b.frequency, b.low, b.frequency, b.high, kRed, 1);
    g->Redraw();
}

void Form_rhoplus_inversion::fill_grid(const RhoplusView& view) {
    QTableWidget* grid = Grid_inversion_data;
    // Painting is held back until the table is complete; it must be switched on again at the end.
    grid->setUpdatesEnabled(false);
    const int n = static_cast<int>(view.grid.size());
    // One row more than there are frequencies, for the titles; no frequencies leaves the title row
    // alone.
    grid->setRowCount(n + 1);
    grid->setColumnCount(kColumns);
    frame::share_column_widths(grid, true);
    const char* titles[kColumns] = {"freq",    "Use Res", "Obs res", "Inv res",
                                    "Use Phz", "Obs Phz", "Inv Phz"};
    for (int c = 0; c < kColumns; ++c)
        grid->setItem(0, c, new QTableWidgetItem(QLatin1String(titles[c])));
    for (int j = 1; j <= n; ++j) {
        const RhoplusGridRow& r = view.grid[static_cast<size_t>(j) - 1];
        const QString texts[kColumns] = {r.frequency,         QString(), r.observed_resistivity,
                                         r.model_resistivity, QString(), r.observed_phase,
                                         r.model_phase};
        for (int c = 0; c < kColumns; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            // A mark cell has no text. Its state is kept in UserRole, which the click handler
            // reads, and its picture in DecorationRole, so the two must be set together.
            if (c == kUseResColumn || c == kUsePhaseColumn) {
                const bool on = c == kUseResColumn ? r.use_resistivity : r.use_phase;
                cell->setData(Qt::UserRole, on);
                cell->setData(Qt::DecorationRole, on ? PicChecked : PicUnchecked);
            }
            // The table takes ownership of the cell and deletes the one it replaces.
            grid->setItem(j, c, cell);
        }
    }
    // Puts the selection on the first frequency, or on the titles when there is none.
    grid->setCurrentCell(n > 0 ? 1 : 0, 0);
    grid->setUpdatesEnabled(true);
}

// Creates the window at the first call, or again after it was destroyed, and otherwise reuses it.
// It is shown before Form_Load, so the user sees it while the station is being inverted.
Form_rhoplus_inversion* show_rhoplus_inversion_window() {
    QPointer<Form_rhoplus_inversion>& w = window_instance();
    if (!w) w = new Form_rhoplus_inversion(frame::main_form());
    w->show();
    w->raise();
    w->Form_Load();
    return w;
}

// A closed window still exists as an object but counts as absent here.
Form_rhoplus_inversion* rhoplus_inversion_window() {
    Form_rhoplus_inversion* w = window_instance();
    return w && rhoplus_window_open ? w : nullptr;
}

void run_rhoplus_inversion() {
    rhoplus_exchange.row_count = 0;
    // The events processed during an inversion can lead back here through the map's hook or an
    // edit. Such a nested call returns without inverting.
    if (rhoplus_inversion_running) return;
    rhoplus_inversion_running = -1;
    // Lowers the flag on every way out, an exception included; otherwise later runs would be
    // refused.
    struct Clear {
        ~Clear() { rhoplus_inversion_running = 0; }
    } clear;

    // The inversion runs without a window as well and still fills rhoplus_exchange; just the
    // clearing and the drawing are skipped.
    Form_rhoplus_inversion* w = rhoplus_inversion_window();
    if (w) w->prepare_for_run();
    const RhoplusInversion inversion = invert_rhoplus_station(
        current_rhoplus_station(), rhoplus_settings, reduction::master_frequencies,
        rhoplus_exchange, [] { outside::process_events(); });
    // Kept for Grid_inversion_data_Click, which edits the record the grid was made from.
    rhoplus_reading_id = inversion.reading_id;
    if (!inversion.message.isEmpty()) outside::message_box(inversion.message);
    // The window may have been closed while events ran.
    w = rhoplus_inversion_window();
    if (w) w->show_result(inversion);
}

}  // namespace output
