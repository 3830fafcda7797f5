// A survey shows its own data only. Whichever way the window passes from a
// survey with readings to one without (New, Close then New, Open), it shows
// what the program's first open of that survey shows: empty graphs, empty
// lists, blank Line and Station boxes. A survey opened next shows its own
// lines and stations only.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <functional>
#include <map>

#include "display_data/state.h"
#include "gui/frame/form_main.h"
#include "import/import_run.h"
#include "import/state.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "outside/picture_box.h"
#include "reduction/state.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

QString image_digest(const QImage& image) {
    const QImage i = image.convertToFormat(QImage::Format_ARGB32);
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char*>(i.constBits()), i.sizeInBytes()),
            QCryptographicHash::Md5)
            .toHex());
}

// What one control of the display area shows.
QString state_of(QWidget* w, QWidget* top) {
    QString s = w->isVisibleTo(top) ? QStringLiteral("shown ") : QStringLiteral("hidden ");
    if (auto* g = qobject_cast<outside::GraphControl*>(w))
        return s + QStringLiteral("points %1 lines %2 x %3..%4 y %5..%6")
                       .arg(g->drawnPointCount())
                       .arg(g->lineCount())
                       .arg(g->xRangeLower())
                       .arg(g->xRangeUpper())
                       .arg(g->yRangeLower())
                       .arg(g->yRangeUpper());
    if (auto* p = qobject_cast<outside::PictureBox*>(w))
        return s + image_digest(p->surface().toImage());
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return s + items.join('|') + " [" + c->currentText() + "]";
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) return s + e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return s + l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return s + (b->isChecked() ? "checked" : "clear") + (b->isEnabled() ? "" : " disabled");
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
        QStringList cells;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return s + QStringLiteral("%1 rows: ").arg(t->rowCount()) + cells.join('|');
    }
    if (auto* b = qobject_cast<QScrollBar*>(w))
        return s +
               QStringLiteral("%1..%2 at %3").arg(b->minimum()).arg(b->maximum()).arg(b->value());
    return s;
}

// Writes the real EDI MT files as line 700E, stations 0 to 200 in 50 m
// steps, into a new survey `path`.
QString make_line_700E(const QString& path, const QString& edi) {
    using namespace importer;
    int status = 0;
    const QString made = survey_db::create_database(path, status);
    if (status < 0) return made;
    const QString opened = survey_db::open_database(path);
    if (!opened.isEmpty()) return opened;
    reset_import_state();
    current_file_header.ReferenceType = 0;
    current_file_header.ReductionType = 0;
    file_name_decode_rules[row_line] = {false, 0, 0, QStringLiteral("700E")};
    file_name_decode_rules[row_station] = {false, 0, 0, QStringLiteral("0")};
    file_name_decode_rules[row_event] = {false, 0, 0, QStringLiteral("0")};
    file_name_decode_rules[row_sample_rate] = {false, 0, 0, QStringLiteral("1")};
    listed_files.clear();
    for (const char* name : {"tf_edi_cgg.edi", "tf_edi_empower.edi", "tf_edi_metronix.edi",
                             "tf_edi_no_error.edi", "tf_edi_rho_only.edi"})
        listed_files.push_back({edi, QString::fromLatin1(name)});
    ImportRunSettings settings;
    settings.start_station = QStringLiteral("0");
    settings.station_step = QStringLiteral("50");
    settings.import_directory = edi;
    const ImportRunResult result = run_import(1, settings);
    survey_db::close_database(status);
    survey_db::database_open = false;
    reset_import_state();
    const QString told = result.messages_for_user().join('\n');
    return result.imported == 5 ? QString() : told;
}

class SurveySwitch : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() {
        build_survey(QStringLiteral("gui_survey_switch"));
        const QString folder = testenv::fresh_folder(QStringLiteral("gui_survey_switch_700E"));
        const QString edi = testenv::copy_fixture_folder("edi_mt", folder + "/edi", {}, {"*.edi"});
        line_700E() = folder + QStringLiteral("/line700E.mdb");
        const QString why = make_line_700E(line_700E(), edi);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        main_window_test::reset_everything();
    }
    static QString& line_700E() {
        static QString path;
        return path;
    }

    // Every control of the display area by its place among them (the parts
    // a list, grid or graph makes of itself, some only once used, left out).
    std::map<std::string, std::string> shown() const {
        std::map<std::string, std::string> out;
        int n = 0;
        for (QWidget* w : form_->Frame_display->findChildren<QWidget*>()) {
            // The plan map's coordinate choice is the user's: it outlives
            // the survey, as the Hide, Scale and neighbour options do.
            if (part_of_a_control(w) || w == form_->Combo_coords) continue;
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(++n, 3, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(w->metaObject()->className()))
                                     .arg(w->objectName());
            out[name.toStdString()] = state_of(w, form_.get()).toStdString();
        }
        return out;
    }
    bool part_of_a_control(const QWidget* w) const {
        for (const QWidget* p = w->parentWidget(); p && p != form_->Frame_display;
             p = p->parentWidget())
            if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractScrollArea*>(p) ||
                qobject_cast<const outside::GraphControl*>(p))
                return true;
        return false;
    }

    void choose(int item, const QString& file) {
        script().file_answers.push_back(file);
        form_->menu_database_file[static_cast<size_t>(item)]->trigger();
        QApplication::processEvents();
    }
    void close_survey() {
        form_->menu_database_file[2]->trigger();
        QApplication::processEvents();
    }

    // The graphs, lists and boxes of a survey without readings.
    void expect_nothing_shown(const char* how) {
        const frame::Form_main& f = *form_;
        for (const auto& pair : {f.wdgraph_Profile, f.wdgraph_station, f.wdgraph_raw_data})
            for (const outside::GraphControl* g : pair) {
                EXPECT_EQ(g->drawnPointCount(), 0) << how;
                EXPECT_EQ(g->lineCount(), 0) << how;
            }
        // The Type list names the three reference types, none chosen.
        EXPECT_EQ(f.Combo_reference_type->count(), 3) << how;
        EXPECT_EQ(f.Combo_reference_type->currentText(), "") << how;
        for (const QComboBox* list :
             {f.Combo_data_type, f.Combo_dipole, f.Combo_line, f.Combo_scan_rate})
            EXPECT_EQ(list->count(), 0) << how;
        EXPECT_EQ(f.Combo_line->currentText(), "") << how;
        EXPECT_EQ(f.Text_sample_station->text(), "") << how;
        EXPECT_EQ(f.Grid_repeats->rowCount(), 0) << how;
        EXPECT_EQ(display_data::station_cache.station_count, 0) << how;
        EXPECT_EQ(display_data::profile_data.station_count, 0) << how;
        EXPECT_EQ(reduction::master_frequencies.count, 0) << how;
    }
};

TEST_F(SurveySwitch, ASurveyWithoutReadingsShowsNothingOfTheSurveyBefore) {
    frame::Form_main& f = *form_;
    // The program's first open of a survey without readings.
    const QString empty = folder_ + QStringLiteral("/empty.mdb");
    choose(0, empty);
    ASSERT_TRUE(survey_db::database_open);
    const auto first_open = shown();
    expect_nothing_shown("first open");

    int made = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"New Database", [&] { choose(0, folder_ + QStringLiteral("/new%1.mdb").arg(++made)); }},
        {"Close then New Database",
         [&] {
             close_survey();
             choose(0, folder_ + QStringLiteral("/new%1.mdb").arg(++made));
         }},
        {"Open Database", [&] { choose(1, empty); }},
    };
    for (const auto& [how, go] : ways) {
        open_survey();
        // The survey with readings is on show, scrolled to a later station
        // and a zoomed plan map.
        f.HScroll_repeat->setValue(3);
        f.VScroll_scale->setValue(2);
        QApplication::processEvents();
        ASSERT_EQ(f.Text_sample_station->text(), "300") << how;
        ASSERT_GT(f.wdgraph_Profile[0]->drawnPointCount(), 0) << how;
        ASSERT_GT(f.wdgraph_station[0]->drawnPointCount(), 0) << how;
        ASSERT_GT(f.wdgraph_raw_data[0]->drawnPointCount(), 0) << how;

        go();
        ASSERT_TRUE(survey_db::database_open) << how;
        expect_nothing_shown(how);
        // Nothing left over anywhere in the display area.
        const auto now = shown();
        for (const auto& [control, state] : first_open)
            EXPECT_EQ(now.at(control), state) << how << ": " << control;
        if (std::string(how) == "New Database")
            f.grab().save(testenv::screenshot_file("new_database_after_survey.png"));
    }

    // A survey of other lines and stations shows those only.
    choose(1, line_700E());
    ASSERT_TRUE(survey_db::database_open);
    ASSERT_EQ(f.Combo_line->count(), 1);
    EXPECT_EQ(f.Combo_line->currentText(), "700E");
    EXPECT_EQ(f.Text_sample_station->text(), "0");
    EXPECT_EQ(f.HScroll_repeat->maximum(), 5);
    const auto& cache = display_data::station_cache;
    ASSERT_EQ(cache.station_count, 5);
    for (int r = 1; r <= cache.station_count; ++r)
        EXPECT_EQ(cache.line_texts[static_cast<size_t>(r)], "700E");
    const std::vector<double> stations = f.wdgraph_Profile[0]->seriesX(1, 1);
    ASSERT_FALSE(stations.empty());
    for (const double x : stations)
        if (x > display_data::present_above) {
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, 200.0);
        }
    EXPECT_GT(f.wdgraph_station[0]->drawnPointCount(), 0);
    f.grab().save(testenv::screenshot_file("open_other_survey_after_empty.png"));
}

}  // namespace
