// The fixed-column impedance reader on small inline files: the values of a
// record, the header columns, the layout it accepts and the faults it
// refuses, and the sample-rate check; then the importer in import runs into
// a survey.
#include "import/fixed_column.h"

#include <QStringList>
#include <cmath>
#include <functional>

#include "import_run_fixture.h"
#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

// A header line: "DC" and the dates at 3-10 and 14-21, the filter at
// 24-28, station at 29-34, dipole length at 48-52, station spacing at
// 53-57, orientation at 62-66.
QString header_line(const QString& filter = "CSAMT", const QString& dipole = " 50.0") {
    QString line(66, ' ');
    auto place = [&](int pos, const QString& text) { line.replace(pos - 1, text.size(), text); };
    place(1, "DC20050315");
    place(14, "20050316");
    place(24, filter);
    place(29, " 100.0");
    place(48, dipole);
    place(53, " 25.0");
    place(62, " 10.0");
    return line;
}
const QString kHeader = header_line();

// Column k (from 1) of a record as its ten characters.
QString col(const QString& text) { return text.rightJustified(10, ' '); }
QString col(double v) { return col(QString::number(v, 'g', 6)); }

// A record of twenty columns on three lines of 8, 8 and 4 columns.
QString record(const std::vector<QString>& columns) {
    QString out;
    for (int k = 0; k < 20; ++k) {
        out += k < static_cast<int>(columns.size()) ? columns[size_t(k)] : col(0.0);
        if (k == 7 || k == 15 || k == 19) out += '\n';
    }
    return out;
}

// The record of frequency f whose impedance columns 9 to 16 and variance
// columns 17 to 20 are given; phase columns 4 and 7, and column 8.
QString record(double f, const std::vector<double>& z, double phase_exhy = 45,
               double phase_eyhx = -135, double extra = 0, std::vector<double> var = {0, 0, 0, 0}) {
    std::vector<QString> c(20, col(0.0));
    c[0] = col(f);
    c[3] = col(phase_exhy);
    c[6] = col(phase_eyhx);
    c[7] = col(extra);
    for (size_t k = 0; k < 8; ++k) c[8 + k] = col(z[k]);
    for (size_t k = 0; k < 4; ++k) c[16 + k] = col(var[k]);
    return record(c);
}

FixedColumnFile read_ok(const QString& text) {
    FixedColumnFile f;
    ImportProblem p;
    EXPECT_TRUE(read_fixed_column(text.toLatin1(), f, p))
        << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

}  // namespace

TEST(FixedColumnReader, RecordValuesOfTheFourComponents) {
    // Frequency 1 Hz. ExHx: R = 0, I = 2 (scaled). ExHy: R = 3, I = 4. EyHx:
    // R = I = 0. EyHy: R = -1, I = -5.6713, an angle of -100 degrees.
    // Variances 1, 2, 3, 4 once scaled; column 8 holds 7.5.
    const QString rec =
        record({col(1.0),          col(0.0),    col(0.0),  col(-500.0), col(0.0),
                col(0.0),          col(-90.0),  col(7.5),  col(0.0),    col(0.0002),
                col(0.0003),       col(0.0004), col(0.0),  col(0.0),    col(-0.0001),
                col("-5.6713E-4"), col(1e-8),   col(2e-8), col(3e-8),   col(4e-8)});
    const auto f =
        read_ok(QString(kHeader) + '\n' + rec + record(4.0, {0, 0, 3e-4, 4e-4, 0, 0, 0, 0}));
    ASSERT_EQ(f.record_count(), 2);
    EXPECT_EQ(f.record_lines, (std::vector<int>{2, 5}));

    const auto& xx = f.components[0];
    const auto& xy = f.components[1];
    const auto& yx = f.components[2];
    const auto& yy = f.components[3];
    EXPECT_EQ(xx.frequency(0), 1.0f);
    EXPECT_EQ(xx.frequency(1), 4.0f);

    // Resistivity 0.2 (R^2 + I^2) / f / 4, worked by hand: 0.2 x 25 / 4.
    EXPECT_FLOAT_EQ(xy.value(0, 1), 1.25f);
    EXPECT_FLOAT_EQ(xy.value(1, 1), 0.3125f);  // the same at 4 Hz
    // ExHx: a real part of exactly 0 is taken as 1E-9 and stored so.
    EXPECT_EQ(xx.value(0, 9), 1e-9f);
    EXPECT_NEAR(xx.value(0, 2), 90.0f, 1e-4);
    EXPECT_FLOAT_EQ(xx.value(0, 1), 0.2f);
    // Phases: the computed -100 folds to 260; the file's -500 gets 360 once
    // (-140) and its -90 stays.
    EXPECT_NEAR(yy.value(0, 2), 260.0f, 1e-3);
    EXPECT_FLOAT_EQ(xy.value(0, 2), -140.0f);
    EXPECT_FLOAT_EQ(yx.value(0, 2), -90.0f);
    // Errors from e = I of EyHy = -5.6713 (hand-worked with a calculator):
    // phase 2000 sqrt(5.6713) = 4762.898; ExHy's resistivity 6314
    // sqrt(5.6713 x 1.25) = 16811.28.
    for (const auto* r : {&xx, &xy, &yx, &yy}) EXPECT_NEAR(r->value(0, 4), 4762.898f, 0.01);
    EXPECT_NEAR(xy.value(0, 3), 16811.28f, 0.02);
    EXPECT_EQ(yx.value(0, 3), 0.0f);

    // The layout of the other fields, and the flags.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& r = f.components[size_t(k)];
        for (int m = 5; m <= 8; ++m) EXPECT_EQ(r.value(0, m), r.value(0, m - 4));
        EXPECT_EQ(r.value(0, 11), float(k + 1));
        EXPECT_EQ(r.value(0, 12), float(k + 1));
        EXPECT_EQ(r.value(0, 13), missing_value);
        for (int m = 14; m <= 18; ++m) EXPECT_EQ(r.value(0, m), r.value(0, m - 5));
        EXPECT_EQ(r.value(0, 19), 7.5f);
        EXPECT_EQ(r.value(0, 20), 0.0f);
        EXPECT_EQ(r.flag(0, 1), r.value(0, 1) > 0 ? 1 : 0);
        EXPECT_EQ(r.flag(0, 2), r.value(0, 2) > 0 ? 1 : 0);
    }
    EXPECT_EQ(yx.flag(0, 1), 0);  // no impedance: resistivity 0, masked
    EXPECT_EQ(xy.flag(0, 2), 0);  // phase -140: masked
    EXPECT_EQ(yy.flag(0, 2), 1);
    EXPECT_EQ(xx.value(0, 10), 2.0f);
    EXPECT_EQ(yy.value(0, 9), -1.0f);
}

TEST(FixedColumnReader, HeaderColumns) {
    struct Case {
        QString header;
        const char* filter;
        float dipole, spacing, orientation;
    };
    const Case cases[] = {
        {kHeader, "CSAMT", 50, 25, 10},
        // Blanks in the filter are kept; a header shorter than its columns
        // reads the missing ones as 0.
        {header_line(" AMT ").left(52), " AMT ", 50, 0, 0},
        {header_line("MT").left(25), "MT", 0, 0, 0},
        {header_line("CSAMT", "5    "), "CSAMT", 5, 25, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        const QString text = c.header + '\n' + record(1.0, {1, 1, 1, 1, 1, 1, 1, 1});
        FixedColumnFile f;
        ImportProblem p;
        ASSERT_TRUE(read_fixed_column(text.toLatin1(), f, p)) << p.what.toStdString();
        EXPECT_EQ(f.header.filter, QLatin1String(c.filter));
        EXPECT_EQ(f.header.dipole_length, c.dipole);
        EXPECT_EQ(f.header.station_spacing, c.spacing);
        EXPECT_EQ(f.header.orientation, c.orientation);
        EXPECT_EQ(f.record_count(), 1);
    }
}

TEST(FixedColumnReader, BlankLinesAroundRecordsAndLineEndsAreAccepted) {
    const QString r1 = record(1.0, {1, 1, 1, 1, 1, 1, 1, 1});
    const QString r2 = record(2.0, {1, 1, 1, 1, 1, 1, 1, 1});
    // Leading blank lines before the header, a blank line between records,
    // several blank lines (and blanks) after the last, CR LF line ends.
    QString text = QStringLiteral("\n  \n") + kHeader + '\n' + r1 + "\n" + r2 + "\n   \n\n";
    auto f = read_ok(text);
    EXPECT_EQ(f.record_count(), 2);
    EXPECT_EQ(f.header_line, 3);
    EXPECT_EQ(f.record_lines, (std::vector<int>{4, 8}));
    text.replace("\n", "\r\n");
    EXPECT_EQ(read_ok(text).record_count(), 2);
    // Only the header: no record, no fault.
    EXPECT_EQ(read_ok(QString(kHeader) + "\n\n").record_count(), 0);
}

TEST(FixedColumnReader, FaultsRefuseTheFileWithTheirLine) {
    const QString head = QString(kHeader) + '\n';
    const QString good = record(1.0, {1, 1, 1, 1, 1, 1, 1, 1});
    const QStringList good_lines = good.split('\n');
    auto with_column = [](int k, const QString& text) {
        std::vector<QString> c(20, col(1.0));
        c[size_t(k - 1)] = col(text);
        return record(c);
    };
    struct Case {
        const char* name;
        QString text;
        int line;
        const char* contains;
    };
    const Case cases[] = {
        {"a text file of something else",
         "Notes on the survey of 2005\nThe crew left camp at six and drove north\n", 2,
         "not a recognised data file"},
        {"a csv table", head + "1,2,3,4,5,6,7,8,9,10\n", 2, "not a recognised data file"},
        {"letters in the header's dipole column", header_line("CSAMT", "fifty") + '\n' + good, 1,
         "not a recognised data file: characters 48-52"},
        {"a record cut after its first line", head + good + good_lines[0] + '\n', 5,
         "the file ends inside the record"},
        {"a record cut after its second line", head + good_lines[0] + '\n' + good_lines[1] + '\n',
         2, "the file ends inside the record"},
        {"a record cut short before blank lines",
         head + good_lines[0] + '\n' + good_lines[1] + "\n\n\n", 4, "cut short"},
        {"a blank line inside a record",
         head + good_lines[0] + "\n\n" + good_lines[1] + '\n' + good_lines[2] + '\n', 3,
         "cut short"},
        {"a line one character short",
         head + good_lines[0].mid(1) + '\n' + good_lines[1] + '\n' + good_lines[2] + '\n', 2,
         "not whole columns"},
        {"a non-numeric impedance", head + with_column(12, "abc"), 3, "column 12"},
        {"two numbers in one column", head + with_column(17, "1.5 2"), 4, "column 17"},
        {"an overflowed Fortran field", head + with_column(4, "**********"), 2, "column 4"},
        {"frequency 0", head + with_column(1, "0"), 2, "is not above 0"},
        {"a value beyond single precision once scaled", head + with_column(9, "1E35"), 3,
         "beyond the range"},
        {"a binary file", QString(QChar(0)) + "\x01\x02", 0, "not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedColumnFile f;
        ImportProblem p;
        EXPECT_FALSE(read_fixed_column(c.text.toLatin1(), f, p));
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.contains))) << p.what.toStdString();
        EXPECT_EQ(f.record_count(), 0);  // nothing read is handed on
    }
}

TEST(FixedColumnReader, SampleRateCheck) {
    struct Case {
        float rate, last;
        bool fits;
    };
    const Case cases[] = {
        {1000, 250, true},      // d = 0
        {1000, 249, false},     // d = 4
        {1000.05f, 250, true},  // within 0.1
        {0, 1, true},           // no sample rate: every positive frequency fits
        {1000, 4000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const QString fault = fixed_column_sample_rate_fault(c.rate, c.last);
        EXPECT_EQ(fault.isEmpty(), c.fits) << fault.toStdString();
    }
    EXPECT_EQ(fixed_column_sample_rate_fault(1000, 249),
              QStringLiteral("the sample rate 1000 is more than four times the frequency of the "
                             "file's last record (249 Hz)"));
}

namespace {

using import_test::ImportRun;
using FixedColumnImport = ImportRun;

// The lines of the fixture st100.dat (header, three records of three
// lines, a blank line; CR LF) with `edit` applied, joined again.
QByteArray st100_edited(const std::function<void(QList<QByteArray>&)>& edit) {
    QList<QByteArray> lines = ImportRun::fixture("fixed_column/st100.dat").split('\n');
    edit(lines);
    return lines.join('\n');
}

}  // namespace

TEST_F(FixedColumnImport, FileIsStoredWithItsHeaderAndReduced) {
    specify("100N", "0", "1000");
    list("st100.dat", fixture("fixed_column/st100.dat"));
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user(),
              QStringList{"Data import complete\n\n1 file imported, 0 failed, 0 skipped"});

    // The header row: dates and station from the "DC" line, the rest from
    // the header line's columns.
    auto ft = survey_db::survey_database.prepare(
        "SELECT DateCollected, Station, Filter, DipoleLength, StationSpacing, Orientation, "
        "SampleRate, LineNumber FROM FileTable");
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_text(0), QStringLiteral("2005-03-15"));
    EXPECT_EQ(ft.get_double(1), 100.0);
    EXPECT_EQ(ft.get_text(2), QStringLiteral("CSAMT"));
    EXPECT_EQ(ft.get_double(3), 50.0);
    EXPECT_EQ(ft.get_double(4), 25.0);
    EXPECT_EQ(ft.get_double(5), 0.0);
    EXPECT_EQ(ft.get_double(6), 1000.0);
    EXPECT_EQ(ft.get_text(7), QStringLiteral("100N"));
    EXPECT_FALSE(ft.step());

    const auto rows = raw_readings();
    ASSERT_EQ(rows.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].DataType, QLatin1String(survey_db::tensor_data_types[k]));
        EXPECT_EQ(rows[k].values.count, 3);
        EXPECT_EQ(rows[k].Station, 100.0);
        EXPECT_EQ(rows[k].DipoleLength, 50.0f);
        EXPECT_EQ(rows[k].values.frequencies, (std::vector<float>{1, 16, 250}));
    }
    // ExHy at 1 Hz: R = 3, I = 4 once scaled, rho 0.2 x 25 / 1 / 4.
    EXPECT_FLOAT_EQ(rows[1].values.value(0, 1), 1.25f);
    // The last record's real parts of ExHx and EyHy are 0: stored as 1E-9.
    EXPECT_EQ(rows[0].values.value(2, 9), 1e-9f);
    EXPECT_EQ(rows[3].values.value(2, 9), 1e-9f);
    EXPECT_EQ(rows[2].values.value(0, 2), 225.0f);  // the file's -135 folded

    // The file gives no position: the station it adds has none.
    const auto pos = station_position("100N", 100);
    ASSERT_EQ(pos.size(), 3u);
    for (double v : pos) EXPECT_EQ(v, double(survey_db::missing_value));
    EXPECT_EQ(r.averaged, 4);
    EXPECT_EQ(r.merged, 4);
}

// What the run says of a file that is of no format this program reads: the
// formats tried, and what the fixed-column reader found only for a file
// whose extension names it a fixed-column file.
const QString kNoFormat = QStringLiteral(
    ": the file is of no format this program reads (tried: EDI file with MT or spectra "
    "sections, EM1DFM observation file, Zonge raw file, fixed-column impedance file). Nothing "
    "of this file was stored.");
const QString kNoFormatAsFixedColumn[] = {
    QStringLiteral(", line 3: the file is of no format this program reads (tried: EDI file with "
                   "MT or spectra sections, EM1DFM observation file, Zonge raw file, "
                   "fixed-column impedance file); as a fixed-column impedance file: column 12 "
                   "(\"       abc\") is not a number"),
    QStringLiteral(", line 6: the file is of no format this program reads (tried: EDI file with "
                   "MT or spectra sections, EM1DFM observation file, Zonge raw file, "
                   "fixed-column impedance file); as a fixed-column impedance file: the line is "
                   "79 characters long, not whole columns of 10 characters"),
    QStringLiteral(", line 1: the file is of no format this program reads (tried: EDI file with "
                   "MT or spectra sections, EM1DFM observation file, Zonge raw file, "
                   "fixed-column impedance file); as a fixed-column impedance file: the file "
                   "holds no record after its header line"),
};

TEST_F(FixedColumnImport, BadFilesAreNamedWithTheirFaultAndStoreNothing) {
    specify("100N", "0", "1000");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString says;
    };
    const Case cases[] = {
        {"notes.txt", fixture("fixed_column/notes.txt"), kNoFormat},
        {"cut.dat", st100_edited([](auto& l) { l = l.mid(0, 9); }),
         QStringLiteral(", line 8: the file ends inside the record")},
        {"letters.dat", st100_edited([](auto& l) { l[2].replace("    0.0004", "       abc"); }),
         kNoFormatAsFixedColumn[0]},
        {"shifted.dat", st100_edited([](auto& l) { l[5].remove(0, 1); }),
         kNoFormatAsFixedColumn[1]},
        {"header.dat", st100_edited([](auto& l) { l = l.mid(0, 1); }), kNoFormatAsFixedColumn[2]},
        {"rate.dat", st100_edited([](auto& l) { l = l.mid(0, 7); }),
         QStringLiteral(", line 5: the sample rate 1000 is more than four times the frequency "
                        "of the file's last record (16 Hz)")},
    };
    expect_broken_files_told(cases, "st100.dat", fixture("fixed_column/st100.dat"));
    if (HasFatalFailure()) return;
    // Only st100.dat is stored.
    EXPECT_EQ(table_counts(), (std::vector<int>{1, 4 + 4 + 4, 1, 1, 1}));
}

// Files of other programs that the recognition takes for no format of its
// own (a Zonge station file, an EM1DFM observation file without its title
// line): the message names the formats tried and leaves out the
// fixed-column reader's findings unless the extension is a fixed-column
// one (here the station file renamed to ".res").
TEST_F(FixedColumnImport, FilesOfNoKnownFormatSaySo) {
    const QByteArray stations = fixture("zonge/amt_l200.utm.stn");
    QByteArray observations = fixture("em1dfm/line1200.obs");
    observations.remove(0, observations.indexOf('\n') + 1);
    const struct {
        const char* name;
        const QByteArray& bytes;
        const char* says;
    } cases[] = {
        {"amt_l200.stn", stations, ""},
        {"line1200.obs", observations, ""},
        {"amt_l200.RES", stations,
         ", line 2: the file is of no format this program reads (tried: EDI file with MT or "
         "spectra sections, EM1DFM observation file, Zonge raw file, fixed-column impedance "
         "file); as a fixed-column impedance file: the line is 31 characters long"},
    };
    for (const auto& c : cases) list(c.name, c.bytes);
    const auto shown = run_import(0, settings).messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    const QStringList told = import_test::failed_files(shown[0]);
    ASSERT_EQ(told.size(), 3) << shown[0].toStdString();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].name);
        const QString start = QLatin1String(cases[k].name);
        if (*cases[k].says)
            EXPECT_TRUE(told[k].startsWith(start + cases[k].says)) << told[k].toStdString();
        else
            EXPECT_EQ(told[k], start + kNoFormat);
    }
}

TEST_F(FixedColumnImport, ScanReportsWhatAnImportWouldRefuse) {
    specify("100N", "0", "1000");
    // No start station: the first file has a station only when its head
    // gives one.
    settings.start_station = "";
    list("nodc.dat", st100_edited([](auto& l) { l[0].replace("DC", "  "); }));
    list("st100.dat", fixture("fixed_column/st100.dat"));
    list("rate.dat", st100_edited([](auto& l) { l = l.mid(0, 7); }));
    const auto r = run_import(0, settings);
    const QStringList shown = r.messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(
        QStringLiteral("Data scan complete\n\n1 file read, 2 failed, 0 skipped\n\n")))
        << shown[0].toStdString();
    const QStringList told = import_test::failed_files(shown[0]);
    ASSERT_EQ(told.size(), 2) << shown[0].toStdString();
    EXPECT_TRUE(told[0].startsWith("nodc.dat, line 1: no station number is known"))
        << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("rate.dat, line 5: the sample rate")) << told[1].toStdString();
    EXPECT_EQ(table_counts(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(importer::imported_reading_groups.empty());
}
