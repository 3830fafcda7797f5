/*
 * Builds the results window of an inversion run and ties its controls to the drawing of history
 * graphs, resistivity section and responses. load_run takes a run and resets what was kept from an
 * earlier one; after that a choice of iteration goes through the iteration scroll bar into
 * display_current_iterate, which draws the section and drops the loaded response.
 * display_current_response then loads or computes the response and draws misfit pictures, profiles
 * and station curves, in that order. An empty response_path means that no response is loaded, and
 * the drawing methods for profiles and stations return early on it. The writing of grids runs on a
 * second thread, during which the window refuses to close.
 */
#include "gui/occam/form_occam_inversion.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <future>

#include "base/number_format.h"
#include "gui/occam/section_picture.h"
#include "occam/result_grids.h"
#include "outside/busy_pointer.h"
#include "outside/dialogs.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/services.h"
#include "outside/splitter.h"
#include "outside/units.h"

namespace occam {

namespace {

int px(double twips) { return outside::twips_to_pixels(twips); }
// Keeps the fraction, unlike px: mouse positions go through here before the mappings turn them
// into distances and depths.
double to_px(double twips) { return twips / outside::kTwipsPerPixel; }

QString format(double v, const char* pattern) {
    return base::format_number(v, QString::fromLatin1(pattern));
}
// A history value, "NA" where no file gave one.
QString history_text(float v) { return v > -1e30f ? format(v, "0.0000") : QStringLiteral("NA"); }

// Makes a graph whose missing points carry the value in missing; the index comes back in the
// graph's signals and tells the handlers which graph sent them.
outside::GraphControl* make_graph(QWidget* parent, int index, int x_type, int y_type,
                                  double missing, const QString& x_label, const QString& y_label) {
    auto* g = new outside::GraphControl(parent, index);
    g->charttype = 1;
    g->plotpoints = true;
    g->backcolor = outside::rgb(255, 255, 255);
    g->markersize = 35;
    g->datanull = missing;
    g->setXAxisType(x_type);
    g->setYAxisType(y_type);
    QFont small = g->font();
    // One point smaller than the control's font but at least 7. pointSizeF gives -1 for a font
    // sized in pixels, and the lower bound then supplies a usable size.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    for (QCPAxis* axis : {g->plot()->xAxis, g->plot()->yAxis}) {
        axis->setTickLabelFont(small);
        axis->setLabelFont(small);
    }
    g->plot()->xAxis->setLabel(x_label);
    g->plot()->yAxis->setLabel(y_label);
    g->setMinimumSize(60, 40);
    return g;
}

// A tick step that leaves room for its labels: doubled until the ticks
// are `room` pixels apart over `pixels`.
float readable_step(float step, float minimum, float maximum, int pixels, int room) {
    // A step that is zero, negative or not a number goes back as it came, since doubling could not
    // help it. Example: step 1 over the range 1 to 100 on 200 pixels with room 60 grows 2, 4, 8,
    // 16, 32 and stops there, because 200 * 32 / 99 is about 65. The loop also ends once one step
    // spans the range. A room of 0 leaves the step unchanged.
    if (!(step > 0) || !(maximum > minimum) || pixels <= 0) return step;
    while ((maximum - minimum) / step > 1 && pixels * step / (maximum - minimum) < room) step *= 2;
    return step;
}

// Passes the computed limits to the graph; an axis without set limits gets the automatic mark for
// both ends and a step of 0.
void apply_limits(outside::GraphControl* g, const occam::AxisLimits& x,
                  const occam::AxisLimits& y) {
    const auto automatic = static_cast<float>(outside::kAutoLimit);
    // A hidden graph has no size yet: its steps are made readable when it
    // is shown (the response panes redraw on their resize).
    const int label =
        g->isVisible() ? QFontMetrics(g->plot()->yAxis->tickLabelFont()).height() + 3 : 0;
    g->xaxismin = x.set ? x.minimum : automatic;
    g->xaxismax = x.set ? x.maximum : automatic;
    // Tick numbers lie side by side along this axis, so they get three label heights of room,
    // against one on the vertical axis where they are stacked. With a label of 15 pixels that is
    // 45 here and 15 there. The 60 pixels, like the 40 below, are taken off the control's size
    // before the ticks are spaced.
    g->XAxisStep =
        x.set ? readable_step(x.step, x.minimum, x.maximum, g->width() - 60, label * 3) : 0.0f;
    g->yaxismin = y.set ? y.minimum : automatic;
    g->yaxismax = y.set ? y.maximum : automatic;
    g->YAxisStep =
        y.set ? readable_step(y.step, y.minimum, y.maximum, g->height() - 40, label) : 0.0f;
}

// A locked box can't be typed into, but its text can still be selected and copied. Its width is
// given in twips.
QLineEdit* value_box(QWidget* parent, int width_twips, bool locked) {
    auto* t = new QLineEdit(parent);
    t->setFixedWidth(px(width_twips));
    t->setReadOnly(locked);
    return t;
}

// The colour of frequency i of n for the profile graphs: low frequencies
// red, high ones blue, as on the colour tables.
long frequency_colour(int i, int n) {
    // Built on the first call and kept for later ones, as this function runs once for each curve
    // of a profile graph.
    static const occam::ModelPalette rainbow = occam::image_palette(occam::kRainbowRedLow, 0);
    // Spreads frequencies 1 to n over palette entries 2 to 255 in whole numbers: with n = 5, i = 1
    // gives 2, i = 3 gives 2 + 506 / 4 = 128 and i = 5 gives 255. A single frequency takes entry
    // 2, which also avoids a division by zero.
    const int entry = n > 1 ? 2 + (i - 1) * 253 / (n - 1) : 2;
    const auto rgb = occam::palette_rgb(rainbow, entry);
    // A little darker, to read on white.
    return outside::rgb(rgb[0] * 85 / 100, rgb[1] * 80 / 100, rgb[2] * 85 / 100);
}

}  // namespace

Form_occam_inversion::Form_occam_inversion(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Occam Inversion results"));
    // The window deletes itself when a close is accepted, so it has to be created with new, and a
    // pointer to it is dead afterwards. closeEvent relies on this when it refuses to close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(11920), px(12420));
    // The controls must exist before connect_handlers uses their pointers. Starting values are put
    // in here too, before a handler is connected that could react to them.
    build_controls();
    connect_handlers();
}

Form_occam_inversion::~Form_occam_inversion() = default;

// ---- controls ------------------------------------------------------------------------------

void Form_occam_inversion::build_controls() {
    // Widgets are created with a parent, which deletes them with the window; the member pointers
    // do not own them. Sizes are written in twips and converted by px.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(90), px(30), px(90), 0);
    outer->setSpacing(px(30));
    Label_title = new QLabel(this);
    QFont title_font = Label_title->font();
    title_font.setBold(true);
    Label_title->setFont(title_font);
    outer->addWidget(Label_title);

    Splitter_model = new outside::Splitter(2, 90, 0.613, this);
    Picture_upper = new QWidget(Splitter_model);
    Picture_lower = new QWidget(Splitter_model);
    Splitter_model->setPanes(Picture_upper, Picture_lower);
    outer->addWidget(Splitter_model, 1);

    Status_occam = new QStatusBar(this);
    Status_occam->setSizeGripEnabled(true);
    // The fourth panel takes the remaining width, because it shows texts of varying length such as
    // the name of the grid file being written.
    for (int i = 0; i < 4; ++i) {
        status_panel[i] = new QLabel(Status_occam);
        status_panel[i]->setMinimumWidth(px(i == 0 ? 2400 : 1800));
        Status_occam->addWidget(status_panel[i], i == 3 ? 1 : 0);
    }
    outer->addWidget(Status_occam);

    // ---- upper pane: history graphs, or the response views over them ------------
    upper_stack_ = new QStackedLayout(Picture_upper);
    // Added first and therefore page 0 of the stack, the number used when the button switches back
    // from the response views.
    auto* history = new QWidget(Picture_upper);
    auto* history_layout = new QVBoxLayout(history);
    history_layout->setContentsMargins(0, px(60), 0, 0);
    history_layout->setSpacing(px(60));
    const QString names[3] = {QStringLiteral("RMS misfit"), QStringLiteral("Roughness"),
                              QStringLiteral("Lagrange multiplier")};
    // The graphs share the iteration axis, so just the lowest one carries its label.
    for (int g = 0; g < 3; ++g) {
        wdGraph_occam[g] = make_graph(history, g, 0, 1, occam::kHistoryMissingMark,
                                      g == 2 ? QStringLiteral("Iteration") : QString(), names[g]);
        history_layout->addWidget(wdGraph_occam[g]);
    }
    upper_stack_->addWidget(history);

    Frame_response = new QFrame(Picture_upper);
    auto* response_layout = new QVBoxLayout(Frame_response);
    response_layout->setContentsMargins(0, 0, 0, 0);
    response_layout->setSpacing(px(30));
    Splitter_iterate = new outside::Splitter(2, 90, 0.64, Frame_response);
    Picture_iterate_upper = new QWidget(Splitter_iterate);
    Picture_iterate_lower = new QWidget(Splitter_iterate);
    Splitter_iterate->setPanes(Picture_iterate_upper, Picture_iterate_lower);
    response_layout->addWidget(Splitter_iterate, 1);
    upper_stack_->addWidget(Frame_response);
    upper_stack_->setCurrentIndex(0);

    const QString distance = QStringLiteral("Distance (m)");
    const QString log_rho = QStringLiteral("log10 \u03c1a");
    const QString phase = QStringLiteral("Phase (\u00b0)");
    profile_grid_ = new QGridLayout(Picture_iterate_upper);
    profile_grid_->setContentsMargins(0, px(60), 0, 0);
    profile_grid_->setSpacing(px(120));
    // Row i holds the graphs of pair i, resistivity on the left and phase on the right.
    // restore_enlarged_graph puts them back into these same cells, so a change of layout has to be
    // made in both places.
    for (int i = 0; i < 2; ++i) {
        wdGraph_res[i] = make_graph(Picture_iterate_upper, i, 0, 0, occam::kProfileMissingMark,
                                    i == 1 ? distance : QString(), log_rho);
        wdGraph_phase[i] = make_graph(Picture_iterate_upper, i, 0, 0, occam::kProfileMissingMark,
                                      i == 1 ? distance : QString(), phase);
        profile_grid_->addWidget(wdGraph_res[i], i, 0);
        profile_grid_->addWidget(wdGraph_phase[i], i, 1);
    }

    auto* lower_grid = new QGridLayout(Picture_iterate_lower);
    lower_grid->setContentsMargins(0, px(30), 0, 0);
    lower_grid->setHorizontalSpacing(px(120));
    lower_grid->setVerticalSpacing(px(60));
    Picture_res_error = new outside::PictureBox(Picture_iterate_lower);
    Picture_phase_error = new outside::PictureBox(Picture_iterate_lower);
    Picture_res_error->setToolTip(
        QStringLiteral("Resistivity misfit: one box per site and frequency"));
    Picture_phase_error->setToolTip(QStringLiteral("Phase misfit: one box per site and frequency"));
    // The station graphs get index 2. The click handlers accept 0 and 1 only, so clicking here
    // neither enlarges a graph nor picks a station.
    wdGraph_res[2] = make_graph(Picture_iterate_lower, 2, 1, 0, -1e32,
                                QStringLiteral("Frequency (Hz)"), log_rho);
    wdGraph_phase[2] =
        make_graph(Picture_iterate_lower, 2, 1, 0, -1e32, QStringLiteral("Frequency (Hz)"), phase);
    lower_grid->addWidget(Picture_res_error, 0, 0);
    lower_grid->addWidget(Picture_phase_error, 0, 1);
    lower_grid->addWidget(wdGraph_res[2], 1, 0);
    lower_grid->addWidget(wdGraph_phase[2], 1, 1);
    lower_grid->setRowStretch(0, 2);
    lower_grid->setRowStretch(1, 3);

    Frame_iterate_display = new QFrame(Frame_response);
    auto* display = new QGridLayout(Frame_iterate_display);
    display->setContentsMargins(px(60), 0, px(60), 0);
    display->setVerticalSpacing(px(30));
    // The order of entries matters: the index goes to profile_graph as the display mode, and entry
    // 1 of the upper list is the test for drawing observed and modelled curves as pairs.
    const QStringList modes[2] = {
        {QStringLiteral("Observed only"), QStringLiteral("Observed and Modelled")},
        {QStringLiteral("Modelled value"), QStringLiteral("Modelled error")}};
    // The position in this list is what profile_graph receives, and load_run selects entry 2,
    // "All", by number.
    const QStringList odds{QStringLiteral("Odds"), QStringLiteral("Evens"), QStringLiteral("All")};
    for (int p = 0; p < 2; ++p) {
        auto* label = new QLabel(p == 0 ? QStringLiteral("Upper") : QStringLiteral("Lower"),
                                 Frame_iterate_display);
        Combo_display_mode[p] = new QComboBox(Frame_iterate_display);
        Combo_display_oddsevens[p] = new QComboBox(Frame_iterate_display);
        // The boxes can be typed in, but typed text is not added to the list, which keeps the
        // entry numbers fixed.
        for (QComboBox* c : {Combo_display_mode[p], Combo_display_oddsevens[p]}) {
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
        }
        Combo_display_mode[p]->addItems(modes[p]);
        Combo_display_oddsevens[p]->addItems(odds);
        // Three columns for each box group: the upper one fills columns 0 to 2, the lower one 3 to
        // 5.
        display->addWidget(label, 0, p * 3);
        display->addWidget(Combo_display_mode[p], 0, p * 3 + 1);
        display->addWidget(Combo_display_oddsevens[p], 0, p * 3 + 2);
    }
    // The value is the station number counted from 1. The range 1 to 1 holds until
    // display_current_response knows the number of sites.
    HScroll_station = new QScrollBar(Qt::Horizontal, Frame_iterate_display);
    HScroll_station->setRange(1, 1);
    HScroll_station->setValue(1);
    Label_station = new QLabel(Frame_iterate_display);
    // A long station text must not force the window wider, so the width the label asks for is
    // ignored.
    Label_station->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    display->addWidget(new QLabel(QStringLiteral("Station"), Frame_iterate_display), 1, 0);
    display->addWidget(HScroll_station, 1, 1, 1, 3);
    display->addWidget(Label_station, 1, 4, 1, 2);
    response_layout->addWidget(Frame_iterate_display);

    // ---- lower pane: iteration values and choice, section, options --------------
    auto* lower = new QVBoxLayout(Picture_lower);
    lower->setContentsMargins(0, px(30), 0, 0);
    lower->setSpacing(px(30));
    auto* values = new QHBoxLayout;
    Text_iterate = value_box(Picture_lower, 705, true);
    Text_RMS = value_box(Picture_lower, 1200, true);
    Text_roughness = value_box(Picture_lower, 1200, true);
    Text_multiplier = value_box(Picture_lower, 1200, true);
    // Pairs each caption with its box so that the row is laid out in one loop.
    // display_current_iterate fills these boxes.
    const std::pair<const char*, QLineEdit*> row[] = {{"Iteration Number", Text_iterate},
                                                      {"RMS error", Text_RMS},
                                                      {"Model Roughness", Text_roughness},
                                                      {"Lagrange Multiplier", Text_multiplier}};
    for (const auto& [caption, box] : row) {
        values->addWidget(new QLabel(QString::fromLatin1(caption), Picture_lower));
        values->addWidget(box);
        values->addSpacing(px(240));
    }
    values->addStretch(1);
    lower->addLayout(values);

    auto* choice = new QHBoxLayout;
    // Leads the choice of iteration: the list beside it passes its choice on to this bar, whose
    // change signal does the drawing. The real range is set by load_run.
    HScroll_iteration = new QScrollBar(Qt::Horizontal, Picture_lower);
    HScroll_iteration->setRange(1, 1);
    HScroll_iteration->setValue(1);
    Combo_iteration = new QComboBox(Picture_lower);
    Combo_iteration->setFixedWidth(px(900));
    choice->addWidget(HScroll_iteration, 1);
    choice->addWidget(Combo_iteration);
    lower->addLayout(choice);

    Picture_model = new outside::PictureBox(Picture_lower);
    Picture_model->setMinimumHeight(px(1500));
    lower->addWidget(Picture_model, 1);

    Frame_model_display = new QFrame(Picture_lower);
    // Set on the frame so that the controls inside it inherit the font.
    QFont bold = Frame_model_display->font();
    bold.setBold(true);
    bold.setPointSize(8);
    Frame_model_display->setFont(bold);
    auto* options = new QGridLayout(Frame_model_display);
    options->setContentsMargins(px(60), px(60), px(60), px(60));
    options->setVerticalSpacing(px(60));
    options->setHorizontalSpacing(px(75));
    Combo_colour_table = new QComboBox(Frame_model_display);
    Combo_colour_table->setEditable(true);
    Combo_colour_table->setInsertPolicy(QComboBox::NoInsert);
    Combo_colour_table->addItems(occam::colour_table_names());
    // Leaves no entry current. This clears the edit text, so the starting name has to be set after
    // it; section_options finds the scheme by that name.
    Combo_colour_table->setCurrentIndex(-1);
    Combo_colour_table->setEditText(QStringLiteral("256 rainbow (red low)"));
    // Shows a name longer than the fixed width from its beginning.
    Combo_colour_table->lineEdit()->setCursorPosition(0);
    Combo_colour_table->setFixedWidth(px(2400));
    Check_invert_colour = new QCheckBox(QStringLiteral("Invert colours"), Frame_model_display);
    Text_min_res = value_box(Frame_model_display, 1005, false);
    Text_max_res = value_box(Frame_model_display, 1005, false);
    // Setting a text from code does not emit textEdited, so these starting limits cause no drawing
    // before a run is loaded.
    Text_min_res->setText(QStringLiteral("1"));
    Text_max_res->setText(QStringLiteral("4"));
    Text_min_res->setToolTip(
        QStringLiteral("Log Resistivity value which maps to the start colour"));
    Text_max_res->setToolTip(QStringLiteral("Log Resistivity value which maps to the end colour"));
    // Read-only counterparts of the two limits: draw_model_picture writes the lowest and highest
    // value of the section here, or "NA" when it has none.
    Text_min_res_model = value_box(Frame_model_display, 1575, true);
    Text_max_res_model = value_box(Frame_model_display, 1575, true);
    Text_max_depth = value_box(Frame_model_display, 1005, false);
    Text_max_depth->setText(QStringLiteral("2000"));
    Text_max_depth->setToolTip(QStringLiteral("Maximum depth to display"));
    Check_draw_mesh = new QCheckBox(QStringLiteral("Draw mesh"), Frame_model_display);
    Check_log_vertical = new QCheckBox(QStringLiteral("Log depth scale"), Frame_model_display);
    Command_write_grid = new QPushButton(QStringLiteral("Write Geosoft Grid"), Frame_model_display);
    Command_write_grid->setToolTip(
        QStringLiteral("Writes grids and tables of the iteration shown into the folder Pelorin "
                       "of the run"));
    Command_display_response = new QPushButton(QStringLiteral("Response"), Frame_model_display);
    Command_done = new QPushButton(QStringLiteral("Done"), Frame_model_display);
    // A fixed width keeps the row still when the caption changes between "Response" and
    // "Iterations".
    Command_display_response->setFixedWidth(px(1150));
    Command_done->setFixedWidth(px(1150));

    options->addWidget(new QLabel(QStringLiteral("Colour"), Frame_model_display), 0, 0);
    options->addWidget(Combo_colour_table, 0, 1);
    options->addWidget(Check_invert_colour, 1, 0, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Min Res"), Frame_model_display), 0, 2,
                       Qt::AlignRight);
    options->addWidget(new QLabel(QStringLiteral("Max Res"), Frame_model_display), 1, 2,
                       Qt::AlignRight);
    options->addWidget(Text_min_res, 0, 3);
    options->addWidget(Text_max_res, 1, 3);
    options->addWidget(Text_min_res_model, 0, 4);
    options->addWidget(Text_max_res_model, 1, 4);
    options->addWidget(new QLabel(QStringLiteral("Max Depth"), Frame_model_display), 0, 5);
    options->addWidget(Text_max_depth, 1, 5);
    options->addWidget(Check_draw_mesh, 0, 6);
    options->addWidget(Check_log_vertical, 1, 6);
    options->addWidget(Command_write_grid, 0, 7, 1, 2);
    options->addWidget(Command_display_response, 1, 7);
    options->addWidget(Command_done, 1, 8);
    options->setColumnStretch(6, 1);
    lower->addWidget(Frame_model_display);

    // Starting a single-shot timer that is already running begins its interval again, so the work
    // waits until resizing has paused for 50 ms. Section and response panes have a timer each,
    // because one can change size without the other.
    Timer_resizer = new QTimer(this);
    Timer_resizer->setSingleShot(true);
    Timer_resizer->setInterval(50);
    Timer_response_resizer = new QTimer(this);
    Timer_response_resizer->setSingleShot(true);
    Timer_response_resizer->setInterval(50);
    // The two panes are plain widgets without a resize signal of their own, so their resize events
    // are caught in eventFilter.
    Picture_iterate_upper->installEventFilter(this);
    Picture_iterate_lower->installEventFilter(this);
}

// Watches the response panes for resizing and just starts the timer; the drawing follows in
// display_response_profiles. The event is passed on to the base class, so the panes still lay out
// their children.
bool Form_occam_inversion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize &&
        (watched == Picture_iterate_upper || watched == Picture_iterate_lower))
        Timer_response_resizer->start();
    return QWidget::eventFilter(watched, event);
}

// The signals activated, clicked and textEdited come from the user alone, while valueChanged and
// editTextChanged also follow changes made by code. Code that sets a scroll bar without wanting a
// redraw therefore has to block its signals.
void Form_occam_inversion::connect_handlers() {
    connect(Combo_iteration, &QComboBox::activated, this, [this] { Combo_iteration_Click(); });
    connect(HScroll_iteration, &QScrollBar::valueChanged, this,
            [this] { HScroll_iteration_Change(); });
    for (QCheckBox* c : {Check_draw_mesh, Check_invert_colour, Check_log_vertical})
        connect(c, &QCheckBox::clicked, this, [this] { display_current_iterate(); });
    connect(Combo_colour_table, &QComboBox::activated, this, [this] { display_current_iterate(); });
    for (QLineEdit* t : {Text_min_res, Text_max_res, Text_max_depth})
        connect(t, &QLineEdit::textEdited, this, [this] { display_current_iterate(); });
    connect(Command_display_response, &QPushButton::clicked, this,
            [this] { Command_display_response_Click(); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
    connect(Command_write_grid, &QPushButton::clicked, this,
            [this] { Command_write_grid_Click(); });
    for (int g = 0; g < 3; ++g)
        connect(wdGraph_occam[g], &outside::GraphControl::CursorMoved, this,
                [this](int index, int, int, int, int, long outside_plot, float x, float y) {
                    wdGraph_occam_CursorMoved(index, outside_plot, x, y);
                });
    // The six response graphs share their handlers. phase is captured by value, because the
    // connections outlive the loop variable.
    for (int i = 0; i < 3; ++i) {
        for (bool phase : {false, true}) {
            outside::GraphControl* g = phase ? wdGraph_phase[i] : wdGraph_res[i];
            connect(g, &outside::GraphControl::CursorMoved, this,
                    [this, phase](int, int, int, int, int, long outside_plot, float x, float y) {
                        response_graph_CursorMoved(phase, outside_plot, x, y);
                    });
            connect(g, &outside::GraphControl::GraphClicked, this,
                    [this, phase](int index) { response_graph_GraphClicked(phase, index); });
            connect(g, &outside::GraphControl::PointClicked, this,
                    [this](int index, int, int, int point) {
                        response_graph_PointClicked(index, point);
                    });
        }
    }
    // The display choices redraw when an entry is chosen or the text edited.
    for (int p = 0; p < 2; ++p)
        for (QComboBox* c : {Combo_display_mode[p], Combo_display_oddsevens[p]}) {
            // load_run also changes these boxes from code. It has emptied response_path by then,
            // so the redraw returns at once.
            connect(c, &QComboBox::activated, this, [this] { display_response_profiles(); });
            connect(c, &QComboBox::editTextChanged, this, [this] { display_response_profiles(); });
        }
    connect(HScroll_station, &QScrollBar::valueChanged, this, [this] { HScroll_station_Change(); });

    connect(Picture_model, &outside::PictureBox::MouseMoved, this,
            [this](double x, double y) { Picture_model_MouseMove(x, y); });
    connect(Picture_model, &outside::PictureBox::Clicked, this,
            [this](double x, double y, int) { Picture_model_MouseDown(x, y); });
    // Moving over a picture reports which misfit it shows. Clicking needs no such flag, as both
    // pictures share one layout and a click just picks a site.
    for (bool phase : {false, true}) {
        outside::PictureBox* pic = phase ? Picture_phase_error : Picture_res_error;
        connect(pic, &outside::PictureBox::MouseMoved, this,
                [this, phase](double x, double y) { misfit_MouseMove(phase, x, y); });
        connect(pic, &outside::PictureBox::Clicked, this,
                [this](double x, double y, int) { misfit_MouseDown(x, y); });
        // These pictures draw from the response, so without one a resize has nothing to repaint.
        connect(pic, &outside::PictureBox::Resized, this, [this] {
            if (!response_path.isEmpty()) display_response_errors();
        });
    }
    // A burst of resizes redraws the section once, 50 ms after the last.
    connect(Picture_model, &outside::PictureBox::Resized, this, [this] { Timer_resizer->start(); });
    connect(Timer_response_resizer, &QTimer::timeout, this,
            [this] { display_response_profiles(); });
    // draw_model_picture leaves the section without the station line, so the stored image is shown
    // a second time with it.
    connect(Timer_resizer, &QTimer::timeout, this, [this] {
        draw_model_picture();
        show_section_image(true);
    });
}

// Panels are numbered from 1 to 4, so panel 4 is status_panel[3]. The number is not checked; a
// value outside this range would index outside the array.
void Form_occam_inversion::set_status(int panel, const QString& text) {
    status_panel[static_cast<std::size_t>(panel - 1)]->setText(text);
}

// ---- load-time set-up --------------------------------------------------------------------

void Form_occam_inversion::load_run(occam::OccamRun run) {
    // The run is taken by value and moved in. Everything kept from the previous run has to be
    // reset below before the first drawing, or results of both runs would mix.
    run_ = std::move(run);
    // Brings back four graphs of equal size in case the previous run was left with one enlarged.
    restore_enlarged_graph();
    Label_title->setText(run_.title);
    const int h = run_.history.highest;
    // Without the block, the new range or value could start HScroll_iteration_Change and draw
    // while the old state is still in place.
    HScroll_iteration->blockSignals(true);
    // The bar keeps a range of 1 to 1 even when the run has no iterations.
    HScroll_iteration->setRange(1, std::max(h, 1));
    HScroll_iteration->setValue(1);
    HScroll_iteration->blockSignals(false);
    Combo_iteration->clear();
    for (int i = 1; i <= h; ++i) Combo_iteration->addItem(format(i, "0"));

    // The file name and the section key decide whether stored values are used again. A new run may
    // have the same file names, so both are cleared to force reading and building.
    shown_iteration_file.clear();
    values_.clear();
    values_note_.clear();
    section_key_.clear();
    // -1 stands for no iteration chosen. Clearing the path as well, before the display boxes
    // change below, makes the redraws they trigger return early.
    response_iteration = -1;
    response_path.clear();
    response_ = {};
    highlighted_iteration_ = 0;
    for (int p = 0; p < 2; ++p) {
        // Both panes start on their first mode and on "All" frequencies.
        Combo_display_mode[p]->setCurrentIndex(0);
        Combo_display_oddsevens[p]->setCurrentIndex(2);
    }
    draw_history_graphs();
    // The first iteration that has a file (a run whose early files were
    // removed opens on its first result, not on an empty section).
    current_iteration = 1;
    while (current_iteration < h && !run_.history.has(current_iteration)) ++current_iteration;
    // Blocked because the drawing is called directly below. The signal could not be relied on for
    // it: when the first usable iteration is 1 the value does not change and nothing would be
    // emitted.
    HScroll_iteration->blockSignals(true);
    HScroll_iteration->setValue(current_iteration);
    HScroll_iteration->blockSignals(false);
    // List entries count from 0 and iterations from 1, so iteration 3 is entry 2.
    Combo_iteration->setCurrentIndex(current_iteration - 1);
    display_current_iterate();
    // Loads the response even while its views are hidden. If display_current_iterate has loaded it
    // already, this returns at once.
    display_current_response();
}

// Draws the three history curves of the run. This happens once for a loaded run; a change of
// iteration moves just the highlighted point.
void Form_occam_inversion::draw_history_graphs() {
    for (int g = 0; g < 3; ++g) {
        outside::GraphControl* graph = wdGraph_occam[g];
        graph->ClearGraph();
        const occam::HistoryGraph data = occam::history_graph(run_.history, g);
        // A quantity that has nothing to draw still needs the redraw, or the curve of the previous
        // run would stay visible.
        if (!data.drawn) {
            graph->Redraw();
            continue;
        }
        apply_limits(graph, data.x, data.y);
        graph->SetGraphData(data.rows);
        graph->SetSeriesStyle(1, 1, 0, QString(), 0, 1, 1);
        graph->Redraw();
    }
}

// ---- the iteration -----------------------------------------------------------------------

occam::SectionOptions Form_occam_inversion::section_options() const {
    // The limits are passed on as typed. section_limits turns them into numbers or gives the
    // reason why they cannot be used, so half-typed text while editing ends in an explained empty
    // picture.
    occam::SectionOptions o;
    o.min_res = Text_min_res->text();
    o.max_res = Text_max_res->text();
    o.max_depth = Text_max_depth->text();
    o.log_depth = Check_log_vertical->isChecked();
    o.draw_mesh = Check_draw_mesh->isChecked();
    // This is -1 as long as no entry has been chosen; the lookup by text below then supplies the
    // scheme.
    o.colour_scheme = Combo_colour_table->currentIndex();
    // A typed text that names a scheme counts as that scheme.
    const int typed = occam::colour_table_names().indexOf(Combo_colour_table->currentText());
    if (typed >= 0) o.colour_scheme = typed;
    o.invert = Check_invert_colour->isChecked();
    return o;
}

// Redraws what depends on the iteration or on a display option. It is called for a new iteration
// as well as for an edited limit, a colour or a check box, so it must also work when the iteration
// stays the same.
void Form_occam_inversion::display_current_iterate() {
    const int i = current_iteration;
    station_marker_shown_ = false;
    // The misfit pictures belong to the response that is dropped below, so they stay blank until a
    // response is drawn again.
    Picture_res_error->Cls();
    Picture_phase_error->Cls();

    const occam::OccamIterationHistory& h = run_.history;
    // Guards the use of i as an index into the history arrays; outside the range the boxes are
    // left empty.
    const bool in_range = i >= 0 && i <= occam::kHighestIterationNumber;
    Text_iterate->setText(format(i, "0"));
    Text_RMS->setText(in_range ? history_text(h.misfit[i]) : QString());
    Text_roughness->setText(in_range ? history_text(h.roughness[i]) : QString());
    Text_multiplier->setText(in_range ? history_text(h.lagrange[i]) : QString());

    // The current iteration's mark on the history graphs (and only its).
    for (outside::GraphControl* g : wdGraph_occam) {
        // The old mark is removed before the new one is set. In the other order, a redraw of the
        // same iteration would switch its own mark off. 0 means that nothing is marked yet.
        if (highlighted_iteration_ > 0) g->setPointHighlight(1, 1, highlighted_iteration_, false);
        g->setPointHighlight(1, 1, i, true);
        g->Redraw();
    }
    highlighted_iteration_ = i;

    // Has to come before display_current_response, which returns early while a path is set. It
    // also keeps the station line of the old response off the new section.
    response_iteration = -1;
    response_path.clear();
    // Comes before the response because it renews palette_, which the misfit pictures use for
    // their colours.
    draw_model_picture();
    // With the history graphs in front, the loading is put off until the response views are opened
    // or grids are written.
    if (upper_stack_->currentWidget() == Frame_response) display_current_response();
}

// Makes the section image for the current size and options, or an empty picture that states why
// there is none. Two stores save work: values_ is read again when the iteration file changes, and
// section_ is built again when the file or the depth limit changes. A resize or a new colour just
// draws from them.
void Form_occam_inversion::draw_model_picture() {
    const int i = current_iteration;
    const occam::OccamIterationHistory& h = run_.history;
    // An empty note means that a section is on display. Otherwise it holds the reason, and
    // show_section_image and Picture_model_MouseDown check it before using the section.
    section_note_.clear();
    const occam::SectionOptions options = section_options();
    const occam::SectionLimits limits = occam::section_limits(options);
    // The misfit pictures take their colours from the same table.
    palette_ = occam::image_palette(options.colour_scheme, options.invert ? 1 : 0);
    // Shared exit for the cases without a section: it stores the reason, paints it into the
    // picture and resets the range boxes.
    auto leave_empty = [&](const QString& why) {
        section_note_ = why;
        section_image_ = draw_empty_picture(Picture_model->size(), why, font());
        bar_marks_.clear();
        Text_min_res_model->setText(QStringLiteral("NA"));
        Text_max_res_model->setText(QStringLiteral("NA"));
        show_section_image(false);
    };
    // The checks run from cheap to costly: typed limits, then the existence of the iteration, then
    // the reading of its file.
    if (!limits.ok) {
        leave_empty(limits.why);
    } else if (!h.has(i)) {
        leave_empty(QStringLiteral("No iteration file gave iteration %1").arg(i));
    } else {
        // The file name is stored before the result is known, and a failure is kept in
        // values_note_. A file that cannot be read is thus not tried again at each resize or edit.
        if (h.iteration_file[i] != shown_iteration_file) {
            shown_iteration_file = h.iteration_file[i];
            occam::IterationValues read = occam::read_iteration_values(run_, shown_iteration_file);
            values_ = std::move(read.values);
            values_note_ = read.ok ? QString() : read.why;
            // Forces a new section, since the old one was built from other values.
            section_key_.clear();
        }
        if (!values_note_.isEmpty()) {
            leave_empty(QStringLiteral("The section of iteration %1 cannot be drawn: ").arg(i) +
                        values_note_);
        } else {
            // The key joins the file name and the depth limit, as in "name|2000". Colours,
            // resistivity limits, mesh and the log scale are left out because draw_section applies
            // them to the finished blocks. A new input to build_model_section would have to go
            // into the key.
            const QString key = shown_iteration_file + QLatin1Char('|') +
                                QString::number(static_cast<double>(limits.max_depth));
            if (key != section_key_) {
                section_ =
                    occam::build_model_section(run_.model, run_.mesh, values_, limits.max_depth);
                section_key_ = key;
            }
            const SectionPicture picture =
                draw_section(section_, palette_, limits, options.draw_mesh, options.log_depth,
                             run_.site_offsets, Picture_model->size(), font());
            section_image_ = picture.image;
            bar_marks_ = picture.bar_marks;
            // Mouse handlers and the station line read mapping_ later, so an unusable mapping does
            // not replace the last usable one.
            if (picture.mapping.valid()) mapping_ = picture.mapping;
            Text_min_res_model->setText(section_.has_range ? occam::model_value_text(section_.lo)
                                                           : QStringLiteral("NA"));
            Text_max_res_model->setText(section_.has_range ? occam::model_value_text(section_.hi)
                                                           : QStringLiteral("NA"));
            // Longer texts show from their start.
            Text_min_res_model->setCursorPosition(0);
            Text_max_res_model->setCursorPosition(0);
            // Shown without the station line, which display_current_station or the resize timer
            // adds afterwards.
            show_section_image(false);
        }
    }
}

// Paints the stored image over the picture, which removes an earlier station line, and adds the
// line of the current station on request. Moving the line therefore needs no new drawing of the
// section.
void Form_occam_inversion::show_section_image(bool with_marker) {
    Picture_model->Cls();
    Picture_model->PaintPicture(section_image_, 0, 0);
    station_marker_shown_ = false;
    // The line needs a drawn section and a loaded response, as the site offsets come from the
    // response.
    if (!with_marker || !section_note_.isEmpty() || response_path.isEmpty()) return;
    const int site = current_station;
    if (site < 1 || site > static_cast<int>(response_.offsets.size())) return;
    // Stations count from 1 and offsets from 0. The mapping gives pixels, which are compared with
    // the width and then turned into twips for Line.
    station_marker_x_ = mapping_.x(response_.offsets[static_cast<std::size_t>(site - 1)]);
    const double w = Picture_model->width();
    // A site beyond the horizontal range of the picture gets no line, and station_marker_shown_
    // stays false.
    if (station_marker_x_ > 0 && station_marker_x_ < w) {
        const double x = station_marker_x_ * outside::kTwipsPerPixel;
        Picture_model->Line(x, 0, x, Picture_model->ScaleHeight(), outside::rgb(0, 0, 0));
        station_marker_shown_ = true;
    }
}

// ---- the response ------------------------------------------------------------------------

void Form_occam_inversion::display_current_response() {
    // Below 1 no iteration has been picked for the response, so the current one is taken.
    // display_current_iterate sets this state to ask for a new load.
    if (response_iteration < 1) {
        response_iteration = current_iteration;
        response_path.clear();
    }
    if (!response_path.isEmpty()) return;  // loaded already
    // The views are emptied before loading, so a failed load does not leave the curves of another
    // iteration on display.
    for (int i = 0; i < 3; ++i) {
        wdGraph_res[i]->ClearGraph();
        wdGraph_phase[i]->ClearGraph();
        wdGraph_res[i]->Redraw();
        wdGraph_phase[i]->Redraw();
    }
    Picture_res_error->Cls();
    Picture_phase_error->Cls();
    Label_station->clear();

    // The response may have to be computed rather than read, as load.computed shows further down,
    // which can keep the window waiting.
    outside::set_busy_pointer(true);
    occam::ResponseLoad load =
        occam::load_iteration_response(run_, response_iteration, occam::numlib_response_computer());
    outside::set_busy_pointer(false);
    // Puts the state back to "nothing loaded", so the drawing methods stay idle and the next call
    // tries again. The number is copied first because the message still needs it.
    if (!load.ok) {
        const int failed = response_iteration;
        response_iteration = -1;
        response_path.clear();
        response_ = {};
        set_status(1, QStringLiteral("No response for iteration %1").arg(failed));
        outside::message_box(load.message, outside::vbOKOnly);
        return;
    }
    // Response and path have to be in place before the drawing calls, since
    // display_response_profiles returns on an empty path.
    response_ = std::move(load.response);
    response_path = load.path;
    if (load.computed) set_status(1, QStringLiteral("Response computed into ") + response_path);

    display_response_errors();
    const int n = static_cast<int>(response_.site_names.size());
    // The chosen station is kept from one iteration to the next as long as the response has it;
    // otherwise the first is taken.
    if (current_station < 1 || current_station > n) current_station = 1;
    display_response_profiles();  // and the site's curves and marks
    // The station has just been drawn by display_response_profiles. Unblocked, a new range or
    // value would draw it again through HScroll_station_Change.
    HScroll_station->blockSignals(true);
    HScroll_station->setRange(1, std::max(n, 1));
    HScroll_station->setValue(current_station);
    HScroll_station->blockSignals(false);
}

// Draws the curves of the current station and marks its place on the four profile graphs and on
// the section. The profile graphs must have been drawn before, as the marks use their vertical
// ranges.
void Form_occam_inversion::display_current_station() {
    if (response_path.isEmpty() || response_iteration < 0) return;
    const int n = static_cast<int>(response_.site_names.size());
    if (current_station < 1 || current_station > n) return;
    // Kind 1 is resistivity and kind 2 phase, the same numbering as in the profile and misfit
    // drawing.
    for (int kind = 1; kind <= 2; ++kind) {
        outside::GraphControl* g = kind == 1 ? wdGraph_res[2] : wdGraph_phase[2];
        const occam::StationGraph data = occam::station_graph(response_, current_station, kind);
        g->ClearGraph();
        apply_limits(g, data.x, data.y);
        g->SetGraphData(data.rows);
        g->SetSeriesStyle(1, 1, outside::rgb(200, 0, 0), QStringLiteral("Observed"), 0, 1, 2);
        g->SetSeriesStyle(1, 2, outside::rgb(0, 0, 160), QStringLiteral("Modelled"), 0, 1, 3);
        g->Redraw();
    }
    const double offset = response_.offsets[static_cast<std::size_t>(current_station - 1)];
    for (outside::GraphControl* g :
         {wdGraph_res[0], wdGraph_res[1], wdGraph_phase[0], wdGraph_phase[1]}) {
        // Replaces the line of the previous station. The new one is vertical: both ends have the
        // site's offset, and it runs from the bottom to the top of the range that the graph shows.
        g->ClearLines();
        g->AddLine(static_cast<float>(offset), static_cast<float>(g->yRangeLower()),
                   static_cast<float>(offset), static_cast<float>(g->yRangeUpper()),
                   outside::rgb(0, 0, 255), 1);
        g->Redraw();
    }
    Label_station->setText(
        QStringLiteral("%1 of %2: %3 at %4 m (points observed, line modelled)")
            .arg(current_station)
            .arg(n)
            .arg(response_.site_names[static_cast<std::size_t>(current_station - 1)].c_str())
            .arg(format(offset, "0.0")));
    // Repaints the section with the line moved to this station.
    show_section_image(true);
}

// Draws the upper and lower pair of graphs against distance, with one curve per frequency and
// quantity, and then renews the station marks. Called for a new response, a changed display choice
// and a resize.
void Form_occam_inversion::display_response_profiles() {
    if (response_path.isEmpty() || response_iteration < 0) return;
    // Declared outside the loop over the pairs, so the upper graph of a kind and then the lower
    // one are given the same range object.
    std::array<occam::ValueRange, 2> upper;  // by kind
    const int nf = static_cast<int>(response_.frequencies.size());
    for (int pair = 0; pair < 2; ++pair) {
        for (int kind = 1; kind <= 2; ++kind) {
            outside::GraphControl* g = kind == 1 ? wdGraph_res[pair] : wdGraph_phase[pair];
            // The mode is passed by index, while the odd or even choice is looked up from the text
            // in the box, so a typed word counts as well. Text that matches no entry gives -1.
            const occam::ProfileGraph data = occam::profile_graph(
                response_, pair, kind, Combo_display_mode[pair]->currentIndex(),
                Combo_display_oddsevens[pair]->findText(
                    Combo_display_oddsevens[pair]->currentText()),
                upper[static_cast<std::size_t>(kind - 1)]);
            g->ClearGraph();
            apply_limits(g, data.x, data.y);
            g->SetGraphData(data.rows);
            // Just the upper pair has a mode that shows observed and modelled values together. In
            // that mode the quantity decides the style: 2 for quantity 1 and 3 otherwise; in other
            // modes each curve gets style 1.
            const bool paired = pair == 0 && Combo_display_mode[0]->currentIndex() == 1;
            for (std::size_t s = 0; s < data.series.size(); ++s) {
                const occam::ProfileRow& r = data.series[s];
                // Observed values as points next to the modelled line of the
                // same frequency, in the same colour.
                const int style = !paired ? 1 : (r.quantity == 1 ? 2 : 3);
                // Series count from 1 in the graph and from 0 in the list, hence s + 1.
                g->SetSeriesStyle(1, static_cast<int>(s) + 1, frequency_colour(r.frequency, nf),
                                  QString(), 0, 1, style);
            }
            g->Redraw();
        }
    }
    // Comes last, because the station lines are fitted to the vertical ranges of the graphs just
    // drawn.
    display_current_station();
}

// Draws both misfit pictures from one layout, which stays in misfit_layout_ for the mouse
// handlers. A layout that no longer fitted the pictures would make a click pick the wrong site, so
// a resize has to come through here. The colours are those last set by draw_model_picture.
void Form_occam_inversion::display_response_errors() {
    const QSize size = Picture_res_error->size();
    const int caption = misfit_caption_height(font());
    // The area starts below the caption and leaves a margin of 2 pixels. A picture of 300 by 200
    // with a caption of 16 gives an area 296 wide and 182 high, ending at 298 and 198.
    misfit_layout_ =
        occam::misfit_layout(response_.offsets, static_cast<int>(response_.frequencies.size()), 2,
                             caption, size.width() - 4, size.height() - caption - 2);
    for (int kind = 1; kind <= 2; ++kind) {
        outside::PictureBox* pic = kind == 1 ? Picture_res_error : Picture_phase_error;
        const QString title = kind == 1 ? QStringLiteral("Resistivity misfit, frequency upwards")
                                        : QStringLiteral("Phase misfit, frequency upwards");
        const QImage image =
            draw_misfit_picture(occam::misfit_boxes(response_, kind, misfit_layout_), palette_,
                                pic->size(), title, font());
        pic->Cls();
        pic->PaintPicture(image, 0, 0);
    }
}

// ---- handlers ------------------------------------------------------------------------------

void Form_occam_inversion::Combo_iteration_Click() {
    // Passes the choice to the scroll bar, whose signal runs HScroll_iteration_Change and does the
    // drawing. Choosing the entry already shown leaves the value unchanged and draws nothing.
    current_iteration = Combo_iteration->currentIndex() + 1;
    HScroll_iteration->setValue(current_iteration);
}

void Form_occam_inversion::HScroll_iteration_Change() {
    current_iteration = HScroll_iteration->value();
    // Brings the list in line with the bar. Setting the index from code does not emit activated,
    // so the two handlers do not call each other in a circle.
    Combo_iteration->setCurrentIndex(current_iteration - 1);
    display_current_iterate();
}

void Form_occam_inversion::Command_display_response_Click() {
    // The caption of the button is the record of which view is in front, so it has to be changed
    // together with the page. Translating or rewording it means changing this test too.
    if (Command_display_response->text() == QLatin1String("Response")) {
        // The page is switched before drawing, because apply_limits widens the tick steps just for
        // graphs that are visible.
        upper_stack_->setCurrentWidget(Frame_response);
        Command_display_response->setText(QStringLiteral("Iterations"));
        if (!response_path.isEmpty()) {
            // Loaded while hidden: drawn again at the size shown.
            display_response_errors();
            display_response_profiles();
        }
        // Loads the response when there is none yet and returns at once when it was drawn above.
        display_current_response();
    } else {
        upper_stack_->setCurrentIndex(0);
        Command_display_response->setText(QStringLiteral("Response"));
    }
}

// Goes through closeEvent, so the button is refused too while grids are being written.
void Form_occam_inversion::Command_done_Click() { close(); }

// An accepted close would delete the window while the second thread still reads run_ through a
// reference and Command_write_grid_Click is waiting in its loop.
void Form_occam_inversion::closeEvent(QCloseEvent* event) {
    if (writing_grids_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Writes the grids on a second thread while this method waits and keeps the window painting. The
// data fit table follows on the GUI thread, as it may need a response to be loaded first, and one
// message sums up both parts.
void Form_occam_inversion::Command_write_grid_Click() {
    // The iteration shown, when its values are loaded.
    const int i = current_iteration;
    // values_ may be used just when it was read without an error from the file of the current
    // iteration. Otherwise an empty name and an empty list are passed on.
    const bool loaded = run_.history.has(i) && !shown_iteration_file.isEmpty() &&
                        shown_iteration_file == run_.history.iteration_file[i] &&
                        values_note_.isEmpty();
    const QString iteration_file = loaded ? shown_iteration_file : QString();
    // Copied for the other thread, as is the depth text below, which has to be read here because
    // widgets belong to the GUI thread.
    const std::vector<double> values = loaded ? values_ : std::vector<double>{};
    const QString max_depth = Text_max_depth->text();

    // The smoothing of large grids takes a while: the writing runs beside
    // the window, which keeps painting (user input excluded) and shows the
    // file being written.
    Command_write_grid->setEnabled(false);
    // Makes closeEvent refuse until the job has finished; it stays set for the whole wait below.
    writing_grids_ = true;
    outside::set_busy_pointer(true);
    // The second thread reads the run through this reference and not a copy, so run_ must not be
    // changed or replaced until the job is done.
    const occam::OccamRun& run = run_;
    // Called on the writing thread. It builds the text there and queues the change of the label to
    // the GUI thread, which is the one allowed to touch widgets.
    auto progress = [this](const QString& path, int number, int count) {
        const QString text = QStringLiteral("Writing %1 (%2 of %3)")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(number)
                                 .arg(count);
        QMetaObject::invokeMethod(
            this, [this, text] { set_status(4, text); }, Qt::QueuedConnection);
    };
    // The async policy is needed: a deferred job would not start by itself, wait_for would not
    // report it as ready, and the loop below would not end.
    std::future<occam::GridWriteReport> job =
        std::async(std::launch::async, [&run, iteration_file, values, max_depth, progress] {
            return occam::write_result_grids(run, iteration_file, values, max_depth, progress);
        });
    // Asks without waiting and then handles events for a short time, which lets the window paint
    // and the queued progress texts arrive.
    while (job.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        outside::pause_with_events(30);
    const occam::GridWriteReport grids = job.get();
    outside::process_events();  // the last progress text
    // Cleared after the events are handled, or a late progress text would reappear in the panel.
    set_status(4, QString());
    outside::set_busy_pointer(false);
    writing_grids_ = false;
    Command_write_grid->setEnabled(true);
    // When the writing was stopped, the table is not attempted and just the messages are shown.
    if (grids.stopped) {
        outside::show_messages(grids.messages);
        return;
    }

    // The table of the data fit, from the response of the iteration shown.
    display_current_response();
    // Loading can fail, in which case display_current_response has shown its own message and the
    // table is given a null pointer. The number is compared as well, so that a response of another
    // iteration is not used.
    const bool have_response = !response_path.isEmpty() && response_iteration == i;
    const occam::GridWriteReport table =
        occam::write_data_fit_table(run_, iteration_file, have_response ? &response_ : nullptr);

    const QStringList problems = grids.messages + table.messages;
    if (grids.all_written() && table.all_written()) {
        outside::show_messages(problems);  // notes only
        outside::message_box(QStringLiteral("Grid file has been written"), outside::vbOKOnly);
        return;
    }
    // Counts the grids and the table together: 7 written and 1 failed are reported as "7 of 8".
    const int written = grids.files_written + table.files_written;
    const int failed = grids.files_failed + table.files_failed;
    outside::message_box(problems.join(QStringLiteral("\n")) +
                             QStringLiteral("\n\n%1 of %2 files were written into ")
                                 .arg(written)
                                 .arg(written + failed) +
                             run_.product_folder(),
                         outside::vbOKOnly);
}

// The common route for a choice of station: clicks on a profile point or a misfit picture set the
// bar and arrive here.
void Form_occam_inversion::HScroll_station_Change() {
    current_station = HScroll_station->value();
    display_current_station();
}

void Form_occam_inversion::wdGraph_occam_CursorMoved(int index, long outside_plot, float x,
                                                     float y) {
    static const char* const names[3] = {"RMS error", "Roughness", "Lagrange Multiplier"};
    // The index is held within 0 to 2 so that it cannot reach outside the list of names.
    set_status(1, QString::fromLatin1(names[std::clamp(index, 0, 2)]));
    set_status(2, outside_plot ? QString() : format(x, "0"));
    set_status(3, outside_plot ? QString() : format(y, "0.00"));
}

void Form_occam_inversion::response_graph_CursorMoved(bool phase, long outside_plot, float x,
                                                      float y) {
    set_status(1, phase ? QStringLiteral("Phase") : QStringLiteral("Resistivity"));
    // Outside the plot area the coordinates mean nothing, so both panels are emptied.
    set_status(2, outside_plot ? QString() : format(x, "0.0"));
    set_status(3, outside_plot ? QString() : format(y, "0.00"));
}

// Puts the four profile graphs back into their cells. Adding a widget that is already in the
// layout takes it out of its old place first, so the enlarged one gives up its span over the grid.
// -1 means that no graph is enlarged.
void Form_occam_inversion::restore_enlarged_graph() {
    if (enlarged_index_ < 0) return;
    for (int i = 0; i < 2; ++i) {
        profile_grid_->addWidget(wdGraph_res[i], i, 0);
        profile_grid_->addWidget(wdGraph_phase[i], i, 1);
        wdGraph_res[i]->show();
        wdGraph_phase[i]->show();
    }
    enlarged_index_ = -1;
    graph_enlarged = false;
}

// Switches between four graphs and the clicked one alone. In the enlarged state the others are
// hidden, so the next click comes from the large graph and restores the rest.
void Form_occam_inversion::response_graph_GraphClicked(bool phase, int index) {
    if (index != 0 && index != 1) return;
    // Numbers the four graphs: resistivity 0 and 1, phase 2 and 3, so the lower phase graph is 3.
    const int slot = index + (phase ? 2 : 0);
    outside::GraphControl* g = phase ? wdGraph_phase[index] : wdGraph_res[index];
    if (graph_enlarged) {
        restore_enlarged_graph();
    } else {
        for (int i = 0; i < 2; ++i)
            for (outside::GraphControl* other : {wdGraph_res[i], wdGraph_phase[i]})
                if (other != g) other->hide();
        // Spans both rows and both columns of the grid, whose other graphs have just been hidden.
        profile_grid_->addWidget(g, 0, 0, 2, 2);
        enlarged_index_ = slot;
        graph_enlarged = true;
    }
    g->raise();
    g->Redraw();
}

// Picks the station whose point was clicked on a profile graph; the point number counts from 1 and
// is used as the site number.
void Form_occam_inversion::response_graph_PointClicked(int index, int point) {
    if (index != 0 && index != 1) return;
    // A point that names no site changes nothing.
    if (point < 1 || point > static_cast<int>(response_.site_names.size())) return;
    HScroll_station->setValue(point);
}

void Form_occam_inversion::Picture_model_MouseMove(double x_twips, double y_twips) {
    // No usable mapping has been stored until a section has been drawn, so there is no position to
    // report.
    if (!mapping_.valid()) return;
    const double p = mapping_.position_at(to_px(x_twips));
    const double z = mapping_.depth_at(to_px(y_twips));
    set_status(1, QStringLiteral("Resistivity model"));
    set_status(2, format(p, "0.0"));
    set_status(3, format(z, "0.00"));
}

void Form_occam_inversion::Picture_model_MouseDown(double x_twips, double y_twips) {
    if (!mapping_.valid()) return;
    Picture_model_MouseMove(x_twips, y_twips);
    // Written first, so a click that hits no block, or a picture without a section, leaves "NA" in
    // the panel.
    set_status(4, QStringLiteral("NA"));
    // With a note set, section_ may still hold the blocks of an earlier drawing, which must not be
    // reported for an empty picture.
    if (!section_note_.isEmpty()) return;
    const double p = mapping_.position_at(to_px(x_twips));
    const double z = mapping_.depth_at(to_px(y_twips));
    if (const occam::SectionBlock* b = occam::block_at(section_, p, z))
        set_status(4, occam::model_value_text(b->value));
}

// Shows the distance and frequency under the pointer by reversing the layout that
// display_response_errors stored.
void Form_occam_inversion::misfit_MouseMove(bool phase, double x_twips, double y_twips) {
    if (!misfit_layout_.valid()) return;
    const int f = misfit_layout_.frequency_at(to_px(y_twips));
    set_status(1, phase ? QStringLiteral("Phase error") : QStringLiteral("Resistivity error"));
    set_status(2, format(misfit_layout_.distance_at(to_px(x_twips)), "0.0"));
    QString frequency = format(f, "0");
    // Row numbers count from 1. Row 3 at 10 Hz reads "3 (1.000E+01 Hz)"; a row outside the list
    // shows its number alone.
    if (f >= 1 && f <= static_cast<int>(response_.frequencies.size()))
        frequency += QStringLiteral(" (") +
                     base::format_number(response_.frequencies[static_cast<std::size_t>(f - 1)],
                                         QStringLiteral("0.000E+00")) +
                     QStringLiteral(" Hz)");
    set_status(3, frequency);
}

// Picks the site nearest to the clicked distance; the height of the click plays no part. Setting
// the bar redraws the station through HScroll_station_Change, and a result of 0 changes nothing.
void Form_occam_inversion::misfit_MouseDown(double x_twips, double) {
    if (response_path.isEmpty() || response_iteration < 0 || !misfit_layout_.valid()) return;
    const int site =
        occam::nearest_site(response_.offsets, misfit_layout_.distance_at(to_px(x_twips)));
    if (site > 0) HScroll_station->setValue(site);
}

}  // namespace occam
