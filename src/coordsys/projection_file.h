// Coordinate-system definitions exchanged as a comma-separated file, by
// default "projection.csv" in the program folder.
//
// Line 1 is a header; each further line one definition of 13 fields, or 14
// with an ER Mapper name: Name, Datum, projection, hemisphere,
// Origin_Longitude, Origin_Latitude, Standard_parallel_1,
// Standard_parallel_2, False_easting, False_northing, Scale_factor,
// Zone_width, Zone_number[, ERM]. Numbers carry a point as decimal sign. A
// name holding a comma or a double quote is written between double quotes
// (a quote inside doubled), so that it reads back; every other field is
// written plain, as files of older versions are.
#pragma once

#include <QString>
#include <QStringList>

namespace coordsys {

inline const QString kProjectionFileHeader = QStringLiteral(
    "Name,Datum,projection,hemisphere,Origin_Longitude,Origin_Latitude,Standard_parallel_1,"
    "Standard_parallel_2,False_easting,False_northing,Scale_factor,Zone_width,Zone_number,ERM");

// Writes the header and every list entry, lines ended by CR LF, into a
// temporary file beside `path` that then replaces any file there. Nothing
// is written for an empty path or an empty list. A failure is reported in
// one message and leaves an existing file as it was; returns false then.
bool write_coord_projection_file(const QString& path, QStringList& messages);

// Adds every definition of the file to the list (each decoded and, when it
// decodes, saved to the settings). An empty path means projection.csv in
// the program folder, put there from the program's own folders when
// missing. A missing file does nothing. A file without definitions is left
// untouched and the user is told. A line that cannot be read ends the
// reading with one message naming the file and line; the definitions added
// before it stay. `status` is 0 after a definition was added and -1 while a
// line is being read.
void read_coord_projection_file(const QString& path, int& status, QStringList& messages);

}  // namespace coordsys
