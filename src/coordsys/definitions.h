// The definition list: insertion and replacement, comparison of two
// definitions, and decoding (checking and deriving) of one definition.
#pragma once

#include <QString>
#include <QStringList>

#include "coordsys/state.h"

namespace coordsys {

// Checks the values the definition's projection needs and derives its
// parameter block through the numerical library. status 0 when accepted,
// -1 when refused (after one message naming the fault) or when the library
// could not be used. `valid` is set only when the derivation gave a usable
// block, so a Local Grid is accepted but never valid.
void decode_coordinate_system(CoordSystem& cs, int& status, QStringList& messages);

// True when both define the same coordinate system: equal codes and zone
// number, exactly equal parameters. Names and derived blocks do not count.
bool compare_coordinate_system_values(const CoordSystem& first, const CoordSystem& second);

// How a definition enters the list.
enum class AddMode {
    // A new or edited definition: a definition with the same values under
    // another name replaces that entry and removes its stored value.
    Edit,
    // A definition read back from the per-user settings: only the name test
    // applies, and no stored value is removed.
    FromStore,
};

// Inserts a copy of the definition in name order, or replaces the entry of
// the same name (letter case ignored) or, in Edit mode, of the same values;
// decodes the stored copy and saves it to the settings when it decodes. A
// definition with an empty name is not added.
void add_coord_definitions_to_list(const CoordSystem& cs, QStringList& messages,
                                   AddMode mode = AddMode::Edit);

// Removes list entry n; the entries after it move down one place.
void remove_coord_list_entry(int n);

// Makes room for `capacity` entries (never less than the count).
void reserve_coord_list(int capacity);

// The name's display part (before the first bar) and ER Mapper part (after
// it), both trimmed.
QString display_part(const QString& name);
QString ermapper_part(const QString& name);

}  // namespace coordsys
