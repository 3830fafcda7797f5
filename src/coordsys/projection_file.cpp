/*
 * Turns the definition list into comma-separated text and back. Writing builds the whole file in
 * memory from the list entries and hands it over in one piece. Reading loads all lines, counts
 * those that hold definitions, makes room in the list, then splits, converts and adds them one at
 * a time. The bar inside a stored name separates the display part from the ER Mapper part, which
 * become the first and the fourteenth field; both directions must keep to that split for names to
 * survive the round trip.
 */
#include "coordsys/projection_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "base/application_files.h"
#include "base/output_file.h"
#include "base/text_helpers.h"
#include "coordsys/definition_store.h"
#include "coordsys/definitions.h"
#include "coordsys/state.h"
#include "outside/file_utility.h"
#include "outside/services.h"

namespace coordsys {

namespace {

QString csv_field(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
    // doubled as well. The name A "B" becomes "A ""B""".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Splits a line at its commas; a field that begins (after blanks) with a
// double quote runs to the closing quote. Fields are trimmed of blanks.
bool split_csv_line(const QString& line, QStringList& fields) {
    fields.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        QString field;
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote in the text and do not end the
                    // field, so both are skipped together.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) return false;
            while (i < n && line[i] == QLatin1Char(' ')) ++i;
            // After the closing quote only blanks may come before the comma or the line's end;
            // other text fails the line.
            if (i < n && line[i] != QLatin1Char(',')) return false;
        } else {
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            field = (comma < 0 ? line.mid(i) : line.mid(i, comma - i)).trimmed();
            i = comma < 0 ? n : comma;
        }
        fields << field;
        // A comma at the very end still gives an empty last field: for "a," the index steps past
        // the comma to the end, and the next round adds the empty text before stopping here.
        if (i >= n) break;
        ++i;  // the comma
    }
    return true;
}

bool is_definition_line(const QString& line) {
    // The None test looks at the untrimmed line and minds letter case, so a name that begins with
    // None is skipped as well.
    return !line.trimmed().isEmpty() && !line.startsWith(QLatin1String("None"));
}

// The lines of a text file, read as bytes: LF, CR LF or CR end a line.
bool read_lines(const QString& path, QStringList& lines, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    lines.clear();
    while (!f.atEnd()) lines << base::read_line(f);
    return true;
}

bool read_definition(const QStringList& f, CoordSystem& cs, QString& fault) {
    static const char* const names[] = {
        "Datum",           "projection",          "hemisphere",          "Origin_Longitude",
        "Origin_Latitude", "Standard_parallel_1", "Standard_parallel_2", "False_easting",
        "False_northing",  "Scale_factor",        "Zone_width",          "Zone_number"};
    // The name is field 0, so value i below is read from f[i + 1] and the ER Mapper name, when
    // there is one, is f[13].
    if (f.size() < 13 || f.size() > 14) {
        fault = QStringLiteral("it has %1 fields, 13 or 14 expected").arg(f.size());
        return false;
    }
    double v[12];
    for (int i = 0; i < 12; ++i) {
        if (!qnd::parse_full_number(f[i + 1], v[i])) {
            fault = QStringLiteral("the field %1 (\"%2\") is not a number").arg(names[i], f[i + 1]);
            return false;
        }
    }
    int ints[4];
    // The places in v of the whole-number values: datum, projection, hemisphere and, last of the
    // twelve, the zone number, which therefore lands in ints[3].
    const int int_index[4] = {0, 1, 2, 11};
    for (int k = 0; k < 4; ++k) {
        if (!qnd::round_half_even_to_int(v[int_index[k]], ints[k])) {
            fault = QStringLiteral("the field %1 is not a whole number").arg(names[int_index[k]]);
            return false;
        }
    }
    // Assigned only after all checks have passed, so a line with a fault leaves the caller's
    // definition as it was.
    cs = CoordSystem{};
    const QString erm = f.size() == 14 ? f[13].trimmed() : QString();
    // Joins the two parts the way the writer splits them: A and B give "A | B". An empty
    // fourteenth field gives the plain name without a bar.
    cs.Name = erm.isEmpty() ? f[0].trimmed() : f[0].trimmed() + QStringLiteral(" | ") + erm;
    cs.datum = ints[0];
    cs.projection = ints[1];
    cs.hemisphere = ints[2];
    cs.Origin_Longitude = v[3];
    cs.Origin_Latitude = v[4];
    cs.Standard_parallel_1 = v[5];
    cs.Standard_parallel_2 = v[6];
    cs.false_easting = v[7];
    cs.false_northing = v[8];
    cs.scale_factor = v[9];
    cs.zone_width = v[10];
    cs.zone_number = ints[3];
    return true;
}

}  // namespace

bool write_coord_projection_file(const QString& path, QStringList& messages) {
    // Having nothing to write counts as success, so the caller gets no message and an existing
    // file stays.
    if (path.trimmed().isEmpty() || coord_system_count < 1) return true;
    QByteArray out = kProjectionFileHeader.toUtf8() + "\r\n";
    for (int i = 1; i <= coord_system_count; ++i) {
        const CoordSystem& cs = coord_system_entry(i);
        QString erm;
        const QString display = base::split_at_delimiter(QStringLiteral("|"), cs.Name, erm);
        QStringList fields = {csv_field(display)};
        fields << coord_system_value_fields(cs);
        // The field is left out, not written empty, when there is no ER Mapper part; such a line
        // has 13 fields although the header names 14.
        if (!erm.isEmpty()) fields << csv_field(erm);
        out += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    QString why;
    if (base::write_file_replacing(path, out, why)) return true;
    messages << (QStringLiteral("An error occurred while writing the coordinate "
                                "projection file ") +
                 path + QStringLiteral(": ") + why);
    return false;
}

void read_coord_projection_file(const QString& path_in, int& status, QStringList& messages) {
    QString path = path_in;
    if (path.isEmpty())
        path = base::find_application_file(outside::program_folder() +
                                           QStringLiteral("/projection.csv"));
    // This and the next two early returns leave status as the caller passed it in.
    if (path.isEmpty() || !outside::file_exists(path)) return;

    auto fail = [&](const QString& why) {
        messages << (QStringLiteral("An error occured while reading the projection definitions: ") +
                     why);
    };
    QStringList lines;
    QString error;
    if (!read_lines(path, lines, error)) {
        fail(path + QStringLiteral(": ") + error);
        return;
    }
    int m = 0;
    // Index 0 is the header line and is passed over, here and in the loop that adds.
    for (int i = 1; i < lines.size(); ++i)
        if (is_definition_line(lines[i])) ++m;
    if (m == 0) {
        messages << (QStringLiteral("The file ") + path +
                     QStringLiteral(" holds no projection definitions; it was left as it is."));
        return;
    }
    // With 5 entries, a capacity of 12 and 10 definition lines, 12 is less than 15, so 47 places
    // are reserved.
    if (coord_system_count == 0 || coord_system_capacity < coord_system_count + m)
        reserve_coord_list(coord_system_count + m + 32);

    for (int i = 1; i < lines.size(); ++i) {
        if (!is_definition_line(lines[i])) continue;
        // A fault below returns with this value, even when earlier lines were added.
        status = -1;
        QStringList fields;
        CoordSystem cs;
        QString fault;
        if (!split_csv_line(lines[i], fields))
            fault = QStringLiteral("a quoted name is not closed");
        if (fault.isEmpty()) read_definition(fields, cs, fault);
        if (!fault.isEmpty()) {
            fail(QStringLiteral("%1, line %2: %3").arg(path).arg(i + 1).arg(fault));
            return;
        }
        // Says that the line could be read. Whether the definition then decodes shows only in the
        // messages, since adding keeps its own status.
        status = 0;
        // Adds in Edit mode, so a line can replace an entry that has the same values under another
        // name.
        add_coord_definitions_to_list(cs, messages);
    }
}

}  // namespace coordsys
