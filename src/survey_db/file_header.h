// The header of the field data file (and event) being imported: its fields
// carry the names of the FileTable columns they are stored in.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace survey_db {

struct FileHeader {
    QString SurveyFile;   // the listed file's name without its folder (up to 255 characters)
    QString LineNumber;   // survey line (up to 32 characters)
    int EventNumber = 0;  // event (repeat) number within the file
    float SampleRate = 0.0f;
    double Station = 0.0;    // -99999 when no station was given
    QDate DateCollected;     // date of collection, no time of day (invalid = none)
    QDateTime DateAnalysed;  // date of processing (invalid = none)
    float DipoleLength = 0.0f;
    float StationSpacing = 0.0f;
    float Orientation = 0.0f;
    QString Filter;          // kind of source (up to 16 characters)
    int ReferenceType = -1;  // 0 "Not Remote Ref", 1 "Remote Ref", 2 "Cross Ref"; -1 none chosen
    int ReductionType = -1;  // 0 raw, 1 averaged, 2 merged; -1 none chosen
};

// The station number that means "none was given".
inline constexpr double no_station = -99999.0;

}  // namespace survey_db
