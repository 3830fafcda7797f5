// What the main-window benchmarks share: a run of their own settings
// folders, the main window made as the program makes it, the survey opened
// from the File menu's routine, and the writing of a bench survey straight
// into the tables (the import and the reduction are not what is measured).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/survey_state.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace bench_fixture {

// Google Benchmark's flags taken from the command line; false (and told)
// when one is not known. Read first, so a bad one ends the run before any
// file is made.
inline bool read_flags(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// The platform offscreen unless one is named, and preferences, settings
// and recent files of the run's own in a temporary folder; made before the
// QApplication.
struct OwnSettings {
    QTemporaryDir dir;

    OwnSettings() {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(dir.path() + "/user");
        qputenv("PELORIN_USER_FOLDER", (dir.path() + "/user").toLocal8Bit());
        qputenv("PELORIN_SETTINGS_FILE", (dir.path() + "/settings.ini").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    }
    QString path() const { return dir.path(); }
};

// A benchmark program's session: its own settings, the application, and
// the path of its survey file in the temporary folder.
struct Session {
    OwnSettings own;
    QApplication app;
    QString survey_path;

    Session(int& argc, char** argv) : app(argc, argv), survey_path(own.path() + "/bench.mdb") {}
};

inline void run_benchmarks() {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The main window with its handlers and File commands, loaded and shown at
// 1400 x 980 pixels.
struct MainWindow {
    frame::Form_main form;

    MainWindow() {
        main_window::connect_form_main_handlers(form);
        main_window::connect_file_commands(form);
        main_window::Form_main_Load(form);
        form.resize(1400, 980);
        form.show();
        QApplication::processEvents();
    }
};

// Opens the survey at `path` from the File menu's routine as the program does.
inline void open_survey(const QString& path) {
    main_window::reset_survey_state();
    survey_db::database_path = path;
    int status = 0;
    main_window::open_database(status);
}

// Closes the open survey as the File menu's routines do; the survey counts
// as closed once the close succeeded.
inline void close_survey() {
    int status = 0;
    main_window::close_database(status);
    if (status >= 0) survey_db::database_open = false;
}

// Values for the frequencies `f`: every field 1, resistivity and phase used;
// the caller fills in the readings.
inline survey_db::ReadingValues blank_values(const std::vector<float>& f) {
    survey_db::ReadingValues v;
    v.resize(static_cast<int>(f.size()));
    for (int k = 0; k < static_cast<int>(f.size()); ++k) {
        v.frequency(k) = f[static_cast<size_t>(k)];
        for (int field = 1; field <= 20; ++field) v.value(k, field) = 1.0f;
        v.flag(k, 1) = v.flag(k, 2) = 1;
    }
    return v;
}

// `n` frequencies 10^(first + k step), k = 0 to n - 1.
inline std::vector<float> log_frequencies(int n, double first, double step) {
    std::vector<float> f;
    for (int k = 0; k < n; ++k) f.push_back(static_cast<float>(std::pow(10.0, first + k * step)));
    return f;
}

// The stations of `line` at `positions` found or added; their locations in
// the same order.
inline std::vector<survey_db::StationLocation> add_line_stations(
    const QString& line, const std::vector<double>& positions) {
    std::vector<survey_db::StationLocation> locations;
    for (double station : positions) {
        survey_db::StationLocation loc;
        survey_db::find_or_add_station(1, 0, line, station, loc);
        locations.push_back(loc);
    }
    return locations;
}

// Where a reading row stands: its station and component.
struct RowPlace {
    survey_db::StationLocation location;
    QString line;
    double station = 0;
    QString component;
};

// One row of the readings table at 50 m dipoles.
inline void insert_reading(const RowPlace& at, int file, int event, int reduction, float rate,
                           const survey_db::ReadingValues& values) {
    survey_db::ReadingRow r;
    r.FileID = file;
    r.StationID = at.location.StationID;
    r.LocationID = at.location.LocationID;
    r.LineNumber = at.line;
    r.Station = at.station;
    r.EventNumber = event;
    r.ReductionType = reduction;
    r.DataType = at.component;
    r.DipoleLength = 50.0f;
    r.SampleRate = rate;
    r.values = values;
    survey_db::insert_reading_row(r);
}

// Makes the survey file at `path` (left closed) with the frequency list `f`:
// `add_stations()` adds the stations first (their look-up keeps a
// transaction of its own), then in one transaction the header of the first
// survey file (on `first_line`) is written and `add_rows()` writes the rows.
template <class Stations, class Rows>
void write_survey(const QString& path, const std::vector<float>& f, const QString& first_line,
                  Stations&& add_stations, Rows&& add_rows) {
    int status = 0;
    survey_db::create_database(path, status);
    auto& db = survey_db::survey_database;
    db.open(path);
    db.exec("PRAGMA synchronous=OFF");
    survey_db::add_frequency_list(0, 0.0f, static_cast<int>(f.size()), f.data());
    add_stations();
    db.exec("BEGIN");
    {
        auto header = db.prepare(
            "INSERT INTO FileTable (SurveyFile, LineNumber, Station, EventNumber, ReferenceType, "
            "ReductionType, SampleRate, DipoleLength) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        header.bind_all(QStringLiteral("bench.edi"), first_line, 0.0, 1, 0, 0, 32.0f, 50.0f);
        header.run();
    }
    add_rows();
    db.exec("COMMIT");
    db.close();
}

}  // namespace bench_fixture
