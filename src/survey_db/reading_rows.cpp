/*
 * Moves whole readings and file headers between the open survey's tables and memory, and gathers
 * the damaged readings that a bulk read passes over. Columns travel by position: reading_row_from
 * fetches them in the order of kReadingRowColumns, and bind_row supplies the placeholders of both
 * the INSERT and the UPDATE, so a new column has to enter all of these at the same place. Blobs
 * are unpacked last, when the fields that name a damaged row are already filled. read_reading_rows
 * catches that damage row by row, while read_reading_row lets it reach the caller. No transaction
 * is opened here; a caller that needs several writes to stand or fall together opens its own.
 */
#include "survey_db/reading_rows.h"

#include <algorithm>
#include <iterator>

#include "base/number_format.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

namespace survey_db {

QString reading_name(const QString& line, double station, const QString& data_type,
                     int reduction_type, int event, float sample_rate) {
    // The three texts go in through one arg call, which fills the markers in a single pass. With
    // chained calls, a line name that itself contained "%2" would be taken for a marker.
    QString name = QStringLiteral("line %1, station %2, %3")
                       .arg(line.trimmed(), base::plain_number(station), data_type.trimmed());
    const QString rate = base::list_number_text(sample_rate);
    // A reduction type other than these three adds nothing, so such a reading is told by line,
    // station and component alone.
    if (reduction_type == reduction_raw)
        name += QStringLiteral(", event %1 at %2 Hz").arg(event).arg(rate);
    else if (reduction_type == reduction_averaged)
        name += QStringLiteral(", average at %1 Hz").arg(rate);
    else if (reduction_type == reduction_merged)
        name += QStringLiteral(", merged");
    return name;
}

QString reading_name(const ReadingRow& row) {
    return reading_name(row.LineNumber, row.Station, row.DataType, row.ReductionType,
                        row.EventNumber, row.SampleRate);
}

namespace {

QString reading_text(int id, const QString& name) {
    return name + QStringLiteral(" (reading %1)").arg(id);
}

}  // namespace

// The base class gets the complete message, while the bare reason is kept apart in why_.
// DamagedReadings groups by that reason, which the reading's name would otherwise make different
// for each reading.
DamagedReading::DamagedReading(int id, const QString& name, const QString& why)
    : DbError((why + QStringLiteral(": ") + reading_text(id, name)).toStdString(), 0),
      id_(id),
      name_(name),
      why_(why) {}

void DamagedReadings::add(const QString& doing, const DamagedReading& reading) {
    const QString text = doing + reading.why();
    auto f = std::find_if(failures_.begin(), failures_.end(),
                          [&](const Failure& x) { return x.text == text; });
    // Here f is the end position, so the insert appends and returns an iterator to the new entry;
    // failures stay in the order they were first met.
    if (f == failures_.end()) f = failures_.insert(f, Failure{text, {}});
    const Reading r{reading.id(), reading.name()};
    // The search keeps the IDs ascending and finds repeats at once. With 12 and 40 held, 15 lands
    // before 40, and a second 12 meets its equal and is dropped, the name stored first remaining.
    const auto at = std::lower_bound(f->readings.begin(), f->readings.end(), r);
    if (at == f->readings.end() || at->id != r.id) f->readings.insert(at, r);
}

void DamagedReadings::add(const DamagedReadings& other) {
    for (const Failure& f : other.failures_) {
        auto mine = std::find_if(failures_.begin(), failures_.end(),
                                 [&](const Failure& x) { return x.text == f.text; });
        if (mine == failures_.end()) {
            failures_.push_back(f);
            continue;
        }
        std::vector<Reading> readings;
        // set_union needs both lists in ascending ID order, which the two add functions maintain.
        // An ID present in both comes out once: 12, 15 joined with 15, 40 gives 12, 15, 40.
        std::set_union(mine->readings.begin(), mine->readings.end(), f.readings.begin(),
                       f.readings.end(), std::back_inserter(readings));
        mine->readings.swap(readings);
    }
}

QStringList DamagedReadings::texts() const {
    constexpr std::size_t named = 10;
    QStringList out;
    for (const Failure& f : failures_) {
        const auto& r = f.readings;
        if (r.size() == 1) {
            out << f.text + QStringLiteral(", left out: ") + reading_text(r[0].id, r[0].name);
            continue;
        }
        QStringList names;
        for (std::size_t k = 0; k < r.size() && k < named; ++k)
            names << reading_text(r[k].id, r[k].name);
        // arg applies only to the literal before the parts are joined, so a percent sign in the
        // failure text or in a name is left as it is.
        QString text = f.text + QStringLiteral(", left out (%1 readings): ").arg(r.size()) +
                       names.join(QStringLiteral("; "));
        // Exactly ten readings are all named and get no tail. With twelve, positions 10 and 11 are
        // listed by ID after "and 2 more".
        if (r.size() > named) {
            QStringList ids;
            for (std::size_t k = named; k < r.size(); ++k) ids << QString::number(r[k].id);
            text += QStringLiteral("; and %1 more (readings %2)")
                        .arg(r.size() - named)
                        .arg(ids.join(QStringLiteral(", ")));
        }
        out << text;
    }
    return out;
}

// The position in this list is the index used in reading_row_from, from 0 for ID to 21 for
// MaskBinary. NumFields is written by bind_row but not read back.
const char* const kReadingRowColumns =
    "ID, FileID, StationID, LocationID, LineNumber, Station, EventNumber, ReferenceType, "
    "ReductionType, DataType, DipoleLength, SampleRate, ResOffset, PhaseOffset, MergeFrequency, "
    "UseReading, UseResistivity, UsePhase, NumFrequencies, FreqBinary, DataBinary, MaskBinary";

void reading_row_from(const Statement& st, ReadingRow& row) {
    row.ID = st.get_int(0);
    row.FileID = st.get_int(1);
    row.StationID = st.get_int(2);
    row.LocationID = st.get_int(3);
    row.LineNumber = st.get_text(4);
    row.Station = st.get_double(5);
    row.EventNumber = st.get_int(6);
    row.ReferenceType = st.get_int(7);
    row.ReductionType = st.get_int(8);
    row.DataType = st.get_text(9);
    row.DipoleLength = static_cast<float>(st.get_double(10));
    row.SampleRate = static_cast<float>(st.get_double(11));
    row.ResOffset = static_cast<float>(st.get_double(12));
    row.PhaseOffset = static_cast<float>(st.get_double(13));
    row.MergeFrequency = static_cast<float>(st.get_double(14));
    // Any nonzero number counts as true, so a flag stored as -1 reads the same as one stored as 1.
    row.UseReading = st.get_int64(15) != 0;
    row.UseResistivity = st.get_int64(16) != 0;
    row.UsePhase = st.get_int64(17) != 0;
    QString why;
    // On damage the exception leaves `row` with its plain columns already overwritten, so a caller
    // that catches it must not go on using the old contents.
    if (!unpack_reading(st.get_int(18), st.get_blob(19), st.get_blob(20), st.get_blob(21),
                        row.values, &why))
        throw DamagedReading(row.ID, reading_name(row), why);
}

void read_reading_rows(Statement& st, std::vector<ReadingRow>& rows, DamagedReadings& left_out,
                       const QString& doing) {
    while (st.step()) {
        // The row is filled in place at the end of the list. If it proves damaged, it has to be
        // taken off again, or a half-filled reading would stay among the whole ones.
        rows.emplace_back();
        try {
            reading_row_from(st, rows.back());
        } catch (const DamagedReading& d) {
            // The exception holds its own copies of the name and reason, so the row can go before
            // they are recorded.
            rows.pop_back();
            left_out.add(doing, d);
        }
    }
}

bool read_reading_row(int id, ReadingRow& row) {
    Statement st = survey_database.prepare(std::string("SELECT ") + kReadingRowColumns +
                                           " FROM ReadingsDataTable WHERE ID = ?");
    st.bind_all(id);
    // When there is no such row, `row` keeps what it held.
    if (!st.step()) return false;
    reading_row_from(st, row);
    return true;
}

namespace {
// Binds 22 values, in the column order shared by the INSERT and the UPDATE. The count comes from
// the same values as the three blobs, which keeps NumFrequencies in step with them. The ID is not
// among them.
void bind_row(Statement& st, const ReadingRow& r) {
    st.bind_all(r.FileID, r.StationID, r.LocationID, r.LineNumber, r.Station, r.EventNumber,
                r.ReferenceType, r.ReductionType, r.DataType, r.DipoleLength, r.SampleRate,
                r.ResOffset, r.PhaseOffset, r.MergeFrequency, r.UseReading, r.UseResistivity,
                r.UsePhase, r.values.count, fields_per_frequency, pack_frequencies(r.values),
                pack_data(r.values), pack_mask(r.values));
}
}  // namespace

void insert_reading_row(ReadingRow& row) {
    auto st = survey_database.cached(
        "INSERT INTO ReadingsDataTable (FileID, StationID, LocationID, LineNumber, Station, "
        "EventNumber, ReferenceType, ReductionType, DataType, DipoleLength, SampleRate, "
        "ResOffset, PhaseOffset, MergeFrequency, UseReading, UseResistivity, UsePhase, "
        "NumFrequencies, NumFields, FreqBinary, DataBinary, MaskBinary) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bind_row(*st, row);
    st->run();
    // Must be read before anything else is inserted on this connection, as the engine remembers
    // only the latest row.
    row.ID = static_cast<int>(survey_database.last_insert_rowid());
}

void update_reading_row(const ReadingRow& row) {
    auto st = survey_database.cached(
        "UPDATE ReadingsDataTable SET FileID = ?, StationID = ?, LocationID = ?, "
        "LineNumber = ?, Station = ?, EventNumber = ?, ReferenceType = ?, ReductionType = ?, "
        "DataType = ?, DipoleLength = ?, SampleRate = ?, ResOffset = ?, PhaseOffset = ?, "
        "MergeFrequency = ?, UseReading = ?, UseResistivity = ?, UsePhase = ?, "
        "NumFrequencies = ?, NumFields = ?, FreqBinary = ?, DataBinary = ?, MaskBinary = ? "
        "WHERE ID = ?");
    bind_row(*st, row);
    // The ID follows the 22 values of bind_row, so it is placeholder 23; adding a column moves it.
    st->bind(23, row.ID);
    st->run();
}

bool read_file_header(int id, survey_db::FileHeader& h) {
    Statement st = survey_database.prepare(
        "SELECT SurveyFile, DateCollected, DateAnalysed, LineNumber, Station, EventNumber, "
        "ReferenceType, ReductionType, SampleRate, DipoleLength, StationSpacing, "
        "Orientation, Filter FROM FileTable WHERE ID = ?");
    st.bind_all(id);
    if (!st.step()) return false;
    h.SurveyFile = st.get_text(0);
    h.DateCollected = date_from_sql(st.get_text(1));
    h.DateAnalysed = datetime_from_sql(st.get_text(2));
    h.LineNumber = st.get_text(3);
    h.Station = st.get_double(4);
    h.EventNumber = st.get_int(5);
    h.ReferenceType = st.get_int(6);
    h.ReductionType = st.get_int(7);
    h.SampleRate = static_cast<float>(st.get_double(8));
    h.DipoleLength = static_cast<float>(st.get_double(9));
    h.StationSpacing = static_cast<float>(st.get_double(10));
    h.Orientation = static_cast<float>(st.get_double(11));
    h.Filter = st.get_text(12);
    return true;
}

std::optional<QString> date_to_sql(const QDate& date) {
    // No value rather than an empty text, so the column becomes NULL and is matched with IS in
    // queries.
    if (!date.isValid()) return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> datetime_to_sql(const QDateTime& value) {
    if (!value.isValid()) return std::nullopt;
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDate date_from_sql(const QString& text) {
    // Only the first ten characters count, so a text that also carries a time still gives its
    // date. Text of another form gives an invalid date.
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime datetime_from_sql(const QString& text) {
    // A text with no room for a time is read as midnight of its date. Anything longer is cut at 19
    // characters, which drops fractions of a second that the format would not accept.
    if (text.size() <= 10) {
        const QDate d = date_from_sql(text);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace survey_db
