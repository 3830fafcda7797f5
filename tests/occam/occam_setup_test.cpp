// The set-up of a new Occam2D run: entries, station data, mesh, run folder.
#include "occam/occam_setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "base/run_file.h"
#include "child_process.h"
#include "occam/formats/data_file.h"
#include "occam/formats/model_file.h"
#include "occam/occam_files.h"
#include "occam/state.h"
#include "output/rhoplus_station_file.h"
#include "read_only_folder.h"
#include "reduction/reduced_records.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/state.h"
#include "test_env.h"
#include "text_lines.h"
#include "write_faults.h"

namespace {

using testenv::file_bytes;
using testenv::fresh_folder;
using testenv::write_file;

using occam::OccamRunParameters;
using occam::OccamRunReport;
using occam::OccamRunSettings;
using occam::OccamStationData;
using Outcome = OccamRunReport::Outcome;

// Model value of a row without a fitted curve. The error tests below expect such a row to get the
// same error with the fit switched on as with it off: 0.1 for 100 ohm-m at a 5 % floor either way.
constexpr float kNotFitted = -1e32f;

// Hidden and system entries are listed too, so a leftover dot file or a dangling link shows up in
// the comparisons. Subfolders are not listed, and a folder that does not exist gives an empty
// list, the same as an empty one.
QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Builds a row by position, so it depends on the field order of RhoplusDataRow. The third field is
// 5 % of rho and the fifth is fixed at 1: row(4, 50, 50, 1, 0, 55) has 2.5 there, uses the
// resistivity but not the phase, and has a model resistivity of 55 with no model phase.
RhoplusDataRow row(float frequency, float rho, float phase, float res_used, float phase_used,
                   float model_rho = kNotFitted, float model_phase = kNotFitted) {
    return {frequency, rho, rho * 0.05f, phase, 1.0f, res_used, phase_used, model_rho, model_phase};
}

// A master list of 1, 4, 16 and 64 Hz with 16 Hz switched off.
reduction::MasterFrequencyList master_list() {
    // The frequencies and flags are parallel, and count must match their length. Places in this
    // list count from 0, so 64 Hz stays at place 3 although it is only the third enabled
    // frequency.
    reduction::MasterFrequencyList m;
    m.count = 4;
    m.frequencies = {1.0f, 4.0f, 16.0f, 64.0f};
    m.use_flags = {1, 1, 0, 1};
    return m;
}

// The fixture line: stations 0, 50 (no rows), 100, 260 and 400 (beyond the
// end station 300), converted as the set-up converts them.
struct FixtureLine {
    // The checked entries, already used to convert the stations; the limits and error floors in
    // them have shaped the data below.
    OccamRunParameters params;
    // Holds all five stations in line order, including those that came out without data; leaving
    // those out is up to the writer.
    std::vector<OccamStationData> stations;
};

// The end station decides how many sites the line has: with "300" the station at 400 loses its
// data and three sites remain, with "500" it keeps them and there are four. The entries must be
// checked before the stations are converted, because the conversion reads the parsed limits and
// floors from line.params.
FixtureLine fixture_line(const QString& folder, const QString& last_station = "300") {
    OccamRunSettings s;
    s.folder = folder;
    s.output_directory = QStringLiteral("run1");
    s.description = QStringLiteral("  Line 10 test ");
    s.model_file = QStringLiteral(" inmodel ");
    s.layer_count = QStringLiteral("5");
    s.layers_per_decade = QStringLiteral("2");
    s.top_layer = QStringLiteral("10");
    s.doubling_threshold = QStringLiteral("0.5");
    s.last_station = last_station;
    FixtureLine line;
    EXPECT_EQ(occam::check_occam_run_settings(s, line.params, QLocale::c()), QString());

    const auto master = master_list();
    // One station as the conversion takes it: places[i] is the position of rows[i] in the master
    // list, counted from 0, so the two vectors need equal lengths.
    struct Station {
        double position;
        std::vector<RhoplusDataRow> rows;
        std::vector<std::int32_t> places;
    };
    // The data counted by hand: station 0 gives 2 at 1 Hz and 1 at 4 Hz (its phase is not used),
    // 16 Hz being off, so 3. Station 100 gives 2 + 2 + 1 = 5, station 260 gives 2 + 2 = 4. The
    // total is the 12 of the golden run; changing a row here changes that count and the golden
    // files.
    const std::vector<Station> stations = {
        {0.0, {row(1, 100, 45, 1, 1), row(4, 50, 50, 1, 0, 55), row(16, 30, 40, 1, 1)}, {0, 1, 2}},
        {50.0, {}, {}},
        {100.0,
         {row(1, 10, 30, 1, 1, 10, 33), row(4, 1, 2, 1, 1), row(64, 1000, 60, 0, 1)},
         {0, 1, 3}},
        // The rows carry the phases the inversions are given; one that no
        // layered earth has (-125) goes to Occam2D as it stands.
        {260.0, {row(4, 20, 40, 1, 1), row(64, 200, -125, 1, 1)}, {1, 3}},
        {400.0, {row(1, 100, 45, 1, 1)}, {0}},
    };
    // Keeps the order of the positions; the mesh refuses stations that are not in order along the
    // line.
    for (const Station& st : stations)
        line.stations.push_back(occam::occam_station_data(st.position, st.rows, st.places, master,
                                                          QStringLiteral("EyHx"), line.params));
    return line;
}

// ---- the golden run -------------------------------------------------------------

TEST(OccamSetupRun, FixtureLineWritesTheGoldenRunFolder) {
    const QString folder = fresh_folder(QStringLiteral("golden"));
    const FixtureLine line = fixture_line(folder);
    // The date is passed in, so that the bytes compared with the golden files cannot depend on the
    // day the test runs.
    const OccamRunReport report = occam::write_occam_run(line.params, line.stations, {2026, 3, 5});
    ASSERT_EQ(report.outcome, Outcome::Written) << report.message.toStdString();
    EXPECT_EQ(report.message, QStringLiteral("Output complete. Number of data written: 12"));
    // Stations 0, 100 and 260. The one at 50 has no rows and the one at 400 lies beyond the end
    // station.
    EXPECT_EQ(report.station_count, 3);
    // 1, 4 and 64 Hz; the rows at 16 Hz give no data because that frequency is off.
    EXPECT_EQ(report.frequency_count, 3);
    EXPECT_EQ(report.data_count, 12);
    EXPECT_EQ(report.parameter_count, 32);
    // One node more than there are stations: the gap of 160 between 100 and 260 is cut in two,
    // which puts an extra node at 180.
    EXPECT_EQ(report.node_count, 4);
    // 7 padding columns on each side and 2 for each of 6 inner blocks, the 4 nodes and one block
    // beyond each end: 7 + 12 + 7 = 26.
    EXPECT_EQ(report.column_count, 26);
    // The 5 layers take 2, 2, 1, 1 and 4 rows, the pattern the layer test below checks on a deeper
    // mesh.
    EXPECT_EQ(report.row_count, 10);

    const QString run = QDir(folder).filePath(QStringLiteral("run1"));
    const QString run_file = base::run_file_name(QStringLiteral("occam_run"));
    EXPECT_EQ(files_in(run), (QStringList{QStringLiteral("inmodel"), QStringLiteral("mesh"),
                                          QStringLiteral("occam_run.sh"),
                                          QStringLiteral("occamdat"), QStringLiteral("startup")}));
    for (const QString& name : {QStringLiteral("mesh"), QStringLiteral("inmodel"),
                                QStringLiteral("startup"), QStringLiteral("occamdat"), run_file}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray golden =
            file_bytes(testenv::data_path(QStringLiteral("occam_setup/run1/") + name));
        // An empty golden file would match an empty output, so the comparison below is worth
        // something only when there are golden bytes.
        ASSERT_FALSE(golden.isEmpty());
        // Compared as std::string because gtest prints those as text, with a line by line
        // difference when a file of several lines does not match.
        EXPECT_EQ(file_bytes(QDir(run).filePath(name)).toStdString(), golden.toStdString());
    }
    EXPECT_TRUE(QFileInfo(QDir(run).filePath(run_file)).isExecutable());

    // A second run with the same entries replaces every file alike.
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations, {2026, 3, 5}).ok());
    // Still five: the second run has replaced the files and left no temporary one beside them.
    EXPECT_EQ(files_in(run).size(), 5);
    EXPECT_EQ(file_bytes(QDir(run).filePath(QStringLiteral("occamdat"))),
              file_bytes(testenv::data_path(QStringLiteral("occam_setup/run1/occamdat"))));
}

TEST(OccamSetupRun, WrittenFolderReadsBackThroughTheProgramsReaders) {
    const QString folder = fresh_folder(QStringLiteral("readback"));
    const FixtureLine line = fixture_line(folder);
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations, {2026, 3, 5}).ok());
    const QDir run(QDir(folder).filePath(QStringLiteral("run1")));

    // The readers fill the shared occam_sites, occam_mesh and occam_model. They are cleared first
    // so that values left by another test cannot pass for what this folder holds.
    occam::reset_occam_state();
    QString model_file, data_file, message, title;
    // Starts as a failure, so a reader that does not set it cannot look successful.
    int status = -1;
    // The startup file comes first because it names the model and data files that the steps below
    // open; the test does not assume those names.
    occam::read_occam_startup_file(run.filePath(QStringLiteral("startup")), model_file, data_file,
                                   status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(model_file, QStringLiteral("inmodel"));
    EXPECT_EQ(data_file, QStringLiteral("occamdat"));

    occam::read_occam_data_header(run.filePath(data_file), title, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(title, QStringLiteral("Line 10 test"));
    EXPECT_EQ(occam::occam_sites.site_offsets, (std::vector<float>{0.0f, 100.0f, 260.0f}));

    // The data: the line's sites, the frequencies with data, every datum.
    std::string bytes, error;
    ASSERT_TRUE(
        occam::formats::read_file_bytes(run.filePath(data_file).toStdString(), bytes, error));
    // The data file is parsed a second time with the lower-level parser at full depth, since the
    // header reader above is only checked for the title and the sites.
    occam::formats::DataFile data;
    occam::formats::Report rep;
    ASSERT_TRUE(occam::formats::parse_data_file(bytes, "occamdat",
                                                occam::formats::DataReadLevel::Full, data, rep))
        << rep.text();
    EXPECT_EQ(data.frequencies, (std::vector<double>{1.0, 4.0, 64.0}));
    // The records the file should hold, rebuilt from the converted stations in the order the
    // writer is expected to use: site by site, and within a site in the order of its data.
    std::vector<occam::formats::DataRecord> expected;
    int site = 0;
    for (const OccamStationData& st : line.stations) {
        // A station without data takes no site number, so the one at 100 is site 2 and not 3, and
        // the one at 260 is site 3.
        if (st.data.empty()) continue;
        ++site;
        for (const auto& d : st.data) {
            // Frequencies in the file count from 1 and skip the one switched off: places 0 and 1
            // become 1 and 2, and place 3 becomes 3 because 16 Hz at place 2 is missing.
            const int frequency = d.master_position == 3 ? 3 : d.master_position + 1;
            expected.push_back({site, frequency, d.type, d.datum, d.error});
        }
    }
    // Must hold before the loop, which indexes both vectors by the same position.
    ASSERT_EQ(data.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.records[i].site, expected[i].site);
        EXPECT_EQ(data.records[i].frequency, expected[i].frequency);
        EXPECT_EQ(data.records[i].type, expected[i].type);
        // The tolerance is relative, as the file holds rounded text. The absolute value is needed
        // for the phase of -125. For the 1 ohm-m row at station 100 the datum is log10(1) = 0,
        // which leaves no tolerance, so it has to come back as exactly 0.
        EXPECT_NEAR(data.records[i].datum, expected[i].datum, 1e-4 * std::fabs(expected[i].datum));
        EXPECT_NEAR(data.records[i].error, expected[i].error, 1e-4 * expected[i].error);
    }

    // The mesh and the model agree: the model's layers cover the mesh, its
    // free blocks are the startup's parameters, the stations sit on their
    // own nodes at their positions.
    occam::read_occam_model_and_mesh(run.filePath(model_file), status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(occam::occam_mesh.columns(), 26);
    EXPECT_EQ(occam::occam_mesh.rows(), 10);
    EXPECT_EQ(occam::occam_model.free_parameter_count, 32);
    EXPECT_EQ(occam::occam_model.layer_count(), 5);
    // Nodes count from 1. Seven padding columns, two of the block beyond the end and one half of
    // the first station's block lie left of station 0, which makes it node 11. Each mesh node is
    // two columns on: 100 is at 13, the extra node 180 at 15 and 260 at 17.
    EXPECT_EQ(occam::occam_sites.site_nodes, (std::vector<int>{11, 13, 17}));
    // The positions are stored from index 0 while the site nodes count from 1, hence the
    // subtraction.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(occam::occam_mesh.node_positions[occam::occam_sites.site_nodes[i] - 1],
                    occam::occam_sites.site_offsets[i], 1e-3);
    int iteration = 0, count = 0;
    float lagrange = 0, roughness = 0, misfit = 0;
    std::vector<double> values;
    occam::read_occam_iteration_file(1, run.filePath(QStringLiteral("startup")), iteration,
                                     lagrange, roughness, misfit, count, values, status, message);
    ASSERT_EQ(status, 0);
    // Ties the startup file to the model file: the number of starting values must equal the number
    // of free blocks, 32 here.
    EXPECT_EQ(count, occam::occam_model.free_parameter_count);
    std::vector<double> start(33, 2.0);  // log10 of 100 ohm-m, entry 0 unused
    start[0] = 0.0;
    EXPECT_EQ(values, start);
}

// Occam2D opens every name a file of the folder gives exactly as written,
// and Linux tells letter case apart: each name must be that of a file.
TEST(OccamSetupRun, EveryNameInsideTheFolderIsAFileOfThatName) {
    const QString folder = fresh_folder(QStringLiteral("names"));
    FixtureLine line = fixture_line(folder);
    // Mixed case on purpose: a writer that folded the case in any of the files would give a name
    // that the folder does not have. The names are set on the checked parameters directly.
    line.params.model_file = QStringLiteral("Line10.Model");
    line.params.data_file = QStringLiteral("Line10.DAT");
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations).ok());
    const QString run = QDir(folder).filePath(QStringLiteral("run1"));
    const QStringList files = files_in(run);

    occam::reset_occam_state();
    QString model_file, data_file, message, title;
    int status = -1;
    occam::read_occam_startup_file(QDir(run).filePath(QStringLiteral("startup")), model_file,
                                   data_file, status, message);
    ASSERT_EQ(status, 0) << message.toStdString();
    std::string bytes, error;
    ASSERT_TRUE(occam::formats::read_file_bytes(QDir(run).filePath(model_file).toStdString(), bytes,
                                                error));
    // The model file is parsed here directly because the mesh name stands inside it; the startup
    // file gives only the other two names.
    occam::formats::ModelFile model;
    occam::formats::Report report;
    ASSERT_TRUE(occam::formats::parse_model_file(bytes, "model", model, report)) << report.text();
    const QStringList named = {model_file, data_file, QString::fromStdString(model.mesh_file)};
    EXPECT_EQ(named, (QStringList{QStringLiteral("Line10.Model"), QStringLiteral("Line10.DAT"),
                                  QStringLiteral("mesh")}));
    // QStringList::contains compares case by default, so "line10.dat" would not count as
    // "Line10.DAT".
    for (const QString& name : named) EXPECT_TRUE(files.contains(name)) << name.toStdString();

    // And the program's readers take the folder back.
    occam::read_occam_data_header(QDir(run).filePath(data_file), title, status, message);
    EXPECT_EQ(status, 0) << message.toStdString();
    occam::read_occam_model_and_mesh(QDir(run).filePath(model_file), status, message);
    EXPECT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(occam::occam_model.free_parameter_count, 32);
}

// The run file, run by sh from another folder: it starts the program that
// OCCAM2D names, else Occam2D or occam2d from the PATH, in the run folder
// with the arguments given; without one it says so and fails.
TEST(OccamSetupRun, RunFileStartsTheOccam2DItFinds) {
    const QString folder = fresh_folder(QStringLiteral("run_file"));
    const FixtureLine line = fixture_line(folder);
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations).ok());
    const QString run = QDir(folder).filePath(QStringLiteral("run1"));
    const QString script = QDir(run).filePath(base::run_file_name(QStringLiteral("occam_run")));

    // Fake programs that tell who they are, where they run and with what.
    const auto fake = [&](const QString& bin, const QString& name) {
        QDir().mkpath(bin);
        const QString path = QDir(bin).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Prints its own name, the folder it runs in and its arguments, so one line of output
        // answers which program was found, whether the script changed folder and whether it passed
        // the arguments on. pwd -P resolves links, to compare with the canonical path below.
        f.write(QStringLiteral("#!/bin/sh\necho \"%1 $(pwd -P) $*\"\n").arg(name).toUtf8());
        f.close();
        // Adds the execute bit to the permissions the file was created with; without it the search
        // along the PATH would pass the program over.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    // Holds both spellings, so that a case using this folder shows which one is preferred.
    const QString both = QDir(folder).filePath(QStringLiteral("both"));
    fake(both, QStringLiteral("occam2d"));
    fake(both, QStringLiteral("Occam2D"));
    const QString lower = QDir(folder).filePath(QStringLiteral("lower"));
    fake(lower, QStringLiteral("occam2d"));
    const QString empty = QDir(folder).filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const QString own = fake(QDir(folder).filePath(QStringLiteral("own")), QStringLiteral("mine"));
    // Canonical because the fakes print the physical folder; a temporary folder reached through a
    // link would otherwise not match.
    const QString run_here = QFileInfo(run).canonicalFilePath();

    // One way of starting the run file: what the environment offers, and the exit code and output
    // it should lead to.
    struct Case {
        const char* name;
        QString path_folder;
        QString occam2d;  // OCCAM2D, or empty for unset
        int exit_code;
        QString out;  // the start of what it prints
        QString err;
    };
    // The cases follow the search order: OCCAM2D, then Occam2D, then occam2d. The relative
    // "own/mine" is meant from the folder sh is started in, while the program has to run in the
    // run folder, so the script must resolve the name before it changes folder. When OCCAM2D names
    // nothing, the script fails although the PATH has a program, instead of falling back. 127 is
    // the shell's usual code for a command not found.
    const Case cases[] = {
        {"both on the PATH: Occam2D", both, {}, 0, "Occam2D " + run_here + " -x startup", {}},
        {"only occam2d", lower, {}, 0, "occam2d " + run_here + " -x startup", {}},
        {"OCCAM2D first", both, own, 0, "mine " + run_here + " -x startup", {}},
        {"OCCAM2D as a name on the PATH",
         lower,
         QStringLiteral("occam2d"),
         0,
         "occam2d " + run_here,
         {}},
        {"OCCAM2D relative to where it is started",
         lower,
         QStringLiteral("own/mine"),
         0,
         "mine " + run_here,
         {}},
        {"none", empty, {}, 127, {}, "Occam2D was not found"},
        {"OCCAM2D names nothing",
         both,
         QDir(folder).filePath(QStringLiteral("none")),
         127,
         {},
         "OCCAM2D names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The case's folder comes first, so its programs win; the system folders stay behind it
        // for the tools a shell script needs.
        env.insert(QStringLiteral("PATH"), c.path_folder + QStringLiteral(":/usr/bin:/bin"));
        // An OCCAM2D set by whoever runs the tests would otherwise decide the cases that expect it
        // to be unset.
        env.remove(QStringLiteral("OCCAM2D"));
        if (!c.occam2d.isEmpty()) env.insert(QStringLiteral("OCCAM2D"), c.occam2d);
        sh.setProcessEnvironment(env);
        // The parent of the run folder, not the run folder itself, so the output proves that the
        // script changes folder on its own.
        sh.setWorkingDirectory(folder);
        // Options after the script's name belong to the script, so -x reaches the program and does
        // not switch on tracing in sh.
        sh.start(QStringLiteral("sh"), {script, QStringLiteral("-x"), QStringLiteral("startup")});
        ASSERT_TRUE(sh.waitForFinished(10000));
        EXPECT_EQ(sh.exitCode(), c.exit_code);
        const QString out = QString::fromUtf8(sh.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(sh.readAllStandardError());
        // An empty expectation has to be tested separately, because every string starts with the
        // empty one and startsWith would accept any output.
        if (c.out.isEmpty()) {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        } else {
            EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
        }
        // For the cases that succeed c.err is empty, and contains is then true for any text: what
        // those print to the error stream is not checked.
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
}

// ---- stopping early ---------------------------------------------------------------

TEST(OccamSetupRun, LineThatGivesTooLittleWritesNoFile) {
    const auto master = master_list();
    // Converts with default parameters, whose station limits take in the positions used here, so a
    // station is left without data only by its rows or by a frequency that is off.
    const auto station = [&](double x, std::vector<RhoplusDataRow> rows,
                             std::vector<std::int32_t> places) {
        OccamRunParameters p;
        return occam::occam_station_data(x, rows, places, master, QStringLiteral("EyHx"), p);
    };
    // Gives two data, a resistivity and a phase; the name does not refer to stations.
    const auto two = row(1, 100, 45, 1, 1);
    // Passed with place 2, the frequency switched off in the master list, so it gives no data
    // although both of its values are marked as used.
    const auto at_16 = row(16, 100, 45, 1, 1);
    struct Case {
        const char* name;
        std::vector<OccamStationData> stations;
        Outcome outcome;
        const char* message;
    };
    // A run needs three stations with data. The first case gives three stations of which only 0
    // and 200 have any, the second three with none. The third has three with data and so passes
    // the count, to be refused by the mesh for two stations at 100.
    const std::vector<Case> cases = {
        {"two stations with data",
         {station(0, {two}, {0}), station(100, {}, {}), station(200, {two}, {0})},
         Outcome::TooFewStations,
         "There are not enough stations for the current line to perform a 2D inversion"},
        {"no data at an enabled frequency",
         {station(0, {at_16}, {2}), station(100, {at_16}, {2}), station(200, {at_16}, {2})},
         Outcome::TooFewStations,
         "There are not enough stations for the current line to perform a 2D inversion"},
        {"two stations at one position",
         {station(0, {two}, {0}), station(100, {two}, {0}), station(100, {two}, {0})},
         Outcome::Refused,
         "The stations 100.0 and 100.0 lie at the same position along the line; a 2D inversion "
         "needs every station at its own position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = fresh_folder(QStringLiteral("early"));
        OccamRunParameters p;
        // No output directory is set, so the files of a run would go straight into this folder,
        // which is why it is the one checked at the end.
        p.folder = folder;
        p.model_file = QStringLiteral("inmodel");
        p.data_file = QStringLiteral("occamdat");
        const OccamRunReport r = occam::write_occam_run(p, c.stations);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_EQ(files_in(folder), QStringList());
    }
}

// ---- failures -------------------------------------------------------------------

TEST(OccamSetupRun, FailuresReportAndLeaveNoScratchFile) {
    // The blocks share this folder and line and run in this order. The last two change
    // line.params, so a block added after them starts with their output directory.
    const QString folder = fresh_folder(QStringLiteral("failures"));
    FixtureLine line = fixture_line(folder);

    {  // The run folder cannot be made.
        testenv::ReadOnlyFolder read_only(folder);
        // Permissions do not bind some users, root above all. Where the folder can still be
        // written to, the failure cannot be brought about and the block checks nothing.
        if (read_only.effective()) {
            const OccamRunReport r = occam::write_occam_run(line.params, line.stations);
            EXPECT_EQ(r.outcome, Outcome::Failed);
            EXPECT_TRUE(r.message.startsWith(
                QStringLiteral("An error occurred while creating the Occam inversion: ")));
            EXPECT_TRUE(files_in(folder).isEmpty());
        }
    }
    {  // A folder stands where the model file goes: nothing is written.
        const QString run = QDir(folder).filePath(QStringLiteral("run1"));
        // Also creates run1 itself, so the run folder exists and only the model file's name is
        // taken.
        QDir().mkpath(QDir(run).filePath(QStringLiteral("inmodel")));
        const OccamRunReport r = occam::write_occam_run(line.params, line.stations);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        // The message names the file, the system's reason and the full path. The reason comes from
        // strerror, so the test does not depend on the wording or language of the system.
        EXPECT_EQ(r.message, QStringLiteral("An error occurred while creating the Occam model "
                                            "file: ") +
                                 QString::fromLocal8Bit(std::strerror(EISDIR)) +
                                 QStringLiteral(": ") +
                                 QDir(run).filePath(QStringLiteral("inmodel")));
        // The folder inmodel is still there but is not listed, as only files are. The run file and
        // the mesh come before the model in the writing order, so an empty list shows that they
        // did not stay behind.
        EXPECT_EQ(files_in(run), QStringList());
    }
    {  // Names that leave the run folder are refused by the writer too,
       // before anything is written.
        OccamRunParameters p = line.params;
        p.output_directory = QStringLiteral("run2");
        // Set on the parameters directly, as the check of the entries would refuse this name
        // before the writer saw it.
        p.model_file = QStringLiteral("../inmodel");
        const OccamRunReport r = occam::write_occam_run(p, line.stations);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(r.message.contains(QStringLiteral("The model file name must be")));
        // Not even the run folder is made, so the names have to be checked before the first change
        // on disk.
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("run2"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("inmodel"))));
    }
    {  // The output directory names a file.
        // Changes the shared line, which no later block needs with its old directory.
        line.params.output_directory = QStringLiteral("plain");
        testenv::touch(QDir(folder).filePath(QStringLiteral("plain")));
        const OccamRunReport r = occam::write_occam_run(line.params, line.stations);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(r.message.contains(QStringLiteral("is a file, not a folder")));
    }
    {  // A link named like the output directory leads elsewhere.
        // Stands outside the chosen folder: following the link would put the run where the user
        // did not choose.
        const QString elsewhere = fresh_folder(QStringLiteral("elsewhere"));
        line.params.output_directory = QStringLiteral("linked");
        ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(QStringLiteral("linked"))));
        const OccamRunReport r = occam::write_occam_run(line.params, line.stations);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(r.message.contains(QStringLiteral("leads outside")));
        EXPECT_TRUE(files_in(elsewhere).isEmpty());
    }
}

// A failure at any file of a run, at any step (a full disk while it is
// written, which a file-size limit stands for, its flush, its close or its
// rename), leaves the run folder as it was: every file of the earlier run
// byte for byte, no file of the new run, no temporary or scratch file. The
// scratch file is written first, then the run's files in their order.
TEST(OccamSetupRun, AFailureAnywhereLeavesTheEarlierRunWhole) {
    using testenv::WriteStep;
    // The same date for all runs of this test; the snapshots are compared byte for byte and must
    // differ only through the line.
    const QDate date(2026, 3, 5);
    const QString folder = fresh_folder(QStringLiteral("full_disk"));
    const QString run = QDir(folder).filePath(QStringLiteral("run1"));
    const auto path = [&run](const char* name) { return QDir(run).filePath(name); };
    // Entry nth - 1 is the file that the nth flush, close or rename belongs to. The loop below
    // depends on each file taking each of these steps once and in this order, so a file added to
    // the run, or a changed order, has to be entered here too.
    const QStringList order = {path("occam.tmp"), path("occam_run.sh"), path("mesh"),
                               path("inmodel"),   path("startup"),      path("occamdat")};
    // Maps each file's name to its bytes. Hidden files are included, so comparing two snapshots
    // finds a changed file, a missing one and a leftover one alike.
    const auto snapshot = [&run] {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : files_in(run))
            bytes[name] = file_bytes(QDir(run).filePath(name));
        return bytes;
    };

    // The earlier run has four sites, the new one three: every file but
    // the run file differs.
    const FixtureLine earlier_line = fixture_line(folder, QStringLiteral("500"));
    ASSERT_TRUE(occam::write_occam_run(earlier_line.params, earlier_line.stations, date).ok());
    const std::map<QString, QByteArray> earlier = snapshot();
    // Five files and no occam.tmp: the scratch file is gone after a successful run as well.
    ASSERT_EQ(earlier.size(), 5u);
    const FixtureLine line = fixture_line(folder);

    // The injected fault is expected to fail with EIO, so the message must end with that reason
    // and the path of the file.
    const QString io_error = QString::fromLocal8Bit(std::strerror(EIO));
    struct Step {
        WriteStep step;
        const char* what;
    } const steps[] = {
        {WriteStep::sync, "flush"}, {WriteStep::close, "close"}, {WriteStep::rename, "rename"}};
    // The first pass works on top of the earlier run, which is written only once: each case must
    // leave it whole, and the next starts from it. The second pass removes the run folder before
    // each case, so there the right result is no file at all.
    for (const bool empty : {false, true}) {
        for (const Step& step : steps) {
            for (int nth = 1; nth <= order.size(); ++nth) {
                SCOPED_TRACE(std::string(empty ? "empty folder, " : "") + step.what + " of " +
                             order[nth - 1].toStdString());
                if (empty) QDir(run).removeRecursively();
                OccamRunReport r;
                {
                    // The fault lasts for the inner block only, so the checks after it read the
                    // folder with working file calls.
                    testenv::FailingWriteStep fault(step.step, nth);
                    r = occam::write_occam_run(line.params, line.stations, date);
                    // Shows that the nth call took place. Without this a run with fewer steps than
                    // expected would leave the loop testing nothing.
                    EXPECT_TRUE(fault.met());
                }
                EXPECT_EQ(r.outcome, Outcome::Failed);
                EXPECT_TRUE(r.message.startsWith(
                    QStringLiteral("An error occurred while creating the Occam ")));
                // The message has to name the file that failed, not the first or last one of the
                // run.
                EXPECT_TRUE(r.message.endsWith(io_error + QStringLiteral(": ") + order[nth - 1]))
                    << r.message.toStdString();
                if (empty) {
                    // Holds whether the writer made the run folder and left it empty or removed it
                    // again.
                    EXPECT_EQ(files_in(run), QStringList());
                } else {
                    EXPECT_EQ(snapshot(), earlier);
                }
            }
        }
    }

    // The new run's files, each one's size just past a file-size limit.
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations, date).ok());
    // The complete new run, used twice: its sizes give the limits below, and its bytes are what
    // the last write must reproduce.
    const std::map<QString, QByteArray> written = snapshot();
    ASSERT_EQ(written.size(), 5u);
    const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto& [failing, bytes] : written) {
        SCOPED_TRACE(failing.toStdString());
        // Puts the earlier run back under the same five names, as the folder holds the new run
        // when the loop starts.
        for (const auto& [name, was] : earlier) write_file(QDir(run).filePath(name), was);
        // One byte less than the file needs: with a file of 1000 bytes the limit is 999. Larger
        // files of the run pass the limit as well and may fail first, so the checks below ask for
        // the reason but not for a particular file.
        const rlim_t limit = static_cast<rlim_t>(bytes.size() - 1);
        // The limit applies to a whole process, so the write runs in a child and the limit ends
        // with it. The child returns its message as text and the checks are made here, where gtest
        // records them.
        const QString said = testenv::in_child({.file_size = limit}, [&] {
            const OccamRunReport r = occam::write_occam_run(line.params, line.stations, date);
            return r.ok() ? QStringLiteral("written") : r.message;
        });
        EXPECT_TRUE(said.startsWith(QStringLiteral("An error occurred while creating the Occam ")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(too_large)) << said.toStdString();
        EXPECT_EQ(snapshot(), earlier);
    }

    // With room, every file is the new run.
    ASSERT_TRUE(occam::write_occam_run(line.params, line.stations, date).ok());
    EXPECT_EQ(snapshot(), written);
    // Guards the comparisons above: they can tell the two runs apart only because the contents
    // differ.
    EXPECT_NE(written.at(QStringLiteral("occamdat")), earlier.at(QStringLiteral("occamdat")));
}

// Every file of a run takes the user's umask; the run file is runnable.
TEST(OccamSetupRun, FilesOfTheRunTakeTheUmask) {
    // 022 leaves 0755 for the run file and 0644 for the others, 077 leaves 0700 and 0600. Both are
    // needed: a file created with a fixed 0600 would pass under 077 and fails under 022.
    for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
        const QString folder = fresh_folder(QStringLiteral("umask"));
        const FixtureLine line = fixture_line(folder);
        // The umask belongs to the process, so it is set in a child and the test's own files keep
        // theirs.
        const QString said = testenv::in_child({.umask = umask}, [&] {
            return occam::write_occam_run(line.params, line.stations).message;
        });
        ASSERT_TRUE(said.startsWith(QStringLiteral("Output complete"))) << said.toStdString();
        const QString run = QDir(folder).filePath(QStringLiteral("run1"));
        ASSERT_EQ(files_in(run).size(), 5);
        for (const QString& name : files_in(run)) {
            // The bits of a newly created file, 0777 for the run file and 0666 for the rest, with
            // those of the umask taken away.
            const mode_t expected = (name.endsWith(QStringLiteral(".sh")) ? 0777 : 0666) & ~umask;
            EXPECT_EQ(testenv::file_mode(QDir(run).filePath(name)), expected)
                << name.toStdString() << " umask " << std::oct << umask;
        }
    }
}

// A name of the run that is a symbolic link is refused, naming it, before
// any file of the run is written; the file it leads to stays as it was.
TEST(OccamSetupRun, ANameOfTheRunThatIsALinkIsRefused) {
    // A plain run supplies the names to test, so a file added to the run later is covered without
    // a change here.
    const QString probe = fresh_folder(QStringLiteral("names"));
    ASSERT_TRUE(
        occam::write_occam_run(fixture_line(probe).params, fixture_line(probe).stations).ok());
    const QStringList names = files_in(QDir(probe).filePath(QStringLiteral("run1")));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = fresh_folder(QStringLiteral("link"));
        const QString elsewhere = fresh_folder(QStringLiteral("victims"));
        const QString victim = QDir(elsewhere).filePath(QStringLiteral("victim"));
        write_file(victim, "victim");
        const QString run = QDir(folder).filePath(QStringLiteral("run1"));
        QDir().mkpath(run);
        // The link leads to an existing file, so writing through it would succeed and change that
        // file; a refusal has to come from looking at the name itself.
        ASSERT_TRUE(QFile::link(victim, QDir(run).filePath(name)));
        const FixtureLine line = fixture_line(folder);
        const OccamRunReport r = occam::write_occam_run(line.params, line.stations);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(r.message.contains(QDir(run).filePath(name))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("symbolic link"))) << r.message.toStdString();
        EXPECT_EQ(file_bytes(victim), "victim");
        // No temporary file was put beside the link's target either.
        EXPECT_EQ(files_in(elsewhere), QStringList{QStringLiteral("victim")});
        // A rename onto the name would have replaced the link with a plain file and left the
        // target unchanged, which the check of the target's bytes would not notice.
        EXPECT_TRUE(QFileInfo(QDir(run).filePath(name)).isSymLink());
        EXPECT_EQ(files_in(run), QStringList{name});  // nothing of the run written
    }
}

}  // namespace

namespace {

// ---- the mesh -------------------------------------------------------------------

occam::OccamMeshLayout mesh_of(std::vector<double> stations, double block_width = 100,
                               int layers = 24, double per_decade = 8, double top = 20) {
    // Returned even when the mesh is refused, in which case the expectation below has already
    // failed with the message; the caller then goes on with whatever the layout holds.
    occam::OccamMeshLayout out;
    QString message;
    // The settings are filled by position: block width, number of layers, layers per decade, top
    // layer thickness.
    EXPECT_TRUE(
        occam::build_occam_mesh(stations, {block_width, layers, per_decade, top}, out, message))
        << message.toStdString();
    return out;
}

// Inner blocks are centred on the nodes, with one more block beyond each end and a padding block
// of 7 columns outside that. A layout of n nodes therefore has n + 4 blocks and 7 + 2 * (n + 2) +
// 7 columns: 3 nodes give 7 and 24, 5 nodes give 9 and 28.
TEST(OccamSetupMesh, ColumnsAndBlocksAcrossTheLine) {
    {  // Three stations 100 apart, block width 100.
        const auto m = mesh_of({0, 100, 200});
        EXPECT_EQ(m.node_positions, (std::vector<float>{0, 100, 200}));
        ASSERT_EQ(m.column_count(), 24);
        EXPECT_EQ(m.block_columns, (std::vector<std::int32_t>{7, 2, 2, 2, 2, 2, 7}));
        EXPECT_EQ(m.block_widths[1], 100);
        EXPECT_EQ(std::vector<double>(m.block_widths.begin() + 1, m.block_widths.end() - 1),
                  std::vector<double>(5, 100.0));
        // Left padding leftmost (largest) first, right padding innermost first.
        const std::vector<double> left = {729 * 150.0, 243 * 150.0, 81 * 150.0, 27 * 150.0,
                                          9 * 150.0,   3 * 150.0,   150.0};
        // The innermost padding column is 1.5 times the end spacing, 150 here, and each one
        // further out is three times as wide, up to 729 * 150 = 109350. That stays below the
        // million at which widths are cut off.
        EXPECT_EQ(std::vector<double>(m.column_widths.begin(), m.column_widths.begin() + 7), left);
        EXPECT_EQ(std::vector<double>(m.column_widths.end() - 7, m.column_widths.end()),
                  std::vector<double>(left.rbegin(), left.rend()));
        // Each inner block of 100 is split into two columns of 50, which puts a column line on the
        // node in its middle.
        EXPECT_EQ(std::vector<double>(m.column_widths.begin() + 7, m.column_widths.end() - 7),
                  std::vector<double>(10, 50.0));
        EXPECT_EQ(m.block_widths.front(), 150.0 * (1 + 3 + 9 + 27 + 81 + 243 + 729));
        // The left edge of the first inner block: the block of the node at 0 begins at -50, and
        // the extra block before it at -150.
        EXPECT_EQ(m.binding_offset, -150.0);
        // Node 1 on column line 10, node 3 on line 14 (from 0 at the left edge).
        double line10 = m.binding_offset - m.block_widths.front();
        // Seven padding columns add up to 1093 * 150 = 163950 and bring the sum from -164100 to
        // -150; three columns of 50 then reach 0, the first station.
        for (int i = 0; i < 10; ++i) line10 += m.column_widths[i];
        EXPECT_EQ(line10, 0.0);
    }
    {  // A wide spacing is cut into equal parts at single precision.
        const auto m = mesh_of({0, 250, 300});
        // 250 is 2.5 block widths and is cut into 3 parts of 83.33, while the gap of 50 after it
        // stays whole. The expected values are rounded to float once each, as the comparison is
        // exact.
        const float third = static_cast<float>(250.0 / 3);
        EXPECT_EQ(m.node_positions,
                  (std::vector<float>{0, third, static_cast<float>(2 * 250.0 / 3), 250, 300}));
        EXPECT_EQ(m.column_count(), 28);
        EXPECT_EQ(m.block_count(), 9);
        // The offset follows the spacing at that end, here the 83.33 left after the cut, and not
        // the block width asked for.
        EXPECT_EQ(m.binding_offset, -3.0 * third / 2);
    }
    {  // 1.5 block widths is cut in two, 1.49 is not.
        // 150 / 100 = 1.5 gives two parts for each gap, so nodes at 0, 75, 150, 225 and 300; at
        // 1.49 each gap stays whole and only the three stations are nodes.
        EXPECT_EQ(mesh_of({0, 150, 300}).node_count(), 5);
        EXPECT_EQ(mesh_of({0, 149, 298}).node_count(), 3);
    }
    {  // Padding beyond a million: the first width keeps its value, the rest
       // stop at a million.
        const auto m = mesh_of({0, 800000, 1600000}, 1e6);
        // The spacing of 800000 is below the block width and is not cut. Its first padding column
        // is 1.5 * 800000 = 1.2e6, above the cut-off but kept; the next would be 3.6e6 and becomes
        // 1e6.
        const std::vector<double> right(m.column_widths.end() - 7, m.column_widths.end());
        EXPECT_EQ(right, (std::vector<double>{1.2e6, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6}));
    }
}

// The rows add up as 2 + 2 for the first two layers, 21 for the next ones and 4 for the last, 29
// in all. From the third layer to the last but one, layer p (from 0) is row p + 2, so layer 22 is
// row 24.
TEST(OccamSetupMesh, LayersGrowFromTheTopLayer) {
    const auto m = mesh_of({0, 100, 200}, 100, 24, 8, 20);
    ASSERT_EQ(m.layer_count(), 24);
    ASSERT_EQ(m.row_count(), 29);
    const auto& t = m.layer_thicknesses;
    EXPECT_EQ(t[0], 20);
    EXPECT_EQ(t[1], 20);
    EXPECT_EQ(t[2], 20);
    // Three layers of 20 reach a depth of 60. The bounds fit a next boundary at 60 * 10^(1/8), or
    // 80.01, which makes this layer 20.01 thick.
    EXPECT_GT(t[3], 20);
    EXPECT_LT(t[3], 20.1);
    const double g = std::pow(10.0, 1.0 / 8);
    // From here on each layer is 10^(1/8), about 1.33 times, as thick as the one above, so 8
    // layers make a factor of ten. The last layer is left out, as its thickness is 0.
    for (int p = 4; p < 23; ++p) EXPECT_NEAR(t[p] / t[p - 1], g, 1e-9) << p;
    // The last layer has no thickness of its own; its extent comes only from the four rows checked
    // below.
    EXPECT_EQ(t[23], 0.0);
    std::vector<std::int32_t> rows(24, 1);
    rows[0] = rows[1] = 2;
    rows[23] = 4;
    EXPECT_EQ(m.layer_rows, rows);
    EXPECT_EQ(m.row_heights[0], 10);
    EXPECT_EQ(m.row_heights[3], 10);
    EXPECT_EQ(m.row_heights[4], 20);
    EXPECT_EQ(m.row_heights[24], t[22]);
    EXPECT_DOUBLE_EQ(m.row_heights[25], 3 * t[22]);
    // The four rows under the last real layer grow by threes: 3, 9, 27 and 81 times its thickness.
    EXPECT_DOUBLE_EQ(m.row_heights[28], 81 * t[22]);
}

TEST(OccamSetupMesh, LinesThatCannotBeMeshedAreRefused) {
    // A line and mesh settings to be refused. Layers and top thickness come last and have usual
    // values by default, so only the cases about them need to give them.
    struct Case {
        std::vector<double> stations;
        double block_width;
        const char* message_part;
        int layers = 24;
        double top = 20;
    };
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it rounds to 16777216 and
    // falls on its neighbour. Two gaps of 300000 at a block width of 100 would need some 6000
    // nodes. The block width is fitted to the spacing in the other cases, so that each is refused
    // for the reason it names.
    const std::vector<Case> cases = {
        {{0, 100, 100, 200}, 100, "lie at the same position"},
        // Distinct as doubles, one position in single precision.
        {{0, 16777216.0, 16777217.0}, 1e7, "lie at the same position"},
        {{0, 200, 100}, 100, "not in order"},
        {{0, 100}, 100, "not enough stations"},
        {{0, 300000, 600000}, 100, "nodes across the line"},
        // Fields of the mesh file that would read 0, or be cut.
        {{0, 1e-6, 2e-6}, 1, "too close together"},
        {{0, 1e14, 2e14}, 1e15, "too far apart"},
        {{0, 100, 200}, 100, "too thin", 24, 1e-6},
        {{0, 100, 200}, 100, "too thick", 1000, 20},
    };
    for (const Case& c : cases) {
        occam::OccamMeshLayout m;
        QString message;
        EXPECT_FALSE(
            occam::build_occam_mesh(c.stations, {c.block_width, c.layers, 8, c.top}, m, message));
        EXPECT_TRUE(message.contains(QLatin1String(c.message_part))) << message.toStdString();
    }
}

// ---- the errors -----------------------------------------------------------------

TEST(OccamSetupErrors, ResistivityAndPhaseErrorsFollowTheOptions) {
    // The two switches, the floor in percent, the value with its model value, and the error
    // expected. Resistivity errors are in log10 units, as the data are, and phase errors in
    // degrees.
    struct Case {
        const char* name;
        bool standard, rhoplus;
        double floor;
        float value, model;
        double expected;
    };
    const double log10e = std::log10(std::exp(1.0));
    // The standard error is a share of log10 of the resistivity: 5 % of log10(100) = 2 is 0.1.
    // With the fit the misfit |110 - 100| / 100 = 0.1 joins the 0.05, and 0.15 * 2 = 0.3. The
    // relative error does not depend on the resistivity: 0.05 * log10(e) = 0.0217. None goes below
    // 0.001, which the 0 of 1 ohm-m and the 0.00043 of a 0.1 % floor would.
    const std::vector<Case> resistivity = {
        {"standard, 100 ohm-m", true, false, 5, 100, kNotFitted, 0.1},
        {"standard, 1 ohm-m gives 0, floored", true, false, 5, 1, kNotFitted, 0.001},
        {"standard, fit off ignores the model", true, false, 5, 100, 110, 0.1},
        {"standard, not fitted", true, true, 5, 100, kNotFitted, 0.1},
        {"standard, with the fit", true, true, 5, 100, 110, (0.05 + 0.1) * 2},
        {"relative, no fit: 5 % in log10", false, false, 5, 100, kNotFitted, 0.0217147240951626},
        {"relative, no fit, any resistivity", false, true, 5, 3, kNotFitted, log10e * 0.05},
        {"relative, with the fit", false, true, 5, 100, 110,
         static_cast<float>(std::log10(std::exp(0.15)))},
        {"relative, tiny floor", false, false, 0.1, 100, kNotFitted, 0.001},
    };
    for (const Case& c : resistivity) {
        SCOPED_TRACE(c.name);
        OccamRunParameters p;
        p.use_standard_error = c.standard;
        p.use_rhoplus_error = c.rhoplus;
        p.res_error_floor = c.floor;
        EXPECT_NEAR(occam::occam_resistivity_error(c.value, c.model, p), c.expected, 1e-7);
    }
    // The floor is a percentage of the size of the phase: 2 % of 45, or of -45, is 0.9. The lowest
    // error is 0.1 degrees, which replaces the 0.04 of a 2 degree phase. With the fit the misfit
    // is taken relative to 30 + 0.1, so (0.02 + 3 / 30.1) * 30.1 = 3.602.
    const std::vector<Case> phase = {
        {"45 degrees, floor 2", true, false, 2, 45, kNotFitted, 0.9},
        {"2 degrees, floor 2: floored", false, false, 2, 2, kNotFitted, 0.1},
        {"with the fit", true, true, 2, 30, 33, (0.02 + 3 / 30.1) * 30.1},
        {"negative phase", true, false, 2, -45, kNotFitted, 0.9},
        {"fit far off: capped values become the floor", true, true, 2, 30, 1e30f, 0.1},
    };
    for (const Case& c : phase) {
        SCOPED_TRACE(c.name);
        OccamRunParameters p;
        p.use_standard_error = c.standard;
        p.use_rhoplus_error = c.rhoplus;
        p.phase_error_floor = c.floor;
        EXPECT_NEAR(occam::occam_phase_error(c.value, c.model, p), c.expected, 1e-7);
    }
}

// ---- a station's data -------------------------------------------------------------

// A yx and an xy reading as the survey stores their phases (from -90 up to
// 270 degrees), prepared by the rho+ preparation and turned into Occam2D
// data: each phase datum is the phase of the mode's impedance, the phase of
// -Zyx (the stored phase plus 180) or of Zxy, in (-180, 180], and its error
// floor is taken of that datum. Hand values, floor 5 %. At 64 Hz both modes
// hand over a phase of exactly 180, the end the range keeps: were it taken
// as -180, Exclude negative phase data would drop it.
TEST(OccamSetupStation, PhaseDataAreTheModesPhaseWithTheirOwnFloor) {
    // This test goes through the shared state of the survey and the reduction, so it starts from a
    // cleared one and clears both again at the end.
    reduction::reset_reduction_state();
    reduction_test::open_new_survey(QStringLiteral("occam_modes.mdb"));
    const float freqs[] = {1, 4, 16, 64};
    const struct Reading {
        const char* data_type;
        float stored[4];
    } readings[] = {{"EyHx", {206.82f, 127.1f, 174.5f, 0.0f}},
                    {"ExHy", {45.0f, 253.4f, 95.0f, 180.0f}}};
    // Each mode is stored and averaged before the frequency lists are made, and the station files
    // further down need both the averages and the master list.
    for (const Reading& r : readings) {
        reduction_test::RawReading raw;
        raw.data_type = QString::fromLatin1(r.data_type);
        raw.values.resize(4);
        // Columns 1 to 4 and 5 to 8 get the same values, so the two halves of a reading agree and
        // the averaged phase is the stored one the hand values start from.
        for (int i = 0; i < 4; ++i) {
            raw.values.frequency(i) = freqs[i];
            raw.values.value(i, 1) = raw.values.value(i, 5) = 100.0f;
            raw.values.value(i, 3) = raw.values.value(i, 7) = 5.0f;
            raw.values.value(i, 2) = raw.values.value(i, 6) = r.stored[i];
            raw.values.value(i, 4) = raw.values.value(i, 8) = 1.0f;
        }
        reduction_test::store_raw(raw);
        const reduction::ReductionKey key{"1000N", 100, 0, 32, raw.data_type, 50};
        ASSERT_GE(reduction::calculate_average_data(key).record_id, 1);
    }
    // Made once, after both modes are averaged. All four frequencies have to be in the list for
    // the expected phases to be complete.
    ASSERT_TRUE(reduction::create_frequency_lists().isEmpty());
    const auto& master = reduction::master_frequencies;
    ASSERT_EQ(master.count, 4);

    struct Case {
        // The phases that should reach Occam2D, in order of frequency, each with its error. With
        // negative phases excluded EyHx loses -52.9 and -5.5, while 180 stays.
        const char* data_type;
        int exclude_negative;
        std::vector<std::pair<double, double>> phases;  // datum, error
    } const cases[] = {
        // 206.82 -> 26.82, 127.1 -> -52.9, 174.5 -> -5.5 (error 0.275, not 8.725),
        // 0 -> 180 (error 9)
        {"EyHx", 0, {{26.82, 1.341}, {-52.9, 2.645}, {-5.5, 0.275}, {180.0, 9.0}}},
        {"EyHx", 1, {{26.82, 1.341}, {180.0, 9.0}}},
        // 45, 253.4 -> -106.6 (not 73.4), 95, 180
        {"ExHy", 0, {{45.0, 2.25}, {-106.6, 5.33}, {95.0, 4.75}, {180.0, 9.0}}},
        {"ExHy", 1, {{45.0, 2.25}, {95.0, 4.75}, {180.0, 9.0}}},
    };
    const QString folder = fresh_folder(QStringLiteral("modes"));
    // Left at its defaults: the expected errors, 5 % of each datum, depend on the default phase
    // error floor.
    OccamRunParameters p;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data_type) + ", exclude negative phases " +
                     std::to_string(c.exclude_negative));
        output::RhoplusSettings settings;
        settings.exclude_negative_phase = c.exclude_negative;
        output::RhoplusExchange exchange;
        const reduction::ReductionKey key{"1000N", 100, 0, 0, c.data_type, 50};
        ASSERT_TRUE(output::write_rhoplus_station_file(folder, QStringLiteral("tmd_100"), key,
                                                       settings, master, exchange)
                        .written);
        // The second column of row_index is the row's place in the master list, which the
        // conversion needs beside the row itself.
        std::vector<std::int32_t> places;
        for (int r = 0; r < exchange.row_count; ++r)
            places.push_back(exchange.row_index[static_cast<size_t>(r)][1]);
        // Only the first row_count rows of the exchange are passed on, in step with the places
        // collected above.
        const auto d = occam::occam_station_data(
            100, std::span(exchange.rows.data(), static_cast<size_t>(exchange.row_count)), places,
            master, QString::fromLatin1(c.data_type), p);
        std::vector<std::pair<double, double>> phases;
        // Types 2 and 6 are the phases of EyHx and ExHy; the resistivities, types 1 and 5, are not
        // what this test is about.
        for (const auto& datum : d.data)
            if (datum.type == 2 || datum.type == 6) phases.emplace_back(datum.datum, datum.error);
        ASSERT_EQ(phases.size(), c.phases.size());
        for (size_t i = 0; i < phases.size(); ++i) {
            EXPECT_NEAR(phases[i].first, c.phases[i].first, 1e-4) << i;
            EXPECT_NEAR(phases[i].second, c.phases[i].second, 1e-4) << i;
        }
    }
    survey_db::reset_survey_db_state();
    reduction::reset_reduction_state();
}

TEST(OccamSetupStation, RowsBecomeDataOfTheStation) {
    const auto master = master_list();
    OccamRunParameters p;
    // Four rows for four outcomes: one datum from the first and one from the third, none from the
    // second and fourth.
    const std::vector<RhoplusDataRow> rows = {
        row(1, 100, 45, 1, 0),   // resistivity only
        row(16, 100, 45, 1, 1),  // frequency switched off
        row(64, 100, 45, 0, 1),  // phase only
        row(4, 100, 45, 1, 1),   // place outside the list
    };
    // Place 7 lies beyond the four frequencies of the list, so the row has to be skipped, not
    // looked up.
    const std::vector<std::int32_t> places = {0, 2, 3, 7};
    const auto d = occam::occam_station_data(12.5, rows, places, master, QStringLiteral("ExHy"), p);
    EXPECT_EQ(d.station, 12.5);
    ASSERT_EQ(d.data.size(), 2u);
    EXPECT_EQ(d.data[0].type, 5);
    EXPECT_EQ(d.data[0].master_position, 0);
    // The resistivity becomes its log10, 2 for 100 ohm-m, whereas the phase below is passed on in
    // degrees.
    EXPECT_DOUBLE_EQ(d.data[0].datum, 2.0);
    EXPECT_EQ(d.data[1].type, 6);
    EXPECT_EQ(d.data[1].frequency, 64.0f);
    EXPECT_DOUBLE_EQ(d.data[1].datum, 45.0);

    // The mode sets the type: EyHx gives 1 for resistivity and 2 for phase, ExHy gives 5 and 6 for
    // the same rows.
    const auto ey = occam::occam_station_data(0, rows, places, master, QStringLiteral("EyHx"), p);
    EXPECT_EQ(ey.data[0].type, 1);
    EXPECT_EQ(ey.data[1].type, 2);

    // Station limits: both ends included.
    p.lower_station = 1000;
    p.upper_station = 2000;
    for (const double x : {950.0, 1000.0, 2000.0, 2050.0}) {
        const auto s =
            occam::occam_station_data(x, rows, places, master, QStringLiteral("EyHx"), p);
        // A station outside the limits is still returned, only without data; the writer then
        // treats it like a station that had no rows.
        EXPECT_EQ(s.data.empty(), x == 950.0 || x == 2050.0) << x;
    }
}

// ---- the entries ----------------------------------------------------------------

TEST(OccamSetupEntries, EntriesAreCheckedInOrder) {
    const QString folder = fresh_folder(QStringLiteral("entries"));
    // One field of the entries, chosen through a pointer to member, with the text typed into it
    // and the start of the message expected.
    struct Case {
        const char* field;
        QString OccamRunSettings::*member;
        const char* typed;
        const char* message;  // empty: accepted
    };
    // Accepted cases mark the edges of the refused ones: 3 layers pass while 2 and 1001 do not.
    // "1O0" has the letter O in it. An end of -5 is fine because no start station is given. "MESH"
    // shows that reserved names are compared without regard to case, and the data file "inmodel"
    // collides with the default name of the model file.
    const std::vector<Case> cases = {
        {"model", &OccamRunSettings::model_file, "   ", "You must specify the model file name"},
        {"data", &OccamRunSettings::data_file, "", "You must specify the data file name"},
        {"iterations", &OccamRunSettings::iterations, "20.5",
         "The number of iterations is invalid"},
        {"iterations", &OccamRunSettings::iterations, "0.5", "The number of iterations is invalid"},
        {"iterations", &OccamRunSettings::iterations, " 30 ", ""},
        {"rms", &OccamRunSettings::target_rms, "abc", "The target RMS is invalid"},
        {"rms", &OccamRunSettings::target_rms, "0.0001", ""},
        {"res floor", &OccamRunSettings::res_error_floor, "0",
         "The target res error floor is invalid"},
        {"phase floor", &OccamRunSettings::phase_error_floor, "-1",
         "The target Phase error floor is invalid"},
        {"layers", &OccamRunSettings::layer_count, "2", "The number of layers is invalid"},
        {"layers", &OccamRunSettings::layer_count, "2.5", "The number of layers is invalid"},
        {"layers", &OccamRunSettings::layer_count, "3", ""},
        {"layers", &OccamRunSettings::layer_count, "1001", "The number of layers is invalid"},
        {"per decade", &OccamRunSettings::layers_per_decade, "0.5",
         "The number of layers per decade is invalid"},
        {"top", &OccamRunSettings::top_layer, "x", "The top layer thickness is invalid"},
        {"block", &OccamRunSettings::block_width, "0", "The block width is invalid"},
        {"doubling", &OccamRunSettings::doubling_threshold, "",
         "The doubling threshold is invalid"},
        {"initial", &OccamRunSettings::initial_resistivity, "1e60",
         "The initial model res is invalid"},
        {"start", &OccamRunSettings::first_station, "a1", "The start station is not valid"},
        {"end", &OccamRunSettings::last_station, "1O0", "The end station is not valid"},
        {"end", &OccamRunSettings::last_station, "-5", ""},
        {"output directory", &OccamRunSettings::output_directory, "../up",
         "The output directory must be a plain name"},
        {"model", &OccamRunSettings::model_file, "/tmp/inmodel", "The model file name must be"},
        {"model", &OccamRunSettings::model_file, "sub\\inmodel", "The model file name must be"},
        {"model", &OccamRunSettings::model_file, "C:inmodel", "The model file name must be"},
        {"model", &OccamRunSettings::model_file, "..", "The model file name must be"},
        {"data", &OccamRunSettings::data_file, "occam\tdat", "The data file name must be"},
        {"data", &OccamRunSettings::data_file, "a\x7f", "The data file name must be"},
        {"model", &OccamRunSettings::model_file, "MESH", "The model file cannot be named \"mesh\""},
        {"data", &OccamRunSettings::data_file, "startup",
         "The data file cannot be named \"startup\""},
        {"data", &OccamRunSettings::data_file, "occam.tmp", "The data file cannot be named"},
        {"data", &OccamRunSettings::data_file, "inmodel", "The model file and the data file must"},
        {"folder", &OccamRunSettings::folder, "/no/such/folder",
         "The output folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        // All other entries keep their defaults, which must themselves be valid; the accepted
        // cases would show it if they were not.
        OccamRunSettings s;
        s.folder = folder;
        s.*c.member = QString::fromUtf8(c.typed);
        OccamRunParameters p;
        const QString message = occam::check_occam_run_settings(s, p, QLocale::c());
        // An accepted entry is compared exactly, because every message starts with the empty
        // string and the other branch would pass whatever was returned.
        if (*c.message == 0)
            EXPECT_EQ(message.toStdString(), "");
        else
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    }

    // The start station above the end station is refused; equal is fine.
    OccamRunSettings s;
    s.folder = folder;
    s.first_station = QStringLiteral("1000");
    s.last_station = QStringLiteral("500");
    OccamRunParameters p;
    EXPECT_EQ(occam::check_occam_run_settings(s, p, QLocale::c()),
              QStringLiteral("The start station is greater than the end station"));
    s.last_station = QStringLiteral("1000");
    EXPECT_EQ(occam::check_occam_run_settings(s, p, QLocale::c()), QString());
    // An empty end station means no upper limit, stored as 1e32, so the start of 1000 cannot lie
    // above it.
    s.last_station.clear();
    EXPECT_EQ(occam::check_occam_run_settings(s, p, QLocale::c()), QString());
    EXPECT_EQ(p.lower_station, 1000);
    EXPECT_EQ(p.upper_station, 1e32);
}

TEST(OccamSetupEntries, StartupLinesHoldTheirValueInEveryLocale) {
    // A user with a decimal comma types 1,5 and 20: the startup file reads
    // REQ TOL 1.5 and a whole MAX ITER; a pasted line break in the
    // description does not split its line.
    const QString folder = fresh_folder(QStringLiteral("locale"));
    OccamRunSettings s;
    s.folder = folder;
    s.target_rms = QStringLiteral("1,5");
    // The comma matters twice: it must be read as 31.6, and its log10, 1.49969, must be written
    // with a point as 1.4997.
    s.initial_resistivity = QStringLiteral("31,6");
    OccamRunParameters p;
    ASSERT_EQ(occam::check_occam_run_settings(s, p, QLocale(QLocale::German, QLocale::Germany)),
              QString());
    EXPECT_EQ(p.target_rms, 1.5);
    // Set after the check, straight on the parameters, so it is the writer that has to deal with
    // the line break. The two characters become two spaces, as the expected line shows.
    p.description = QStringLiteral("Line 7\r\npasted");
    const auto master = master_list();
    std::vector<OccamStationData> stations;
    // Three stations with data are the fewest that a run is written for.
    for (double x : {0.0, 100.0, 200.0})
        stations.push_back(occam::occam_station_data(x, std::vector{row(1, 100, 45, 1, 1)},
                                                     std::vector<std::int32_t>{0}, master,
                                                     QStringLiteral("EyHx"), p));
    ASSERT_TRUE(occam::write_occam_run(p, stations).ok());
    const auto lines =
        lines_of(file_bytes(QDir(folder).filePath(QStringLiteral("startup"))).toStdString());
    ASSERT_GT(lines.size(), 15u);
    EXPECT_EQ(lines[1], "DESCRIPTION:      Line 7  pasted");
    // The number of iterations was not typed here, so this is the default; it has to appear as a
    // whole number, without a decimal part.
    EXPECT_EQ(lines[5], "MAX ITER:         20");
    EXPECT_EQ(lines[6], "REQ TOL:          1.5");
    // The first field of the starting values, 15 characters wide: the log10 of the initial
    // resistivity, not the resistivity typed.
    EXPECT_EQ(lines[15].substr(0, 15), "         1.4997");
}

}  // namespace
