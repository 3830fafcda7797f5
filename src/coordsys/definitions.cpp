/*
 * Keeps the definition list sorted by upper-cased name and decides whether a definition is
 * acceptable. Adding one looks for an entry to replace or opens a gap for a new one, copies the
 * definition in, decodes that stored copy and saves it to the settings when the decoding gives
 * status 0. Decoding checks the value ranges before it calls the numerical library, so refused
 * values do not reach it. List positions count from 1, and the vector is kept at the length of the
 * capacity, with blank entries after the last one in use.
 */
#include "coordsys/definitions.h"

#include <cmath>

#include "base/text_helpers.h"
#include "coordsys/definition_store.h"
#include "outside/numlib_binding.h"
#include "outside/settings_store.h"

namespace coordsys {

namespace {

// Both bounds are included. A NaN fails both comparisons and so counts as outside.
bool within(double v, double low, double high) { return v >= low && v <= high; }

// The first fault of a definition, or an empty text.
QString definition_fault(const CoordSystem& cs) {
    if (cs.projection < 0 || cs.projection > 6)
        return QStringLiteral("The projection is undefined");
    if (cs.projection >= qnd::kLambertConformal && cs.projection <= qnd::kEquidistantConic) {
        if (!within(cs.Origin_Longitude, -360, 360))
            return QStringLiteral("The Central meridian is invalid");
        if (!within(cs.Origin_Latitude, -89, 89))
            return QStringLiteral("The Central latitude is invalid");
        if (!within(cs.Standard_parallel_1, -89, 89))
            return QStringLiteral("Standard latitude 1 is invalid");
        if (!within(cs.Standard_parallel_2, -89, 89))
            return QStringLiteral("Standard latitude 2 is invalid");
        if (cs.Standard_parallel_1 == cs.Standard_parallel_2)
            return QStringLiteral("Standard latitudes 1 and 2 must be distinct");
        // Parallels symmetric about the equator give a cone of zero angle:
        // the conic projections are undefined there.
        if (std::fabs(cs.Standard_parallel_1 + cs.Standard_parallel_2) < 1e-9)
            return QStringLiteral(
                "Standard latitudes 1 and 2 must not lie symmetrically about the equator");
    }
    if (cs.projection == qnd::kAustralianMapGrid ||
        cs.projection == qnd::kUniversalTransverseMercator) {
        if (cs.zone_number < 1) return QStringLiteral("The zone number is invalid");
        // Written as a negated test so that a NaN width is refused too; 6 and 360 pass, 0 does
        // not.
        if (!(cs.zone_width > 0 && cs.zone_width <= 360))
            return QStringLiteral("The zone width value is invalid");
    }
    return QString();
}

}  // namespace

QString display_part(const QString& name) {
    QString rest;
    return base::split_at_delimiter(QStringLiteral("|"), name, rest);
}

QString ermapper_part(const QString& name) {
    QString rest;
    base::split_at_delimiter(QStringLiteral("|"), name, rest);
    return rest;
}

void decode_coordinate_system(CoordSystem& cs, int& status, QStringList& messages) {
    // Refusal is the starting state, so the early returns below need not set anything.
    status = -1;
    cs.valid = false;
    const QString fault = definition_fault(cs);
    if (!fault.isEmpty()) {
        messages << (fault);
        return;
    }
    // A Local Grid does not go to the library. Its first derived value of 0 makes the last line of
    // this method leave valid false although status becomes 0.
    if (cs.projection == qnd::kLocalGrid) {
        cs.derived_parameters[0] = 0;
    } else {
        const outside::NumlibCall call = outside::call_CRDPRM(
            cs.datum, cs.projection, cs.hemisphere, cs.Origin_Longitude, cs.Origin_Latitude,
            cs.Standard_parallel_1, cs.Standard_parallel_2, cs.false_easting, cs.false_northing,
            cs.scale_factor, cs.zone_width, cs.derived_parameters.data());
        if (!call) {
            messages << (QStringLiteral("The coordinate system %1 cannot be derived: %2")
                             .arg(cs.Name, call.error));
            return;
        }
    }
    status = 0;
    cs.valid = cs.derived_parameters[0] > 0;
}

bool compare_coordinate_system_values(const CoordSystem& a, const CoordSystem& b) {
    return a.datum == b.datum && a.projection == b.projection && a.hemisphere == b.hemisphere &&
           a.zone_number == b.zone_number && a.Origin_Longitude == b.Origin_Longitude &&
           a.Origin_Latitude == b.Origin_Latitude &&
           a.Standard_parallel_1 == b.Standard_parallel_1 &&
           a.Standard_parallel_2 == b.Standard_parallel_2 && a.false_easting == b.false_easting &&
           a.false_northing == b.false_northing && a.scale_factor == b.scale_factor &&
           a.zone_width == b.zone_width;
}

void reserve_coord_list(int capacity) {
    // Raising the capacity to the count keeps the resize from cutting off entries in use. The
    // resize can move the vector, so references to entries must not be kept across it.
    if (capacity < coord_system_count) capacity = coord_system_count;
    coord_system_capacity = capacity;
    coord_system_list.resize(static_cast<size_t>(capacity));
}

void remove_coord_list_entry(int n) {
    if (n < 1 || n > coord_system_count) return;
    coord_system_list.erase(coord_system_list.begin() + (n - 1));
    // The erase shortens the vector by one; this puts a blank entry at the end so that its length
    // equals the capacity again. The value in the settings is not removed here.
    coord_system_list.resize(static_cast<size_t>(coord_system_capacity));
    --coord_system_count;
}

void add_coord_definitions_to_list(const CoordSystem& cs, QStringList& messages, AddMode mode) {
    if (cs.Name.isEmpty()) return;
    const QString upper = cs.Name.toUpper();

    int target = 0;
    for (int i = 1; i <= coord_system_count && target == 0; ++i) {
        const CoordSystem& entry = coord_system_entry(i);
        if (entry.Name.toUpper() == upper) {
            // Nothing is decoded or saved in this case, and a name that differs only in letter
            // case keeps its old spelling.
            if (compare_coordinate_system_values(entry, cs)) return;  // already stored
            target = i;
        } else if (mode == AddMode::Edit && compare_coordinate_system_values(entry, cs)) {
            // Without this the old name would come back beside the new one when the settings are
            // next loaded.
            outside::delete_setting(kSettingsApp, kSettingsSection, entry.Name.trimmed());
            target = i;
        }
    }

    if (target == 0) {
        // The count goes up before room is made, because the new entry's place must exist before
        // anything moves into it. With a capacity of 32, the 33rd entry reserves 65 places.
        ++coord_system_count;
        if (coord_system_count == 1)
            reserve_coord_list(32);
        else if (coord_system_count > coord_system_capacity)
            reserve_coord_list(coord_system_count + 32);
        // For A and C in the list and a new B, target starts at 3, C moves from 2 to 3, and B
        // takes place 2 because A is not greater.
        target = coord_system_count;
        // Walk down from the old last entry, moving greater names up a place.
        while (target > 1 && upper < coord_system_entry(target - 1).Name.toUpper()) {
            coord_system_entry(target) = coord_system_entry(target - 1);
            --target;
        }
    }

    CoordSystem& stored = coord_system_entry(target);
    stored = cs;
    int status = -1;
    // Decoding the entry itself puts the derived block into the list. A refused definition stays
    // in the list, not valid, and is not saved.
    decode_coordinate_system(stored, status, messages);
    if (status == 0) save_coord_system_definitions(target);
}

}  // namespace coordsys
