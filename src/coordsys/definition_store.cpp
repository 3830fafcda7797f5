/*
 * Converts coordinate systems to and from a line of twelve values separated by semicolons, and
 * moves the whole list between memory and the settings store. Loading empties the list, parses
 * each stored row and hands the good ones to add_coord_definitions_to_list; saving writes the line
 * under the system's name. The field order is the storage format, so the writer, the parser and
 * the fault texts must change together.
 */
#include "coordsys/definition_store.h"

#include <QStringList>

#include "base/file_search.h"
#include "base/number_format.h"
#include "coordsys/definitions.h"
#include "outside/settings_store.h"

namespace coordsys {

namespace {

// Indexed by field position, so entry i must describe the value that coord_system_value_fields
// puts at i.
const char* const kFieldFaults[] = {
    "coord_system datum invalid",
    "coord_system projection invalid",
    "coord_system hemisphere invalid",
    "coord_system Origin_Longitude invalid",
    "coord_system Origin_Latitude invalid",
    "coord_system Standard_parallel_1 invalid",
    "coord_system Standard_parallel_2 invalid",
    "coord_system false_easting invalid",
    "coord_system false_northing invalid",
    "coord_system scale_factor invalid",
    "coord_system zone_width invalid",
    "coord_system zone_number invalid",
};

// Reads the field as a real number and then converts it to an int; a failure in either step makes
// the field invalid.
bool whole(const QString& field, int& out) {
    double v = 0;
    return qnd::parse_full_number(field, v) && qnd::round_half_even_to_int(v, out);
}

}  // namespace

QStringList coord_system_value_fields(const CoordSystem& cs) {
    return {
        base::str_number(cs.datum),
        base::str_number(cs.projection),
        base::str_number(cs.hemisphere),
        base::str_number(cs.Origin_Longitude),
        base::str_number(cs.Origin_Latitude),
        base::str_number(cs.Standard_parallel_1),
        base::str_number(cs.Standard_parallel_2),
        base::str_number(cs.false_easting),
        base::str_number(cs.false_northing),
        base::str_number(cs.scale_factor),
        base::str_number(cs.zone_width),
        base::str_number(cs.zone_number),
    };
}

QString coord_system_value_text(const CoordSystem& cs) {
    return coord_system_value_fields(cs).join(QLatin1Char(';'));
}

// Returns false with the reason in `fault` at the first problem; on success `fault` is not
// touched.
bool parse_coord_system_value(const QString& text, CoordSystem& cs, QString& fault) {
    QString rest = text.trimmed();
    if (rest.isEmpty()) {
        fault = QStringLiteral("empty value");
        return false;
    }
    QString fields[12];
    for (int i = 0; i < 11; ++i) {
        const qsizetype semi = rest.indexOf(QLatin1Char(';'));
        // Each of the first eleven fields needs a semicolon with something after it. "1;2" passes
        // field 0, then finds no semicolon for field 1 and reports the projection; "1;" already
        // reports the datum.
        if (semi < 0 || semi == rest.size() - 1) {
            fault = QString::fromLatin1(kFieldFaults[i]);
            return false;
        }
        fields[i] = rest.left(semi);
        rest = rest.mid(semi + 1);
    }
    // The twelfth field may end the text or be followed by a semicolon and an EPSG code, so both
    // forms are accepted.
    const qsizetype semi = rest.indexOf(QLatin1Char(';'));
    if (semi >= 0) {
        fields[11] = rest.left(semi);
        rest = rest.mid(semi + 1);
    } else {
        fields[11] = rest;
        rest.clear();
    }
    // Parsing into a copy leaves `cs` unchanged on failure and carries over members the text does
    // not hold, such as Name.
    CoordSystem v = cs;
    int* ints[] = {&v.datum, &v.projection, &v.hemisphere};
    double* doubles[] = {&v.Origin_Longitude,    &v.Origin_Latitude, &v.Standard_parallel_1,
                         &v.Standard_parallel_2, &v.false_easting,   &v.false_northing,
                         &v.scale_factor,        &v.zone_width};
    // Fields 0 to 2 are ints, 3 to 10 are doubles at index i - 3, and 11 is an int again, so field
    // 9 goes to doubles[6], the scale factor.
    for (int i = 0; i < 12; ++i) {
        bool ok = false;
        if (i < 3)
            ok = whole(fields[i], *ints[i]);
        else if (i < 11)
            ok = qnd::parse_full_number(fields[i], *doubles[i - 3]);
        else
            ok = whole(fields[i], v.zone_number);
        if (!ok) {
            fault = QString::fromLatin1(kFieldFaults[i]);
            return false;
        }
    }
    // The tail may be blank; otherwise it must be a number, but its value is not stored in `cs`.
    if (!rest.trimmed().isEmpty() && !qnd::is_number(rest)) {
        fault = QStringLiteral("EPSG code is invalid");
        return false;
    }
    cs = v;
    return true;
}

void load_coord_system_definitions(QStringList& messages) {
    // Emptied before the store is read, so a store without definitions leaves an empty list rather
    // than the old one.
    coord_system_count = 0;
    coord_system_list.clear();
    reserve_coord_list(32);
    std::vector<std::array<QString, 2>> rows;
    const int n = base::get_all_settings(kSettingsApp + QLatin1Char('\\') + kSettingsSection, rows);
    if (n <= 0) return;
    reserve_coord_list(n + 32);
    QStringList unreadable;
    for (int i = 0; i < n; ++i) {
        CoordSystem cs;
        cs.Name = rows[static_cast<size_t>(i)][0];
        QString fault;
        // A bad row is noted by name and reason and then skipped, so it does not keep the rows
        // after it from loading.
        if (!parse_coord_system_value(rows[static_cast<size_t>(i)][1], cs, fault)) {
            unreadable << QStringLiteral("%1 (%2)").arg(cs.Name, fault);
            continue;
        }
        add_coord_definitions_to_list(cs, messages, AddMode::FromStore);
    }
    // One message covers all the unreadable rows, with a line for each.
    if (!unreadable.isEmpty())
        messages << (QStringLiteral(
                         "These stored coordinate system definitions cannot be read and have "
                         "been left as they are:\n") +
                     unreadable.join(QLatin1Char('\n')));
}

// Entries count from 1: a positive n saves that entry alone, 0 or less saves the whole list.
void save_coord_system_definitions(int n) {
    const int first = n <= 0 ? 1 : n;
    const int last = n <= 0 ? coord_system_count : n;
    // The second bound covers an n past the end: with 5 entries, n = 7 writes nothing.
    for (int i = first; i <= last && i <= coord_system_count; ++i) {
        const CoordSystem& cs = coord_system_entry(i);
        outside::save_setting(kSettingsApp, kSettingsSection, cs.Name.trimmed(),
                              coord_system_value_text(cs));
    }
}

}  // namespace coordsys
