// The open survey's coordinate system, kept in its table
// [Projection Defintion Table]: one row, read when the survey opens and
// written when the user gives the survey a new definition.
#pragma once

#include <QStringList>

#include "coordsys/state.h"

namespace coordsys {

// The widest name the table's Name column holds.
constexpr int kSurveyDefinitionNameWidth = 32;

// Fills `cs` from the survey's stored definition (the row saved last); a
// survey without one, or with no survey open, leaves `cs` as it was. A
// column without a value leaves its field as it was. `status` is not
// touched.
void read_projection_definition(CoordSystem& cs, int& status);

// Stores `cs` as the survey's one definition: the row of the same name is
// rewritten (keeping its ID) or a row added, and rows of other names are
// removed, all in one transaction. A name longer than the column, or a
// failure of the engine, is reported in one message and stores nothing;
// returns false then.
bool save_projection_definition(const CoordSystem& cs, QStringList& messages);

// Gives the survey the definition `edited` under `name`: it is decoded
// first, and only a definition that decodes replaces `survey_coord_system`
// and is stored in the survey; otherwise the survey keeps the one it had.
// The decoding's and the store's messages go into `messages`. Returns true
// when the survey took the definition.
bool adopt_survey_coord_system(const CoordSystem& edited, const QString& name,
                               QStringList& messages);

// The survey's coordinate system back to a Local Grid that is not valid:
// when a survey closes and before another opens.
void reset_survey_coord_system();

// Opening a survey: reset, read the survey's definition and, when `status`
// is still 0, decode it. A definition that does not decode is reported by
// the decoding and leaves the coordinate system not valid; `status` is not
// changed by it.
void open_survey_coord_system(int& status, QStringList& messages);

}  // namespace coordsys
