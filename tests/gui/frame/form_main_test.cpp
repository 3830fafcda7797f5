// The main window offscreen: its state with no survey open after start-up,
// its menus, the re-layout timer, and start-up then shut-down with the
// preferences file.
#include "gui/frame/form_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <memory>

#include "base/state.h"
#include "gui/frame/preferences.h"
#include "gui/frame/startup.h"
#include "gui/frame/state.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/state.h"
#include "gui/main_window/survey_state.h"
#include "gui_test_env.h"
#include "output/state.h"
#include "outside/graph_control.h"
#include "outside/services.h"
#include "outside/splitter.h"
#include "survey_db/state.h"

namespace {

QString prf_path() { return outside::user_data_folder() + QStringLiteral("/Pelorin.prf"); }

QStringList prf_lines() {
    QFile f(prf_path());
    // An ASSERT cannot be used in a function that returns a value, so a missing file is noted here
    // and the tests check the line count before they index.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // The last line's ending would otherwise count as one more, empty line: "a\r\nb\r\n" has to
    // give two entries, not three.
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

void write_prf(const QByteArray& bytes) { testenv::write_file(prf_path(), bytes); }

// Events keep running during the wait, so timers can fire.
void wait_ms(int ms) { outside::pause_with_events(ms); }

// Captions of the menu bar's visible entries and of a menu's visible items
// (separators as "-").
QStringList visible_captions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

class FormMainTest : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        // The program keeps its state in globals, so each module is set back and the preferences
        // file removed; every test then begins like a first run.
        frame::reset_frame_state();
        main_window::reset_main_window_state();
        output::reset_output_state();
        QFile::remove(prf_path());
    }
    void TearDown() override {
        // The window goes before the scripted dialogs are taken down, so its destruction still
        // happens in the set-up environment.
        form.reset();
        ScriptedDialogs::TearDown();
    }
    // A start of the program: the window, its handlers, its Load.
    frame::Form_main& start() {
        // The new window is built before the old one is destroyed. A test that starts twice
        // therefore resets `form` first, so that two windows do not exist at once.
        form = std::make_unique<frame::Form_main>();
        // The handlers are connected before Load, so signals raised while loading reach them.
        main_window::connect_form_main_handlers(*form);
        main_window::Form_main_Load(*form);
        return *form;
    }
    std::unique_ptr<frame::Form_main> form;
};

TEST_F(FormMainTest, StartsInItsNoSurveyState) {
    frame::Form_main& f = start();
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), "Pelorin");
    EXPECT_EQ(f.Label_version->text(), "Pelorin Version 2.01 February, 2012");
    EXPECT_EQ(base::version_text, "2.01 February, 2012");
    EXPECT_TRUE(f.Picture_open->isVisible());
    EXPECT_TRUE(f.Label_version->isVisible());
    EXPECT_FALSE(f.Frame_display->isVisible());
    EXPECT_FALSE(f.Frame_store->isVisible());
    // isVisible is false whenever a parent is hidden. Asking relative to the group tests the
    // picture's own state.
    EXPECT_FALSE(f.Picture_raw_data->isVisibleTo(f.Picture_plan_group));
    EXPECT_FALSE(f.PicChecked->isVisible());

    // Before any survey: File, Occam Utilities and Help only; the File menu
    // holds New, Open, a separator and Exit.
    EXPECT_EQ(visible_captions(f.menuBar()->actions()),
              (QStringList{"File", "Occam Utilities", "&Help"}));
    EXPECT_EQ(visible_captions(f.menu_file->actions()),
              (QStringList{"&New Database", "&Open Database", "-", "&Exit"}));
    EXPECT_TRUE(f.menu_database_file[0]->isEnabled());
    EXPECT_TRUE(f.menu_import->menuAction()->isVisible());
    EXPECT_TRUE(f.menu_import->menuAction()->isEnabled());
    EXPECT_FALSE(f.menu_undo->isEnabled());
    EXPECT_EQ(visible_captions(f.menu_help->actions()),
              (QStringList{"&About Pelorin", "Find File in Path", "&What's New"}));
    EXPECT_EQ(visible_captions(f.menu_occam2d_utilities->actions()),
              (QStringList{"Occam2D Results", "Mask mesh using topo"}));
    for (QAction* a : f.findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();

    // Start-up values of the shared state.
    EXPECT_EQ(base::debug_level, 0);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(main_window::hide_masked_data, 0);
    EXPECT_EQ(main_window::plan_coordinates.choice, 0);
    EXPECT_EQ(main_window::plan_coordinates.x_column, 1);
    EXPECT_EQ(main_window::plan_coordinates.y_column, 2);
    EXPECT_EQ(main_window::undo_stack.entry_capacity, 32);
    // There is one entry more than the capacity, so index 32 is valid. A reading_id of -1 marks an
    // entry that holds nothing.
    EXPECT_EQ(main_window::undo_stack.entries.size(), 33u);
    EXPECT_EQ(main_window::undo_stack.entries[32].reading_id, -1);
    EXPECT_EQ(output::rhoplus_settings.root_name, "tmd");
    // The set is blank, tab, escape, comma, semicolon and apostrophe. The comma also ends the hex
    // escape; a hex digit in its place would be read as part of it.
    EXPECT_EQ(base::delimiter_characters, QStringLiteral(" \t\x1b,;'"));
    // Window sizes in the shared state are in twips, not pixels.
    EXPECT_EQ(frame::main_window_size.width, f.width_twips());
    EXPECT_EQ(frame::preferences_path, prf_path());
}

TEST_F(FormMainTest, ControlsStartAsDesigned) {
    frame::Form_main& f = start();
    // Only "Scale" starts ticked; of the outlier options "All".
    for (QCheckBox* c : f.findChildren<QCheckBox*>())
        EXPECT_EQ(c->isChecked(), c == f.Check_fixed_scale) << c->text().toStdString();
    EXPECT_TRUE(f.Option_outlier[2]->isChecked());
    EXPECT_FALSE(f.Option_outlier[0]->isChecked());
    EXPECT_EQ(f.Text_multi_count->text(), "2");
    EXPECT_EQ(f.Text_outliers->text(), "2");
    // The list has three items but none is chosen at the start.
    EXPECT_EQ(f.Combo_multi_side->currentIndex(), -1);
    EXPECT_FALSE(f.Combo_multi_side->isEditable());
    EXPECT_EQ(f.Combo_multi_side->count(), 3);
    EXPECT_TRUE(f.Combo_line->isEditable());
    EXPECT_EQ(f.Combo_reference_type->itemText(2), "Cross Ref");
    EXPECT_EQ(f.Combo_coords->itemText(1), "Map");
    EXPECT_EQ(f.Combo_output_dipole->itemText(0), "Not Remote Referenced");
    EXPECT_EQ(f.HScroll_repeat->minimum(), 1);
    // With both ends at 1 the bar has a single position and cannot be moved.
    EXPECT_EQ(f.HScroll_repeat->maximum(), 1);
    EXPECT_EQ(f.VScroll_scale->minimum(), -5);
    EXPECT_EQ(f.HScroll_x_centre->maximum(), 10);
    EXPECT_EQ(f.Command_clear_frequencies[7]->text(), "Phz < 0");
    EXPECT_EQ(f.Command_clear_frequencies[1]->toolTip(),
              "Clear all data greater than or equal to the current frequency");
    EXPECT_EQ(f.Check_use_average[1]->toolTip(),
              "Use this check box to toggle the averaged resistivity data on or off for this "
              "station and scan rate");
    EXPECT_TRUE(f.Text_file->toolTip().isEmpty());
    EXPECT_EQ(f.Timer_resizer->interval(), 100);
    // The interval is set in advance, but the timer waits for a splitter to move.
    EXPECT_FALSE(f.Timer_resizer->isActive());
    // The graph arrays keep their indexes for the event handlers.
    EXPECT_EQ(f.wdgraph_station[1]->index(), 1);
    EXPECT_EQ(f.wdgraph_Profile[0]->xaxistype(), 0);
    EXPECT_EQ(f.wdgraph_Profile[0]->yaxistype(), 1);
    EXPECT_EQ(f.wdgraph_raw_data[1]->xaxistype(), 1);
    EXPECT_EQ(f.wdgraph_raw_data[1]->yaxistype(), 0);
    EXPECT_DOUBLE_EQ(f.wdgraph_station[0]->xaxiscutoff, 0.001);
}

TEST_F(FormMainTest, DatabaseMenusShowAndHide) {
    frame::Form_main& f = start();
    f.show();
    // The graph is given data so that hiding the menus, further down, has something to clear; an
    // empty graph would pass that check without any work.
    f.wdgraph_station[0]->SetGraphData({{1, 1, 10}, {0, 5, 50}});
    main_window::show_database_menus(true);
    // "View Data" has no items yet: it stays hidden.
    EXPECT_EQ(visible_captions(f.menuBar()->actions()),
              (QStringList{"File", "Occam Utilities", "&Edit", "&Database", "&Select Frequencies",
                           "&Output", "&Help"}));
    EXPECT_TRUE(f.menu_database_file[2]->isVisible());
    EXPECT_TRUE(f.menu_saveas->isVisible());
    EXPECT_TRUE(f.Frame_display->isVisible());
    EXPECT_EQ(f.Frame_display->pos(), QPoint(0, 0));

    // Shown by hand, so that the call below must hide it.
    f.Picture_raw_data->show();
    main_window::show_database_menus(false);
    // The menu bar is back to the same three entries as at start-up, while New and Import stay
    // available.
    EXPECT_EQ(visible_captions(f.menuBar()->actions()),
              (QStringList{"File", "Occam Utilities", "&Help"}));
    EXPECT_FALSE(f.Frame_display->isVisible());
    EXPECT_FALSE(f.Picture_raw_data->isVisibleTo(f.Picture_plan_group));
    EXPECT_EQ(f.wdgraph_station[0]->groupCount(), 0);
    EXPECT_TRUE(f.menu_database_file[0]->isVisible());
    EXPECT_TRUE(f.menu_import->menuAction()->isVisible());
}

TEST_F(FormMainTest, ResetClosesTheRhoplusWindowAndEmptiesTheUndo) {
    frame::Form_main& f = start();
    QWidget rho;
    // The reset is not handed this widget, so it has to find it by its object name; that makes the
    // name part of the contract between the two.
    rho.setObjectName(QStringLiteral("Form_rhoplus_inversion"));
    rho.show();
    // Flags of this kind use -1 for true and 0 for false, as busy_flag does.
    output::rhoplus_window_open = -1;
    output::rhoplus_inversion_running = -1;
    output::rhoplus_exchange.row_count = 5;
    output::rhoplus_exchange.rows.resize(40);
    main_window::undo_stack.entry_count = 3;
    // Index 2 lies within the count of 3, so the reset has a used entry to blank.
    main_window::undo_stack.entries[2].reading_id = 17;
    f.menu_undo->setEnabled(true);

    survey_db::survey_header_values.SurveyName = QStringLiteral("Old survey");
    survey_db::survey_header_values.MapZoneNumber = 54;
    main_window::reset_survey_state();
    // Text fields of the header have a fixed width: the name becomes "0" followed by 31 blanks,
    // and the map datum 20 blanks.
    EXPECT_EQ(survey_db::survey_header_values.SurveyName, QStringLiteral("0").leftJustified(32));
    EXPECT_EQ(survey_db::survey_header_values.SurveyMapDatum, QString(20, u' '));
    EXPECT_EQ(survey_db::survey_header_values.MapZoneNumber, 0);
    EXPECT_FALSE(rho.isVisible());
    EXPECT_EQ(output::rhoplus_window_open, 0);
    EXPECT_EQ(output::rhoplus_inversion_running, 0);
    // The arrays shrink to their smallest size, one row and two index entries, and not to nothing.
    EXPECT_EQ(output::rhoplus_exchange.rows.size(), 1u);
    EXPECT_EQ(output::rhoplus_exchange.row_index.size(), 2u);
    EXPECT_EQ(main_window::undo_stack.entry_count, 0);
    EXPECT_EQ(main_window::undo_stack.entries[2].reading_id, -1);
    EXPECT_FALSE(f.menu_undo->isEnabled());
    EXPECT_EQ(main_window::busy_flag, 0);
}

TEST_F(FormMainTest, ResizeScalesTheControlsAndRecordsTheSize) {
    frame::Form_main& f = start();
    f.show();
    QApplication::processEvents();
    const QRect before = f.Label_version->geometry();
    const QSize client = f.client->size();
    // The menu bar and margins do not grow with the window, so adding the client's size once to
    // the window doubles just the client.
    f.resize(f.width() + client.width(), f.height() + client.height());  // client doubled
    QApplication::processEvents();
    EXPECT_EQ(f.client->size(), client * 2);
    // Scaled places are rounded to whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(f.Label_version->x(), before.x() * 2, 1);
    EXPECT_NEAR(f.Label_version->width(), before.width() * 2, 1);
    EXPECT_EQ(frame::user_preferences.preferred_width, f.width_twips());
    EXPECT_EQ(frame::user_preferences.preferred_height, f.height_twips());
    EXPECT_EQ(frame::main_window_size.height, f.height_twips());

    // While busy, a resize changes nothing.
    const float recorded = frame::user_preferences.preferred_width;
    // The recorded width must stay at its old value although the window itself does become
    // narrower.
    main_window::busy_flag = -1;
    f.resize(f.width() - 100, f.height());
    QApplication::processEvents();
    EXPECT_EQ(frame::user_preferences.preferred_width, recorded);
    main_window::busy_flag = 0;
}

TEST_F(FormMainTest, SplitterMoveRelayoutsOnceAfter100ms) {
    frame::Form_main& f = start();
    f.show();
    QApplication::processEvents();
    // A control moved by the user's split: the timer makes its new place
    // the reference for later resizes.
    f.Label_version->move(30, 40);
    // The signal is raised directly, which gives the same effect as a drag without simulating the
    // mouse.
    emit f.Splitter_profile->SplitterMoved();
    EXPECT_TRUE(f.Timer_resizer->isActive());
    emit f.Splitter_map->SplitterMoved();  // a second move within 100 ms restarts it
    EXPECT_TRUE(f.Timer_resizer->isActive());
    // The wait is well over the interval of 100 ms and lets the timer event be delivered.
    wait_ms(250);
    EXPECT_FALSE(f.Timer_resizer->isActive());  // one shot

    const QSize client = f.client->size();
    f.resize(f.width() + client.width(), f.height() + client.height());
    QApplication::processEvents();
    // Doubling the client takes the label from (30, 40) to (60, 80). Scaling from the design place
    // instead would give a different result.
    EXPECT_NEAR(f.Label_version->x(), 60, 1);
    EXPECT_NEAR(f.Label_version->y(), 80, 1);
}

TEST_F(FormMainTest, WhatsNewShowsModallyAndDoneClosesIt) {
    frame::Form_main& f = start();
    QString caption;
    bool modal = false;
    // Opening the modal window blocks in its own event loop until it is closed, so the checks and
    // the click on Done are queued beforehand and run inside that loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frame::Form_Whats_New*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Copied out here because the dialog is closed by the time the test compares the values.
        caption = d->windowTitle();
        modal = d->isModal();
        d->Command_done->click();
    });
    f.menu_whats_new->trigger();
    EXPECT_EQ(caption, "Whats's New");
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FormMainTest, StartWithoutPreferencesFileWritesThe49LineForm) {
    // Loading alone writes the file; the window is neither shown nor closed.
    start();
    const QStringList l = prf_lines();
    ASSERT_EQ(l.size(), 49);
    EXPECT_EQ(l[0], "Pelorin user preferences");
    EXPECT_EQ(l[30], "Max Phase :  50");
}

TEST_F(FormMainTest, InvalidPreferencesFileIsReportedAndReplaced) {
    // The first line does not name this program, so the recent file and the width below it must be
    // ignored even though they are well formed.
    write_prf("Some other program\r\nFile 1: /x.mdb\r\nForm Width : 9000\r\n");
    // The answer is queued before the start, because the message appears while the window loads.
    script().message_answers.push_back(outside::vbOK);
    frame::Form_main& f = start();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0], "Preference file is invalid");
    // Recent files are counted from 1, matching "File 1" in the file.
    EXPECT_TRUE(frame::user_preferences.recent_files[1].isEmpty());
    EXPECT_FALSE(f.sep1->isVisible());
    const QStringList l = prf_lines();
    ASSERT_EQ(l.size(), 49);
    EXPECT_EQ(l[2], "File 1: ");
}

TEST_F(FormMainTest, OnlyRecentFilesBeforeTheFirstEmptyEntryAreShown) {
    write_prf(
        "Pelorin user preferences\r\n\r\nFile 1: /s/one.mdb\r\nFile 2: /s/R&D.mdb\r\n"
        "File 3: \r\nFile 4: /s/four.mdb\r\n");
    frame::Form_main& f = start();
    EXPECT_TRUE(f.sep1->isVisible());
    // An ampersand in a path is doubled, as a single one would mark the next letter as the access
    // key. The fourth file is left out because the third entry is empty.
    EXPECT_EQ(visible_captions(f.menu_file->actions()),
              (QStringList{"&New Database", "&Open Database", "-", "&1 /s/one.mdb",
                           "&2 /s/R&&D.mdb", "-", "&Exit"}));
    EXPECT_EQ(frame::recent_file_count, 2);
    // Items raise the array's one signal with their index.
    int chosen = -1;
    QObject::connect(&f, &frame::Form_main::menu_file_list_clicked, [&](int i) { chosen = i; });
    // The menu array counts from 0, so index 1 is the item captioned 2.
    f.menu_file_list[1]->trigger();
    EXPECT_EQ(chosen, 1);
    // Fewer entries later: the extra items go.
    frame::user_preferences.recent_files[2].clear();
    // The menu is built again from the preferences. Entry 2, counted from 1, has been cleared, so
    // only the first file is left.
    frame::rebuild_recent_file_menu();
    EXPECT_EQ(f.menu_file_list.size(), 1u);
    EXPECT_EQ(visible_captions(f.menu_file->actions()),
              (QStringList{"&New Database", "&Open Database", "-", "&1 /s/one.mdb", "-", "&Exit"}));
}

TEST_F(FormMainTest, ShutDownWritesAndTheNextStartReadsBack) {
    {
        frame::Form_main& f = start();
        f.show();
        QApplication::processEvents();
        // The comma must come through writing and reading unchanged. The file added last is listed
        // first, so this one ends up as File 2.
        frame::add_recent_file(QStringLiteral("/surveys/a,b.mdb"));
        frame::add_recent_file(QStringLiteral("/surveys/line 12.mdb"));
        f.resize(700, 600);
        QApplication::processEvents();
        // The preferences are written as the window unloads, so the lines read below come from
        // this exit.
        f.menu_exit->trigger();  // Exit unloads the window
        EXPECT_FALSE(f.isVisible());
    }
    const QStringList l = prf_lines();
    ASSERT_EQ(l.size(), 49);
    EXPECT_EQ(l[2], "File 1: /surveys/line 12.mdb");
    EXPECT_EQ(l[3], "File 2: /surveys/a,b.mdb");
    EXPECT_EQ(l[11], "Form Width : 10500");  // 700 pixels at 15 twips each
    EXPECT_EQ(l[12], "Form Height : 9000");

    // A new run of the program.
    form.reset();
    // With the shared state cleared, the size and the file names can come only from the
    // preferences file.
    frame::reset_frame_state();
    main_window::reset_main_window_state();
    frame::Form_main& g = start();
    EXPECT_EQ(g.size(), QSize(700, 600));
    EXPECT_EQ(frame::main_window_size.width, 10500.0f);
    EXPECT_EQ(visible_captions(g.menu_file->actions()),
              (QStringList{"&New Database", "&Open Database", "-", "&1 /surveys/line 12.mdb",
                           "&2 /surveys/a,b.mdb", "-", "&Exit"}));
    // Shown at that size, the controls are scaled from the design layout.
    g.show();
    QApplication::processEvents();
    // The label's design place is 476 in a client 936 wide. At a client width of 700 that gives
    // about 356.
    EXPECT_NEAR(g.Label_version->x(), 476.0 * g.client->width() / 936.0, 1);
}

TEST_F(FormMainTest, OpeningPictureIsShownWhenItsFileExists) {
    const QString pic = testenv::temp_dir() + QStringLiteral("/open.png");
    QPixmap pm(8, 8);
    pm.fill(Qt::red);
    ASSERT_TRUE(pm.save(pic));
    // The picture is on the fourth line here but on the tenth when the program writes the file, so
    // entries are recognised by their label and not by their position.
    write_prf(("Pelorin user preferences\r\n\r\n\r\nOpening picture: " + pic + "\r\n").toUtf8());
    frame::Form_main& f = start();
    EXPECT_FALSE(f.Picture_open->pixmap().isNull());

    // A missing picture is not loaded, and its path is kept.
    form.reset();
    // Clears the path and the settings of the first start, so the second depends only on the file
    // written next.
    frame::reset_frame_state();
    write_prf("Pelorin user preferences\r\n\r\n\r\nOpening picture: /no/such.png\r\n");
    frame::Form_main& g = start();
    EXPECT_TRUE(g.Picture_open->pixmap().isNull());
    EXPECT_EQ(prf_lines()[9], "Opening picture: /no/such.png");
}

}  // namespace
