/*
 * Builds the main window in code: the opening picture, the display area of split panels and
 * graphs, the output panel and the menus, all set out in twips and turned into pixels by px. The
 * constructor lays everything out at the design size and only then hands the client widget to
 * wdReSizer, which takes that layout as its reference. Resizes, file-list clicks and the wish to
 * close go out as signals for other code to act on. Closing ends in Form_main_Unload unless a
 * receiver cancels it.
 */
#include "gui/frame/form_main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/frame/startup.h"
#include "outside/colors.h"
#include "outside/dir_list_box.h"
#include "outside/file_utility.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/services.h"
#include "outside/splitter.h"

namespace frame {

namespace {

// Does not own the window. It is null until a constructor has finished and again after the
// registered window is destroyed, so callers of main_form must allow for null.
Form_main* g_main_form = nullptr;

// The design size of the client area, in twips.
constexpr int kClientWidth = 14040;
// The menu bar is not counted in; the constructor adds its height when it sizes the window.
constexpr int kClientHeight = 11160;

int px(double twips) { return outside::twips_to_pixels(twips); }

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// A check box whose caption stands at the left of the box.
QCheckBox* left_check(const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    // The mirrored layout puts the indicator at the right of the caption; the caption's text stays
    // as given.
    c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

QComboBox* editable_combo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    // Without this, Enter would add typed text to the list. So the list holds just what the
    // program put there, while the edit field may hold something else.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QComboBox* dropdown_list(QWidget* parent) { return new QComboBox(parent); }

// The design values every graph of the window shares, and its axis types.
outside::GraphControl* make_graph(QWidget* parent, int index, int x_type, int y_type,
                                  double x_cutoff) {
    // In each pair of graphs the first has y type 1 and the second 0. The profile pair passes x
    // type 0 and a cutoff of 0; the station and raw-data pairs pass 1 and 0.001.
    auto* g = new outside::GraphControl(parent, index);
    g->charttype = 1;
    g->displayaxes = false;
    g->plotpoints = true;
    g->backcolor = outside::rgb(255, 255, 255);
    g->markersize = 35;
    g->datanull = -1e32;
    g->dozoom = false;
    // clear_survey_pictures puts the same value back into all four limits, so a change here
    // belongs there too.
    g->xaxismin = g->xaxismax = g->yaxismin = g->yaxismax = static_cast<float>(outside::kAutoLimit);
    g->xaxiscutoff = x_cutoff;
    g->setXAxisType(x_type);
    g->setYAxisType(y_type);
    return g;
}

}  // namespace

QPixmap check_picture(bool ticked) {
    // The same side as place gives PicChecked and PicUnchecked, so the picture fits its label
    // without scaling.
    const int s = px(285);
    QPixmap pm(s, s);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    // With s = 19 the outline runs from 2 to 16, which leaves a margin of two pixels on every
    // side.
    p.drawRect(2, 2, s - 5, s - 5);
    if (ticked) {
        p.setPen(QPen(Qt::black, 2));
        // Two strokes that meet at the low point of the tick: with s = 19, from (5, 9) down to (8,
        // 13) and then up to (14, 5).
        p.drawLine(5, s / 2, s / 2 - 1, s - 6);
        p.drawLine(s / 2 - 1, s - 6, s - 5, 5);
    }
    return pm;
}

// ---- Panel --------------------------------------------------------------------

// Picture boxes are opaque: a panel hides what lies beneath it.
Panel::Panel(QWidget* parent) : QFrame(parent) { setAutoFillBackground(true); }

void Panel::resizeEvent(QResizeEvent* e) {
    // The panel already has its new size when Resize goes out, so a receiver can place the
    // controls by width() and height().
    QFrame::resizeEvent(e);
    emit Resize();
}

// ---- Form_main ----------------------------------------------------------------

Form_main* main_form() { return g_main_form; }

Form_main::Form_main(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form_main"));
    setWindowTitle(QStringLiteral("Pelorin"));
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // The design size, so that the resizer's reference is the design layout.
    client->resize(px(kClientWidth), px(kClientHeight));

    // Made first among the client's children, so it lies lowest: the version label, the display
    // area and the output panel cover it where they are shown.
    Picture_open = new QLabel(client);
    Picture_open->setObjectName(QStringLiteral("Picture_open"));
    Picture_open->setFrameShape(QFrame::Box);
    Picture_open->setScaledContents(true);
    place(Picture_open, 0, 0, kClientWidth, kClientHeight);

    Label_version = new QLabel(QStringLiteral("version"), client);
    Label_version->setObjectName(QStringLiteral("Label_version"));
    Label_version->setAttribute(Qt::WA_TranslucentBackground);
    QFont vf(QStringLiteral("Times New Roman"));
    vf.setPointSizeF(14.5);
    vf.setBold(true);
    Label_version->setFont(vf);
    place(Label_version, 7140, 8670, 5175, 345);
    // The design width was made for the old font; a wider substitute font
    // must not cut the version text.
    const QString expected = QStringLiteral("Pelorin Version ") +
                             make_version_text(outside::version_major(), outside::version_minor());
    // Measured with the font set above, so the font must come first. The label is only ever
    // widened here: if it is 345 pixels wide, a need of 360 makes it 360 and a need of 300 leaves
    // it alone.
    const int needed = Label_version->fontMetrics().horizontalAdvance(expected) + px(120);
    if (needed > Label_version->width()) Label_version->resize(needed, Label_version->height());

    PicChecked = new QLabel(client);
    PicChecked->setObjectName(QStringLiteral("PicChecked"));
    PicChecked->setPixmap(check_picture(true));
    place(PicChecked, 0, 0, 285, 285);
    PicChecked->hide();
    PicUnchecked = new QLabel(client);
    PicUnchecked->setObjectName(QStringLiteral("PicUnchecked"));
    PicUnchecked->setPixmap(check_picture(false));
    place(PicUnchecked, 300, 0, 285, 285);
    PicUnchecked->hide();

    // Single shot, so one start gives at most one timeout, after 100 ms. Starting it again while
    // it waits begins the wait anew, which lets a quick run of starts end in a single timeout.
    Timer_resizer = new QTimer(this);
    Timer_resizer->setObjectName(QStringLiteral("Timer_resizer"));
    Timer_resizer->setInterval(100);
    Timer_resizer->setSingleShot(true);

    // The output panel comes after the display area so that it stands higher in the stacking order
    // and can cover it. The menus must be there before the window is sized below, where the height
    // of their bar is added.
    build_display_area();
    build_output_panel();
    build_menus();

    // Comes after the builders, so that the widgets below client already stand at their design
    // places when the resizer gets them.
    wdReSizer.setWindow(client);
    // The display area's panels place their own controls when they change
    // size; scaling those from a stale capture would undo that placing.
    wdReSizer.LeaveChildrenAlone(Frame_display);
    resize(px(kClientWidth), px(kClientHeight) + menuBar()->sizeHint().height());
    // Set last, so that main_form does not hand out a window still being built. If there are
    // several windows, it gives the one built last.
    g_main_form = this;
}

Form_main::~Form_main() {
    // Another window may have registered since: destroying an older one must leave the newer
    // pointer in place.
    if (g_main_form == this) g_main_form = nullptr;
}

void Form_main::build_display_area() {
    Frame_display = new QFrame(client);
    Frame_display->setObjectName(QStringLiteral("Frame_display"));
    place(Frame_display, 0, 0, kClientWidth, kClientHeight);
    Frame_display->hide();
    // Keeps the outer splitter filling Frame_display at whatever size the frame is given.
    auto* fill = new QVBoxLayout(Frame_display);
    fill->setContentsMargins(0, 0, 0, 0);

    // Two nested splitters: this one divides the profile panel from Splitter_map, which in turn
    // divides the station panel from the plan-map group.
    Splitter_profile = new outside::Splitter(2, 100, 0.45, Frame_display);
    Splitter_profile->setObjectName(QStringLiteral("Splitter_profile"));
    fill->addWidget(Splitter_profile);
    Picture_profile = new Panel;
    Picture_profile->setObjectName(QStringLiteral("Picture_profile"));
    Splitter_map = new outside::Splitter(1, 100, 0.4);
    Splitter_map->setObjectName(QStringLiteral("Splitter_map"));
    Splitter_profile->setPanes(Picture_profile, Splitter_map);
    Picture_station = new Panel;
    Picture_station->setObjectName(QStringLiteral("Picture_station"));
    Picture_plan_group = new Panel;
    Picture_plan_group->setObjectName(QStringLiteral("Picture_plan_group"));
    Splitter_map->setPanes(Picture_station, Picture_plan_group);

    // Profile area: two profile graphs and the selection panel.
    wdgraph_Profile[0] = make_graph(Picture_profile, 0, 0, 1, 0.0);
    wdgraph_Profile[1] = make_graph(Picture_profile, 1, 0, 0, 0.0);
    wdgraph_Profile[0]->setObjectName(QStringLiteral("wdgraph_Profile_0"));
    wdgraph_Profile[1]->setObjectName(QStringLiteral("wdgraph_Profile_1"));
    // Made after the two profile graphs, so where they overlap this opaque panel lies on top.
    Picture_stats = new Panel(Picture_profile);
    Picture_stats->setObjectName(QStringLiteral("Picture_stats"));
    place(Picture_stats, 0, 30, 2415, 4800);

    // The position in this table is the index into stats_labels, so 4 is Line and 9 is Static.
    // Code that places the labels by index depends on the order.
    const char* labels[10] = {"Type",    "Data", "Dipole", "Coords", "Line",
                              "Station", "Freq", "File",   "Event",  "Static"};
    for (int i = 0; i < 10; ++i)
        stats_labels[i] = new QLabel(QString::fromLatin1(labels[i]), Picture_stats);

    Combo_reference_type = editable_combo(Picture_stats);
    Combo_data_type = editable_combo(Picture_stats);
    Combo_dipole = editable_combo(Picture_stats);
    Combo_coords = editable_combo(Picture_stats);
    Combo_coords->addItems({QStringLiteral("Local"), QStringLiteral("Map")});
    // Filling an empty combo box selects its first entry, which would show Local as if it had been
    // chosen; -1 leaves the box blank.
    Combo_coords->setCurrentIndex(-1);
    Combo_line = editable_combo(Picture_stats);
    Text_sample_station = new QLineEdit(Picture_stats);
    Text_frequency = new QLineEdit(Picture_stats);
    Text_file = new QLineEdit(Picture_stats);
    Text_event = new QLineEdit(Picture_stats);
    Text_static = new QLineEdit(Picture_stats);
    Text_static->setToolTip(QStringLiteral(
        "Enter a positive value to scale the resistivity for this station to compensate for the "
        "effects of a localised conductor"));
    // Index 0 is the data as a whole, 1 the resistivity and 2 the phase. The tips follow the same
    // order, and so does Check_use_average further down.
    const char* merged[3] = {"Use Data", "Use Res", "Use Phase"};
    const char* merged_tips[3] = {
        "Use this check box to toggle the merged data on or off for this station",
        "Use this check box to toggle the merged resistivity data on or off for this station",
        "Use this check box to toggle the merged phase data on or off for this station"};
    for (int i = 0; i < 3; ++i) {
        Check_use_merged[i] = left_check(QString::fromLatin1(merged[i]), Picture_stats);
        Check_use_merged[i]->setToolTip(QString::fromLatin1(merged_tips[i]));
    }
    Check_hide_masked_data = left_check(QStringLiteral("Hide"), Picture_stats);
    Check_fixed_scale = left_check(QStringLiteral("Scale"), Picture_stats);
    // Starts on. blank_survey_controls does not touch it, so the user's choice outlasts a
    // blanking.
    Check_fixed_scale->setChecked(true);
    HScroll_repeat = new QScrollBar(Qt::Horizontal, Picture_stats);

    // Station panel.
    Label_station = new QLabel(Picture_station);
    Label_station_graph = new QLabel(Picture_station);
    Command_invert = new QPushButton(QStringLiteral("Invert"), Picture_station);
    wdgraph_station[0] = make_graph(Picture_station, 0, 1, 1, 0.001);
    wdgraph_station[1] = make_graph(Picture_station, 1, 1, 0, 0.001);
    wdgraph_station[0]->setObjectName(QStringLiteral("wdgraph_station_0"));
    wdgraph_station[1]->setObjectName(QStringLiteral("wdgraph_station_1"));
    Check_multi_station = new QCheckBox(QStringLiteral("Multi Station"), Picture_station);
    Check_multi_station->setToolTip(
        QStringLiteral("Turn this on to display the reduced data for neighbouring stations"));
    Check_multi_all = left_check(QStringLiteral("All"), Picture_station);
    Check_multi_all->setToolTip(
        QStringLiteral("Turn this checkbox on to display all stations for the current line"));
    Text_multi_count = new QLineEdit(QStringLiteral("2"), Picture_station);
    Text_multi_count->setToolTip(QStringLiteral(
        "Enter the number of stations on either side of the current one which are to be "
        "displayed in the graphs"));
    Combo_multi_side = dropdown_list(Picture_station);
    Combo_multi_side->addItems(
        {QStringLiteral("Both"), QStringLiteral("Before"), QStringLiteral("After")});
    // No side is selected at first, so currentIndex gives -1 and not the 0 of Both until one is
    // picked.
    Combo_multi_side->setCurrentIndex(-1);
    Combo_multi_side->setToolTip(
        QStringLiteral("Select which side of the current station to display multiple readings"));

    // Plan-map group: the site map, the raw-data panel over it, the status bar.
    Picture_plan = new Panel(Picture_plan_group);
    Picture_plan->setObjectName(QStringLiteral("Picture_plan"));
    Picture_site_map = new outside::PictureBox(Picture_plan);
    Picture_site_map->setObjectName(QStringLiteral("Picture_site_map"));
    Picture_site_map->setBackColor(outside::packed_from_color(palette().color(QPalette::Window)));
    Picture_site_map->setDrawWidth(3);
    HScroll_x_centre = new QScrollBar(Qt::Horizontal, Picture_plan);
    // The two centre bars run evenly to both sides of 0, and so does the scale bar with its range
    // of -5 to 5; 0 is the position that blank_survey_controls returns them to.
    HScroll_x_centre->setRange(-10, 10);
    VScroll_y_centre = new QScrollBar(Qt::Vertical, Picture_plan);
    VScroll_y_centre->setRange(-10, 10);
    VScroll_scale = new QScrollBar(Qt::Vertical, Picture_plan);
    VScroll_scale->setRange(-5, 5);
    Status_site_map = new QStatusBar(Picture_plan_group);
    Status_site_map->setObjectName(QStringLiteral("Status_site_map"));
    Status_site_map->setSizeGripEnabled(false);
    for (size_t i = 0; i < Status_site_map_panels.size(); ++i) {
        Status_site_map_panels[i] = new QLabel(Status_site_map);
        Status_site_map_panels[i]->setMinimumWidth(px(i == 0 ? 1100 : 1000));
        // The panel at index 3 has the stretch and takes the room left over; the others keep to
        // what they need, at least 1100 twips for the first and 1000 for the rest.
        Status_site_map->addWidget(Status_site_map_panels[i], i == 3 ? 1 : 0);
    }

    // Made after the map panel and so on top of it when visible. Hiding it brings the map back,
    // which blank_survey_controls and clear_survey_pictures both do.
    Picture_raw_data = new Panel(Picture_plan_group);
    Picture_raw_data->setObjectName(QStringLiteral("Picture_raw_data"));
    Label_raw = new QLabel(Picture_raw_data);
    Label_raw_graph = new QLabel(Picture_raw_data);
    Command_show_plan = new QPushButton(QStringLiteral("Plan"), Picture_raw_data);
    wdgraph_raw_data[0] = make_graph(Picture_raw_data, 0, 1, 1, 0.001);
    wdgraph_raw_data[1] = make_graph(Picture_raw_data, 1, 1, 0, 0.001);
    wdgraph_raw_data[0]->setObjectName(QStringLiteral("wdgraph_raw_data_0"));
    wdgraph_raw_data[1]->setObjectName(QStringLiteral("wdgraph_raw_data_1"));

    Picture_repeats = new Panel(Picture_raw_data);
    Picture_repeats->setObjectName(QStringLiteral("Picture_repeats"));
    Label_scan_rate = new QLabel(QStringLiteral("Scan (Hz)"), Picture_repeats);
    Combo_scan_rate = editable_combo(Picture_repeats);
    const char* average[3] = {"Use Data", "Use Res", "Use Phase"};
    const char* average_tips[3] = {
        "Use this check box to toggle the averaged data on or off for this station and scan rate",
        "Use this check box to toggle the averaged resistivity data on or off for this station "
        "and scan rate",
        "Use this check box to toggle the averaged phase data on or off for this station and "
        "scan rate"};
    for (int i = 0; i < 3; ++i) {
        Check_use_average[i] = left_check(QString::fromLatin1(average[i]), Picture_repeats);
        Check_use_average[i]->setToolTip(QString::fromLatin1(average_tips[i]));
    }
    Grid_repeats = new QTableWidget(Picture_repeats);
    Grid_repeats->setToolTip(
        QStringLiteral("Use these check boxes to toggle individual repeat readings on or off"));
    Grid_repeats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Label_outliers = new QLabel(QStringLiteral("Outliers"), Picture_repeats);
    Text_outliers = new QLineEdit(QStringLiteral("2"), Picture_repeats);
    Text_outliers->setToolTip(
        QStringLiteral("Enter the number of values to clip from the extremes of the data range"));
    // The order differs from the check boxes above: here 0 is Res, 1 is Phase and 2 is All. The
    // buttons share a parent, so Qt keeps just one of them on.
    const char* options[3] = {"Res", "Phase", "All"};
    for (int i = 0; i < 3; ++i)
        Option_outlier[i] = new QRadioButton(QString::fromLatin1(options[i]), Picture_repeats);
    Option_outlier[2]->setChecked(true);
    const char* outliers[3] = {"Top", "Bottom", "Both"};
    const char* outlier_tips[3] = {"Remove outliers at top of range",
                                   "Remove outliers at bottom of range",
                                   "Remove outliers at both ends of range"};
    for (int i = 0; i < 3; ++i) {
        Command_outliers[i] = new QPushButton(QString::fromLatin1(outliers[i]), Picture_repeats);
        Command_outliers[i]->setToolTip(QString::fromLatin1(outlier_tips[i]));
    }
    // Captions and tips run in parallel and give each button its index: 0 to 2 clear by frequency,
    // 3 to 5 reset masks by frequency, 6 resets all masks and 7 switches off negative phases.
    // Reordering one table means reordering the other and any code that goes by index.
    const char* clear[8] = {"f <=", "f >=", "f =", "R <=", "R >=", "R =", "Reset All", "Phz < 0"};
    const char* clear_tips[8] = {
        "Clear all data less than or equal to the current frequency",
        "Clear all data greater than or equal to the current frequency",
        "Clear all data equal to the current frequency",
        "Reset all mask flags for data less than or equal to the current frequency",
        "Reset all mask flags for data greater than or equal to the current frequency",
        "Reset all mask flags for data equal to the current frequency",
        "Reset all Data masking flags",
        "Switch off all negative phases"};
    for (int i = 0; i < 8; ++i) {
        Command_clear_frequencies[i] =
            new QPushButton(QString::fromLatin1(clear[i]), Picture_repeats);
        Command_clear_frequencies[i]->setToolTip(QString::fromLatin1(clear_tips[i]));
    }
    // Has to stay at the end, because it touches controls made all through this function and would
    // otherwise use pointers not yet set.
    blank_survey_controls();
}

void Form_main::blank_survey_controls() {
    // Emptied before it is filled, so that repeated calls do not double the three entries. Signals
    // are not blocked in this function: code connected to these controls runs while those further
    // down still hold old values.
    Combo_reference_type->clear();
    Combo_reference_type->addItems({QStringLiteral("Not Remote Ref"), QStringLiteral("Remote Ref"),
                                    QStringLiteral("Cross Ref")});
    Combo_reference_type->setCurrentIndex(-1);
    // The edit field has a text of its own, possibly typed by the user, so it is cleared as well
    // as the selection.
    Combo_reference_type->clearEditText();
    // Combo_coords is left out because its two entries are fixed; these four lists are emptied and
    // have to be filled again.
    for (QComboBox* list : {Combo_data_type, Combo_dipole, Combo_line, Combo_scan_rate}) {
        list->clear();
        list->clearEditText();
    }
    for (QLineEdit* box : {Text_sample_station, Text_frequency, Text_file, Text_event, Text_static})
        box->clear();
    for (QCheckBox* box : Check_use_merged) box->setChecked(false);
    for (QCheckBox* box : Check_use_average) box->setChecked(false);
    // The range leaves 1 as the single position, so an old value such as 5 is pulled back to 1.
    HScroll_repeat->setRange(1, 1);
    HScroll_repeat->setValue(1);
    HScroll_repeat->setEnabled(true);
    for (QScrollBar* bar : {HScroll_x_centre, VScroll_y_centre, VScroll_scale}) bar->setValue(0);

    Label_station->setText(QStringLiteral("Station"));
    Label_station_graph->clear();
    Label_raw->setText(QStringLiteral("raw"));
    Label_raw_graph->clear();
    Grid_repeats->clear();
    // QTableWidget::clear drops cells and headers but keeps the grid's size, so the rows and
    // columns are taken away separately.
    Grid_repeats->setRowCount(0);
    Grid_repeats->setColumnCount(0);
    for (QLabel* panel : Status_site_map_panels) panel->clear();
    Picture_raw_data->hide();
}

void Form_main::clear_survey_pictures() {
    // Drawn empty, on axes of their own: a graph only cleared would still
    // show its last picture, and its limits are those of the last data.
    constexpr auto automatic = static_cast<float>(outside::kAutoLimit);
    // Three pairs, so six graphs in all. A new pair of graphs has to be added to this list, or it
    // would keep its old picture.
    for (const auto& pair : {wdgraph_Profile, wdgraph_station, wdgraph_raw_data})
        for (outside::GraphControl* g : pair) {
            g->ClearGraph();
            g->xaxismin = g->xaxismax = g->yaxismin = g->yaxismax = automatic;
            // Comes last, so that the empty picture is drawn with the data gone and the limits
            // already automatic.
            g->Redraw();
        }
    Picture_site_map->Cls();
    Picture_raw_data->hide();
}

void Form_main::build_output_panel() {
    Frame_store = new QFrame(client);
    Frame_store->setObjectName(QStringLiteral("Frame_store"));
    // Opaque: laid over the display area, it hides it.
    Frame_store->setAutoFillBackground(true);
    // Outside the visible client area until the Output menu brings it in.
    place(Frame_store, kClientWidth + 600, 0, kClientWidth, kClientHeight);
    // Hidden as well as placed outside, so bringing the panel into view takes both a move and a
    // show.
    Frame_store->hide();

    Frame_outputvariable = new QFrame(Frame_store);
    Frame_outputvariable->setObjectName(QStringLiteral("Frame_outputvariable"));
    place(Frame_outputvariable, 240, 240, 5400, 3000);
    const QStringList referenced = {QStringLiteral("Not Remote Referenced"),
                                    QStringLiteral("Remote Referenced"),
                                    QStringLiteral("Cross Referenced")};
    // Sets a caption and its control in one row. The control starts 30 twips higher and is 30
    // twips taller, so both end at the same height: for a top of 240, at 525.
    auto labelled = [&](QWidget* parent, const QString& caption, QWidget* control, int top) {
        auto* l = new QLabel(caption, parent);
        place(l, 120, top, 2400, 285);
        place(control, 2640, top - 30, 2520, 315);
    };
    Combo_output_datatype = dropdown_list(Frame_outputvariable);
    Combo_output_datatype->addItems(referenced);
    labelled(Frame_outputvariable, QStringLiteral("Datatype to Output"), Combo_output_datatype,
             240);
    Combo_output_linelist = dropdown_list(Frame_outputvariable);
    // A property of the program's own, to which Qt gives no meaning: the combo box itself keeps
    // its entries in the order they are added.
    Combo_output_linelist->setProperty("sorted", true);
    labelled(Frame_outputvariable, QStringLiteral("Line to Output"), Combo_output_linelist, 840);
    Combo_output_dipole = dropdown_list(Frame_outputvariable);
    Combo_output_dipole->addItems(referenced);
    labelled(Frame_outputvariable, QStringLiteral("Dipole Length"), Combo_output_dipole, 1440);

    auto* dir_label = new QLabel(QStringLiteral("Output File Location"), Frame_store);
    place(dir_label, 6000, 240, 3600, 285);
    DirList = new outside::DirListBox(Frame_store);
    DirList->setObjectName(QStringLiteral("DirList"));
    // The current folder is read once, when the window is built.
    DirList->setPath(outside::current_folder());
    place(DirList, 6000, 600, 5400, 3600);

    Frame_rhoplus = new QFrame(Frame_store);
    Frame_rhoplus->setObjectName(QStringLiteral("Frame_rhoplus"));
    Frame_rhoplus->setFrameShape(QFrame::NoFrame);
    place(Frame_rhoplus, 240, 3480, 5400, 900);
    auto* out_label = new QLabel(QStringLiteral("Output directory"), Frame_rhoplus);
    place(out_label, 120, 120, 2400, 285);
    Text_rhoplus_output_directory = new QLineEdit(Frame_rhoplus);
    place(Text_rhoplus_output_directory, 120, 450, 5040, 315);

    auto* num_label =
        new QLabel(QStringLiteral("Number of plot points written to file"), Frame_store);
    place(num_label, 360, 4560, 3600, 285);
    Label_numout = new QLabel(Frame_store);
    Label_numout->setFrameShape(QFrame::Box);
    place(Label_numout, 4080, 4530, 1200, 315);

    // A grey line at 5040 twips and a white one right below it at 5055 look like a groove across
    // the panel.
    for (int i = 0; i < 2; ++i) {
        auto* rule = new QFrame(Frame_store);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(i == 0 ? QStringLiteral("color: #808080")
                                   : QStringLiteral("color: #ffffff"));
        place(rule, 240, 5040 + 15 * i, 11160, 15);
    }
    Command_done_output = new QPushButton(QStringLiteral("Done"), Frame_store);
    place(Command_done_output, 9960, 5280, 1440, 375);
    Command_output_data = new QPushButton(QStringLiteral("Output Data"), Frame_store);
    place(Command_output_data, 8280, 5280, 1440, 375);
}

void Form_main::build_menus() {
    QMenuBar* bar = menuBar();
    // The menu owns each action it makes; the pointers kept in the members serve to connect,
    // enable and hide them.
    auto item = [](QMenu* menu, const char* caption) {
        return menu->addAction(QString::fromLatin1(caption));
    };

    menu_file = bar->addMenu(QStringLiteral("File"));
    menu_database_file[0] = item(menu_file, "&New Database");
    menu_database_file[1] = item(menu_file, "&Open Database");
    menu_database_file[2] = item(menu_file, "&Close Database");
    menu_saveas = item(menu_file, "Save Database &As");
    sep1 = menu_file->addSeparator();
    sep1->setVisible(false);
    // Entry 0 of the file list is made here and stays, hidden while there is nothing to list.
    // Later entries come from add_menu_file_list_item.
    QAction* first = item(menu_file, "file");
    first->setVisible(false);
    connect(first, &QAction::triggered, this, [this] { emit menu_file_list_clicked(0); });
    menu_file_list.push_back(first);
    // Marks the end of the file list: new entries are inserted before this separator, which keeps
    // them above Exit and in the order they were added.
    sep_exit = menu_file->addSeparator();
    menu_exit = item(menu_file, "&Exit");

    menu_occam2d_utilities = bar->addMenu(QStringLiteral("Occam Utilities"));
    menu_occam2d_create = item(menu_occam2d_utilities, "Create Inversion");
    menu_occam2d = item(menu_occam2d_utilities, "Occam2D Results");
    menu_occam2d_topo_mask = item(menu_occam2d_utilities, "Mask mesh using topo");

    menu_edit = bar->addMenu(QStringLiteral("&Edit"));
    menu_undo = item(menu_edit, "&Undo");
    menu_undo->setEnabled(false);
    menu_rhoplus_options = item(menu_edit, "&Rhoplus inversion options");
    // Edit, Database, View Data, Select Frequencies and Output start hidden, while File, Occam
    // Utilities and Help can be seen from the start.
    set_menu_visible(menu_edit, false);

    menu_database = bar->addMenu(QStringLiteral("&Database"));
    menu_import = menu_database->addMenu(QStringLiteral("&Import"));
    menu_import_MT = item(menu_import, "MT Data");
    sep23 = menu_database->addSeparator();
    menu_view = menu_database->addMenu(QStringLiteral("View Table"));
    menu_view_table[0] = item(menu_view, "Survey Header");
    menu_view_table[1] = item(menu_view, "File Headers");
    menu_view_table[2] = item(menu_view, "Data Readings");
    sep3 = menu_database->addSeparator();
    menu_display_database = menu_database->addMenu(QStringLiteral("Display Database By"));
    const char* by[6] = {"Data File", "Line", "Station", "Frequency", "Data Type", "Event"};
    for (int i = 0; i < 6; ++i) menu_display_database_by[i] = item(menu_display_database, by[i]);
    sep4 = menu_database->addSeparator();
    menu_delete = menu_database->addMenu(QStringLiteral("Delete"));
    menu_delete_thresholds = item(menu_delete, "&Threshold Overrides");
    menu_delete_overrides = item(menu_delete, "&Reading Overrides");
    sep5 = menu_database->addSeparator();
    menu_Recalculate = menu_database->addMenu(QStringLiteral("Recalculate"));
    menu_Recalculate_merged = item(menu_Recalculate, "Merged Data");
    set_menu_visible(menu_database, false);

    menu_view_data = bar->addMenu(QStringLiteral("&View Data"));
    set_menu_visible(menu_view_data, false);
    // An action placed straight on the bar, not a menu, so it is shown and hidden with its own
    // setVisible and not through set_menu_visible.
    menu_thresholds = bar->addAction(QStringLiteral("&Select Frequencies"));
    menu_thresholds->setVisible(false);

    menu_output = bar->addMenu(QStringLiteral("&Output"));
    menu_output_data[0] = item(menu_output, "Rhoplus");
    menu_output_data[1] = item(menu_output, "Zonge");
    set_menu_visible(menu_output, false);

    menu_help = bar->addMenu(QStringLiteral("&Help"));
    menu_about = item(menu_help, "&About Pelorin");
    menu_find_file = item(menu_help, "Find File in Path");
    menu_whats_new = item(menu_help, "&What's New");
}

QAction* Form_main::add_menu_file_list_item() {
    // Taken before the entry is added, so it is the new entry's own position: with one entry in
    // the list the new one gets 1. The click handler keeps this number for good, which stays right
    // only while entries are removed from the end.
    const int index = static_cast<int>(menu_file_list.size());
    auto* a = new QAction(this);
    menu_file->insertAction(sep_exit, a);
    connect(a, &QAction::triggered, this, [this, index] { emit menu_file_list_clicked(index); });
    menu_file_list.push_back(a);
    // The entry has no caption yet; the caller has to set one.
    return a;
}

void Form_main::remove_last_menu_file_list_item() {
    // The entry made in build_menus stays, so the list does not become empty here and a call with
    // one entry left does nothing.
    if (menu_file_list.size() <= 1) return;
    QAction* a = menu_file_list.back();
    menu_file_list.pop_back();
    menu_file->removeAction(a);
    // Removing an action from a menu does not free it. It has left the vector and the menu by now,
    // so neither keeps a pointer to it.
    delete a;
}

void Form_main::set_menu_visible(QMenu* menu, bool visible) {
    // A menu's title in the bar belongs to its menuAction. Calling setVisible on the QMenu itself
    // would open or close the drop-down instead.
    menu->menuAction()->setVisible(visible);
}

// Tells whether the title is shown in the bar, as set_menu_visible left it, and not whether the
// menu is open at the moment.
bool Form_main::menu_visible(const QMenu* menu) { return menu->menuAction()->isVisible(); }

float Form_main::width_twips() const {
    // The width without the window frame, in the unit that resize_twips takes, so a size read here
    // can be handed back there.
    return static_cast<float>(outside::pixels_to_twips(width()));
}
float Form_main::height_twips() const {
    return static_cast<float>(outside::pixels_to_twips(height()));
}

void Form_main::resize_twips(float width, float height) {
    // Keep absurd stored sizes from making a window the screen cannot hold.
    constexpr float kLargest = 200000.0f;
    // Each side is capped on its own: 300000 by 9000 becomes 200000 by 9000. The cap comes before
    // the conversion, so it too is in twips.
    resize(px(std::min(width, kLargest)), px(std::min(height, kLargest)));
}

void Form_main::resizeEvent(QResizeEvent* e) {
    // The base class goes first; receivers of Resize then find the new width and height in place.
    QMainWindow::resizeEvent(e);
    emit Resize();
}

void Form_main::closeEvent(QCloseEvent* e) {
    // Receivers of QueryUnload answer through the pointer to this local variable. They must be
    // connected directly: a queued call would come after the test below, when the variable may be
    // gone. Without a receiver the window closes.
    bool cancel = false;
    emit QueryUnload(&cancel);
    if (cancel) {
        // Ignoring the event keeps the window open, and returning here also skips the unloading,
        // so a cancelled close changes nothing.
        e->ignore();
        return;
    }
    // Runs once closing is agreed but before the base class handles the event, so the window and
    // its widgets are still whole while it works.
    Form_main_Unload(*this);
    QMainWindow::closeEvent(e);
}

// ---- Form_Whats_New -----------------------------------------------------------

Form_Whats_New::Form_Whats_New(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Whats_New"));
    setWindowTitle(QStringLiteral("Whats's New"));
    // Only a starting size: the dialog can be resized, and the layout gives the extra height to
    // the text box.
    resize(px(7560), px(6180));
    auto* layout = new QVBoxLayout(this);
    Text_whats_new = new QPlainTextEdit(this);
    Text_whats_new->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Text_whats_new);
    auto* row = new QHBoxLayout;
    // The stretch takes the free width and so pushes the button to the right.
    row->addStretch();
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    // Starts from the button's own font, so that only the weight changes and the family and size
    // stay those of the desktop.
    QFont bold = Command_done->font();
    bold.setBold(true);
    Command_done->setFont(bold);
    row->addWidget(Command_done);
    layout->addLayout(row);
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
}

void Form_Whats_New::Command_done_Click() { accept(); }

}  // namespace frame
