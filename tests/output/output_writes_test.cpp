// How the output files of a line reach the disk: under a file-size limit
// (as on a full disk) the export fails with the system's reason and the
// earlier files stay byte for byte; new files take the umask; a name that
// is a symbolic link is refused before anything is written, and what it
// leads to stays as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <functional>

#include "child_process.h"
#include "output/rhoplus_line_files.h"
#include "output/zonge_files.h"
#include "output_fixture.h"
#include "reduction/state.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace {

using testenv::file_bytes;
using testenv::folder_entries;
using testenv::fresh_folder;
using testenv::write_file;

// One export of the fixture survey into a folder: its messages, or
// "written" when it succeeded.
struct Export {
    const char* what;
    QStringList files;  // what it writes into the folder
    std::function<QString(const QString& folder)> run;
};

QString rhoplus_line(const QString& folder, const QString& sub = {}) {
    output::RhoplusExchange exchange;
    const auto report = output::write_rhoplus_line_files(
        {folder, sub, QStringLiteral("300"), 0, QStringLiteral("ExHy"), 50.0f},
        output::RhoplusSettings{}, exchange);
    return report.status == output::RhoplusLineReport::Written ? QStringLiteral("written")
                                                               : report.messages.join('\n');
}

QString zonge(const QString& folder) {
    const auto report = output::write_zonge_files(
        folder + QStringLiteral("/200N_0"),
        {QStringLiteral("200N"), 0, QStringLiteral("ExHy"), 50.0f, QStringLiteral("2.1.3"),
         QDate(2012, 2, 17), testenv::temp_dir() + QStringLiteral("/writes.mdb")});
    return report.status == output::ZongeReport::Written ? QStringLiteral("written")
                                                         : report.messages.join('\n');
}

const Export kExports[] = {
    {"rho+ files of a line",
     {"tmd_10.dat", "tmd_20.dat", "tmd_run.sh"},
     [](const QString& f) { return rhoplus_line(f); }},
    {"Zonge files", {"200N_0.avg", "200N_0.mde", "200N_0.stn"}, zonge},
};

class OutputWrites : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { output_test::open_output_survey(QStringLiteral("writes.mdb")); }
    static void TearDownTestSuite() {
        survey_db::reset_survey_db_state();
        reduction::reset_reduction_state();
    }
};

TEST_F(OutputWrites, AFullDiskIsToldAndTheEarlierFilesStay) {
    const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const Export& e : kExports) {
        const QString folder = fresh_folder();
        for (const QString& name : e.files) write_file(folder + '/' + name, "earlier\r\n");
        const QString said = testenv::in_child({.file_size = 64}, [&] { return e.run(folder); });
        EXPECT_TRUE(said.contains(too_large)) << e.what << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(folder + '/')) << e.what << ": " << said.toStdString();
        for (const QString& name : e.files)
            EXPECT_EQ(file_bytes(folder + '/' + name), "earlier\r\n")
                << e.what << ' ' << name.toStdString();
        EXPECT_EQ(folder_entries(folder), e.files) << e.what;
    }
}

TEST_F(OutputWrites, NewFilesTakeTheUmask) {
    for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
        for (const Export& e : kExports) {
            const QString folder = fresh_folder();
            const QString said = testenv::in_child({.umask = umask}, [&] { return e.run(folder); });
            ASSERT_EQ(said, "written") << e.what;
            for (const QString& name : e.files) {
                const mode_t expected = (name.endsWith(".sh") ? 0777 : 0666) & ~umask;
                EXPECT_EQ(testenv::file_mode(folder + '/' + name), expected)
                    << e.what << ' ' << name.toStdString() << " umask " << std::oct << umask;
            }
        }
    }
}

TEST_F(OutputWrites, ANameThatIsALinkIsRefusedAndItsTargetStays) {
    struct Case {
        const char* what;
        const Export& writer;
        QString link;  // the name in the output folder that is a link
    } const cases[] = {
        {"the chosen .avg file", kExports[1], "200N_0.avg"},
        {"a sibling .stn file", kExports[1], "200N_0.stn"},
        {"a rho+ station file", kExports[0], "tmd_20.dat"},
        {"the rho+ run file", kExports[0], "tmd_run.sh"},
    };
    for (const Case& c : cases) {
        const QString elsewhere = fresh_folder();
        const QString folder = fresh_folder();
        write_file(elsewhere + "/victim", "victim\r\n");
        ASSERT_TRUE(QFile::link(elsewhere + "/victim", folder + '/' + c.link));
        const QString said = c.writer.run(folder);
        EXPECT_TRUE(said.contains(folder + '/' + c.link)) << c.what << ": " << said.toStdString();
        EXPECT_TRUE(said.contains("symbolic link")) << c.what << ": " << said.toStdString();
        EXPECT_EQ(file_bytes(elsewhere + "/victim"), "victim\r\n") << c.what;
        EXPECT_EQ(folder_entries(elsewhere), QStringList{"victim"}) << c.what;
        EXPECT_TRUE(QFileInfo(folder + '/' + c.link).isSymLink()) << c.what;
        // Refused before the first file: the folder holds the link alone.
        EXPECT_EQ(folder_entries(folder), QStringList{c.link}) << c.what;
    }

    // A sub-folder name for the rho+ files that is a link to a folder
    // elsewhere: refused, nothing written there.
    const QString elsewhere = fresh_folder();
    const QString folder = fresh_folder();
    ASSERT_TRUE(QFile::link(elsewhere, folder + "/L300"));
    const QString said = rhoplus_line(folder, QStringLiteral("L300"));
    EXPECT_TRUE(said.contains(folder + "/L300: the folder leads outside " + folder))
        << said.toStdString();
    EXPECT_TRUE(folder_entries(elsewhere).isEmpty());
}

}  // namespace
