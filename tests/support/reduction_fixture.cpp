/*
 * Gives the reduction tests a new survey file and ways to fill and inspect it. store_raw() sends a
 * reading through the program's own storing routines, while add_frequency_row() and the use flags
 * are written with direct SQL. These helpers share survey_database and the importer's current
 * header, so open_new_survey() must come first. fixture_readings() touches no database: it returns
 * readings for a test to pass to store_raw(). row_id(), frequency_blob() and table_snapshot() read
 * results back.
 */
#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <tuple>

#include "import/state.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/reading_values.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace reduction_test {

QString open_new_survey(const QString& name) {
    // The reset comes before the path, the connection and the open flag are set, as these are part
    // of the same shared state.
    survey_db::reset_survey_db_state();
    const QString path = testenv::temp_dir() + '/' + name;
    QFile::remove(path);
    survey_db::database_path = path;
    int status = 0;
    survey_db::create_database(path, status);
    // A failed creation is recorded but does not stop the function, so a path is returned in that
    // case too.
    EXPECT_EQ(status, 0) << "creating " << path.toStdString();
    survey_db::survey_database.open(path);
    survey_db::database_open = true;
    return path;
}

// `extra` lengthens both blobs with 0x7f bytes while NumFrequencies keeps the true count: three
// 4-byte frequencies with extra = 8 give a 20-byte blob and a count of 3. `flags` needs at least
// as many entries as `freqs`, because the count is taken from `freqs` for both.
int add_frequency_row(int reference_type, const std::vector<float>& freqs,
                      const std::vector<int32_t>& flags, int extra) {
    const int n = static_cast<int>(freqs.size());
    QByteArray fb = survey_db::pack_floats(freqs.data(), n);
    QByteArray mb = survey_db::pack_int32s(flags.data(), n);
    fb.append(extra, '\x7f');
    mb.append(extra, '\x7f');
    auto st = survey_db::survey_database.prepare(
        "INSERT INTO ReadingsFrequencyTable (ReferenceType, NumFrequencies, FreqBinary, "
        "MaskBinary) VALUES (?, ?, ?, ?)");
    st.bind_all(reference_type, n, fb, mb);
    st.run();
    return static_cast<int>(survey_db::survey_database.last_insert_rowid());
}

// SQL cannot bind a column name, so it is joined into the text and must be a real column of the
// table. A missing row gives an empty array.
QByteArray frequency_blob(int row_id, const char* column) {
    auto st = survey_db::survey_database.prepare(std::string("SELECT ") + column +
                                                 " FROM ReadingsFrequencyTable WHERE ID = ?");
    st.bind_all(row_id);
    return st.step() ? st.get_blob(0) : QByteArray();
}

int store_raw(const RawReading& r) {
    auto& h = importer::current_file_header;
    // The header is shared with the importer, so it is cleared to keep fields of the previous
    // reading out.
    h = survey_db::FileHeader{};
    // The name joins six fields, for example "200N_162.5_32_0_0_ExHy.z". Event and dipole length
    // are not part of it, so readings that differ in those alone share a name.
    h.SurveyFile = QStringLiteral("%1_%2_%3_%4_%5_%6.z")
                       .arg(r.line)
                       .arg(r.station)
                       .arg(r.sample_rate)
                       .arg(r.reference_type)
                       .arg(r.reduction_type)
                       .arg(r.data_type);
    // Fixed dates keep the stored rows the same from run to run.
    h.DateCollected = QDate(2011, 5, 17);
    h.DateAnalysed = QDateTime(QDate(2011, 5, 18), QTime(9, 30));
    h.LineNumber = r.line;
    h.Station = r.station;
    h.EventNumber = r.event;
    h.ReferenceType = r.reference_type;
    h.ReductionType = r.reduction_type;
    h.SampleRate = r.sample_rate;
    h.DipoleLength = r.dipole_length;
    int ierr = 0;
    survey_db::store_header_block(h, ierr);
    EXPECT_EQ(ierr, 0);
    survey_db::find_or_add_station(1, importer::line_is_local_east, r.line, r.station,
                                   survey_db::current_station_location);
    survey_db::store_readings_data(h, r.values, r.data_type, survey_db::current_station_location,
                                   ierr);
    EXPECT_EQ(ierr, 0);
    survey_db::finish_file_store(ierr);
    EXPECT_EQ(ierr, 0);

    // The row is found through current_file_id, so it has to be looked up before another file is
    // stored.
    auto q = survey_db::survey_database.prepare(
        "SELECT ID FROM ReadingsDataTable WHERE FileID = ? AND DataType = ?");
    q.bind_all(survey_db::current_file_id, r.data_type);
    EXPECT_TRUE(q.step());
    const int id = q.get_int(0);
    // None of the storing calls above receives the three use flags, so they are set on the
    // finished row.
    auto u = survey_db::survey_database.prepare(
        "UPDATE ReadingsDataTable SET UseReading = ?, UseResistivity = ?, UsePhase = ? "
        "WHERE ID = ?");
    u.bind_all(r.use_reading, r.use_resistivity, r.use_phase, id);
    u.run();
    return id;
}

// Only the sign test on FileID varies in the text: a negative file_sign selects negative IDs, zero
// or more selects positive ones. The lowest matching ID is returned, or 0 when there is none.
int row_id(int file_sign, int reduction_type, double station, float sample_rate,
           const QString& data_type, int reference_type) {
    auto q = survey_db::survey_database.prepare(
        std::string("SELECT ID FROM ReadingsDataTable WHERE ") +
        (file_sign < 0 ? "FileID<0" : "FileID>0") +
        " AND ReductionType = ? AND Station = ? AND SampleRate = ? AND DataType = ? "
        "AND ReferenceType = ? ORDER BY ID");
    q.bind_all(reduction_type, station, sample_rate, data_type, reference_type);
    return q.step() ? q.get_int(0) : 0;
}

std::vector<RawReading> fixture_readings() {
    QFile f(testenv::data_path(QStringLiteral("reduction/fixture_readings.csv")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The file has one row per frequency, and rows with the same station, sample rate and event
    // form one reading. The map sorts its keys, so `order` remembers the sequence in which they
    // first appeared.
    std::map<std::tuple<double, float, int>, RawReading> by_key;
    std::vector<std::tuple<double, float, int>> order;
    bool header = true;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QList<QByteArray> c = line.split(',');
        EXPECT_EQ(c.size(), 29);
        const auto key = std::make_tuple(c[0].toDouble(), c[1].toFloat(), c[2].toInt());
        // try_emplace() makes a reading just for a new key. The use flags come from that first
        // row; later rows of the key add a frequency and nothing else.
        auto [it, fresh] = by_key.try_emplace(key);
        RawReading& r = it->second;
        if (fresh) {
            order.push_back(key);
            r.station = c[0].toDouble();
            r.sample_rate = c[1].toFloat();
            r.event = c[2].toInt();
            r.use_reading = c[3].toInt() != 0;
            r.use_resistivity = c[4].toInt() != 0;
            r.use_phase = c[5].toInt() != 0;
        }
        survey_db::ReadingValues& v = r.values;
        // The count before growing is the index of the new frequency: 0 for the first row, 1 for
        // the second.
        const int i = v.count;
        v.resize(i + 1);
        v.frequency(i) = static_cast<float>(c[6].toDouble());
        // Columns 7 to 26 hold the twenty values (k = 1 reads column 7), which leaves 27 and 28
        // for the two flags, 29 columns in all.
        for (int k = 1; k <= 20; ++k) v.value(i, k) = static_cast<float>(c[6 + k].toDouble());
        v.flag(i, 1) = c[27].toInt();
        v.flag(i, 2) = c[28].toInt();
    }
    std::vector<RawReading> out;
    for (const auto& k : order) out.push_back(by_key[k]);
    return out;
}

// Turns the table into byte strings that a test can compare before and after an operation. Sorting
// by ID keeps the order steady between two snapshots.
std::vector<QByteArray> table_snapshot() {
    std::vector<QByteArray> rows;
    auto q = survey_db::survey_database.prepare("SELECT * FROM ReadingsDataTable ORDER BY ID");
    while (q.step()) {
        QByteArray row;
        for (int c = 0; c < q.column_count(); ++c) {
            // NULL is written out as a word so that it differs from an empty value, which adds no
            // bytes.
            row += q.is_null(c) ? QByteArray("NULL") : q.get_blob(c);
            row += '|';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace reduction_test
