// The Occam2D set-up from the main window: Occam Utilities > Create Inversion
// opens the dialog, its entries are checked and stored, and Create Inversion
// walks the line in the main window and writes a run folder that the
// program's own Occam2D readers read back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "base/run_file.h"
#include "display_data/state.h"
#include "gui/main_window/state.h"
#include "gui/occam/form_occam.h"
#include "gui/output/form_rhoplus_inversion.h"
#include "main_window_fixture.h"
#include "occam/formats/data_file.h"
#include "occam/formats/model_file.h"
#include "occam/occam_files.h"
#include "occam/state.h"
#include "output/state.h"
#include "outside/dir_list_box.h"
#include "outside/graph_control.h"
#include "outside/services.h"
#include "outside/settings_store.h"
#include "reduction/state.h"

namespace {

using occam::Form_occam;

const QString kApp = QStringLiteral("Quendra");
const QString kSection = QStringLiteral("Pelorin");

QString stored(const char* key) {
    return outside::get_setting(kApp, kSection, QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Reads an Occam2D data file the set-up wrote with the program's own reader.
void read_data_file(const QString& path, occam::formats::DataFile& parsed) {
    const QByteArray bytes = testenv::file_bytes(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    occam::formats::Report report;
    ASSERT_TRUE(occam::formats::parse_data_file(std::string_view(bytes.data(), bytes.size()),
                                                "occamdat", occam::formats::DataReadLevel::Full,
                                                parsed, report));
}

// Counts the paint events of every window while it is installed.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class OccamSetupTest : public main_window_test::MainWindowWithSurvey {
  protected:
    static void SetUpTestSuite() { build_survey(QStringLiteral("gui_occam_setup")); }

    void SetUp() override {
        MainWindowWithSurvey::SetUp();
        outside::delete_setting(kApp, kSection);
        output::reset_output_state();
        occam::reset_occam_state();
        runs_ = folder_ + QStringLiteral("/runs");
        QDir().mkpath(runs_);
    }
    void TearDown() override {
        outside::delete_setting(kApp, kSection);
        output::reset_output_state();
        MainWindowWithSurvey::TearDown();
    }

    // Occam Utilities > Create Inversion (or `open`); `drive` works the
    // dialog while it is up, then Done closes it.
    void with_dialog(const std::function<void(Form_occam&)>& drive,
                     const std::function<void()>& open = {}) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Form_occam*>(QApplication::activeModalWidget());
            if (!d) {
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            shown = true;
            drive(*d);
            d->Command_done->click();
        });
        if (open)
            open();
        else
            form_->menu_occam2d_create->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(shown) << "the set-up dialog did not open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // The dialog set for a run into runs_/`subfolder`.
    void fill(Form_occam& d, const QString& subfolder) {
        d.DirList->setPath(runs_);
        d.Text_occam_directory->setText(subfolder);
        d.Text_description->setText(QStringLiteral("Line 100N"));
    }

    QString runs_;
};

TEST_F(OccamSetupTest, CreateInversionWalksTheLineAndWritesAFolderTheReadersTakeBack) {
    open_survey();
    ASSERT_EQ(display_data::current_selection.line_text, "100N");
    script().message_answers.push_back(outside::vbOK);
    std::vector<int> pauses;
    PaintCounter counter;
    with_dialog([&](Form_occam& d) {
        EXPECT_EQ(d.windowTitle(), "Create Occam Inversion for line: 100N");
        fill(d, QStringLiteral("line100"));
        d.pause = [&pauses](int ms) {
            pauses.push_back(ms);
            outside::pause_with_events(ms);
        };
        qApp->installEventFilter(&counter);
        d.Command_create_inversion->click();
        qApp->removeEventFilter(&counter);
        // The dialog stays open for another run.
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Command_create_inversion->isEnabled());
    });
    const auto shown = script().messages();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].startsWith("Output complete. Number of data written: "))
        << shown[0].toStdString();
    const int data_written = shown[0].section(QLatin1Char(' '), -1).toInt();

    // Each of the four stations was shown, then the plan map, then the rho+
    // fit, each followed by the 200 ms pause; the windows painted meanwhile,
    // and the main window stays on the last station.
    EXPECT_EQ(pauses, std::vector<int>(12, 200));
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(display_data::current_selection.station, 400.0);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(output::rhoplus_batch_mode, 0);

    const QString run = runs_ + QStringLiteral("/line100");
    const QStringList files = QDir(run).entryList(QDir::Files, QDir::Name);
    QStringList expected = {QStringLiteral("inmodel"), QStringLiteral("mesh"),
                            QStringLiteral("occamdat"), QStringLiteral("startup"),
                            base::run_file_name(QStringLiteral("occam_run"))};
    expected.sort();
    EXPECT_EQ(files, expected);

    // Read back by the program's own readers: the startup names the model
    // and data files, the data has the line's four sites and the records
    // the closing message counted, and model and mesh agree.
    QString model, data, message;
    int status = -1;
    occam::read_occam_startup_file(run + "/startup", model, data, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(model, "inmodel");
    EXPECT_EQ(data, "occamdat");
    QString title;
    occam::read_occam_data_header(run + "/occamdat", title, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(title, "Line 100N");
    ASSERT_EQ(occam::occam_sites.site_count, 4);
    EXPECT_EQ(occam::occam_sites.site_names[0].trimmed(), "station_100.0");
    EXPECT_EQ(occam::occam_sites.site_offsets[3], 400.0f);
    occam::read_occam_model_and_mesh(run + "/inmodel", status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_GT(occam::occam_parameter_count, 0);
    for (int s = 0; s < 4; ++s) EXPECT_GT(occam::occam_sites.site_nodes[s], 0) << s;

    occam::formats::DataFile parsed;
    ASSERT_NO_FATAL_FAILURE(read_data_file(run + "/occamdat", parsed));
    occam::formats::Report report;
    EXPECT_EQ(static_cast<int>(parsed.records.size()), data_written);
    EXPECT_EQ(parsed.frequencies.size(), 12u);

    // Every name a file of the folder gives is a file of exactly that name:
    // Occam2D opens them as written, letter case included.
    const QByteArray model_bytes = testenv::file_bytes(run + "/" + model);
    ASSERT_FALSE(model_bytes.isEmpty());
    occam::formats::ModelFile model_file;
    ASSERT_TRUE(occam::formats::parse_model_file(
        std::string_view(model_bytes.data(), model_bytes.size()), "inmodel", model_file, report));
    for (const QString& name : {model, data, QString::fromStdString(model_file.mesh_file)})
        EXPECT_TRUE(files.contains(name)) << name.toStdString();

    // What Create Inversion stored, and what it did not.
    EXPECT_EQ(stored("OccamDirectory"), runs_);
    EXPECT_EQ(stored("OccamModelFile"), "inmodel");
    EXPECT_EQ(stored("OccamUseRhoplusError"), "1");
}

// The fixture's yx phases lie in the third quadrant (the xy phase less 180
// degrees); Occam2D is given the phase of -Zyx, in the first quadrant as its
// model phases are: here the xy phase of the same station and frequency.
TEST_F(OccamSetupTest, AnEyHxLineGivesThePhaseOfMinusZyx) {
    open_survey();
    ASSERT_NO_FATAL_FAILURE(choose_data_type(QStringLiteral("EyHx")));
    script().message_answers.push_back(outside::vbOK);
    with_dialog([&](Form_occam& d) {
        fill(d, QStringLiteral("yx"));
        d.Check_use_rhoplus_error->setChecked(false);
        d.pause = [](int) {};
        d.Command_create_inversion->click();
    });
    ASSERT_EQ(script().messages().size(), 1u);
    ASSERT_TRUE(script().messages()[0].startsWith("Output complete."))
        << script().messages()[0].toStdString();

    occam::formats::DataFile parsed;
    ASSERT_NO_FATAL_FAILURE(read_data_file(runs_ + "/yx/occamdat", parsed));
    const int frequencies = static_cast<int>(parsed.frequencies.size());
    ASSERT_EQ(frequencies, 12);
    int phases = 0;
    for (const auto& r : parsed.records) {
        if (r.type != 2) continue;
        ++phases;
        EXPECT_GT(r.datum, 0.0);
        EXPECT_LT(r.datum, 90.0);
        // Frequencies ascend in the file; the fixture counts from the highest.
        const int k = frequencies - r.frequency;
        EXPECT_NEAR(r.datum, display_fixture::phase(0, r.site, k), 0.01)
            << "site " << r.site << ", frequency " << r.frequency;
    }
    EXPECT_GT(phases, 0);
}

// With the rho+ fit off, every station's data are still its own: the
// fixture's resistivity rises from station to station along the line.
TEST_F(OccamSetupTest, WithoutTheRhoplusFitEachStationGivesItsOwnData) {
    open_survey();
    script().message_answers.push_back(outside::vbOK);
    std::vector<int> pauses;
    with_dialog([&](Form_occam& d) {
        fill(d, QString());
        d.Check_use_rhoplus_error->setChecked(false);
        // Neither a second Create Inversion nor Done nor Escape during the
        // run starts another run or closes the dialog under it.
        d.pause = [&pauses, &d](int ms) {
            pauses.push_back(ms);
            EXPECT_TRUE(d.running());
            EXPECT_FALSE(d.Command_create_inversion->isEnabled());
            d.Command_create_inversion_Click();
            d.Command_done_Click();
            d.reject();
        };
        d.Command_create_inversion->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.running());
    });
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(script().messages()[0].startsWith("Output complete."))
        << script().messages()[0].toStdString();
    // Two pauses a station without the fit.
    EXPECT_EQ(pauses.size(), 8u);

    occam::formats::DataFile parsed;
    ASSERT_NO_FATAL_FAILURE(read_data_file(runs_ + "/occamdat", parsed));
    ASSERT_EQ(parsed.site_names.size(), 4u);
    // The highest frequency's log10 resistivity of each site (ExHy: type 5).
    const int highest =
        static_cast<int>(std::max_element(parsed.frequencies.begin(), parsed.frequencies.end()) -
                         parsed.frequencies.begin()) +
        1;
    for (int site = 1; site <= 4; ++site) {
        const auto it = std::find_if(parsed.records.begin(), parsed.records.end(), [&](auto& r) {
            return r.site == site && r.frequency == highest && r.type == 5;
        });
        ASSERT_NE(it, parsed.records.end()) << site;
        EXPECT_NEAR(it->datum, std::log10(display_fixture::resistivity(0, site, 0)), 1e-3)
            << "site " << site;
    }
}

// Create Occam of the rho+ window: the window's station bar is held and
// follows the walk, the window shows no fit during it, and afterwards it
// shows the last station's fit with its bar free again.
TEST_F(OccamSetupTest, TheRhoplusWindowFollowsTheWalkAndEndsOnTheLastStationsFit) {
    open_survey();
    form_->Command_invert->click();
    QApplication::processEvents();
    output::Form_rhoplus_inversion* w = output::rhoplus_inversion_window();
    ASSERT_NE(w, nullptr);
    const QString title = QStringLiteral("Rhoplus Inversion for Line 100N, Station ");
    ASSERT_EQ(w->windowTitle(), title + "100");

    struct Seen {
        bool bar_enabled;
        int bar;
        int station;
        QString title;
    };
    std::vector<Seen> seen;
    script().message_answers.push_back(outside::vbOK);
    with_dialog(
        [&](Form_occam& d) {
            fill(d, QStringLiteral("fromwindow"));
            ASSERT_TRUE(d.Check_use_rhoplus_error->isChecked());
            d.pause = [&](int) {
                seen.push_back({w->HScroll_repeat->isEnabled(), w->HScroll_repeat->value(),
                                display_data::current_selection.profile_column, w->windowTitle()});
            };
            d.Command_create_inversion->click();
        },
        [&] { w->Command_occam->click(); });
    ASSERT_EQ(script().messages().size(), 1u);
    ASSERT_TRUE(script().messages()[0].startsWith("Output complete."))
        << script().messages()[0].toStdString();

    ASSERT_EQ(seen.size(), 12u);
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(seen[i].bar_enabled);
        EXPECT_EQ(seen[i].bar, static_cast<int>(i / 3) + 1);
        EXPECT_EQ(seen[i].bar, seen[i].station);
        EXPECT_EQ(seen[i].title, title + "100");  // batch fits leave the window alone
    }
    EXPECT_TRUE(w->HScroll_repeat->isEnabled());
    EXPECT_EQ(w->HScroll_repeat->value(), 4);
    EXPECT_EQ(w->windowTitle(), title + "400");
    for (const auto* g : w->wdgraph_station) EXPECT_GT(g->drawnPointCount(), 0);
    EXPECT_FALSE(w->Text_rhoplus_achieved_chi->text().isEmpty());
    EXPECT_GT(w->Grid_inversion_data->rowCount(), 1);
    EXPECT_EQ(output::rhoplus_batch_mode, 0);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_TRUE(w->grab().save(testenv::screenshot_file("rhoplus_window_after_occam_setup.png")));

    // The window's bar works again: it takes the main window back along.
    w->HScroll_repeat->setValue(2);
    QApplication::processEvents();
    EXPECT_EQ(display_data::current_selection.profile_column, 2);
    EXPECT_EQ(w->windowTitle(), title + "200");

    // The run folder reads back through the program's readers.
    const QString run = runs_ + QStringLiteral("/fromwindow");
    QString model, data, message;
    int status = -1;
    occam::read_occam_startup_file(run + "/startup", model, data, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    QString read_title;
    occam::read_occam_data_header(run + "/" + data, read_title, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(occam::occam_sites.site_count, 4);
    occam::read_occam_model_and_mesh(run + "/" + model, status, message);
    EXPECT_EQ(status, 0) << message.toStdString();
    EXPECT_FALSE(QFile::exists(run + "/occam.tmp"));

    // Without the rho+ fit the open window is fitted once after the walk
    // all the same, so it never shows another station than its bar.
    ASSERT_EQ(w->windowTitle(), title + "200");
    script().message_answers.push_back(outside::vbOK);
    with_dialog(
        [&](Form_occam& d) {
            fill(d, QStringLiteral("nofit"));
            d.Check_use_rhoplus_error->setChecked(false);
            d.pause = {};
            d.Command_create_inversion->click();
        },
        [&] { w->Command_occam->click(); });
    ASSERT_EQ(script().messages().size(), 2u);
    EXPECT_TRUE(script().messages()[1].startsWith("Output complete."));
    EXPECT_EQ(w->HScroll_repeat->value(), 4);
    EXPECT_TRUE(w->HScroll_repeat->isEnabled());
    EXPECT_EQ(w->windowTitle(), title + "400");
    for (const auto* g : w->wdgraph_station) EXPECT_GT(g->drawnPointCount(), 0);
}

// A walk that fails: the window's bar is free again on the station the
// walk stopped at, and the window keeps no fit of another station.
TEST_F(OccamSetupTest, AFailedWalkGivesTheRhoplusWindowBack) {
    open_survey();
    form_->Command_invert->click();
    QApplication::processEvents();
    output::Form_rhoplus_inversion* w = output::rhoplus_inversion_window();
    ASSERT_NE(w, nullptr);
    w->HScroll_repeat->setValue(3);
    QApplication::processEvents();
    ASSERT_EQ(w->windowTitle(), "Rhoplus Inversion for Line 100N, Station 300");
    outside::save_setting(kApp, kSection, QStringLiteral("RhoPlusApplyStatic"),
                          QStringLiteral("1"));
    output::rhoplus_settings.apply_static = 1;

    // The rho+ fit cannot make its folder below the survey's ("NRRef" is a
    // file there).
    QDir(folder_ + QStringLiteral("/NRRef")).removeRecursively();
    QFile blocker(folder_ + QStringLiteral("/NRRef"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    script().message_answers.push_back(outside::vbOK);
    with_dialog(
        [&](Form_occam& d) {
            fill(d, QStringLiteral("failing"));
            d.Check_occam_apply_static->setChecked(false);
            d.pause = {};
            d.Command_create_inversion->click();
        },
        [&] { w->Command_occam->click(); });
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_TRUE(
        script().messages()[0].startsWith("An error occurred while creating the Occam inversion: "))
        << script().messages()[0].toStdString();

    EXPECT_TRUE(w->HScroll_repeat->isEnabled());
    EXPECT_EQ(w->HScroll_repeat->value(), 1);
    EXPECT_EQ(display_data::current_selection.profile_column, 1);
    EXPECT_EQ(w->windowTitle(), "Rhoplus Inversion for Line 100N, Station 100");
    for (const auto* g : w->wdgraph_station) EXPECT_EQ(g->drawnPointCount(), 0);
    EXPECT_TRUE(w->Text_rhoplus_achieved_chi->text().isEmpty());
    EXPECT_EQ(output::rhoplus_settings.apply_static, 1);
    EXPECT_EQ(output::rhoplus_batch_mode, 0);
    EXPECT_EQ(output::rhoplus_inversion_running, 0);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_FALSE(QFile::exists(runs_ + "/failing/occam.tmp"));
}

// An earlier run folder whose "startup" is a symbolic link: the run is
// refused, naming the link, before the line is walked; nothing is written
// and the file the link leads to stays as it was.
TEST_F(OccamSetupTest, ALinkNamedLikeAFileOfTheRunIsRefusedBeforeTheWalk) {
    open_survey();
    const QString run = runs_ + QStringLiteral("/linked");
    const QString victim = folder_ + QStringLiteral("/victim");
    QDir().mkpath(run);
    testenv::write_file(victim, "victim");
    ASSERT_TRUE(QFile::link(victim, run + QStringLiteral("/startup")));
    script().message_answers.push_back(outside::vbOK);
    std::vector<int> pauses;
    with_dialog([&](Form_occam& d) {
        fill(d, QStringLiteral("linked"));
        d.pause = [&pauses](int ms) { pauses.push_back(ms); };
        d.Command_create_inversion->click();
    });
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "An error occurred while creating the Occam inversion: the name is a symbolic "
              "link, which is not written through: " +
                  run + "/startup");
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(testenv::file_bytes(victim), "victim");
    EXPECT_EQ(testenv::folder_entries(run), QStringList{QStringLiteral("startup")});
}

// Each row: a box, the text typed, and the message (empty: any message).
// Nothing is stored and nothing written for a refused entry.
TEST_F(OccamSetupTest, RefusedEntriesAreNamedAndChangeNothing) {
    open_survey();
    struct Case {
        QLineEdit* Form_occam::*box;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {&Form_occam::Text_iterations, "20.5", "The number of iterations is invalid"},
        {&Form_occam::Text_iterations, "0.5", "The number of iterations is invalid"},
        {&Form_occam::Text_RMS, "1.2x", "The target RMS is invalid"},
        {&Form_occam::Text_RMS, "abc", "The target RMS is invalid"},
        {&Form_occam::Text_num_layers, "2", "The number of layers is invalid"},
        {&Form_occam::Text_model_file, " ", "You must specify the model file name"},
        {&Form_occam::Text_model_file, "../inmodel", ""},
        {&Form_occam::Text_model_file, "/tmp/inmodel", ""},
        {&Form_occam::Text_data_file, "sub/occamdat", ""},
        {&Form_occam::Text_data_file,
         "occam\x01"
         "dat",
         ""},
        {&Form_occam::Text_data_file, "mesh", ""},
        {&Form_occam::Text_occam_directory, "..", ""},
        {&Form_occam::Text_occam_directory, "/tmp", ""},
        {&Form_occam::Text_occam_directory, "a\\b", ""},
        {&Form_occam::Text_first_station, "x", "The start station is not valid"},
    };
    with_dialog([&](Form_occam& d) {
        for (const auto& c : cases) {
            d.Form_Load();
            fill(d, QString());
            (d.*(c.box))->setText(QString::fromLatin1(c.text));
            script().message_answers.push_back(outside::vbOK);
            const size_t before = script().messages().size();
            d.Command_create_inversion->click();
            const auto shown = script().messages();
            ASSERT_EQ(shown.size(), before + 1) << c.text;
            if (*c.message) {
                EXPECT_EQ(shown.back(), c.message) << c.text;
            }
            EXPECT_EQ(stored("OccamModelFile"), "<none>") << c.text;
            EXPECT_TRUE(QDir(runs_).isEmpty()) << c.text;
        }
        // The phase floor is a percentage of the phase.
        QString phase_label;
        for (auto* label : d.findChildren<QLabel*>())
            if (label->buddy() == d.Text_phase_error_floor) phase_label = label->text();
        EXPECT_EQ(phase_label, "Phase error floor (%)");
    });
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("/inmodel")));
}

TEST_F(OccamSetupTest, ApplyStaticIsTakenBackFromTheStoreOnEveryWayOut) {
    open_survey();
    outside::save_setting(kApp, kSection, QStringLiteral("RhoPlusApplyStatic"),
                          QStringLiteral("1"));
    output::rhoplus_settings.apply_static = 1;

    // A line that keeps only two stations within the limits stops after the
    // walk with the stations message.
    script().message_answers.push_back(outside::vbOK);
    std::vector<std::int32_t> during;
    with_dialog([&](Form_occam& d) {
        fill(d, QStringLiteral("two"));
        d.Check_occam_apply_static->setChecked(false);
        d.Text_first_station->setText(QStringLiteral("100"));
        d.Text_last_station->setText(QStringLiteral("200"));
        d.pause = [&during](int) { during.push_back(output::rhoplus_settings.apply_static); };
        d.Command_create_inversion->click();
    });
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "There are not enough stations for the current line to perform a 2D inversion");
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), 0);  // the dialog's choice during the walk
    EXPECT_EQ(output::rhoplus_settings.apply_static, 1);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_EQ(QDir(runs_ + "/two").entryList(QDir::Files), QStringList());

    // A failure in the walk: the rho+ fit cannot make its folder below the
    // survey's ("NRRef" is a file there).
    QDir(folder_ + QStringLiteral("/NRRef")).removeRecursively();
    QFile blocker(folder_ + QStringLiteral("/NRRef"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    script().message_answers.push_back(outside::vbOK);
    with_dialog([&](Form_occam& d) {
        fill(d, QStringLiteral("failing"));
        d.Check_occam_apply_static->setChecked(false);
        d.Check_use_rhoplus_error->setChecked(true);
        d.pause = {};
        d.Command_create_inversion->click();
        EXPECT_TRUE(d.Command_done->isEnabled());
    });
    ASSERT_EQ(script().messages().size(), 2u);
    EXPECT_TRUE(
        script().messages()[1].startsWith("An error occurred while creating the Occam inversion: "))
        << script().messages()[1].toStdString();
    EXPECT_EQ(output::rhoplus_settings.apply_static, 1);
    EXPECT_EQ(output::rhoplus_batch_mode, 0);
    EXPECT_EQ(main_window::busy_flag, 0);
    EXPECT_FALSE(QFile::exists(runs_ + "/failing/occam.tmp"));
    EXPECT_FALSE(QFile::exists(runs_ + "/failing/startup"));
}

TEST_F(OccamSetupTest, CreateInversionBelongsToAnOpenSurveyWithFrequenciesInUse) {
    EXPECT_FALSE(form_->menu_occam2d_create->isVisible());
    open_survey();
    EXPECT_TRUE(form_->menu_occam2d_create->isVisible());
    // One frequency in use is too few: the dialog does not open.
    auto& flags = reduction::master_frequencies.use_flags;
    std::fill(flags.begin(), flags.end(), 0);
    flags[3] = 1;
    script().message_answers.push_back(outside::vbOK);
    form_->menu_occam2d_create->trigger();
    QApplication::processEvents();
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0],
              "There is not enough enabled frequencies to perform a 2D inversion");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The dialog as the user first sees it, saved for the record (run under a
// virtual X server for a real window).
TEST_F(OccamSetupTest, ScreenshotOfTheDialog) {
    open_survey();
    with_dialog([&](Form_occam& d) {
        d.DirList->setPath(folder_);
        QApplication::processEvents();
        EXPECT_EQ(d.Text_model_file->text(), "inmodel");
        EXPECT_EQ(d.Text_phase_error_floor->text(), "5");
        EXPECT_TRUE(d.Check_use_rhoplus_error->isChecked());
        EXPECT_TRUE(d.Command_create_inversion->isDefault());
        const QString file = testenv::screenshot_file("occam_setup_dialog.png");
        ASSERT_TRUE(d.grab().save(file));
        EXPECT_GT(QFile(file).size(), 5000);
    });
}

}  // namespace
