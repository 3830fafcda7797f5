// The program's Occam2D routines: module state, messages and run folders,
// on a real Occam2D 3.0 run and on a run written by our own writers.
#include "occam/occam_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "occam/formats/data_file.h"
#include "occam/state.h"
#include "outside/file_utility.h"
#include "test_env.h"

using namespace occam;

namespace {

using testenv::fresh_folder;
using testenv::write_file;

class OccamFiles : public ::testing::Test {
  protected:
    // The messages the routines gave, in order, as the window shows them.
    QStringList shown;
    QString said;
    void tell() {
        if (!said.isEmpty()) shown << said;
        said.clear();
    }
    void SetUp() override { reset_occam_state(); }
};

}  // namespace

TEST_F(OccamFiles, RealOccam2DRunReadsCompletelyAndConsistently) {
    const QString run = testenv::data_path("occam2d_run");
    QString model, data, title;
    int status = -1;
    read_occam_startup_file(run + "/Startup", model, data, status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(model, "Occam2DModel");
    EXPECT_EQ(data, "OccamDataFile.dat");

    read_occam_data_header(run + "/" + data, title, status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(title, "MTpy-OccamDatafile, Profile=124.1 deg, Strike=34.0 deg");
    ASSERT_EQ(occam_sites.site_count, 47);
    EXPECT_EQ(occam_sites.site_names[0], "   S00");
    EXPECT_FLOAT_EQ(occam_sites.site_offsets[46], 2312.2f);

    read_occam_model_and_mesh(run + "/" + model, status, said);
    tell();
    ASSERT_EQ(status, 0);
    // 577 node lines across: more than the old fixed tables held.
    EXPECT_EQ(occam_mesh.nodes_across, 577);
    EXPECT_EQ(occam_mesh.nodes_down, 32);
    // Hand sum of the 31 row heights listed in the mesh file.
    EXPECT_NEAR(occam_mesh.node_depths.back(), 6004.0, 1e-9);
    // Binding offset 0 less the seven padding columns 279.0 + 164.1 + 96.6 +
    // 56.8 + 33.4 + 19.7 + 11.6 = 661.2 (hand sum; summed in single precision).
    EXPECT_NEAR(occam_mesh.node_positions[0], -661.2, 1e-3);
    EXPECT_EQ(occam_model.layer_count(), 26);
    EXPECT_EQ(occam_model.free_parameter_count, occam_model.block_count());  // every triangle free
    EXPECT_EQ(occam_parameter_count, occam_model.free_parameter_count);
    for (int i = 1; i < 47; ++i)
        EXPECT_GT(occam_sites.site_nodes[i], occam_sites.site_nodes[i - 1]);

    int iteration = 0, count = 0;
    float lagrange = 0, roughness = 0, misfit = 0;
    std::vector<double> values;
    read_occam_iteration_file(1, run + "/ITER17.iter", iteration, lagrange, roughness, misfit,
                              count, values, status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(iteration, 17);
    EXPECT_FLOAT_EQ(lagrange, 0.5204059f);
    EXPECT_FLOAT_EQ(roughness, 240.7858f);
    EXPECT_FLOAT_EQ(misfit, 0.9977012f);
    // The model's free parameters are the iteration's parameters.
    EXPECT_EQ(count, 3752);
    EXPECT_EQ(count, occam_model.free_parameter_count);
    ASSERT_EQ(values.size(), 3753u);
    EXPECT_DOUBLE_EQ(values[0], 0.0);
    EXPECT_DOUBLE_EQ(values[1], 0.9180370);
    EXPECT_DOUBLE_EQ(values[3752], 5.682763);

    // The response has no header: it comes from the data file the startup
    // names (not "occamdat").
    read_occam_response_file(run + "/RESP17.resp", status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(occam_response.site_names.size(), 47u);
    EXPECT_EQ(occam_response.frequencies.size(), 17u);
    EXPECT_EQ(occam_response.record_count, 1391);

    // Every data record has its response: the observed value is the datum
    // (the response carries five significant digits: within 1e-3 below 100),
    // and the normalised misfit is (observed - modelled) / error (within the
    // rounding of the three printed values: 5e-4 + 1e-4 |misfit|).
    QFile file(run + "/" + data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    formats::DataFile full;
    formats::Report report;
    ASSERT_TRUE(formats::parse_data_file(bytes.toStdString(), "data", formats::DataReadLevel::Full,
                                         full, report))
        << report.text();
    ASSERT_EQ(full.records.size(), 1391u);
    for (const auto& r : full.records) {
        const int kind = (r.type == 1 || r.type == 5) ? 1 : 2;
        const float observed = occam_response.value(r.frequency, r.site, kind, 1);
        const float modelled = occam_response.value(r.frequency, r.site, kind, 2);
        const float normalised = occam_response.value(r.frequency, r.site, kind, 4);
        EXPECT_NEAR(observed, r.datum, 1e-3);
        EXPECT_NEAR(normalised, (observed - modelled) / r.error,
                    5e-4 + 1e-4 * std::abs(normalised));
        EXPECT_FLOAT_EQ(occam_response.value(r.frequency, r.site, kind, 3), observed - modelled);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(OccamFiles, RunWrittenByTheWritersReadsBack) {
    const QString run = fresh_folder("own_run");
    // Four columns of 10 m between 1000 m padding, two rows.
    int status = -1;
    read_occam_model_and_mesh(run + "/none", status, said);
    tell();  // a missing model file first
    EXPECT_EQ(status, -1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("An error occurred while reading the model file: "));
    shown.clear();

    write_occam_mesh_file(0, run + "/mesh", 6, 2, {1000, 10, 10, 10, 10, 1000}, {5, 20}, {}, {},
                          status, said);
    tell();
    ASSERT_EQ(status, 0);
    std::vector<double> widths{1000, 20, 20, 1000};
    std::vector<int> columns{1, 2, 2, 1};
    int parameters = 0;
    write_occam_model_file(run + "/inmodel", "Line 7", "mesh", widths, columns, 4, {5, 0}, {1, 1},
                           2, 0.0, 2.0, parameters, status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(parameters, 8);

    formats::StartupSettings settings;
    settings.description = "Line 7";
    settings.model_file = "inmodel";
    settings.data_file = "line7.dat";
    settings.date_text = formats::format_startup_date(2012, 2, 1);
    settings.max_iterations = 10;
    settings.required_tolerance = 1.0;
    settings.parameter_count = parameters;
    settings.start_value = 2.0;
    QString error;
    ASSERT_TRUE(write_occam_startup_file(run + "/startup", settings, error)) << error.toStdString();

    formats::DataFile data;
    data.title = "Line 7";
    data.site_names = {formats::station_site_name(5), formats::station_site_name(25)};
    data.offsets = {5, 25};
    data.frequencies = {1, 10};
    data.records = {{1, 1, 1, 2, 0.1}, {2, 2, 6, 45, 1}};
    ASSERT_TRUE(write_occam_data_file(run + "/line7.dat", data, error));

    // Names resolve against the run folder, not the current folder.
    outside::set_current_folder(testenv::temp_dir());
    QString model, data_name, title;
    read_occam_startup_file(run + "/startup", model, data_name, status, said);
    tell();
    ASSERT_EQ(status, 0);
    read_occam_data_header(run + "/" + data_name, title, status, said);
    tell();
    ASSERT_EQ(status, 0);
    read_occam_model_and_mesh(run + "/" + model, status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(occam_parameter_count, 8);
    // Node lines at -1000, 0, 10, 20, 30, 40, 1040, block edges at lines 2,
    // 4, 6 and 7: 5 and 25 lie halfway, each goes to the right-hand line.
    EXPECT_EQ(occam_sites.site_nodes, (std::vector<int>{3, 5}));

    // A run made where letter case does not matter may name its mesh "MESH";
    // the readers still find "mesh".
    widths = {1000, 20, 20, 1000};
    columns = {1, 2, 2, 1};
    write_occam_model_file(run + "/inmodel", "Line 7", "MESH", widths, columns, 4, {5, 0}, {1, 1},
                           2, 0.0, 2.0, parameters, status, said);
    tell();
    ASSERT_EQ(status, 0);
    read_occam_model_and_mesh(run + "/" + model, status, said);
    tell();
    EXPECT_EQ(status, 0);

    // A header-less response of the numerical library's form.
    write_file(run + "/RESP_ITER1.out", QByteArray::fromStdString(formats::format_response_records(
                                            {{1, 1, 1, 2, 2.1, -1}, {2, 2, 6, 45, 44, 1}})));
    read_occam_response_file(run + "/RESP_ITER1.out", status, said);
    tell();
    ASSERT_EQ(status, 0);
    EXPECT_FLOAT_EQ(occam_response.value(2, 2, 2, 2), 44.0f);
    EXPECT_TRUE(shown.empty());
}

TEST_F(OccamFiles, NamesThatLeaveTheRunFolderAreRefused) {
    const QString run = fresh_folder("refused");
    write_file(run + "/secret.dat", "x");
    const char* names[] = {"/etc/passwd", "..\\refused\\secret.dat", "../other/data",
                           "C:\\occam\\data", "sub/../../x"};
    for (const char* name : names) {
        write_file(run + "/startup", QByteArray("FORMAT:           OCCAMITER_1.0\r\n"
                                                "DESCRIPTION:      d\r\n"
                                                "MODEL FILE:       model\r\n"
                                                "DATA FILE:        ") +
                                         name + "\r\n");
        QString model, data;
        int status = 0;
        read_occam_startup_file(run + "/startup", model, data, status, said);
        tell();
        EXPECT_EQ(status, -1) << name;
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.back().contains(name)) << name;
        EXPECT_TRUE(model.isEmpty());
    }
    // Inside the run folder, "\" separating folders, is accepted.
    write_file(run + "/startup",
               "FORMAT:           OCCAMITER_1.0\r\nMODEL FILE:       sub\\model\r\n"
               "DATA FILE:        ./data\r\n");
    QString model, data;
    int status = -1;
    read_occam_startup_file(run + "/startup", model, data, status, said);
    tell();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(occam_data_file, run + "/data");
}

// A name whose text stays inside the run folder may still lead out of it
// through a symbolic link: the file a link names is where the name leads.
TEST_F(OccamFiles, NamesThatLeadOutThroughSymbolicLinksAreRefused) {
    const QString top = fresh_folder("links");
    QDir().mkpath(top + "/run/real_sub");
    QDir().mkpath(top + "/outside");
    write_file(top + "/outside/secret.dat", "x");
    write_file(top + "/run/real.dat", "x");
    const QString run = top + "/run";
    const std::pair<const char*, const char*> links[] = {
        {"file_out", "../outside/secret.dat"},
        {"folder_out", "../outside"},
        {"absolute_out", "/etc/passwd"},
        {"dangling_out", "../outside/not_yet.dat"},
        {"loop", "loop"},
        {"up_then_in", "real_sub/../../outside"},
        {"file_in", "real.dat"},
        {"folder_in", "real_sub/.."},
    };
    for (const auto& [name, target] : links)
        ASSERT_TRUE(QFile::link(QString::fromLatin1(target), run + "/" + name)) << name;
    ASSERT_TRUE(QFile::link(run, top + "/run_link"));

    struct Case {
        const char* run_folder;
        const char* data_name;
        bool accepted;
    };
    const Case cases[] = {
        {"run", "file_out", false},
        {"run", "folder_out/secret.dat", false},
        {"run", "absolute_out", false},
        {"run", "dangling_out", false},
        {"run", "loop", false},
        {"run", "up_then_in/secret.dat", false},
        {"run", "file_in", true},
        {"run", "folder_in/real.dat", true},
        {"run", "real_sub/../real.dat", true},
        {"run_link", "real.dat", true},  // the run folder itself reached through a link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_name);
        const QString dir = top + "/" + c.run_folder;
        write_file(dir + "/startup",
                   QByteArray("FORMAT:           OCCAMITER_1.0\r\nMODEL FILE:       real.dat\r\n"
                              "DATA FILE:        ") +
                       c.data_name + "\r\n");
        QString model, data;
        int status = 9;
        read_occam_startup_file(dir + "/startup", model, data, status, said);
        tell();
        EXPECT_EQ(status, c.accepted ? 0 : -1);
        if (!c.accepted) {
            ASSERT_FALSE(shown.empty());
            EXPECT_TRUE(shown.back().contains(c.data_name)) << shown.back().toStdString();
        }
    }
}

TEST_F(OccamFiles, FailuresNameTheFileAndLine) {
    const QString run = fresh_folder("faults");
    QString model, data;
    int status = 0;
    read_occam_startup_file(run + "/startup", model, data, status, said);
    tell();
    EXPECT_EQ(status, -1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("An error occurred while reading the control file: "));

    // A truncated iteration file: the values arrive unchanged in header mode,
    // and a values read names the file and its last line.
    write_file(run + "/ITER03.iter",
               "FORMAT: OCCAMITER_1.0\r\nITERATION: 3\r\nPMU: 1\r\nRLAST: 2\r\n"
               "TLAST: 3\r\nNO. PARMS: 4\r\n1 2\r\n");
    int iteration = 0, count = 0;
    float l = 0, r = 0, m = 0;
    std::vector<double> values{7, 8};
    read_occam_iteration_file(0, run + "/ITER03.iter", iteration, l, r, m, count, values, status,
                              said);
    tell();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values, (std::vector<double>{7, 8}));
    read_occam_iteration_file(1, run + "/ITER03.iter", iteration, l, r, m, count, values, status,
                              said);
    tell();
    EXPECT_EQ(status, -1);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(run + "/ITER03.iter, line 7"));

    // A model whose mesh is missing.
    write_file(run + "/model",
               "FORMAT: OCCAM2MTMOD_1.0\r\nMESH FILE: mesh\r\nMESH TYPE: PW2D\r\n"
               "BINDING OFFSET: 0\r\nNUM LAYERS: 1\r\n1 1\r\n1\r\nNO. EXCEPTIONS: 0\r\n");
    read_occam_model_and_mesh(run + "/model", status, said);
    tell();
    EXPECT_EQ(status, -1);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[2].startsWith("The specified mesh file does not exist"));

    // A writer that cannot create its file.
    write_occam_mesh_file(0, run + "/no such folder/mesh", 1, 1, {1}, {1}, {}, {}, status, said);
    tell();
    EXPECT_EQ(status, -1);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[3].startsWith("An error occurred while creating the Occam mesh file: "));
}
