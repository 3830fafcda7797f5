// Checks of the import settings, file-name decoding and the recognition of
// a file's format and dates from its head.
#include "import/file_recognition.h"

#include <QBuffer>
#include <QFile>
#include <climits>

#include "import/state.h"
#include "test_env.h"

using namespace importer;

namespace {

class Decode : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_import_state();
        current_file_header.ReferenceType = 0;
        current_file_header.ReductionType = 0;
        for (int row = 1; row <= 4; ++row) {
            file_name_decode_rules[size_t(row)].use_file_name = false;
            file_name_decode_rules[size_t(row)].specified_value = QStringLiteral("1");
        }
    }
    void TearDown() override { reset_import_state(); }
    // The message the checks give to be shown, or an empty text when they
    // pass.
    QString check() {
        int ierr = 0;
        QString told;
        decode_file_format(1, ierr, &told);
        EXPECT_EQ(ierr, told.isEmpty() ? 0 : -1);
        return told;
    }
};

FileHead head_of(const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return read_file_head(b, QDate(2026, 1, 2), QDate(2025, 11, 30));
}

}  // namespace

TEST_F(Decode, SpecifiedLineNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"100N", ""},
        {"100S", ""},
        {"100E", ""},
        {"100W", ""},
        {"100", ""},
        {"-100", ""},
        {"100X", "The supplied Line number suffix is not valid"},
        {"100n", "The supplied Line number suffix is not valid"},
        {"ABN", "The supplied Line number value is not valid"},
        {"1A2", "The supplied Line number is not valid"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        file_name_decode_rules[row_line].specified_value = QLatin1String(text);
        EXPECT_EQ(check(), QLatin1String(message));
    }
}

TEST_F(Decode, RowsAndChoices) {
    auto& rules = file_name_decode_rules;
    current_file_header.ReductionType = 2;
    rules[row_sample_rate].specified_value = "0";
    EXPECT_EQ(check(), QString());  // 0 is valid for merged data
    current_file_header.ReductionType = 1;
    EXPECT_EQ(check(), QStringLiteral("The Sample Rate cannot be zero for non-merged data"));
    rules[row_sample_rate].specified_value = "abc";
    EXPECT_EQ(check(), QStringLiteral("The specified Sample Rate is invalid"));
    rules[row_sample_rate].specified_value = "-2";
    EXPECT_EQ(check(), QStringLiteral("The Sample Rate cannot be negative"));
    rules[row_sample_rate].specified_value = "4";

    rules[row_event].specified_value = "-1";
    EXPECT_EQ(check(), QStringLiteral("The specified event value is invalid"));
    rules[row_event].specified_value = "";
    EXPECT_EQ(check(), QStringLiteral("The specified value for Event is invalid"));
    rules[row_event].specified_value = "0";

    // A row cut from the name checks its columns only.
    rules[row_station] = {true, 0, 3, QStringLiteral("junk")};
    EXPECT_EQ(check(), QStringLiteral("The start column for Station Number is invalid"));
    rules[row_station].start_column = 2;
    rules[row_station].width = 0;
    EXPECT_EQ(check(), QStringLiteral("The column width for Station Number is invalid"));
    rules[row_station].width = 3;
    EXPECT_EQ(check(), QString());

    current_file_header.ReferenceType = -1;
    EXPECT_EQ(check(), QStringLiteral("You have not specified a data type"));
    // Silent checks still fail.
    int ierr = 0;
    decode_file_format(0, ierr);
    EXPECT_EQ(ierr, -1);
}

TEST_F(Decode, NameCutsAndTheHeadOfAnEdiFile) {
    auto& rules = file_name_decode_rules;
    rules[row_line] = {true, 1, 4, {}};
    rules[row_station] = {true, 5, 3, {}};
    rules[row_event] = {true, 8, 2, {}};
    rules[row_sample_rate] = {true, 20, 4, {}};  // beyond the name: unchanged
    current_file_header.SampleRate = 7;
    const QString folder = testenv::temp_dir();
    QFile f(folder + "/L12N03402.edi");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(">HEAD\r\n  acqdate=03/14/05\r\n  FILEDATE=03/15/95\r\n>=MTSECT\r\n");
    f.close();
    listed_files = {{folder, "L12N03402.edi"}};
    current_sample_file = 1;
    int ierr = 1;
    FileHead head;
    display_file_decode(0, ierr, &head);
    EXPECT_EQ(ierr, 0);
    const auto& h = current_file_header;
    EXPECT_EQ(h.SurveyFile, QStringLiteral("L12N03402.edi"));
    EXPECT_EQ(h.LineNumber, QStringLiteral("L12N"));
    EXPECT_EQ(h.Station, 34.0);
    EXPECT_EQ(h.EventNumber, 2);
    EXPECT_EQ(h.SampleRate, 7.0f);
    EXPECT_EQ(current_file_format, int(format_edi_mt));
    // ACQDATE is the day of collection, FILEDATE the day of analysis.
    EXPECT_EQ(h.DateCollected, QDate(2005, 3, 14));
    EXPECT_EQ(h.DateAnalysed.date(), QDate(1995, 3, 15));
    EXPECT_EQ(scanned_values.date, QStringLiteral("14-Mar-2005"));
}

TEST(FileHead, FormatsDatesAndFaults) {
    struct Case {
        const char* name;
        QByteArray bytes;
        FileHead::Status status;
        int format;
        QDate collected;
        const char* station;
    };
    const Case cases[] = {
        {"zonge", "\n  1234  \nZONGE GDP2011-03-15\n", FileHead::ok, 5, QDate(2011, 3, 15), "100"},
        {"zonge month 13", "0001\nCSAM     2004-13-18 08:12:30 12.6V\n", FileHead::bad_date, 5,
         QDate(), ""},
        {"zonge day 40", "0001\nAMT      2004-07-40 08:12:30 12.6V\n", FileHead::bad_date, 5,
         QDate(), ""},
        {"zonge no date", "0001\nAMT      \n", FileHead::bad_date, 5, QDate(), ""},
        {"five digits", "12345\n", FileHead::ok, 0, QDate(), ""},
        {"four letters", "ABCD\n", FileHead::ok, 0, QDate(), ""},
        // EM1DFM: the day the file was last written, not the day of the import.
        {"em1dfm", "x Frequency Domain EM Data\n", FileHead::ok, 4, QDate(2025, 11, 30), "100"},
        {"fixed DC", "DC20100115   20100116       001200\n", FileHead::ok, 0, QDate(2010, 1, 15),
         "001200"},
        {"edi spectra", ">HEAD\nFILEDATE=03/15/2005\n>=SPECTRASECT\n", FileHead::ok, 1,
         QDate(2005, 3, 15), ""},
        {"edi acqdate only", ">HEAD\nACQDATE=03/15/05\n>=MTSECT\n", FileHead::ok, 2,
         QDate(2005, 3, 15), ""},
        {"edi without section", ">HEAD\nFILEDATE=03/15/05\n>END\n", FileHead::edi_without_section,
         0, QDate(), ""},
        {"empty", " \n\r\n", FileHead::empty, 0, QDate(), ""},
        {"binary",
         QByteArray("\x7f"
                    "ELF\0\0\x01",
                    7),
         FileHead::binary, 0, QDate(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = head_of(c.bytes);
        EXPECT_EQ(h.status, c.status);
        if (c.status != FileHead::ok) {
            EXPECT_FALSE(h.problem().isEmpty());
            continue;
        }
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.date_collected, c.collected);
        EXPECT_EQ(h.station_text, QLatin1String(c.station));
    }
    EXPECT_EQ(head_of("0001\nCSAM     2004-13-18 08:12:30 12.6V\n").problem(),
              QStringLiteral("the date '2004-13-18' in columns 10 to 19 of the line after the "
                             "block number is not a date (year-month-day)"));
}

// The dates real EDI files write, and a date in no form this program reads
// (an absurd year once overflowed): no date, and a note for the run.
TEST(FileHead, EdiDatesOfRealFiles) {
    auto h =
        head_of(">HEAD\n  FILEDATE=2015/02/03 06:26:32 UTC\n  ACQDATE=08/17/14 04:58\n>=MTSECT\n");
    EXPECT_EQ(h.date_collected, QDate(2014, 8, 17));
    EXPECT_EQ(h.date_analysed, QDate(2015, 2, 3));
    EXPECT_TRUE(h.notes.isEmpty());

    h = head_of(">HEAD\nFILEDATE=99999999999/1/1\nACQDATE=2004-07-03T00:00:00+00:00\n>=MTSECT\n");
    EXPECT_EQ(h.status, FileHead::ok);
    EXPECT_EQ(h.date_collected, QDate(2004, 7, 3));
    EXPECT_FALSE(h.date_analysed.isValid());
    ASSERT_EQ(h.notes.size(), 1);
    EXPECT_TRUE(h.notes[0].startsWith("FILEDATE=99999999999/1/1 is not a date"))
        << h.notes[0].toStdString();
}

// ACQDATE is the day the data were acquired, FILEDATE the day the file was
// written; a head without ACQDATE keeps FILEDATE as the collection date. A
// head indented with tabs (as a widely used writer indents it) is read like
// one indented with blanks; a head without dates says so.
TEST(FileHead, EdiHeadDates) {
    struct Case {
        const char* name;
        const char* head;
        QDate collected, analysed;
        const char* note;
    };
    const Case cases[] = {
        {"both", ">HEAD\n  FILEDATE=07/29/20\n  ACQDATE=04/23/20\n>=MTSECT\n", QDate(2020, 4, 23),
         QDate(2020, 7, 29), ""},
        {"filedate only", ">HEAD\n  FILEDATE=07/29/20\n>=MTSECT\n", QDate(2020, 7, 29), QDate(),
         ""},
        {"tabs",
         "\t>HEAD\r\n\t\tACQDATE=04/23/20\t\r\n\t \tFILEDATE=07/29/20\r\n\t\r\n\t>=SPECTRASECT\r\n",
         QDate(2020, 4, 23), QDate(2020, 7, 29), ""},
        {"no dates", ">HEAD\n\tDATAID=\"T1\"\n>=MTSECT\n", QDate(), QDate(),
         "the head gives no ACQDATE or FILEDATE; the file was taken without a collection date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = head_of(c.head);
        EXPECT_EQ(h.status, FileHead::ok);
        EXPECT_EQ(h.format, QLatin1String(c.name) == "tabs" ? 1 : 2);
        EXPECT_EQ(h.date_collected, c.collected);
        EXPECT_EQ(h.date_analysed, c.analysed);
        EXPECT_EQ(h.notes, *c.note ? QStringList{QLatin1String(c.note)} : QStringList());
    }
}

// Numbers in a fixed-column head far beyond any calendar give no date, and
// a note for the run; the carry of a month or day past its end still works. (Such numbers once
// overflowed the conversion to a whole number.)
TEST(FileHead, AbsurdNumbersInAFixedColumnHeadGiveNoDate) {
    struct Case {
        const char* name;
        QByteArray head;
        QDate collected, analysed;
    };
    // Year in columns 3-6 and 14-17, month and day in the two columns after each.
    const Case cases[] = {
        {"collected year", "DC9e990115   20100116       001200\n", QDate(), QDate(2010, 1, 16)},
        {"analysed year", "DC20100115   -9e90116       001200\n", QDate(2010, 1, 15), QDate()},
        {"month carry", "DC20101415   20100229       001200\n", QDate(2011, 2, 15),
         QDate(2010, 3, 1)},
        {"day zero", "DC20100300   20100100       001200\n", QDate(2010, 2, 28),
         QDate(2009, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = head_of(c.head);
        EXPECT_EQ(h.status, FileHead::ok);
        EXPECT_EQ(h.format, int(format_fixed_column));
        EXPECT_EQ(h.date_collected, c.collected);
        EXPECT_EQ(h.date_analysed, c.analysed);
        // A date that could not be read is said.
        EXPECT_EQ(h.notes.size(), int(!c.collected.isValid()) + int(!c.analysed.isValid()));
    }
    EXPECT_FALSE(date_from_parts(INT_MAX, INT_MAX, INT_MAX).isValid());
    EXPECT_FALSE(date_from_parts(INT_MIN, 1, 1).isValid());
    EXPECT_FALSE(date_from_parts(12000, 1, 1).isValid());
    EXPECT_EQ(date_from_parts(2005, 14, 0), QDate(2006, 1, 31));
}
