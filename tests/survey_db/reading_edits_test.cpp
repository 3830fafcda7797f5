// Edits of stored readings: one transaction per command, the old values
// handed back for the undo, and the mask blob checked against the reading's
// frequency count.
#include "survey_db/reading_edits.h"

#include <QFile>

#include "survey_db/reading_rows.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

using testenv::file_bytes;

// Little-endian int32 flags followed by one zero byte.
QByteArray blob_of(std::initializer_list<std::int32_t> flags) {
    // Each flag is written low byte first, so 1 becomes 01 00 00 00. The cast to unsigned keeps
    // the shift well defined for a negative flag. Four flags give 4 x 4 + 1 = 17 bytes.
    QByteArray b;
    for (std::int32_t f : flags)
        for (int k = 0; k < 4; ++k)
            b.append(char((static_cast<std::uint32_t>(f) >> (8 * k)) & 0xff));
    b.append('\0');
    return b;
}

// Sets only the ID. Each test then fills in the columns it wants written, and those it leaves
// alone are expected to keep their stored values.
ReadingEdit edit_of(int id) {
    ReadingEdit e;
    e.reading_id = id;
    return e;
}

TEST(MaskBlob, ReadAndPackCheckTheFrequencyCount) {
    std::vector<std::int32_t> flags;
    QString why;
    // A frequency has two int32 flags, 8 bytes, so this blob fits a count of 2: 2 x 8 + 1 = 17.
    const QByteArray two = blob_of({1, 0, 0, 1});  // 17 bytes
    EXPECT_TRUE(read_mask_blob(two, 2, flags, &why));
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 0, 0, 1}));
    EXPECT_TRUE(read_mask_blob(two, 1, flags));  // extra bytes are not read
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 0}));
    // Three frequencies need at least 24 bytes and the blob has 17. The reason pointer is
    // optional, as the calls without it show.
    EXPECT_FALSE(read_mask_blob(two, 3, flags, &why));  // short for 3 frequencies
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(read_mask_blob(two, -1, flags));

    EXPECT_EQ(pack_mask_blob({1, 0, 0, 1}, 2), two);  // n x 8 + 1, trailing zero
    EXPECT_EQ(pack_mask_blob({}, 0), QByteArray(1, '\0'));
    why.clear();
    // Two frequencies need four flags, so three are refused. An empty array means failure, which
    // stays distinct from the valid blob for zero frequencies, a single zero byte.
    EXPECT_TRUE(pack_mask_blob({1, 0, 0}, 2, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
    // Packing wants an exact count: too many flags are refused as well, whereas reading tolerates
    // extra bytes.
    EXPECT_TRUE(pack_mask_blob({1, 0, 0, 1}, 1).isEmpty());

    // Mask bytes are the flags without the trailing zero, exactly 8 per frequency. This is the
    // form in which a report hands back the old mask, so 15 bytes yield nothing.
    EXPECT_EQ(mask_bytes_of(two, 2), two.left(16));
    EXPECT_FALSE(mask_bytes_of(two.left(15), 2));
    EXPECT_TRUE(flags_from_mask_bytes(two.left(16), 2, flags));
    EXPECT_FALSE(flags_from_mask_bytes(two, 2, flags));  // 17 bytes are not 2 x 8
}

// Starts each test with an open survey of three readings that differ only in station and reduction
// type, so a value found in the wrong row shows up in the comparisons.
class ReadingEditsTest : public survey_test::SurveyTest {
  protected:
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
        // Row i gets station 100 + i and reduction type i. Later checks rely on this: ids[1] is
        // station 101 with type 1, and ids[2] is station 102.
        for (int i = 0; i < 3; ++i) {
            ReadingRow r;
            r.LineNumber = QStringLiteral("100N");
            r.Station = 100.0 + i;
            r.DataType = QStringLiteral("ExHy");
            r.SampleRate = 32.0f;
            r.ReductionType = i;
            r.ResOffset = 1.0f;
            // The size comes first because the frequencies are then set by index. Two frequencies
            // mean that a fitting mask has four flags.
            r.values.resize(2);
            r.values.frequency(0) = 10.0f;
            r.values.frequency(1) = 1.0f;
            insert_reading_row(r);
            ids.push_back(r.ID);
        }
    }
    // Every column of every reading, as the file holds it.
    static QList<QByteArray> table() {
        QList<QByteArray> rows;
        // quote() turns blobs into hex literals and NULL into text, so rows compare as plain bytes
        // and the '|' separator cannot occur inside a value. Tests pick columns by position: 4 is
        // MaskBinary, and 6 onward are the data, the frequencies and their count. Changing the
        // order here breaks those checks.
        Statement st = survey_database.prepare(
            "SELECT quote(ID), quote(UseReading), quote(UseResistivity), quote(UsePhase), "
            "quote(MaskBinary), quote(ResOffset), quote(DataBinary), quote(FreqBinary), "
            "quote(NumFrequencies) FROM ReadingsDataTable ORDER BY ID");
        while (st.step()) {
            QByteArray row;
            for (int c = 0; c < st.column_count(); ++c) row += st.get_text(c).toUtf8() + '|';
            rows << row;
        }
        return rows;
    }
    std::vector<int> ids;
};

TEST_F(ReadingEditsTest, AllRowsWrittenTheirOldValuesReturnedAndStoredForAFreshConnection) {
    const QList<QByteArray> before = table();
    ReadingEdit flags = edit_of(ids[0]);
    flags.use_phase = false;
    ReadingEdit mask = edit_of(ids[1]);
    mask.mask = std::vector<std::int32_t>{0, 1, 1, 0};
    ReadingEdit shift = edit_of(ids[2]);
    shift.res_offset = 1.25f;
    // One call carries three edits, each to a different column. The entries in report.before
    // follow the order of the edits passed in, not the row IDs.
    const EditReport report = write_reading_edits({flags, mask, shift});
    ASSERT_TRUE(report.committed()) << report.why.toStdString();
    ASSERT_EQ(report.before.size(), 3u);
    EXPECT_TRUE(report.before[0].use_phase);
    EXPECT_EQ(report.before[1].mask_bytes, blob_of({1, 1, 1, 1}).left(16));
    EXPECT_EQ(report.before[1].reduction_type, 1);
    EXPECT_FLOAT_EQ(report.before[2].res_offset, 1.0f);
    EXPECT_EQ(report.before[2].line, QStringLiteral("100N"));
    EXPECT_DOUBLE_EQ(report.before[2].station, 102.0);
    EXPECT_FLOAT_EQ(report.before[2].sample_rate, 32.0f);

    // A connection of its own sees the new values, and only those changed.
    Database fresh;
    fresh.open(survey_db::database_path, Database::Mode::ReadOnly);
    Statement st = fresh.prepare(
        "SELECT UsePhase, UseReading, MaskBinary, ResOffset FROM ReadingsDataTable ORDER BY ID");
    ASSERT_TRUE(st.step());
    // The use flags are stored as integers: 0 for false and -1 for true.
    EXPECT_EQ(st.get_int(0), 0);
    EXPECT_EQ(st.get_int(1), -1);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_blob(2), blob_of({0, 1, 1, 0}));
    ASSERT_TRUE(st.step());
    EXPECT_FLOAT_EQ(static_cast<float>(st.get_double(3)), 1.25f);
    // Releases the prepared statement before the close, since an SQLite connection cannot fully
    // close while one of its statements is alive.
    st = Statement();
    fresh.close();
    const QList<QByteArray> after = table();
    EXPECT_EQ(after[0].split('|')[4], before[0].split('|')[4]);  // its mask untouched
    EXPECT_EQ(after[1].split('|').mid(6), before[1].split('|').mid(6));

    // Writing the old values back gives the columns byte for byte again.
    ReadingEdit undo_flags = edit_of(ids[0]);
    // All three use flags are put back, although only use_phase was changed, so this also covers
    // writing a value that is already stored.
    undo_flags.use_reading = report.before[0].use_reading;
    undo_flags.use_resistivity = report.before[0].use_resistivity;
    undo_flags.use_phase = report.before[0].use_phase;
    ReadingEdit undo_mask = edit_of(ids[1]);
    std::vector<std::int32_t> old_flags;
    // The report holds raw bytes but an edit takes flags, so the old mask is unpacked first: 16
    // bytes give four flags.
    ASSERT_TRUE(flags_from_mask_bytes(report.before[1].mask_bytes, 2, old_flags));
    undo_mask.mask = old_flags;
    ReadingEdit undo_shift = edit_of(ids[2]);
    undo_shift.res_offset = report.before[2].res_offset;
    ASSERT_TRUE(write_reading_edits({undo_shift, undo_mask, undo_flags}).committed());
    EXPECT_EQ(table(), before);
}

// RAISE(ABORT) undoes only the statement that failed. The first row's update would survive it, so
// the unchanged table shows that the whole transaction was rolled back.
TEST_F(ReadingEditsTest, AFailureHalfWayLeavesTheFileAsItWas) {
    // The engine fails on the second row (as a full disk would).
    survey_database.exec(
        "CREATE TRIGGER fail_second BEFORE UPDATE ON ReadingsDataTable WHEN NEW.ID = " +
        std::to_string(ids[1]) + " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    ReadingEdit a = edit_of(ids[0]);
    a.use_reading = false;
    ReadingEdit b = edit_of(ids[1]);
    b.use_reading = false;
    const QList<QByteArray> rows = table();
    int status = 0;
    // The trigger is already part of the file at this point. Closing before the bytes are read
    // gives a settled file to compare with the one left after the failed write.
    close_database(status);
    const QByteArray file = file_bytes(survey_db::database_path);
    survey_database.open(survey_db::database_path);

    const EditReport report = write_reading_edits({a, b});
    EXPECT_EQ(report.failure, EditFailure::Database);
    EXPECT_TRUE(report.why.contains(QStringLiteral("disk I/O error")));
    EXPECT_TRUE(report.before.empty());
    EXPECT_EQ(table(), rows);
    survey_database.close();
    EXPECT_EQ(file_bytes(survey_db::database_path), file);
}

// Tries the same edit first with no open database, then on a read-only connection. The bytes are
// read only while the file is closed.
TEST_F(ReadingEditsTest, ReadOnlyOrClosedSurveysWriteNothing) {
    ReadingEdit a = edit_of(ids[0]);
    a.res_offset = 3.0f;
    survey_database.close();
    const QByteArray file = file_bytes(survey_db::database_path);
    EditReport report = write_reading_edits({a});
    EXPECT_EQ(report.failure, EditFailure::Database);
    EXPECT_FALSE(report.why.isEmpty());

    survey_database.open(survey_db::database_path, Database::Mode::ReadOnly);
    report = write_reading_edits({a});
    EXPECT_EQ(report.failure, EditFailure::Database);
    survey_database.close();
    EXPECT_EQ(file_bytes(survey_db::database_path), file);
}

TEST_F(ReadingEditsTest, MasksThatDoNotFitAndMissingRows) {
    const QList<QByteArray> rows = table();
    ReadingEdit first = edit_of(ids[0]);
    first.use_reading = false;
    ReadingEdit wrong = edit_of(ids[1]);
    wrong.mask = std::vector<std::int32_t>{1, 1};  // one frequency for a two-frequency reading
    EditReport report = write_reading_edits({first, wrong});
    EXPECT_EQ(report.failure, EditFailure::ReadingChanged);
    EXPECT_EQ(table(), rows);  // the first row's write went back too

    // A stored mask shorter than its count is not read for a mask edit.
    survey_database.exec("UPDATE ReadingsDataTable SET MaskBinary = x'0100000000' WHERE ID = " +
                         std::to_string(ids[2]));
    // The new mask has the right four flags, so the refusal comes from the stored one: 5 bytes
    // where two frequencies need 16.
    ReadingEdit short_mask = edit_of(ids[2]);
    short_mask.mask = std::vector<std::int32_t>{1, 1, 1, 1};
    EXPECT_EQ(write_reading_edits({short_mask}).failure, EditFailure::ReadingChanged);

    // Only three readings exist, so this ID matches no row.
    ReadingEdit gone = edit_of(ids[2] + 100);
    gone.use_phase = false;
    report = write_reading_edits({first, gone}, MissingRow::Skip);
    ASSERT_TRUE(report.committed());
    EXPECT_TRUE(report.before[0].found);
    EXPECT_FALSE(report.before[1].found);
    EXPECT_TRUE(report.wrote_any());
    // Skipping the only edit still counts as committed, so a caller must ask wrote_any() to learn
    // whether a row changed.
    report = write_reading_edits({gone}, MissingRow::Skip);
    EXPECT_TRUE(report.committed());
    EXPECT_FALSE(report.wrote_any());
    // The skipping call above left UseReading at 0 for this row. This edit would set it to true,
    // but the missing row after it makes the call fail and takes the change back.
    ReadingEdit again = edit_of(ids[0]);
    again.use_reading = true;
    report = write_reading_edits({again, gone}, MissingRow::Fail);
    EXPECT_EQ(report.failure, EditFailure::ReadingChanged);
    Statement st = survey_database.prepare("SELECT UseReading FROM ReadingsDataTable WHERE ID = ?");
    st.bind_all(ids[0]);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_int(0), 0);  // still the committed edit's value
}

// A row whose count disagrees with its blobs takes no mask, not even one
// that fits the count; its use flags may still change.
TEST_F(ReadingEditsTest, ADamagedRowTakesNoMask) {
    survey_database.exec("UPDATE ReadingsDataTable SET NumFrequencies = 0 WHERE ID = " +
                         std::to_string(ids[1]));
    const QList<QByteArray> rows = table();
    ReadingEdit mask = edit_of(ids[1]);
    // An empty mask is still a mask edit, unlike one left unset. It fits the count of 0, so only
    // the check of the count against the stored blobs can refuse it.
    mask.mask = std::vector<std::int32_t>{};
    const EditReport refused = write_reading_edits({mask});
    EXPECT_EQ(refused.failure, EditFailure::ReadingChanged);
    EXPECT_EQ(refused.why,
              QStringLiteral("the frequency count is smaller than the stored values hold: line "
                             "100N, station 101, ExHy, average at 32 Hz (reading %1)")
                  .arg(ids[1]));
    EXPECT_EQ(table(), rows);
    EXPECT_THROW(read_reading_before(ids[1]), DamagedReading);

    ReadingEdit flags = edit_of(ids[1]);
    flags.use_reading = false;
    const EditReport written = write_reading_edits({flags});
    ASSERT_TRUE(written.committed()) << written.why.toStdString();
    // The flags are written, but the old mask is reported as empty because it cannot be matched to
    // the count.
    EXPECT_TRUE(written.before[0].mask_bytes.isEmpty());
}

}  // namespace
