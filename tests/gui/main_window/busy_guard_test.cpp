// The busy guard of the main window, one row per control: while the program
// has busy_flag set, the guarded handlers return at once (the selection, the
// survey, the views and the layout stay as they were, the flag stays set)
// and the unguarded ones act as usual. Each row starts from the survey
// freshly opened at its first station.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>
#include <functional>
#include <map>

#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "survey_db/state.h"

namespace {

using main_window::busy_flag;

// A graph's data and limits in a few numbers.
QString graph_state(const outside::GraphControl* g) {
    double sum = 0;
    long count = 0;
    const auto& rows = g->graphData();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t p = 0; p < rows[r].size(); ++p)
            if (std::isfinite(rows[r][p])) {
                sum += rows[r][p] * static_cast<double>(1 + r + 7 * p);
                ++count;
            }
    return QStringLiteral("%1 values %2, y %3..%4")
        .arg(count)
        .arg(sum, 0, 'g', 12)
        .arg(g->yaxismin)
        .arg(g->yaxismax);
}

QString rect(const QWidget* w) {
    const QRect g = w->geometry();
    return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

class BusyGuard : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_busy_guard")); }

    // What a handler may change: the selection and display choices, the
    // survey, what the graphs and the side panel show, the layout.
    std::map<QString, QString> state() const {
        const auto& s = display_data::current_selection;
        const auto& e = display_data::plan_extents;
        std::map<QString, QString> m;
        m["line"] = s.line_text + QStringLiteral(" #%1").arg(s.line_index);
        m["station"] = QStringLiteral("row %1, %2").arg(s.station_row).arg(s.station);
        m["reference type"] = QString::number(s.reference_type);
        m["data type"] = s.data_type;
        m["dipole"] = QString::number(s.dipole_length);
        m["sample rate"] = QString::number(s.sample_rate);
        m["hide"] = QString::number(main_window::hide_masked_data);
        m["coordinates"] = QString::number(main_window::plan_coordinates.choice);
        m["map window"] = QStringLiteral("%1 %2 %3 %4 zoom %5")
                              .arg(e.x_centre)
                              .arg(e.y_centre)
                              .arg(e.x_range)
                              .arg(e.y_range)
                              .arg(e.zoom_factor);
        m["survey"] = survey_db::database_open ? survey_db::database_path : QString();
        m["station text"] = form_->Text_sample_station->text();
        m["profile graph"] = graph_state(form_->wdgraph_Profile[0]);
        m["station graph"] = graph_state(form_->wdgraph_station[0]);
        m["repeat graph"] = graph_state(form_->wdgraph_raw_data[0]);
        m["display area"] = rect(form_->Frame_display);
        m["profile panel"] = rect(form_->Picture_profile);
        m["remembered size"] = QStringLiteral("%1 x %2")
                                   .arg(frame::user_preferences.preferred_width)
                                   .arg(frame::user_preferences.preferred_height);
        return m;
    }

    // The row's starting point: default display options, the survey opened
    // afresh (its first station shown), nothing busy.
    void fresh_start() {
        form_->Check_fixed_scale->setChecked(true);
        form_->Check_hide_masked_data->setChecked(false);
        form_->Check_multi_station->setChecked(false);
        form_->Check_multi_all->setChecked(false);
        form_->Combo_multi_side->setCurrentIndex(0);
        form_->Text_multi_count->setText(QStringLiteral("2"));
        main_window::hide_masked_data = 0;
        form_->resize(1400, 980);
        QApplication::processEvents();
        open_survey();
        busy_flag = 0;
    }

    // The map's bars and list back where the handlers keep them, without
    // running the handlers.
    void put_back() {
        busy_flag = -1;
        for (QScrollBar* bar :
             {form_->HScroll_x_centre, form_->VScroll_y_centre, form_->VScroll_scale})
            bar->setValue(0);
        form_->Combo_coords->setCurrentIndex(main_window::plan_coordinates.choice);
        busy_flag = 0;
    }

    static void choose(QComboBox* list, int entry) {
        list->setCurrentIndex(entry);
        emit list->activated(entry);
    }
    // Another entry of a list than the one shown.
    static int other_entry(QComboBox* list) { return list->currentIndex() == 0 ? 1 : 0; }
};

TEST_F(BusyGuard, GuardedHandlersWaitAndTheOthersAct) {
    const struct Row {
        const char* control;
        bool guarded;
        std::function<void()> prepare;  // runs before busy_flag is set
        std::function<void()> act;      // the user's action while busy
    } rows[] = {
        {"Data list",
         true,
         {},
         [&] { choose(form_->Combo_data_type, other_entry(form_->Combo_data_type)); }},
        {"Dipole list", true, [&] { form_->Combo_dipole->addItem(QStringLiteral("50")); },
         [&] { choose(form_->Combo_dipole, form_->Combo_dipole->count() - 1); }},
        {"Line list", true, {}, [&] { choose(form_->Combo_line, 1); }},
        {"station bar", true, {}, [&] { form_->HScroll_repeat->setValue(3); }},
        {"window resize", true, {}, [&] { form_->resize(1500, 1040); }},
        {"Coords list", true, {}, [&] { choose(form_->Combo_coords, 1); }},
        {"X pan bar",
         true,
         {},
         [&] { form_->HScroll_x_centre->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"Y pan bar",
         true,
         {},
         [&] { form_->VScroll_y_centre->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"scale bar", true, {}, [&] { form_->VScroll_scale->setValue(2); }},

        // The survey has one reference type: the row is the first display
        // after the lists were loaded, which chooses the list's first entry
        // while busy with no type shown yet.
        {"Type list", false, [] { display_data::current_selection.reference_type = -1; },
         [&] { choose(form_->Combo_reference_type, 0); }},
        {"Scan (Hz) list",
         false,
         {},
         [&] {
             QComboBox* rates = form_->Combo_scan_rate;
             const int shown =
                 rates->findText(QString::number(display_data::current_selection.sample_rate));
             choose(rates, shown == 0 ? 1 : 0);
         }},
        {"side list", false, [&] { form_->Check_multi_station->click(); },
         [&] { choose(form_->Combo_multi_side, 1); }},
        {"Scale box", false, {}, [&] { form_->Check_fixed_scale->click(); }},
        {"Hide box", false, {}, [&] { form_->Check_hide_masked_data->click(); }},
        {"Multi Station box", false, {}, [&] { form_->Check_multi_station->click(); }},
        {"All box", false,
         [&] {
             form_->Text_multi_count->setText(QStringLiteral("1"));
             form_->Check_multi_station->click();
         },
         [&] { form_->Check_multi_all->click(); }},
        {"neighbour count", false, [&] { form_->Check_multi_station->click(); },
         [&] { form_->Text_multi_count->setText(QStringLiteral("1")); }},
        {"profile point click",
         false,
         {},
         [&] { emit form_->wdgraph_Profile[0]->PointClicked(0, 1, 1, 3); }},
        {"menu command (Close Database)",
         false,
         {},
         [&] { form_->menu_database_file[2]->trigger(); }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        fresh_start();
        if (row.prepare) row.prepare();
        QApplication::processEvents();
        ASSERT_EQ(busy_flag, 0);
        const auto before = state();
        busy_flag = -1;
        row.act();
        QApplication::processEvents();
        const auto after = state();
        const bool still_busy = busy_flag != 0;
        busy_flag = 0;

        QStringList changed;
        for (const auto& [what, was] : before)
            if (after.at(what) != was) changed << what + ": " + was + " -> " + after.at(what);
        if (row.guarded) {
            EXPECT_TRUE(changed.isEmpty()) << changed.join("\n").toStdString();
            EXPECT_TRUE(still_busy) << "a guarded handler cleared the flag";
            // The same action when nothing is busy does act.
            put_back();
            fresh_start();
            if (row.prepare) row.prepare();
            QApplication::processEvents();
            row.act();
            QApplication::processEvents();
            EXPECT_NE(state(), before) << "the action does nothing even when not busy";
        } else {
            EXPECT_FALSE(changed.isEmpty()) << "nothing happened";
        }
        EXPECT_TRUE(script().messages().empty()) << script().messages().front().toStdString();
        put_back();
    }
}

}  // namespace
