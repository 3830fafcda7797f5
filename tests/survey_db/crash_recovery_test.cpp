// A survey is never lost to a program that dies: a child process imports
// real EDI files into a survey as the program does and is killed (SIGKILL)
// at chosen moments (inside a file, between files, while averaging and
// merging, before the close) and at moments the clock picks; the program's
// open then finds the survey whole, every file the child had stored present
// and complete, none half-stored, and the backup holding the same files.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "child_process.h"
#include "import/edi_mt.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

// One moment the child told: its number, the phase ("file <name>",
// "between", "reduce", "close") and what was about to happen.
struct Moment {
    long number = 0;
    std::string phase;
    std::string what;
};

std::vector<Moment> moments_of(const std::vector<std::string>& lines) {
    std::vector<Moment> out;
    for (const std::string& line : lines) {
        if (line.rfind("moment ", 0) != 0) continue;
        Moment m;
        const auto a = line.find(' ', 7);
        m.number = std::stol(line.substr(7, a - 7));
        const std::string rest = line.substr(a + 1);
        // The phase is one word, or "file <name>".
        auto b = rest.find(' ');
        if (rest.rfind("file ", 0) == 0) b = rest.find(' ', 5);
        m.phase = rest.substr(0, b);
        m.what = b == std::string::npos ? std::string() : rest.substr(b + 1);
        out.push_back(m);
    }
    return out;
}

// The readings of one stored file, as comparable rows: data type, count
// and the three blobs.
using FileReadings = std::multiset<std::string>;
using SurveyFiles = std::map<QString, FileReadings>;

// Every FileTable row of a survey with its raw readings.
SurveyFiles files_of(Database& db) {
    SurveyFiles out;
    Statement files = db.prepare("SELECT ID, SurveyFile FROM FileTable");
    while (files.step()) {
        FileReadings& readings = out[files.get_text(1)];
        Statement r = db.prepare(
            "SELECT DataType, NumFrequencies, FreqBinary, DataBinary, MaskBinary "
            "FROM ReadingsDataTable WHERE FileID = ? AND ReductionType = 0");
        r.bind_all(files.get_int(0));
        while (r.step()) {
            const QByteArray row = r.get_text(0).toUtf8() + '|' + QByteArray::number(r.get_int(1)) +
                                   '|' + r.get_blob(2) + '|' + r.get_blob(3) + '|' + r.get_blob(4);
            readings.insert(row.toStdString());
        }
    }
    return out;
}

// A reading as sorted rows of frequency and fields, so that the store's
// order and the file's compare.
std::vector<std::vector<float>> rows_of(const ReadingValues& r) {
    std::vector<std::vector<float>> rows;
    for (int i = 0; i < r.count; ++i) {
        std::vector<float> row{r.frequency(i)};
        for (int f = 1; f <= fields_per_frequency; ++f) row.push_back(r.value(i, f));
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

class CrashRecovery : public survey_test::SurveyTest {
  protected:
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        // 24 files: the five real EDI files, each under stations 100 to
        // 150, so that every station has repeat readings to average.
        QDir().mkpath(path_in("edi"));
        const char* sources[] = {"tf_edi_cgg.edi", "tf_edi_empower.edi", "tf_edi_metronix.edi",
                                 "tf_edi_no_error.edi", "tf_edi_rho_only.edi"};
        for (int k = 0; k < 24; ++k) {
            const QString source = QString::fromLatin1(sources[k % 5]);
            const QString name = QStringLiteral("S%1_%2_%3")
                                     .arg(100 + 10 * (k % 6))
                                     .arg(k, 2, 10, QLatin1Char('0'))
                                     .arg(source);
            const QString path = path_in("edi/" + name);
            ASSERT_TRUE(QFile::copy(testenv::data_path("edi_mt/" + source), path));
            edi_files << path;
            expected_[name] = expected_readings(path);
        }
        // The survey every trial starts from: it holds the first six files
        // already (imported by a child run to its end), so that the trials
        // import into a file whose pages are laid out by earlier sessions,
        // and re-import those six.
        const QString base = make_survey(QStringLiteral("base.mdb"));
        survey_test::ChildProcess child(QStringList{"import", base, "0"} + edi_files.mid(0, 6));
        ASSERT_TRUE(child.started());
        child.read_until("");
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(child.lines().back(), "done 6 0");
        for (const QString& f : edi_files.mid(0, 6)) earlier_files_.insert(QFileInfo(f).fileName());
    }

    // What the importer stores of a file: per section its four components.
    static std::vector<std::pair<QString, std::vector<std::vector<float>>>> expected_readings(
        const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        importer::EdiMtFile edi;
        importer::ImportProblem problem;
        EXPECT_TRUE(importer::read_edi_mt(f.readAll(), edi, problem));
        std::vector<std::pair<QString, std::vector<std::vector<float>>>> out;
        for (const auto& s : edi.sections)
            for (int c = 0; c < 4; ++c) {
                ReadingValues r;
                importer::fill_edi_component(s, c, r);
                out.emplace_back(QLatin1String(tensor_data_types[c]), rows_of(r));
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A fresh survey from the empty one, for one trial.
    QString fresh_survey() {
        QDir folder(path_in("trial"));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        const QString p = folder.path() + "/survey.mdb";
        EXPECT_TRUE(QFile::copy(path_in("base.mdb"), p));
        return p;
    }

    QStringList child_args(const QString& survey, long pause_at) const {
        return QStringList{"import", survey, QString::number(pause_at)} + edi_files;
    }

    // Opens the survey the killed child left with the program's open and
    // checks everything the test promises; `trial` names the trial.
    void check_after_kill(const std::string& trial, const QString& survey,
                          const std::vector<std::string>& lines) {
        SCOPED_TRACE(trial);
        std::set<QString> stored_by_child;
        QString in_progress;  // the file the child was in when it died
        for (const Moment& m : moments_of(lines)) {
            if (m.what.rfind("stored ", 0) == 0) {
                stored_by_child.insert(QString::fromStdString(m.what.substr(7)));
                in_progress.clear();
            }
            if (m.what == "begin") in_progress = QString::fromStdString(m.phase.substr(5));
        }

        const QString answer = survey_db::open_database(survey);
        ASSERT_EQ(answer, QString()) << answer.toStdString();
        {
            Statement check = survey_database.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            EXPECT_EQ(check.get_text(0).toStdString(), "ok");
        }
        // Present: every file the child said it stored; at most the file it
        // was in beside them; none without every reading it should have.
        const SurveyFiles in_survey = files_of(survey_database);
        std::set<QString> must_have = earlier_files_;
        must_have.insert(stored_by_child.begin(), stored_by_child.end());
        for (const QString& name : must_have)
            EXPECT_TRUE(in_survey.count(name)) << "lost: " << name.toStdString();
        for (const auto& [name, readings] : in_survey) {
            EXPECT_TRUE(must_have.count(name) || name == in_progress)
                << "never stored: " << name.toStdString();
            std::vector<std::pair<QString, std::vector<std::vector<float>>>> got;
            Statement r = survey_database.prepare(
                "SELECT DataType, NumFrequencies, FreqBinary, DataBinary, MaskBinary "
                "FROM ReadingsDataTable JOIN FileTable ON FileTable.ID = FileID "
                "WHERE SurveyFile = ? AND ReadingsDataTable.ReductionType = 0");
            r.bind_all(name);
            while (r.step()) {
                ReadingValues v;
                EXPECT_TRUE(
                    unpack_reading(r.get_int(1), r.get_blob(2), r.get_blob(3), r.get_blob(4), v));
                got.emplace_back(r.get_text(0), rows_of(v));
            }
            std::sort(got.begin(), got.end());
            EXPECT_TRUE(got == expected_.at(name)) << "half-stored: " << name.toStdString();
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0 AND "
                         "FileID NOT IN (SELECT ID FROM FileTable)"),
                  0);
        close_survey_connection();
        database_open = false;

        // The folder holds the survey and its backup, nothing else; the
        // backup is whole and holds the very same files.
        EXPECT_EQ(QDir(QFileInfo(survey).path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"survey.bak", "survey.mdb"}));
        Database backup;
        backup.open(backup_path_for(survey), Database::Mode::ReadOnly);
        Statement check = backup.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.get_text(0).toStdString(), "ok");
        check = Statement();
        Database reopened;
        reopened.open(survey, Database::Mode::ReadOnly);
        EXPECT_TRUE(files_of(backup) == files_of(reopened)) << "the backup differs";
    }

    QStringList edi_files;
    std::set<QString> earlier_files_;  // stored before the trials
    std::map<QString, std::vector<std::pair<QString, std::vector<std::vector<float>>>>> expected_;
};

TEST_F(CrashRecovery, KilledImportLeavesEveryStoredFileWholeAfterTheNextOpen) {
    // A run to its end gives the moments to kill at.
    const auto begin = std::chrono::steady_clock::now();
    std::vector<Moment> moments;
    {
        survey_test::ChildProcess child(child_args(fresh_survey(), 0));
        ASSERT_TRUE(child.started());
        child.read_until("");
        const int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_FALSE(child.lines().empty());
        ASSERT_EQ(child.lines().back(), "done 24 0");
        moments = moments_of(child.lines());
    }
    const auto run_time = std::chrono::steady_clock::now() - begin;

    // The chosen moments: the n-th moment that meets a test.
    auto nth = [&](auto&& test, double fraction) -> long {
        std::vector<long> hits;
        for (const Moment& m : moments)
            if (test(m)) hits.push_back(m.number);
        if (hits.empty()) return 0;
        return hits[static_cast<size_t>(fraction * double(hits.size() - 1) + 0.5)];
    };
    const std::string first = "file " + QFileInfo(edi_files.first()).fileName().toStdString();
    const std::string middle = "file " + QFileInfo(edi_files[12]).fileName().toStdString();
    auto in = [](const std::string& phase, const std::string& what_start = {}) {
        return
            [=](const Moment& m) { return m.phase == phase && m.what.rfind(what_start, 0) == 0; };
    };
    const std::vector<std::pair<std::string, long>> picks = {
        // The first file is stored already: its import replaces it.
        {"re-imported file's old readings deleted", nth(in(first, "row delete"), 0.5)},
        {"re-imported file's header row", nth(in(first, "row update FileTable"), 0)},
        {"inside the re-imported file", nth(in(first, "row insert ReadingsDataTable"), 0.5)},
        {"re-imported file's commit", nth(in(first, "commit"), 0)},
        {"after the re-imported file", nth(in("between", "stored"), 0)},
        {"start of a middle file", nth(in(middle, "begin"), 0)},
        {"middle file's header row", nth(in(middle, "row insert FileTable"), 0)},
        {"inside a middle file", nth(in(middle, "row"), 0.6)},
        {"middle file's commit", nth(in(middle, "commit"), 0)},
        {"after a middle file", nth(in("between", "stored"), 0.5)},
        {"after the last file", nth(in("between", "stored"), 1)},
        {"first averaged record", nth(in("reduce", "row"), 0)},
        {"while averaging", nth(in("reduce", "row"), 0.3)},
        {"a commit while averaging", nth(in("reduce", "commit"), 0.2)},
        {"while merging", nth(in("reduce", "row"), 0.8)},
        {"last write of the run", nth(in("reduce", "row"), 1)},
        {"before the close", nth(in("close"), 0)},
    };
    ASSERT_GE(picks.size(), 10u);
    std::set<long> distinct;
    for (const auto& [name, number] : picks) {
        ASSERT_GT(number, 0) << name;
        distinct.insert(number);
    }
    EXPECT_EQ(distinct.size(), picks.size());

    for (const auto& [name, number] : picks) {
        const QString survey = fresh_survey();
        survey_test::ChildProcess child(child_args(survey, number));
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.read_until("paused")) << name;
        child.kill_now();
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << name;
        check_after_kill(name + " (moment " + std::to_string(number) + ")", survey, child.lines());
        if (HasFatalFailure()) return;
    }

    // And where the clock falls: the child runs freely and is killed after
    // a share of the time a whole run took.
    for (int k = 1; k <= 6; ++k) {
        const QString survey = fresh_survey();
        survey_test::ChildProcess child(child_args(survey, 0));
        ASSERT_TRUE(child.started());
        child.read_for(std::chrono::duration_cast<std::chrono::microseconds>(run_time * k / 7));
        child.kill_now();
        child.wait();
        check_after_kill("killed after " + std::to_string(k) + "/7 of a run", survey,
                         child.lines());
        if (HasFatalFailure()) return;
    }
}

}  // namespace
