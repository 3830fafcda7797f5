// Opening an Occam2D run for its results: the run's description, the
// iteration history, and the response of an iteration (read, or computed
// into the product folder by the numerical library).
#include "occam/results_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "occam/formats/data_file.h"
#include "occam/formats/occam_text.h"
#include "test_env.h"

using namespace occam;

namespace {

using testenv::file_bytes;
using testenv::write_file;

// ITER17.iter of the real run with another iteration number and misfit.
QByteArray iteration_text(int number, const char* misfit) {
    QByteArray text = file_bytes(testenv::data_path("occam2d_run/ITER17.iter"));
    text.replace("Iteration:           17", "Iteration:           " + QByteArray::number(number));
    text.replace("Misfit Value:         0.9977012", QByteArray("Misfit Value:         ") + misfit);
    return text;
}

}  // namespace

TEST(OccamResults, ResponseFileNamesFollowTheIterationFileNames) {
    const struct {
        const char* iteration;
        const char* response;
    } cases[] = {
        {"ITER07.iter", "RESP07.resp"},  {"ITER_3.iter", "RESP_3.resp"},
        {"iter12.ITER", "RESP12.resp"},  {"ITER5", "RESP_ITER5.out"},
        {"ITER5.dat", "RESP_ITER5.out"}, {"iteration.log", "RESP_iteration.out"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(response_file_name(c.iteration), QString(c.response)) << c.iteration;
}

TEST(OccamResults, RealRunOpensWithItsSitesMeshAndHistory) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "real");
    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok) << opening.messages.front().toStdString();
    EXPECT_TRUE(opening.messages.empty());
    const OccamRun& run = opening.run;
    EXPECT_EQ(run.run_folder, QDir::cleanPath(dir));
    EXPECT_EQ(run.title, "MTpy-OccamDatafile, Profile=124.1 deg, Strike=34.0 deg");
    EXPECT_EQ(run.site_offsets.size(), 47u);
    EXPECT_EQ(run.mesh.nodes_across, 577);
    EXPECT_EQ(run.mesh.nodes_down, 32);
    EXPECT_EQ(run.model.layer_count(), 26);

    // One iteration file: entry 17 holds its header values, every other
    // entry is missing.
    const OccamIterationHistory& h = run.history;
    EXPECT_EQ(h.highest, 17);
    EXPECT_EQ(h.iteration_file[17], "ITER17.iter");
    EXPECT_EQ(h.response_file[17], "RESP17.resp");
    EXPECT_FLOAT_EQ(h.misfit[17], 0.9977012f);
    EXPECT_FLOAT_EQ(h.roughness[17], 240.7858f);
    EXPECT_FLOAT_EQ(h.lagrange[17], 0.5204059f);
    EXPECT_EQ(h.misfit[16], kHistoryMissing);
    EXPECT_TRUE(h.has(17));
    EXPECT_FALSE(h.has(1));
    EXPECT_EQ(run.parameter_count, 3752);
    // The product folder is made.
    EXPECT_TRUE(QFileInfo(dir + "/Pelorin").isDir());

    // Occam2D's own response of iteration 17 is read from the run folder.
    const ResponseLoad load = load_iteration_response(run, 17, nullptr);
    ASSERT_TRUE(load.ok) << load.message.toStdString();
    EXPECT_EQ(load.path, "RESP17.resp");
    EXPECT_FALSE(load.computed);
    EXPECT_EQ(load.response.frequencies.size(), 17u);
    EXPECT_EQ(load.response.site_names.size(), 47u);

    const IterationValues values = read_iteration_values(run, "ITER17.iter");
    ASSERT_TRUE(values.ok) << values.why.toStdString();
    ASSERT_EQ(values.values.size(), 3753u);
    EXPECT_DOUBLE_EQ(values.values[1], 0.9180370);
}

TEST(OccamResults, GapAndUnreadableIterationLeaveTheOthersLoaded) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "gap");
    write_file(dir + "/ITER01.iter", iteration_text(1, "4.5"));
    write_file(dir + "/ITER03.iter", iteration_text(3, "2.25"));
    // Cut off in its header: no iteration line, no values.
    write_file(dir + "/ITER02.iter", file_bytes(dir + "/ITER01.iter").left(300));

    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok);
    ASSERT_EQ(opening.messages.size(), 1u);
    EXPECT_TRUE(opening.messages[0].contains("ITER02.iter"));
    EXPECT_FALSE(opening.messages[0].contains("ITER01.iter"));
    EXPECT_FALSE(opening.messages[0].contains("response"));

    const OccamIterationHistory& h = opening.run.history;
    EXPECT_EQ(h.highest, 17);
    EXPECT_FLOAT_EQ(h.misfit[1], 4.5f);
    EXPECT_FLOAT_EQ(h.misfit[3], 2.25f);
    EXPECT_FLOAT_EQ(h.misfit[17], 0.9977012f);
    // The unreadable file gave nothing, and the gaps stay missing.
    EXPECT_EQ(h.misfit[2], kHistoryMissing);
    EXPECT_TRUE(h.iteration_file[2].isEmpty());
    EXPECT_FALSE(h.has(2));
    for (int n : {4, 10, 16}) EXPECT_EQ(h.roughness[n], kHistoryMissing) << n;

    // Its values cannot be read either: the reason names the file.
    const IterationValues values = read_iteration_values(opening.run, "ITER02.iter");
    EXPECT_FALSE(values.ok);
    EXPECT_TRUE(values.why.contains("ITER02.iter"));
}

TEST(OccamResults, IterationNumbersOutsideTheHistoryAreSkippedByName) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "range");
    write_file(dir + "/ITER600.iter", iteration_text(600, "1.5"));
    write_file(dir + "/ITER_neg.iter", iteration_text(-1, "1.5"));
    OccamIterationHistory history;
    const IterationScan scan = scan_iteration_files(dir, history);
    EXPECT_EQ(scan.files_listed, 3);
    ASSERT_EQ(scan.skipped.size(), 2u);
    EXPECT_TRUE(scan.skipped[0].startsWith("ITER600.iter: the iteration number 600"));
    EXPECT_TRUE(scan.skipped[1].startsWith("ITER_neg.iter: the iteration number -1"));
    EXPECT_EQ(history.highest, 17);
    EXPECT_TRUE(history.has(17));
}

TEST(OccamResults, RunsThatCannotBeShownSayWhy) {
    {  // no iteration files
        const QString dir = testenv::copy_fixture_folder("occam2d_run", "no_iter", {"ITER17.iter"});
        const RunOpening opening = open_occam_run(dir + "/Startup");
        EXPECT_FALSE(opening.ok);
        ASSERT_EQ(opening.messages.size(), 1u);
        EXPECT_EQ(opening.messages[0], "No iteration files were found at the specified location");
        EXPECT_FALSE(QFileInfo(dir + "/Pelorin").exists());
    }
    {  // a model file named outside the run folder
        const QString dir = testenv::copy_fixture_folder("occam2d_run", "outside_name");
        QByteArray startup = file_bytes(dir + "/Startup");
        startup.replace("Model File:         Occam2DModel",
                        "Model File:         ../real/Occam2DModel");
        write_file(dir + "/Startup", startup);
        const RunOpening opening = open_occam_run(dir + "/Startup");
        EXPECT_FALSE(opening.ok);
        ASSERT_FALSE(opening.messages.empty());
        EXPECT_TRUE(opening.messages.back().contains("leaves the run folder"));
    }
}

TEST(OccamResults, MissingResponseIsComputedIntoTheProductFolderOnce) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "compute", {"RESP17.resp"});
    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok);
    const OccamRun& run = opening.run;

    const ResponseLoad first = load_iteration_response(run, 17, numlib_response_computer());
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_TRUE(first.computed);
    EXPECT_EQ(first.compute_status, 0);
    EXPECT_EQ(first.path, "Pelorin/RESP17.resp");
    EXPECT_TRUE(QFileInfo(dir + "/Pelorin/RESP17.resp").isFile());
    EXPECT_FALSE(QFileInfo(dir + "/RESP17.resp").exists());

    // It is the response of this run's data: every datum Occam2D's own
    // response holds is there with the same observed value (the agreement of
    // the modelled values is the library's own test).
    RunOpening with_own =
        open_occam_run(testenv::copy_fixture_folder("occam2d_run", "compute_ref") + "/Startup");
    ASSERT_TRUE(with_own.ok);
    const ResponseLoad own = load_iteration_response(with_own.run, 17, nullptr);
    ASSERT_TRUE(own.ok);
    int compared = 0;
    for (int f = 1; f <= 17; ++f)
        for (int s = 1; s <= 47; ++s)
            for (int kind : {1, 2}) {
                const float theirs = own.response.value(f, s, kind, 1);
                const float ours = first.response.value(f, s, kind, 1);
                ASSERT_EQ(ours > -1e30f, theirs > -1e30f) << f << " " << s << " " << kind;
                if (theirs < -1e30f) continue;
                ++compared;
                EXPECT_NEAR(ours, theirs, 1e-3);
                EXPECT_GT(first.response.value(f, s, kind, 2), -1e30f);
            }
    EXPECT_EQ(compared, 1391);

    // A second opening reads the written file and computes nothing.
    int calls = 0;
    const ResponseComputer counting = [&](const QString&, const QString&, int& status, QString&) {
        ++calls;
        status = -7;
        return true;
    };
    const ResponseLoad second = load_iteration_response(run, 17, counting);
    ASSERT_TRUE(second.ok);
    EXPECT_FALSE(second.computed);
    EXPECT_EQ(second.path, "Pelorin/RESP17.resp");
    EXPECT_EQ(calls, 0);
}

TEST(OccamResults, FailedComputationSaysWhatTheStatusMeans) {
    const QString dir = testenv::copy_fixture_folder("occam2d_run", "bad_model", {"RESP17.resp"});
    // The iteration names a model file the run does not hold.
    QByteArray text = file_bytes(dir + "/ITER17.iter");
    text.replace("Model File:         Occam2DModel", "Model File:         NoSuchModel");
    write_file(dir + "/ITER17.iter", text);
    const RunOpening opening = open_occam_run(dir + "/Startup");
    ASSERT_TRUE(opening.ok);

    const ResponseLoad load = load_iteration_response(opening.run, 17, numlib_response_computer());
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.compute_status, -3);
    EXPECT_TRUE(load.message.contains("ITER17.iter")) << load.message.toStdString();
    EXPECT_TRUE(load.message.contains("status -3: the model file is missing or cannot be read"))
        << load.message.toStdString();
    EXPECT_FALSE(QFileInfo(dir + "/Pelorin/RESP17.resp").exists());
    // Nothing computed, nothing to read: a later attempt calls the library again.
    EXPECT_FALSE(load_iteration_response(opening.run, 17, nullptr).ok);
}
