// The panels of the display area place their children again whenever their
// size changes: graphs and lists fill the panel, small controls keep their
// sizes. All measures in twips; W and H are the panel's width and height.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>

#include "gui/frame/form_main.h"
#include "gui/frame/grids.h"
#include "gui/main_window/form_main_handlers.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "outside/units.h"

namespace main_window {

namespace {

// Positions are worked out as doubles in twips and turned into whole pixels only here, so rounding
// does not build up along a sum.
int px(double twips) { return outside::twips_to_pixels(twips); }
double tw(int pixels) { return outside::pixels_to_twips(pixels); }

// Width and height are held to at least one pixel, because fixed margins can exceed a small panel:
// a profile panel 2000 twips wide would give its graphs 2000 - 2955 = -955. Left and top are not
// limited.
void move(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(px(left), px(top), std::max(1, px(width)), std::max(1, px(height)));
}
// A list keeps the height it needs for one line.
void move(QComboBox* c, double left, double top, double width) {
    c->setGeometry(px(left), px(top), std::max(1, px(width)), c->sizeHint().height());
}

}  // namespace

void Picture_profile_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_profile->width()), H = tw(f->Picture_profile->height());
    // The side panel is 24 pixels wider than the old window's 2415 twips so
    // that "Not Remote Ref" reads whole in Linux fonts.
    move(f->Picture_stats, W - 2895, 30, 2775, H - 120);
    // The graphs end at W - 2925, 30 twips short of the side panel. With H = 6100 each is 3000
    // high: the upper runs from 30 to 3030, the lower from 3065 to 6065.
    move(f->wdgraph_Profile[0], 30, 30, W - 2955, (H - 100) / 2);
    move(f->wdgraph_Profile[1], 30, H / 2 + 15, W - 2955, (H - 100) / 2);
    f->wdgraph_Profile[0]->Redraw();
    f->wdgraph_Profile[1]->Redraw();
}

void Picture_stats_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_stats->width()), H = tw(f->Picture_stats->height());
    // In a smaller panel the children keep the places they had.
    if (!(H > 2400 && W >= 2415)) return;
    // The first five labels go with `list_tops` and the last five with `text_tops`, so a row that
    // is moved has to be changed in both arrays.
    const double label_tops[10] = {90, 450, 810, 1170, 1560, 1905, 2175, 2505, 2850, 3180};
    for (int i = 0; i < 10; ++i) move(f->stats_labels[i], 60, label_tops[i], 675, 285);
    QComboBox* lists[5] = {f->Combo_reference_type, f->Combo_data_type, f->Combo_dipole,
                           f->Combo_coords, f->Combo_line};
    const double list_tops[5] = {60, 420, 780, 1125, 1515};
    // Starting at 750 with a width of W - 870, the boxes end 120 twips before the right edge at
    // any width; the text boxes below do the same.
    for (int i = 0; i < 5; ++i) move(lists[i], 750, list_tops[i], W - 870);
    QLineEdit* texts[5] = {f->Text_sample_station, f->Text_frequency, f->Text_file, f->Text_event,
                           f->Text_static};
    const double text_tops[5] = {1845, 2175, 2490, 2820, 3150};
    for (int i = 0; i < 5; ++i) move(texts[i], 750, text_tops[i], W - 870, 315);
    for (int i = 0; i < 3; ++i)
        move(f->Check_use_merged[i], 30, 3510 + 330 * i, (W - 285) * 0.585, 255);
    // The two columns of check boxes share W - 285 in the ratio 0.585 to 0.415. With W = 2775 the
    // left one runs from 30 to about 1487 and the right one from about 1622 to 2655, which is W -
    // 120, level with the boxes above.
    move(f->Check_hide_masked_data, (W - 285) * 0.585 + 165, 3510, (W - 285) * 0.415, 255);
    move(f->Check_fixed_scale, (W - 285) * 0.585 + 165, 3840, (W - 285) * 0.415, 255);
    move(f->HScroll_repeat, 0, H - 345, 2355, 285);
}

void Picture_plan_group_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_plan_group->width()), H = tw(f->Picture_plan_group->height());
    if (!(H > 600)) return;
    move(f->Status_site_map, 0, H - 415, W, 345);
    move(f->Picture_plan, 0, 0, W, H - 430);
    // The raw-data panel gets the same rectangle as the plan and covers it while shown;
    // Command_show_plan_Click uncovers the plan by hiding it.
    move(f->Picture_raw_data, 0, 0, W, H - 430);
}

void Picture_plan_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_plan->width()), H = tw(f->Picture_plan->height());
    if (!(H > 2000 && W > 2000)) return;
    move(f->VScroll_scale, 0, 0, 285, H - 60);
    move(f->VScroll_y_centre, W - 60 - 285, 0, 285, H - 60);
    move(f->HScroll_x_centre, 300, 0, W - 600, 285);
    // The picture tucks 15 twips under or over each scroll bar. With W = 4000 it runs from 270 to
    // 3670, while the bars take 0 to 285 and 3655 to 3940.
    move(f->Picture_site_map, 270, 270, W - 600, H - 330);
}

void Picture_raw_data_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_raw_data->width()), H = tw(f->Picture_raw_data->height());
    if (!(H > 2400 && W > 3200)) return;
    // The titles line up with those of the station panel beside it.
    const double S = (tw(f->Picture_station->width()) - 960) / 2;
    move(f->Label_raw, 120, 60, S - 180, 285);
    move(f->Label_raw_graph, S, 60, S - 180, 285);
    // `G` is the graphs' width and also the right edge of the plan button. The graphs end at W -
    // 2550, 45 twips before the repeats panel.
    const double G = W - 2580;
    move(f->Command_show_plan, G - 945, 60, 945, 255);
    move(f->Picture_repeats, W - 2505, 30, 2415, H - 120);
    // `R` is the height of one graph. With H = 4540 it is 2000: the graphs run from 390 to 2390
    // and from 2435 to 4435.
    const double R = (H - 540) / 2;
    move(f->wdgraph_raw_data[0], 30, 390, G, R);
    move(f->wdgraph_raw_data[1], 30, R + 435, G, R);
    f->wdgraph_raw_data[0]->Redraw();
    f->wdgraph_raw_data[1]->Redraw();
}

void Picture_repeats_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_repeats->width()), H = tw(f->Picture_repeats->height());
    if (!(H > 5000 && W > 2000)) return;
    // Below the grid the controls keep their design places from the bottom.
    const double D = H - 5445;
    // `D` is the height beyond 5445 and goes wholly to the grid; what lies below just shifts by
    // it. With H = 6445, D is 1000 and the grid is 2515 high. The height test lets D fall to about
    // -445, which still leaves the grid over 1000.
    move(f->Label_scan_rate, 120, 90, 915, 225);
    move(f->Combo_scan_rate, 1080, 60, 1215);
    for (int i = 0; i < 3; ++i) move(f->Check_use_average[i], 90, 450 + 300 * i, 2205, 255);
    move(f->Grid_repeats, 90, 1410, 2235, D + 1515);
    // A grid filled before its panel was laid out has columns cut to the
    // grid's earlier width: its four columns share the width it has now.
    QTableWidget* grid = f->Grid_repeats;
    if (grid->columnCount() == 4) frame::share_column_widths(grid);
    move(f->Label_outliers, 120, D + 3090, 795, 225);
    move(f->Text_outliers, 1110, D + 3060, 1215, 285);
    for (int i = 0; i < 3; ++i) {
        move(f->Option_outlier[i], 90, D + 3420 + 330 * i, 885, 255);
        move(f->Command_outliers[i], 1110, D + 3420 + 330 * i, 1215, 255);
    }
    // The order is not left to right: button 2 sits between buttons 0 and 1, and buttons 3 to 5
    // repeat the same columns one row down.
    const double lefts[3] = {90, 1620, 855};
    for (int i = 0; i < 3; ++i) {
        move(f->Command_clear_frequencies[i], lefts[i], D + 4410, 705, 285);
        move(f->Command_clear_frequencies[i + 3], lefts[i], D + 4740, 705, 285);
    }
    move(f->Command_clear_frequencies[6], 90, D + 5100, 1065, 255);
    move(f->Command_clear_frequencies[7], 1260, D + 5100, 1065, 255);
}

void Picture_station_Resize() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const double W = tw(f->Picture_station->width()), H = tw(f->Picture_station->height());
    // The width test also keeps the side list usable in principle: its width is W - 3664, which
    // stays positive above 3800.
    if (!(H > 2400 && W > 3800)) return;
    const double S = W / 2;
    move(f->Label_station, 120, 60, S - 180, 285);
    move(f->Label_station_graph, S, 60, S - 180, 285);
    const double R = (H - 900) / 2;
    move(f->wdgraph_station[0], 30, 390, W - 120, R);
    move(f->wdgraph_station[1], 30, R + 435, W - 120, R);
    f->wdgraph_station[0]->Redraw();
    f->wdgraph_station[1]->Redraw();
    // The row of controls starts 45 twips below the lower graph, which ends at 2R + 435. As 2R is
    // H - 900, `T` equals H - 420, so the row stays at a fixed distance from the bottom.
    const double T = 2 * R + 480;
    move(f->Check_multi_station, 120, T, 1455, 240);
    move(f->Check_multi_all, 1830, T, 615, 240);
    move(f->Text_multi_count, 2730, T, 646, 285);
    move(f->Combo_multi_side, 3540, T, W - 3664);
    move(f->Command_invert, W - 1045, 60, 945, 255);
}

}  // namespace main_window
