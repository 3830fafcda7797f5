// A child process for the tests of opening a survey after a crash. It does
// what the program does, as the program does it, and tells the parent each
// moment at which the parent may kill it:
//
//   survey_child import <survey> <pause at> <edi file>...
//     opens the survey with the program's open, imports the files through
//     the import run (averaging and merging included) and closes it. Every
//     row written, every commit about to happen, the start of each file and
//     the point after each file was stored are moments, written to standard
//     output as "moment <n> <phase> <what>". At moment number <pause at>
//     (0: never) it writes "paused" and waits to be killed.
//   survey_child open <survey>
//     opens the survey with the program's open and writes what it answered
//     (the parent runs it as another user).
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/edi_mt.h"
#include "import/import_run.h"
#include "import/state.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace {

long pause_at = 0;
long moments = 0;
std::string phase = "open";

void say(const std::string& line) {
    const std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) std::_Exit(3);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void moment(const std::string& what) {
    ++moments;
    say("moment " + std::to_string(moments) + " " + phase + " " + what);
    if (moments != pause_at) return;
    say("paused");
    for (;;) ::pause();  // until the parent's SIGKILL
}

void on_row(void*, int op, const char*, const char* table, sqlite3_int64) {
    const char* kind = op == SQLITE_INSERT ? "insert" : op == SQLITE_UPDATE ? "update" : "delete";
    moment(std::string("row ") + kind + " " + table);
}

int on_commit(void*) {
    moment("commit");
    return 0;
}

importer::ImporterFunction edi_importer = nullptr;

// The run's EDI importer, between the moments of the file it imports.
importer::ImportReport import_and_tell(int mode, const QString& path, survey_db::FileHeader& h,
                                       int& ierr) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    phase = "file " + name;
    moment("begin");
    importer::ImportReport report = edi_importer(mode, path, h, ierr);
    phase = "between";
    if (ierr == 0 && !report.failed)
        moment("stored " + name);
    else
        say("failed " + name);
    if (importer::current_sample_file == static_cast<int>(importer::listed_files.size()))
        phase = "reduce";
    return report;
}

int import(const QString& survey, const QStringList& files) {
    const QString refused = survey_db::open_database(survey);
    if (!refused.isEmpty()) {
        say("open failed: " + refused.toStdString());
        return 2;
    }
    sqlite3* db = survey_db::survey_database.handle();
    sqlite3_update_hook(db, on_row, nullptr);
    sqlite3_commit_hook(db, on_commit, nullptr);

    // The import settings of a survey whose files name their station
    // ("S120_....edi": station 120), all on line 100N, sample rate 1.
    using namespace importer;
    current_file_header.ReferenceType = 0;
    current_file_header.ReductionType = 0;
    file_name_decode_rules[row_line] = {false, 0, 0, QStringLiteral("100N")};
    file_name_decode_rules[row_station] = {true, 2, 3, {}};
    file_name_decode_rules[row_event] = {false, 0, 0, QStringLiteral("0")};
    file_name_decode_rules[row_sample_rate] = {false, 0, 0, QStringLiteral("1")};
    for (const QString& f : files) {
        const QFileInfo info(f);
        listed_files.push_back({info.absolutePath(), info.fileName()});
    }
    edi_importer = importer_for_format[format_edi_mt];
    importer_for_format[format_edi_mt] = import_and_tell;
    ImportRunSettings settings;
    settings.import_directory = QFileInfo(files.value(0)).absolutePath();
    const ImportRunResult result = run_import(1, settings);
    if (result.refused) {
        say("refused: " + result.refusal.toStdString());
        return 2;
    }
    phase = "close";
    moment("before close");
    survey_db::close_survey_connection();
    say("done " + std::to_string(result.imported) + " " + std::to_string(result.failed));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("import")) {
        pause_at = args[3].toLong();
        return import(args[2], args.mid(4));
    }
    if (args.size() == 3 && args[1] == QLatin1String("open")) {
        const QString answer = survey_db::open_database(args[2]);
        survey_db::close_survey_connection();
        say(answer.isEmpty() ? std::string("opened") : answer.toStdString());
        return 0;
    }
    std::fprintf(stderr,
                 "usage: survey_child import <survey> <pause at> <file>...\n"
                 "       survey_child open <survey>\n");
    return 1;
}
