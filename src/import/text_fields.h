// Helpers of the importers of plain-text data files: a file's bytes as
// lines, and numbers as data files write them.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "import/import_report.h"

namespace importer {

// The whole of the file at `path`; false with the system's reason in `error`
// when it cannot be opened.
bool read_file_bytes(const QString& path, QByteArray& bytes, QString& error);

// The lines of a text file's bytes (UTF-8 when valid, else Windows-1252).
// A line ends at LF, CR LF or a lone CR; the end is not part of it, and a
// line end at the very end of the file gives no further empty line.
std::vector<QString> text_lines(const QByteArray& bytes);

// A number as a data file writes it, and nothing else: blanks (and tabs)
// around it, an optional sign, digits with at most one point and at least
// one digit, optionally an exponent (E or D, either case, an optional sign
// and digits). The point is the decimal sign. An empty text, letters, two
// numbers side by side or a field of "*" are not numbers; neither is a
// value beyond the range of a double. True with `value` set, else false.
bool file_number(const QString& text, double& value);

// True when `value` is finite and its magnitude fits a single-precision
// float.
bool fits_single(double value);

// Reads a plain-text data file with `Reader` (constructed from the lines,
// `out` and `problem`; `run()` true when the file was read): a file holding
// NUL bytes is no text file, and a file that fails leaves `out` empty.
template <class Reader, class File>
bool read_text_file(const QByteArray& bytes, File& out, ImportProblem& problem) {
    out = File{};
    problem = ImportProblem{};
    if (bytes.contains('\0')) {
        problem.what = QStringLiteral("the file is not a text file");
        return false;
    }
    const std::vector<QString> lines = text_lines(bytes);
    Reader reader(lines, out, problem);
    if (reader.run()) return true;
    out = File{};
    return false;
}

}  // namespace importer
