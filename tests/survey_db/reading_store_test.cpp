// The stores of file headers and readings, and the master frequency lists.
#include "survey_db/reading_store.h"

#include <cstring>

#include "survey_db/reading_rows.h"
#include "survey_db/record_helpers.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

// Runs the stores of file headers, readings and master frequency lists against a survey database
// and checks the rows they leave by reading them back. The stores take their input from globals:
// the tests set importer::current_file_header and current_reading, and the calls leave their
// results in current_file_id and current_station_location. One file is stored in a fixed order:
// header block, station, one call for each data type, then the finish that closes the file. Tests
// that need to see a single step make these calls themselves instead of using store_file. Messages
// to the user are collected in shown, so their number and wording can be checked too.
class StoreTest : public survey_test::SurveyTest {
  protected:
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
        // A reference to the global header, so a test that later changes one field, such as
        // EventNumber, keeps the rest of this record for its next store.
        auto& h = importer::current_file_header;
        h.SurveyFile = QStringLiteral("L100_S250.edi");
        h.LineNumber = QStringLiteral("100N");
        h.Station = 250;
        h.EventNumber = 1;
        h.SampleRate = 0.1f;  // not exact in binary: matched as stored
        h.DipoleLength = 50;
        h.StationSpacing = 25;
        h.Orientation = 0;
        h.Filter = QStringLiteral("EMIRes");
        h.ReferenceType = 1;
        h.ReductionType = 0;
        h.DateCollected = QDate(2011, 3, 14);
        h.DateAnalysed = QDateTime(QDate(2011, 3, 15), QTime(9, 30, 0));
    }
    // Fills current_reading with the frequencies given; field k of
    // frequency i holds 1000 * f + k, flags alternate.
    void fill(std::initializer_list<float> freqs) {
        // Writes straight into the global that store_readings_data reads. Frequency 10 gets 10007
        // in field 7, so a value that lands in the wrong field or under the wrong frequency shows
        // in a comparison.
        auto& r = current_reading;
        r.resize(static_cast<int>(freqs.size()));
        int i = 0;
        for (float f : freqs) {
            r.frequency(i) = f;
            for (int k = 1; k <= 20; ++k) r.value(i, k) = 1000 * f + k;
            r.flag(i, 1) = i % 2;
            r.flag(i, 2) = 1 - i % 2;
            ++i;
        }
    }
    // The order matters: the header block sets current_file_id and the station look-up fills
    // current_station_location, and the stored readings carry both identifiers. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void store_file(std::initializer_list<const char*> types) {
        int ierr = 0;
        store_header_block(ierr);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(
            find_or_add_station(1, 0, importer::current_file_header.LineNumber,
                                importer::current_file_header.Station, current_station_location),
            0);
        for (const char* t : types) {
            store_readings_data(t, ierr);
            ASSERT_EQ(ierr, 0) << t;
        }
        finish_file_store(ierr);
        ASSERT_EQ(ierr, 0);
    }
    // Ordered by ID, so back() is the row with the highest ID, which the tests take as the reading
    // added last.
    std::vector<int> reading_ids() {
        std::vector<int> ids;
        Statement st = survey_database.prepare("SELECT ID FROM ReadingsDataTable ORDER BY ID");
        while (st.step()) ids.push_back(st.get_int(0));
        return ids;
    }
    // Returns an empty list when the reference type has no row, and then leaves flags as the
    // caller passed it.
    std::vector<float> master_list(int ref, std::vector<std::int32_t>* flags = nullptr) {
        Statement st = survey_database.prepare(
            "SELECT NumFrequencies, FreqBinary, MaskBinary FROM ReadingsFrequencyTable WHERE "
            "ReferenceType = ?");
        st.bind_all(ref);
        std::vector<float> out;
        if (!st.step()) return out;
        EXPECT_TRUE(unpack_floats(st.get_blob(1), st.get_int(0), out));
        if (flags) {
            EXPECT_TRUE(unpack_int32s(st.get_blob(2), st.get_int(0), *flags));
        }
        return out;
    }
};

TEST_F(StoreTest, HeaderAndFourReadingsComeBackBitExact) {
    fill({1, 10, 100});
    // One field holds the missing value, so the bit comparison below also covers a marker among
    // ordinary numbers.
    current_reading.value(1, 7) = missing_value;
    // A copy taken before the store, because current_reading is the very object the store works
    // from and could not show a change to itself.
    const ReadingValues sent = current_reading;
    store_file({"ExHx", "ExHy", "EyHx", "EyHy"});
    EXPECT_GT(current_file_id, 0);
    EXPECT_EQ(current_reading.frequencies, sent.frequencies);  // the store leaves it alone

    survey_db::FileHeader back;
    ASSERT_TRUE(read_file_header(current_file_id, back));
    const auto& h = importer::current_file_header;
    EXPECT_EQ(back.SurveyFile, h.SurveyFile);
    EXPECT_EQ(back.DateCollected, h.DateCollected);
    EXPECT_EQ(back.DateAnalysed, h.DateAnalysed);
    EXPECT_EQ(back.LineNumber, h.LineNumber);
    EXPECT_EQ(back.SampleRate, h.SampleRate);
    EXPECT_EQ(back.Filter, h.Filter);
    EXPECT_EQ(back.ReferenceType, 1);

    const auto ids = reading_ids();
    ASSERT_EQ(ids.size(), 4u);
    for (int id : ids) {
        ReadingRow row;
        ASSERT_TRUE(read_reading_row(id, row));
        EXPECT_EQ(row.FileID, current_file_id);
        EXPECT_EQ(row.StationID, current_station_location.StationID);
        EXPECT_EQ(row.SampleRate, 0.1f);
        EXPECT_EQ(row.ResOffset, 1.0f);
        EXPECT_EQ(row.MergeFrequency, -1.0f);
        EXPECT_TRUE(row.UseReading && row.UseResistivity && row.UsePhase);
        EXPECT_EQ(row.values.count, 3);
        // Compares bits rather than numbers: 3 frequencies of 20 fields are 60 floats.
        EXPECT_EQ(std::memcmp(row.values.data.data(), sent.data.data(), 60 * sizeof(float)), 0);
        EXPECT_EQ(row.values.mask, sent.mask);
    }
    // The raw blobs: 4n+1, 80n+1, 8n+1 bytes, each ending in a zero byte;
    // BIT columns hold -1; NumFields 20.
    Statement raw = survey_database.prepare(
        "SELECT length(FreqBinary), length(DataBinary), length(MaskBinary), hex(substr(FreqBinary, "
        "-1)), "
        "hex(substr(DataBinary, -1)), hex(substr(MaskBinary, -1)), hex(substr(FreqBinary, 5, 4)), "
        "UseReading, NumFields FROM ReadingsDataTable WHERE ID = ?");
    raw.bind_all(ids[0]);
    ASSERT_TRUE(raw.step());
    // With 3 frequencies the lengths are 4*3+1 = 13, 80*3+1 = 241 and 8*3+1 = 25.
    EXPECT_EQ(raw.get_int(0), 13);
    EXPECT_EQ(raw.get_int(1), 241);
    EXPECT_EQ(raw.get_int(2), 25);
    EXPECT_EQ(raw.get_text(3), "00");
    EXPECT_EQ(raw.get_text(4), "00");
    EXPECT_EQ(raw.get_text(5), "00");
    EXPECT_EQ(raw.get_text(6), "00002041");  // 10.0f little-endian (IEEE-754 0x41200000)
    EXPECT_EQ(raw.get_int(7), -1);
    EXPECT_EQ(raw.get_int(8), 20);
}

TEST_F(StoreTest, ReimportReplacesAndOtherKeysAdd) {
    fill({1, 10});
    store_file({"ExHy", "EyHx"});
    const int file_id = current_file_id;
    // A computed record of the station is not the file's.
    survey_database.exec("INSERT INTO ReadingsDataTable (FileID, DataType) VALUES (-1, 'ExHy')");

    // Filter is not part of what identifies a file, so the row found is updated in place and keeps
    // its ID. The second import brings only ExHy, which shows that the EyHx reading of the first
    // import goes as well.
    importer::current_file_header.Filter = QStringLiteral("again");
    fill({1, 10, 100});
    store_file({"ExHy"});
    EXPECT_EQ(current_file_id, file_id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable WHERE Filter = 'again'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID = -1"), 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID = " + std::to_string(file_id)),
        1);

    // The same key stored again in one file overwrites the row (same ID)
    // and resets what the user edited.
    const int id = reading_ids().back();
    // Without a WHERE this edits every reading, the one stored above among them, so the defaults
    // found below can only come from the store that follows.
    survey_database.exec(
        "UPDATE ReadingsDataTable SET UseReading = 0, ResOffset = 3, PhaseOffset = 4");
    int ierr = 0;
    // No new header block comes first: current_file_id still names the file after its finish, so
    // the same file and data type lead back to the same row.
    store_readings_data("  ExHy ", ierr);  // blanks around the type removed
    ASSERT_EQ(ierr, 0);
    ReadingRow row;
    ASSERT_TRUE(read_reading_row(id, row));
    EXPECT_EQ(row.DataType, "ExHy");
    EXPECT_TRUE(row.UseReading);
    EXPECT_EQ(row.ResOffset, 1.0f);
    EXPECT_EQ(row.PhaseOffset, 0.0f);
    EXPECT_EQ(reading_ids().back(), id);

    // Another event, or another date, is another file row; its readings are
    // filed under the new ID.
    importer::current_file_header.EventNumber = 2;
    store_file({"ExHy"});
    EXPECT_NE(current_file_id, file_id);
    // The event number stays 2, so only the date differs from the file stored just before. That
    // makes three file rows: event 1, event 2, and event 2 on the later date.
    importer::current_file_header.DateCollected = QDate(2011, 3, 16);
    store_file({"ExHy"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE FileID = " +
                     std::to_string(current_file_id)),
              1);
}

TEST_F(StoreTest, FrequenciesAreStoredAscendingWithTheirOwnData) {
    struct Case {
        std::vector<float> in;
        std::vector<float> stored;
        // What the store should report through its last argument: true if it had to reorder. Equal
        // neighbours count as ascending, so {1, 10, 10, 100} gives false.
        bool sorted;
    };
    const Case cases[] = {
        {{1, 10, 10, 100}, {1, 10, 10, 100}, false},
        {{100, 10, 1000, 1}, {1, 10, 100, 1000}, true},
        {{10, 30, 50, 40}, {10, 30, 40, 50}, true},
        {{20, 20, 10}, {10, 20, 20}, true},
        {{7}, {7}, false},
    };
    // Each case takes the next event number and so becomes a file of its own; otherwise it would
    // replace the readings of the case before.
    int event = 10;
    for (const auto& c : cases) {
        auto& r = current_reading;
        r.resize(static_cast<int>(c.in.size()));
        for (int i = 0; i < r.count; ++i) {
            r.frequency(i) = c.in[static_cast<size_t>(i)];
            r.value(i, 1) = static_cast<float>(i);  // the input position travels with its data
            r.flag(i, 2) = i;
        }
        importer::current_file_header.EventNumber = ++event;
        int ierr = 0;
        store_header_block(ierr);
        // Starts as the opposite of the expected answer, so the check fails if the store never
        // writes it.
        bool sorted = !c.sorted;
        store_readings_data("ExHy", ierr, &sorted);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(sorted, c.sorted);
        finish_file_store(ierr);
        ReadingRow row;
        ASSERT_TRUE(read_reading_row(reading_ids().back(), row));
        ASSERT_EQ(row.values.count, r.count);
        std::vector<int> positions;
        for (int k = 0; k < r.count; ++k) {
            EXPECT_EQ(row.values.frequency(k), c.stored[static_cast<size_t>(k)]);
            // Field 1 holds the input position. For {100, 10, 1000, 1} the first stored frequency
            // is 1 and its p is 3, which must lead back to the same frequency in the input and
            // match flag 2.
            const int p = static_cast<int>(row.values.value(k, 1));
            EXPECT_EQ(c.in[static_cast<size_t>(p)], row.values.frequency(k));
            EXPECT_EQ(row.values.flag(k, 2), p);
            positions.push_back(p);
        }
        // For {20, 20, 10} either 20 would pass the checks above with the other's data. Positions
        // that are all different show that each input entry was stored exactly once.
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()),
                  positions.end());  // none doubled
    }
}

TEST_F(StoreTest, HostileNamesAreStoredAndFoundLiterally) {
    auto& h = importer::current_file_header;
    h.SurveyFile = QStringLiteral("it's'; DROP TABLE FileTable; --.edi");
    // These 27 characters stay within the 32 a line text may have, so the store must accept them,
    // and quotes and semicolons must come back unchanged.
    h.LineNumber = QStringLiteral("'; DROP TABLE FileTable; --");
    fill({1});
    store_file({"ExHy"});
    const int id = current_file_id;
    store_file({"ExHy"});  // found again by its name: replaced, not doubled
    EXPECT_EQ(current_file_id, id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    ReadingRow row;
    ASSERT_TRUE(read_reading_row(reading_ids().back(), row));
    EXPECT_EQ(row.LineNumber, h.LineNumber);
}

TEST_F(StoreTest, AFailedStepStoresNothingOfTheFile) {
    fill({1, 10});
    store_file({"ExHy", "EyHx"});
    const auto before = reading_ids();

    // Re-import of the same file fails at its second reading (a data type
    // longer than its column): the earlier readings come back, nothing new
    // stays, one message names the file.
    int ierr = 0;
    store_header_block(ierr);
    ASSERT_EQ(ierr, 0);
    // Added while the file's store is open, so this station belongs to the same unit of work and
    // must vanish with it; the count for 999N below checks that.
    ASSERT_EQ(find_or_add_station(1, 0, "999N", 5, current_station_location), 0);
    store_readings_data("ExHy", ierr);
    EXPECT_EQ(ierr, 0);
    store_readings_data("ExHyTooLong", ierr);
    EXPECT_EQ(ierr, -1);
    store_readings_data("EyHx", ierr);  // the file has failed: nothing, no message
    EXPECT_EQ(ierr, -1);
    StationLocation l;
    // Once a step has failed, a station look-up is refused as well, so nothing can be added on
    // behalf of the failed file.
    EXPECT_EQ(find_or_add_station(1, 0, "998N", 5, l), -1);
    finish_file_store(ierr);
    EXPECT_EQ(ierr, -1);
    // Several calls returned -1, yet only the first failure is told.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].startsWith("An error occurred while string the header block: L100_S250.edi: "));
    // The same IDs as before, not merely the same number of rows: the old readings are restored
    // rather than stored anew.
    EXPECT_EQ(reading_ids(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE SurveyLine = '999N'"), 0);

    // A header that cannot be stored (line text over 32 characters).
    importer::current_file_header.SurveyFile = QStringLiteral("other.edi");
    // One character over the limit. The new file name above keeps this failure apart from the
    // stored file, whose row and readings must stay.
    importer::current_file_header.LineNumber = QString(33, 'L');
    store_header_block(ierr);
    EXPECT_EQ(ierr, -1);
    // A failed header leaves no file ID behind, so the reading stored next cannot be filed under
    // the previous file.
    EXPECT_EQ(current_file_id, 0);
    store_readings_data("ExHy", ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    EXPECT_EQ(reading_ids(), before);
}

TEST_F(StoreTest, MasterFrequencyListMergesWithoutLosingFlags) {
    // Passes the list to add_frequency_list for one reference type, type 1 unless another is
    // given.
    auto list = [&](std::initializer_list<float> f, int ref = 1) {
        std::vector<float> v(f);
        add_frequency_list(ref, 0.0f, static_cast<int>(v.size()), v.data());
    };
    list({1, 10, 100});
    std::vector<std::int32_t> flags;
    EXPECT_EQ(master_list(1, &flags), (std::vector<float>{1, 10, 100}));
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 1, 1}));

    // The user switched 10 off; new frequencies come in with flag 1.
    const std::int32_t off[] = {1, 0, 1};
    // No WHERE is needed, as type 1 has the only row at this point.
    Statement up = survey_database.prepare("UPDATE ReadingsFrequencyTable SET MaskBinary = ?");
    up.bind_all(pack_int32s(off, 3));
    up.run();
    list({1, 10, 100, 1000});
    EXPECT_EQ(master_list(1, &flags), (std::vector<float>{1, 10, 100, 1000}));
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 0, 1, 1}));
    // Frequencies are inserted in ascending order and each flag moves with its own: the 0 of
    // frequency 10 goes from the second place to the third as 5 comes in before it.
    list({5, 50});
    EXPECT_EQ(master_list(1, &flags), (std::vector<float>{1, 5, 10, 50, 100, 1000}));
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 1, 0, 1, 1, 1}));

    // The program's one matching rule: within a relative 1e-5 a frequency is
    // already listed, whatever the counts of the two lists.
    list({1, 10, 100}, 2);
    list({1.000005f, 10.00005f, 100.0009f}, 2);  // 5e-6, 5e-6, 9e-6: nothing added
    EXPECT_EQ(master_list(2), (std::vector<float>{1, 10, 100}));
    list({10.0002f, 200}, 2);  // 2e-5 from 10: a frequency of its own
    EXPECT_EQ(master_list(2), (std::vector<float>{1, 10, 10.0002f, 100, 200}));
    // 10.00001 is 1e-6 from 10 in relative terms and 100 is listed exactly, so the list keeps its
    // 5 entries.
    list({10.00001f, 100}, 2);  // all stored already
    EXPECT_EQ(master_list(2).size(), 5u);
    EXPECT_EQ(master_list(1).size(), 6u);  // type 2 never touched type 1
    // A reference type never given a list has no row, which master_list returns as empty.
    EXPECT_EQ(master_list(0).size(), 0u);

    // A damaged row is reported and left as it was.
    survey_database.exec(
        "UPDATE ReadingsFrequencyTable SET FreqBinary = x'00' WHERE ReferenceType = 2");
    // The row still counts 5 frequencies, which need 20 bytes, but its blob holds one byte. The
    // merge must stop there instead of writing a list made of 3 alone.
    list({3}, 2);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("An error occurred while adding the frequency data: "));
    EXPECT_EQ(scalar("SELECT NumFrequencies FROM ReadingsFrequencyTable WHERE ReferenceType = 2"),
              5);
}

}  // namespace
