// The Occam2D set-up entries in the per-user settings (application
// "Quendra", section "Pelorin").
#pragma once

#include <QLocale>
#include <QString>

#include "occam/occam_setup.h"

namespace occam {

// The stored entries. The folder is the stored one when it names an
// existing folder, else `database_folder`; a text key is taken whenever a
// value is stored; a number when it reads as a number in `locale` above 0;
// a switch when it reads as a number from 0 to 1 (rounded). Anything else
// gives the default. The output directory, the description, the station
// limits and the apply-static switch are not stored: they come back empty,
// empty, empty and on.
OccamRunSettings load_occam_setup_settings(const QString& database_folder,
                                           const QLocale& locale = QLocale());

// Stores the fifteen keys: the folder, the texts exactly as typed, the two
// switches as "0" or "1". False, with `error` naming the store, when it
// could not be written.
bool save_occam_setup_settings(const OccamRunSettings& settings, QString& error);

}  // namespace occam
