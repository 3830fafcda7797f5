/*
 * Turns a data file's bytes into lines and its number fields into doubles, refusing whatever is
 * not wholly a number. The bytes are read first, then cut by text_lines(); single fields go to
 * file_number(), with fits_single() as the extra test before a value is narrowed to float.
 */
#include "import/text_fields.h"

#include <QFile>
#include <cmath>
#include <limits>

#include "base/number_format.h"
#include "base/text_helpers.h"

namespace importer {

bool read_file_bytes(const QString& path, QByteArray& bytes, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

std::vector<QString> text_lines(const QByteArray& bytes) {
    const QString text = base::decode_text_bytes(bytes);
    std::vector<QString> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.mid(start, i - start));
            // Skipping the LF of a CR LF pair keeps it from ending a second, empty line.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.push_back(text.mid(start));
    return lines;
}

bool file_number(const QString& text, double& value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // The digits before and after the point are counted together, so "5." and ".5" pass while "."
    // and "-" fail.
    if (mantissa == 0) return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    bool overflow = false;
    const double v = base::val(t, &overflow);
    if (overflow || !std::isfinite(v)) return false;
    // Set last, so a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

bool fits_single(double value) {
    return std::isfinite(value) &&
           std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace importer
