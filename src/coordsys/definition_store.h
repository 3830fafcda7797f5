// The user's coordinate-system definitions in the per-user settings:
// application "Quendra", section "Projection", one value per definition
// named by its trimmed name, holding twelve fields joined by ";".
#pragma once

#include <QString>
#include <QStringList>

#include "coordsys/state.h"

namespace coordsys {

inline const QString kSettingsApp = QStringLiteral("Quendra");
inline const QString kSettingsSection = QStringLiteral("Projection");

// The twelve values of a definition in their stored order: datum;
// projection; hemisphere; origin longitude; origin latitude; standard
// parallels 1 and 2; false easting; false northing; scale factor; zone
// width; zone number, each in the short locale-independent number form
// (" 20", " .9996", "-177"). The settings and projection.csv both use it.
QStringList coord_system_value_fields(const CoordSystem& cs);

// The stored text of a definition: its value fields joined by ";".
QString coord_system_value_text(const CoordSystem& cs);

// Reads a stored text into the fields of `cs` (name, valid and derived
// block untouched). False, with `fault` naming the first malformed field
// ("coord_system zone_width invalid", ...), when the text is not a
// definition; an optional thirteenth field must be a number and is dropped.
bool parse_coord_system_value(const QString& text, CoordSystem& cs, QString& fault);

// Empties the list and fills it from the stored values. A value that cannot
// be read is left in the store untouched, and the values that could not be
// read are reported in one message after loading.
void load_coord_system_definitions(QStringList& messages);

// Saves list entry n, or every entry when n is 0 or less.
void save_coord_system_definitions(int n);

}  // namespace coordsys
