// What the main window's menus offer in each state the File commands lead
// to: every item shown and enabled as it should be, the display area, the
// caption and the survey left open, checked in one table. A command that
// is cancelled or cannot open its file leaves the open survey as it was,
// graphs included.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>

#include "gui/frame/form_main.h"
#include "gui/frame/state.h"
#include "main_window_fixture.h"
#include "outside/graph_control.h"
#include "survey_db/state.h"

namespace {

// An item as the user finds it: "VE" shown and enabled, "V-" shown but
// greyed, "--" not shown; a third letter "C" when it is ticked. An item
// inside a hidden or greyed menu counts as hidden or greyed.
using Offer = std::map<QString, QString>;

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

void collect(QMenu* menu, const QString& path, bool shown, bool enabled, Offer& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString name = path + " > " + plain(a->text());
        const bool s = shown && a->isVisible();
        const bool e = enabled && a->isEnabled();
        out[name] = QString(s ? "V" : "-") + (s && e ? "E" : "-") + (a->isChecked() ? "C" : "");
        if (a->menu()) collect(a->menu(), name, s, e, out);
    }
}

class MenuStates : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_menu_states")); }

    // What the graphs of the main window hold.
    std::vector<outside::GraphDataArray> graphs() const {
        std::vector<outside::GraphDataArray> out;
        for (const auto& pair : {form_->wdgraph_Profile, form_->wdgraph_station})
            for (const outside::GraphControl* g : pair) out.push_back(g->graphData());
        return out;
    }

    Offer offer() const {
        Offer out;
        for (QAction* a : form_->menuBar()->actions()) {
            const QString name = plain(a->text());
            const bool s = a->isVisible(), e = a->isEnabled();
            out[name] = QString(s ? "V" : "-") + (s && e ? "E" : "-");
            if (a->menu()) collect(a->menu(), name, s, e, out);
        }
        // The recent files by their number, whatever path they name; an
        // item that does not exist is not shown.
        for (int i = 1; i <= 6; ++i) out[QStringLiteral("File > recent file %1").arg(i)] = "--";
        for (size_t i = 0; i < form_->menu_file_list.size(); ++i) {
            QAction* a = form_->menu_file_list[i];
            out.erase("File > " + plain(a->text()));
            out[QStringLiteral("File > recent file %1").arg(i + 1)] =
                QString(a->isVisible() ? "V" : "-") +
                (a->isVisible() && a->isEnabled() ? "E" : "-");
        }
        out["display area"] = form_->Frame_display->isVisible() ? "V" : "-";
        return out;
    }
};

// The items every state shows alike, and those that follow the survey.
const Offer kAlways = {
    {"File", "VE"},
    {"File > New Database", "VE"},
    {"File > Open Database", "VE"},
    {"File > Exit", "VE"},
    {"Occam Utilities", "VE"},
    {"Occam Utilities > Occam2D Results", "VE"},
    {"Occam Utilities > Mask mesh using topo", "VE"},
    {"View Data", "--"},  // it has no items
    {"Help", "VE"},
    {"Help > About Pelorin", "VE"},
    {"Help > Find File in Path", "VE"},
    {"Help > What's New", "VE"},
};

Offer with_survey(bool open) {
    const QString on = open ? "VE" : "--";
    const QString greyed = open ? "V-" : "--";
    Offer o = kAlways;
    const Offer follows = {
        {"File > Close Database", on},
        {"File > Save Database As", on},
        {"Edit", on},
        {"Edit > Undo", greyed},  // nothing to undo yet
        {"Edit > Rhoplus inversion options", on},
        {"Database", on},
        {"Database > Import", on},
        {"Database > Import > MT Data", on},
        {"Database > View Table", on},
        {"Database > View Table > Survey Header", on},
        {"Database > View Table > File Headers", on},
        {"Database > View Table > Data Readings", on},
        // No work behind these yet: shown greyed.
        {"Database > Display Database By", greyed},
        {"Database > Display Database By > Data File", greyed},
        {"Database > Display Database By > Line", greyed},
        {"Database > Display Database By > Station", greyed},
        {"Database > Display Database By > Frequency", greyed},
        {"Database > Display Database By > Data Type", greyed},
        {"Database > Display Database By > Event", greyed},
        {"Database > Delete", greyed},
        {"Database > Delete > Threshold Overrides", greyed},
        {"Database > Delete > Reading Overrides", greyed},
        {"Database > Recalculate", on},
        {"Database > Recalculate > Merged Data", on},
        {"Select Frequencies", on},
        {"Output", on},
        {"Output > Rhoplus", on},
        {"Output > Zonge", on},
        {"display area", open ? "V" : "-"},
    };
    o.insert(follows.begin(), follows.end());
    return o;
}

TEST_F(MenuStates, EachFileCommandLeavesTheMenusOfItsState) {
    // Start without recent files: File > Close with nothing open rebuilds
    // them from the preferences.
    for (QString& entry : frame::user_preferences.recent_files) entry.clear();
    const QString copy = folder_ + "/Copy.mdb";
    const QString caption_open = "PLN DATABASE " + path_;
    const QString caption_none = "Pelorin";
    auto answer_file = [this](const QString& path) { script().file_answers.push_back(path); };
    auto answer_ok = [this] { script().message_answers.push_back(outside::vbOK); };
    // A file that is no database, and a database that is no survey.
    const QString text_file = folder_ + "/notes.mdb";
    testenv::write_file(text_file, "Line 100N, stations 100 to 400\n");
    const QString other_database = folder_ + "/other.mdb";
    {
        survey_db::Database db;
        db.open(other_database, survey_db::Database::Mode::Create);
        db.exec("CREATE TABLE Notes (Text TEXT)");
    }

    const struct Step {
        const char* name;
        std::function<void()> act;
        bool open;        // a survey is open afterwards
        int recent;       // recent-file items shown
        QString caption;  // the window's caption
        QString told;     // the last message, when one is expected
        bool unchanged;   // the graphs hold what they held before
    } steps[] = {
        {"Close with nothing open",
         [&] { form_->menu_database_file[2]->trigger(); },
         false,
         0,
         caption_none,
         {},
         false},
        {"Open",
         [&] {
             answer_file(path_);
             form_->menu_database_file[1]->trigger();
         },
         true,
         1,
         caption_open,
         {},
         false},
        {"Close",
         [&] { form_->menu_database_file[2]->trigger(); },
         false,
         1,
         caption_none,
         {},
         false},
        {"Open cancelled",
         [&] {
             answer_file({});
             form_->menu_database_file[1]->trigger();
         },
         false,
         1,
         caption_none,
         {},
         true},
        {"recent file 1",
         [&] { emit form_->menu_file_list_clicked(0); },
         true,
         1,
         caption_open,
         {},
         false},
        {"New cancelled (the survey stays open)",
         [&] {
             answer_file({});
             form_->menu_database_file[0]->trigger();
         },
         true,
         1,
         caption_open,
         {},
         true},
        {"Open a file that is not there",
         [&] {
             answer_file(folder_ + "/missing.mdb");
             answer_ok();
             form_->menu_database_file[1]->trigger();
         },
         true, 1, caption_open, "The specified file does not exist", true},
        {"Open a file that is no database",
         [&] {
             answer_file(text_file);
             answer_ok();
             form_->menu_database_file[1]->trigger();
         },
         true, 1, caption_open, "An error occurred while opening the database: ", true},
        {"Open a database that is no survey",
         [&] {
             answer_file(other_database);
             answer_ok();
             form_->menu_database_file[1]->trigger();
         },
         true, 1, caption_open, "This database does not have the required form", true},
        {"Open again",
         [&] {
             answer_file(path_);
             form_->menu_database_file[1]->trigger();
         },
         true,
         1,
         caption_open,
         {},
         false},
        {"Save As cancelled",
         [&] {
             answer_file({});
             form_->menu_saveas->trigger();
         },
         true,
         1,
         caption_open,
         {},
         true},
        {"Save As, the copy fails (the survey comes back)",
         [&] {
             answer_file(folder_ + "/no such folder/Copy.mdb");
             answer_ok();
             form_->menu_saveas->trigger();
         },
         true, 1, caption_open, "An error occurred while saving the database as: ", false},
        {"Save As",
         [&] {
             answer_file(copy);
             form_->menu_saveas->trigger();
         },
         true,
         2,
         "PLN DATABASE " + copy,
         {},
         false},
        {"recent file 2 gone (the survey stays open)",
         [&] {
             QFile::remove(path_);
             answer_ok();
             emit form_->menu_file_list_clicked(1);
         },
         true, 2, "PLN DATABASE " + copy, "The specified file does not exist", true},
        {"recent file 1 (the copy)",
         [&] { emit form_->menu_file_list_clicked(0); },
         true,
         2,
         "PLN DATABASE " + copy,
         {},
         false},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t said = script().messages().size();
        const auto graphs_before = graphs();
        step.act();
        QApplication::processEvents();
        Offer expected = with_survey(step.open);
        for (int i = 1; i <= 6; ++i)
            expected[QStringLiteral("File > recent file %1").arg(i)] =
                i <= step.recent ? "VE" : "--";
        const Offer shown = offer();
        QStringList wrong;
        for (const auto& [item, want] : expected) {
            const auto it = shown.find(item);
            const QString got = it == shown.end() ? QStringLiteral("missing") : it->second;
            if (got != want) wrong << item + ": " + got + " (expected " + want + ')';
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join("\n").toStdString();
        EXPECT_EQ(survey_db::database_open, step.open);
        EXPECT_EQ(survey_db::survey_database.is_open(), step.open);
        EXPECT_EQ(form_->windowTitle(), step.caption);
        if (step.unchanged) {
            EXPECT_TRUE(graphs() == graphs_before);
        }
        // An open survey shows its first line.
        if (step.open) {
            EXPECT_GT(form_->wdgraph_Profile[0]->drawnPointCount(), 0);
        }
        if (step.told.isEmpty()) {
            EXPECT_EQ(script().messages().size(), said);
        } else {
            ASSERT_EQ(script().messages().size(), said + 1);
            EXPECT_TRUE(script().messages().back().startsWith(step.told))
                << script().messages().back().toStdString();
        }
    }
}

}  // namespace
