// Whole rows of ReadingsDataTable and FileTable, read and written by their
// identifier. The reduction, the displays and the editing code use these in
// place of moving a recordset.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"

namespace survey_db {

// One ReadingsDataTable row with its blobs unpacked.
struct ReadingRow {
    int ID = 0;  // 0 for a row not stored yet
    int FileID = computed_file_id;
    int StationID = -1;
    int LocationID = -1;
    QString LineNumber;
    double Station = 0.0;
    int EventNumber = 0;
    int ReferenceType = 0;
    int ReductionType = 0;
    QString DataType;
    float DipoleLength = 0.0f;
    float SampleRate = 0.0f;
    float ResOffset = 1.0f;
    float PhaseOffset = 0.0f;
    float MergeFrequency = -1.0f;
    bool UseReading = true;
    bool UseResistivity = true;
    bool UsePhase = true;
    ReadingValues values;  // NumFrequencies = values.count; NumFields always 20
};

// The SELECT list that read_reading_row expects, for callers that run their
// own query over ReadingsDataTable ("SELECT " + kReadingRowColumns + " FROM ...").
extern const char* const kReadingRowColumns;

// A reading as the user finds it in the window: its line, station and
// component, then what tells it from the other readings of that station
// and component: a repeat by its event and sample rate, an average by its
// sample rate ("line 100N, station 150, ExHy, event 2 at 4 Hz",
// "line 100N, station 150, ExHy, average at 4 Hz",
// "line 100N, station 150, ExHy, merged").
QString reading_name(const QString& line, double station, const QString& data_type,
                     int reduction_type, int event, float sample_rate);
QString reading_name(const ReadingRow& row);

// A stored reading whose NumFrequencies disagrees with the values stored
// beside it (see reading_damage). Its text names the reading, with its ID
// last for whoever opens the file with another tool:
// "<why>: line 100N, station 150, ExHy, event 2 at 4 Hz (reading 12)".
class DamagedReading : public DbError {
  public:
    DamagedReading(int id, const QString& name, const QString& why);
    int id() const { return id_; }
    const QString& name() const { return name_; }
    const QString& why() const { return why_; }

  private:
    int id_;
    QString name_;
    QString why_;
};

// The damaged readings that readers left out, told each distinct failure
// once with its readings by name and ID, in the order of their IDs:
//   "<doing><why>, left out: <name> (reading 12)",
//   "<doing><why>, left out (3 readings): <name> (reading 12); <name>
//    (reading 15); <name> (reading 40)".
// Past ten readings the rest are told by their IDs alone ("; and 4 more
// (readings 51, 52, 60, 71)").
class DamagedReadings {
  public:
    // `doing` opens the text ("An error occurred while ...: "). A reading
    // met again under the same failure is counted once.
    void add(const QString& doing, const DamagedReading& reading);
    void add(const DamagedReadings& other);
    bool empty() const { return failures_.empty(); }
    QStringList texts() const;

  private:
    struct Reading {
        int id = 0;
        QString name;
        // Readings are kept in the order of their IDs.
        friend bool operator<(const Reading& a, const Reading& b) { return a.id < b.id; }
    };
    struct Failure {
        QString text;
        std::vector<Reading> readings;  // ascending IDs
    };
    std::vector<Failure> failures_;
};

// Reads the row `id`. Returns false when there is none; throws DbError on a
// failure of the engine and DamagedReading on a damaged row.
bool read_reading_row(int id, ReadingRow& row);
// Fills `row` from the current row of a statement that selected
// kReadingRowColumns. Throws DamagedReading on a damaged row.
void reading_row_from(const Statement& st, ReadingRow& row);
// Steps `st` (which selected kReadingRowColumns) to its end, appending every
// whole row to `rows`; a damaged row is left out and added to `left_out`
// under `doing`. Throws DbError on a failure of the engine.
void read_reading_rows(Statement& st, std::vector<ReadingRow>& rows, DamagedReadings& left_out,
                       const QString& doing);
// Adds the row (its ID is set from the new row) or overwrites row `row.ID`,
// blobs packed from `values`. Throw DbError.
void insert_reading_row(ReadingRow& row);
void update_reading_row(const ReadingRow& row);

// FileTable row `id` into a header; false when there is none. Throws DbError.
bool read_file_header(int id, survey_db::FileHeader& header);

// DATETIME columns hold ISO text; an invalid date is NULL.
std::optional<QString> date_to_sql(const QDate& date);           // "yyyy-MM-dd"
std::optional<QString> datetime_to_sql(const QDateTime& value);  // "yyyy-MM-dd HH:mm:ss"
QDate date_from_sql(const QString& text);
QDateTime datetime_from_sql(const QString& text);

}  // namespace survey_db
