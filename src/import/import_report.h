// What an importer tells its caller about one file: every problem with the
// file, the line it was met on, what was wrong and what the importer did;
// and apart from them what it chose from a file written as it should be.
// "Imported without problems" is `problems` empty; the run's closing
// summary shows both lists.
#pragma once

#include <QString>
#include <vector>

namespace importer {

struct ImportProblem {
    int line = 0;    // line of the file (from 1); 0 when it concerns the whole file
    QString what;    // what was wrong
    QString action;  // what the importer did about it
};

// What the importer chose where a correctly written file left it a choice
// (which channels it took as the site's own and which as the remote
// reference): nothing was wrong.
struct ImportNote {
    int line = 0;  // line of the file (from 1); 0 when it concerns the whole file
    QString what;
};

struct ImportReport {
    QString file;  // the file's name without its folder
    // What was wrong with the file and what the importer did about it.
    std::vector<ImportProblem> problems;
    // What the importer chose; never a problem.
    std::vector<ImportNote> information;
    bool failed = false;         // nothing of the file was stored (or could be read)
    bool partly_stored = false;  // a fault ended the file after some of its blocks were stored
    int blocks_read = 0;         // sections (or blocks) read through
    int blocks_stored = 0;       // of them, stored as readings

    void add(int line, const QString& what, const QString& action) {
        problems.push_back({line, what, action});
    }
    void inform(int line, const QString& what) { information.push_back({line, what}); }
    // The first problem as one sentence naming the file and line.
    QString describe_first() const;
    // The same without the opening words: "file, line n: what. action".
    QString first_problem() const;
};

// "An error occurred while importing the data file: " followed by the file,
// line and what was wrong.
QString import_failure_text(const QString& file, int line, const QString& what,
                            const QString& action);
// The file, line and what was wrong alone: "file, line n: what. action".
QString import_problem_text(const QString& file, int line, const QString& what,
                            const QString& action);

}  // namespace importer
