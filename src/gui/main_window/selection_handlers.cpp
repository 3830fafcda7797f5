#include "gui/main_window/selection_handlers.h"

#include <QComboBox>
#include <QLineEdit>

#include "base/number_format.h"
#include "display_data/plan_view.h"
#include "display_data/state.h"
#include "gui/displays/current_reading.h"
#include "gui/displays/site_map.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/state.h"
#include "gui/main_window/survey_state.h"
#include "gui/main_window/undo.h"
#include "outside/dialogs.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "reduction/reduced_records.h"

namespace main_window {

using display_data::current_selection;
using display_data::station_cache;

void connect_selection_handlers(frame::Form_main& form) {
    QObject::connect(form.Combo_reference_type, &QComboBox::activated, &form,
                     [](int) { Combo_reference_type_Click(); });
    QObject::connect(
        form.Picture_site_map, &outside::PictureBox::Clicked, &form,
        [](double x, double y, int button) { Picture_site_map_MouseDown(button, 0, x, y); });
    for (outside::GraphControl* g : form.wdgraph_Profile)
        QObject::connect(g, &outside::GraphControl::PointClicked, &form,
                         [](int index, int group, int series, int point) {
                             wdgraph_Profile_PointClicked(index, group, series, point);
                         });
}

void Combo_reference_type_Click() {
    frame::Form_main* f = frame::main_form();
    if (!f) return;
    const int entry = f->Combo_reference_type->currentIndex();
    if (entry < 0) return;
    const QVariant data = f->Combo_reference_type->itemData(entry);
    if (!data.isValid()) return;
    auto& sel = current_selection;
    if (data.toInt() == sel.reference_type) return;
    clear_undo_stack();
    close_rhoplus_window();
    sel.reference_type = data.toInt();
    const QString failure = reduction::create_frequency_lists();
    if (!failure.isEmpty()) outside::message_box(failure);
    sel.station = display_data::no_station_value;
    sel.station_row = -1;
    sel.line_text.clear();
    display_data::repeat_graph_data.repeat_count = 0;
    displays::select_current_reading(station_cache.first_row(sel.line_index));
}

void Picture_site_map_MouseDown(int /*button*/, int /*shift*/, double x, double y) {
    frame::Form_main* f = frame::main_form();
    const auto& e = display_data::plan_extents;
    if (!f || !(e.x_scale > 0) || station_cache.station_count < 1) return;
    const auto at = display_data::picture_to_plan(e, f->Picture_site_map->ScaleHeight(), x, y);
    const int row = display_data::nearest_station_row(station_cache, plan_coordinates.x_column,
                                                      plan_coordinates.y_column, at.x, at.y);
    if (row < 1 || row == current_selection.station_row) return;
    displays::select_current_reading(row);
    displays::display_site_map();
}

void wdgraph_Profile_PointClicked(int /*index*/, int /*group*/, int series, int point) {
    frame::Form_main* f = frame::main_form();
    const auto& p = display_data::profile_data;
    if (!f || series < 1 || series > p.frequency_count || point < 1 || point > p.station_count)
        return;
    const QString frequency =
        base::format_number(p.frequencies[static_cast<size_t>(series)], QStringLiteral("0.0000"));
    const auto& sel = current_selection;
    const int first = station_cache.first_row(sel.line_index);
    const int next = station_cache.first_row(sel.line_index + 1);
    const int id = p.station_ids[static_cast<size_t>(point)];
    int row = 0;
    for (int r = first; r >= 1 && r < next; ++r)
        if (station_cache.station_ids[static_cast<size_t>(r)] == id) {
            row = r;
            break;
        }
    if (row == 0 || row == sel.station_row) return;
    f->Text_frequency->setText(frequency);
    displays::select_current_reading(row);
    displays::display_site_map();
}

}  // namespace main_window
