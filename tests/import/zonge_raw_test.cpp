// The Zonge raw reader: the two hand-written fixtures of tests/data/zonge,
// small inline files for the rules of each kind of line, the faults that
// end a file, the station file, and the conversion into a reading.
#include "import/zonge_raw.h"

#include <QDir>
#include <QFile>
#include <cmath>

#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

// Opens a fixture of the zonge data directory and returns its bytes unchanged, line ends included.
// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; if the
// open fails, the test is marked failed and goes on with an empty array.
QByteArray fixture(const QString& name) {
    QFile f(testenv::data_path(QStringLiteral("zonge/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Reads bytes that have to parse. A failure prints the reader's own line and message but does not
// stop the caller, so tests that index into the result first assert the sizes they depend on where
// a wrong count would matter.
ZongeRawFile read_ok(const QByteArray& bytes) {
    ZongeRawFile f;
    ImportProblem p;
    EXPECT_TRUE(read_zonge_raw(bytes, f, p)) << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

// The fault of a file that does not read, with what was read before it.
ImportProblem read_fault(const QByteArray& bytes, ZongeRawFile* read = nullptr) {
    ZongeRawFile f;
    ImportProblem p;
    EXPECT_FALSE(read_zonge_raw(bytes, f, p));
    // The partly filled result is handed out on request, so that a caller can check which blocks
    // were complete when the fault was met.
    if (read) *read = f;
    return p;
}

// An operator header (A spacing 50) before the given blocks.
const char* const kOperator =
    "0001\n"
    "CSAM     2004-07-18 08:12:30 12.6V GDP-32\n"
    "OPER J.SMITH   Job # 04117 A =    50.0\n"
    "LN:   100 Stn: 100.0000 N\n"
    "1 Ex  Preamp  S/N 1234 Passed 1\n";

// A CSAMT data block at 4 Hz with the given data section.
QByteArray csamt(const QString& section, const QString& type = QStringLiteral("CSAM     ")) {
    return (QStringLiteral("0002\n") + type +
            QStringLiteral("2004-07-18 08:31:05 12.5V GDP-32\n"
                           "Tx  1000.00 Rx   100.00   1.000\n"
                           "   4 Hz   1024 cycles  I = 10.50 A\n") +
            section + QStringLiteral("\n"))
        .toLatin1();
}

// An AMT data block at 8 Hz with the given data section.
QByteArray amt(const QString& section) {
    return (QStringLiteral("0002\nAMT      2004-07-19 09:10:00 12.3V GDP-32\n"
                           "Tx     0.00 Rx   200.00   0.000\n"
                           "   8 Hz    16 bursts  4 stacks 512\n") +
            section + QStringLiteral("\n"))
        .toLatin1();
}

// A channel line of a data section.
QString ch(int channel, const char* type, double station, const char* phase = "0",
           const char* rho = "10") {
    // After the channel number and type come eight fields: station, magnitude 1.0, phase,
    // resistivity, gain 8I, error 1.0, self potential 0 and contact resistance 0. Phase and
    // resistivity are passed as text, so that a test can also supply a unit suffix or a malformed
    // number.
    return QStringLiteral("%1 %2 %3 1.0 %4 %5 8I 1.0 0 0\n")
        .arg(channel)
        .arg(QLatin1String(type))
        .arg(station)
        .arg(QLatin1String(phase), QLatin1String(rho));
}

// Lets a braced list stand inside an EXPECT_EQ: the parentheses of the call keep the macro from
// splitting the list at its commas. The vectors are then compared exactly, element by element,
// without a tolerance.
std::vector<float> floats(std::initializer_list<float> v) { return v; }

}  // namespace

// ---- the fixtures ------------------------------------------------------------

TEST(ZongeRawReader, CsamtFixture) {
    const auto f = read_ok(fixture("csamt_l100.raw"));
    EXPECT_EQ(f.operator_headers, 1);
    // ASSERT rather than EXPECT, because the lines below index into the list and a shorter one
    // would be read out of bounds.
    ASSERT_EQ(f.skipped.size(), 2u);
    EXPECT_EQ(f.skipped[0].line, 11);
    EXPECT_EQ(f.skipped[0].why, QStringLiteral("SYNC block"));
    EXPECT_EQ(f.skipped[1].line, 32);
    EXPECT_EQ(f.skipped[1].why, QStringLiteral("system check"));
    ASSERT_EQ(f.blocks.size(), 3u);

    // Block 0003: RHO 1 RHO 3 RHO 5 at 4 Hz; rows Ex, Hy, Ey, Hx.
    const auto& b = f.blocks[0];
    EXPECT_EQ(b.first_line, 15);
    EXPECT_FALSE(b.amt);
    EXPECT_EQ(b.dipole_length, 50.0f);
    EXPECT_EQ(b.base_frequency, 4.0f);
    EXPECT_EQ(b.harmonics, floats({1, 3, 5}));
    // The index counts from 0 into the harmonics, and the frequency is base times harmonic: entry
    // 2 is harmonic 5, so 4 Hz * 5 = 20 Hz.
    EXPECT_EQ(b.frequency(2), 20.0f);
    ASSERT_EQ(b.rows.size(), 4u);
    EXPECT_EQ(b.rows[3].type, QStringLiteral("Hx"));
    EXPECT_EQ(b.rows[3].line, 22);
    ASSERT_EQ(b.readings.size(), 2u);
    const auto& exhy = b.readings[0];
    EXPECT_EQ(exhy.data_type, QStringLiteral("ExHy"));
    // The row and the partner are positions in b.rows counted from 0, not channel numbers: Ex is
    // row 0 and Hy is row 1.
    EXPECT_EQ(exhy.row, 0);
    EXPECT_EQ(exhy.partner, 1);
    EXPECT_EQ(exhy.station, 100.0);
    // Resistivities of the RHO section; impedance phase = E phase - H phase
    // of the HARMONICS section (700 - -85, 650 - -100, 620 - -110).
    EXPECT_EQ(exhy.resistivity, floats({85.3f, 40.1f, 22.0f}));
    EXPECT_EQ(exhy.impedance_phase, floats({785, 750, 730}));
    const auto& eyhx = b.readings[1];
    EXPECT_EQ(eyhx.data_type, QStringLiteral("EyHx"));
    EXPECT_EQ(eyhx.partner, 3);
    EXPECT_EQ(eyhx.resistivity, floats({90.1f, 42.5f, 23.4f}));
    EXPECT_EQ(eyhx.impedance_phase, floats({820, 785, 760}));

    // Block 0005: no RHO line, one frequency (the base frequency); the
    // resistivity 0.0712k is field 4 of the Ex line, the phase 690 - -90.
    const auto& one = f.blocks[1];
    EXPECT_EQ(one.harmonics, floats({1}));
    EXPECT_EQ(one.base_frequency, 8.0f);
    ASSERT_EQ(one.readings.size(), 1u);
    EXPECT_EQ(one.readings[0].station, 150.0);
    // 0.0712k is scaled by 1000 to 71.2, which may round in the last bit, so this comparison
    // allows a few units in the last place.
    EXPECT_FLOAT_EQ(one.readings[0].resistivity[0], 71.2f);
    EXPECT_EQ(one.readings[0].impedance_phase, floats({780}));

    // Block 0006 repeats station 100: its own values only.
    const auto& repeat = f.blocks[2];
    // A station met again is neither merged with nor written over the earlier reading; both blocks
    // keep a reading for station 100.
    ASSERT_EQ(repeat.readings.size(), 1u);
    EXPECT_EQ(repeat.readings[0].resistivity, floats({84.9f, 40.5f, 21.8f}));
    EXPECT_EQ(repeat.readings[0].impedance_phase, floats({785, 750, 730}));
}

TEST(ZongeRawReader, AmtFixture) {
    const auto f = read_ok(fixture("amt_l200.raw"));
    ASSERT_EQ(f.skipped.size(), 1u);
    EXPECT_EQ(f.skipped[0].why, QStringLiteral("time-domain EM block"));
    ASSERT_EQ(f.blocks.size(), 2u);
    const auto& b = f.blocks[0];
    EXPECT_TRUE(b.amt);
    EXPECT_EQ(b.dipole_length, 100.0f);  // the short ("TX ID") operator layout
    // 512, 256 and 384 Hz over a base of 8 Hz: harmonics in the order met;
    // the later rows' 512 Hz is entry 1 again, not a second 64.
    EXPECT_EQ(b.harmonics, floats({64, 32, 48}));
    ASSERT_EQ(b.readings.size(), 2u);
    EXPECT_EQ(b.readings[0].data_type, QStringLiteral("ExHy"));
    EXPECT_EQ(b.readings[0].resistivity, floats({120.5f, 150.2f, 135.0f}));
    // The AMT phases are expected in the order of the harmonics list, so 800 belongs to 256 Hz
    // (harmonic 32) although it stands after 512 Hz.
    EXPECT_EQ(b.readings[0].impedance_phase, floats({790, 800, 795}));
    EXPECT_EQ(b.readings[1].data_type, QStringLiteral("EyHx"));
    EXPECT_EQ(b.readings[1].resistivity, floats({118, 148, 133}));
    EXPECT_EQ(b.readings[1].impedance_phase, floats({780, 790, 785}));

    // Block 0004 is an X block: "1X Ex" reads as channel 1 of type Ex.
    const auto& x = f.blocks[1];
    EXPECT_TRUE(x.x_block);
    EXPECT_EQ(x.rows[0].channel, 1);
    EXPECT_EQ(x.harmonics, floats({32, 64}));
    ASSERT_EQ(x.readings.size(), 1u);
    EXPECT_EQ(x.readings[0].station, 250.0);
    // This block meets harmonic 32 before 64, so 160 is the resistivity at 256 Hz. The list
    // follows the order in the file and is not sorted.
    EXPECT_EQ(x.readings[0].resistivity, floats({160, 125}));
}

// Each broken variant of a fixture names its line and keeps only the data
// blocks before the broken one.
TEST(ZongeRawReader, BrokenFixtureVariantsNameTheLine) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        int line;
        const char* message;
        size_t blocks_before;
    };
    // The last number of each case is the count of data blocks complete before the broken line. In
    // "Ex without Hy" the lines of the third block all read well, yet only two blocks remain: the
    // pairing is checked before a block is stored.
    const Case cases[] = {
        {"bad time", "csamt_l100.raw", "09:03:18", "09:63:18", 46,
         "the time '09:63:18' of the block type line is not a time of day", 2},
        {"impossible date", "amt_l200.raw", "2004-07-19 09:21:30", "2004-13-40 09:21:30", 36,
         "the date '2004-13-40' of the block type line is not a date (year-month-day)", 1},
        {"seven fields", "csamt_l100.raw", "2 Hy 150 2.9 -90 0 4I 0.8 0 0",
         "2 Hy 150 2.9 -90 0 4I 0.8 0", 43,
         "the channel line holds 7 fields after its channel number and type; it needs 8 "
         "(station, magnitude, phase, resistivity, gain, error, self potential, contact "
         "resistance)",
         1},
        {"channel 25", "csamt_l100.raw", "1 Ex  Preamp", "25 Ex  Preamp", 6,
         "Invalid channel number 25 encountered : Ex  Preamp  S/N 1234 Passed 1 on line : 6", 0},
        {"Ex without Hy", "csamt_l100.raw", "2 Hy 100 3.2 -80 0 4I 0.8 0 0\n", "", 49,
         "the Ex channel 1 has no Hy channel after it in its data block", 2},
        {"unit V", "amt_l200.raw", "1 Ex 200 2.1m", "1 Ex 200 2.1V", 17,
         "the magnitude (field 2 of the channel line) '2.1V' is not a number (with an optional "
         "unit u, m or k)",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = fixture(QLatin1String(c.file));
        // Guards the test itself: if the fixture no longer held the text, the replacement would
        // change nothing and the file would read without a fault.
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        ZongeRawFile read;
        const auto p = read_fault(bytes, &read);
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.message))) << p.what.toStdString();
        EXPECT_EQ(read.blocks.size(), c.blocks_before);
    }
}

// ---- block layout ------------------------------------------------------------------

TEST(ZongeRawReader, BlocksAreToldApartByKindAndLineThree) {
    const QByteArray data = csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
    // A lower-case kind is another kind.
    QByteArray text = QByteArray(kOperator) + "0002\namt      2004-07-19 09:10:00 12.3V G\n" + data;
    auto f = read_ok(text);
    EXPECT_EQ(f.blocks.size(), 1u);
    // The kind is compared with its letter case, so "amt" is reported as skipped and is not a
    // fault. Only two lines of it are given here, and the real data block right after it is still
    // found.
    EXPECT_EQ(f.skipped[0].why, QStringLiteral("block of another kind"));

    // A data block before the first operator header is skipped once its
    // block type line passed its checks; its base-frequency and data lines
    // are then met by the block loop as blocks of another kind.
    text = data + kOperator + data;
    f = read_ok(text);
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_EQ(f.blocks[0].first_line, 13);
    EXPECT_EQ(f.skipped[0].line, 1);
    EXPECT_EQ(f.skipped[0].why, QStringLiteral("data block before the first operator header"));
    // Its block type line is still checked.
    EXPECT_EQ(read_fault(QByteArray(data).replace("08:31:05", "08:31:65") + kOperator).line, 2);

    // A file whose only data blocks are system checks and calibrations.
    text = QByteArray(kOperator) +
           "0002\nAMT      2004-07-19 09:10:00 12.3V G\nISys check\n"
           "0003\nAMT      2004-07-19 09:10:00 12.3V G\nrun ICal 3\n0004";
    f = read_ok(text);
    // The third line of a block tells system checks and calibrations from data, so the block type
    // AMT alone is not enough. The closing "0004" has no block type line and adds no third entry
    // to the skipped list.
    EXPECT_TRUE(f.blocks.empty());
    EXPECT_EQ(f.skipped.size(), 2u);

    // The operator header of an X block does not open the data blocks.
    text = QByteArray(kOperator).replace("CSAM     2004", "CSAM    X2004") +
           csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
    // The X stands in column 9, right before the date. The operator header is well formed, but the
    // data block after it is still treated as if no operator header had come.
    f = read_ok(text);
    EXPECT_TRUE(f.blocks.empty());
}

// The A spacing is taken from the operator line by one of two layouts, chosen by the "TX ID" text,
// and becomes the dipole length of the data blocks that follow. It has to be a number above 0.
TEST(ZongeRawReader, OperatorLayoutsAndSpacing) {
    struct Case {
        const char* oper;
        float dipole;  // 0: the file fails on line 3
    };
    const Case cases[] = {
        {"OPER JSMI TX ID     2 A =    75.0", 75},
        {"OPER JSMI tx id     2 A =    75.0", 75},
        {"OPER JSMI Tx Id     2 A =    75.0", 75},
        {"OPER J.SMITH   Job # 04117 A =    25.5", 25.5f},
        {"OPER J.SMITH   Job # 04117 A =     0.0", 0},
        {"OPER J.SMITH   Job # 04117 A =   -50.0", 0},
        {"OPER J.SMITH   Job # 04117 A =   fifty", 0},
        // The long layout's A spacing columns of a short line: nothing.
        {"OPER JSMI TX Id     2 A", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oper);
        const QByteArray text =
            QByteArray(kOperator).replace("OPER J.SMITH   Job # 04117 A =    50.0", c.oper) +
            csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
        // 0 can mark a failing case because a spacing of 0 is itself refused, as are a negative
        // and a non-numeric one.
        if (c.dipole > 0) {
            const auto f = read_ok(text);
            ASSERT_EQ(f.blocks.size(), 1u);
            EXPECT_EQ(f.blocks[0].dipole_length, c.dipole);
        } else {
            const auto p = read_fault(text);
            EXPECT_EQ(p.line, 3);
            EXPECT_TRUE(p.what.startsWith(QLatin1String("the A spacing"))) << p.what.toStdString();
        }
    }
}

// A channel list line is split into parts: in "1 Ex Preamp S/N 1234 Passed 1" the number is part
// 1, the serial number part 5 and the passed value part 7. "Notch 60" and "Loop Box" add a word
// before S/N, yet those lines are accepted. Remarks such as "Robust stacking" and blank lines are
// accepted too. The channel number may be 24 but not 25.
TEST(ZongeRawReader, ChannelListLines) {
    struct Case {
        const char* line;
        const char* fault;  // empty: accepted
    };
    const Case cases[] = {
        {"24 Ex Preamp S/N 1234 Passed 1", ""},
        {"3 NanoTEM Loop Box S/N 567 Passed 1", ""},
        {"1 Ex Notch 60 S/N 1234 Passed 1", ""},
        {"Robust stacking", ""},
        {"EPROM 3.21", ""},
        {"   ", ""},
        {"25 Ex Preamp S/N 1234 Passed 1",
         "Invalid channel number 25 encountered : Ex Preamp S/N 1234 Passed 1 on line : 5"},
        {"-1 Ex Preamp S/N 1234 Passed 1", "Invalid channel number -1 encountered"},
        {"3 Hy Coil S/N 2012", "the passed value (part 7 of the channel list line) is missing"},
        {"3 Hy Coil S/N A12 Passed 1",
         "the serial number (part 5 of the channel list line) 'A12' is not a number"},
        {"Ex Preamp S/N 1234 Passed 1",
         "the channel number of the channel list line 'Ex' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray text =
            QByteArray(kOperator).replace("1 Ex  Preamp  S/N 1234 Passed 1", c.line) +
            csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
        if (*c.fault == 0) {
            EXPECT_EQ(read_ok(text).blocks.size(), 1u);
        } else {
            const auto p = read_fault(text);
            EXPECT_EQ(p.line, 5);
            EXPECT_TRUE(p.what.startsWith(QLatin1String(c.fault))) << p.what.toStdString();
        }
    }

    // 32 channel lines are a full list; a 33rd is reported.
    QByteArray list;
    for (int i = 0; i < 32; ++i) list += "1 Ex Preamp S/N 1234 Passed 1\n";
    QByteArray text = QByteArray(kOperator).replace("1 Ex  Preamp  S/N 1234 Passed 1\n", list) +
                      csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
    EXPECT_EQ(read_ok(text).blocks.size(), 1u);
    text = QByteArray(kOperator).replace("1 Ex  Preamp  S/N 1234 Passed 1\n",
                                         list + "1 Ex Preamp S/N 1234 Passed 1\n") +
           csamt(ch(1, "Ex", 100));
    const auto p = read_fault(text);
    EXPECT_EQ(p.line, 37);
    EXPECT_EQ(p.what, QStringLiteral("the channel list holds more than 32 channel lines"));
}

// The accepted cases show what may vary: CSHA reads as a data block like CSAM, the hour may have
// one digit and the seconds may be left out. Dates are checked against the calendar, so 29
// February passes in 2004 and fails in 2003.
TEST(ZongeRawReader, BlockTypeLineChecks) {
    struct Case {
        const char* type_line;
        const char* fault;  // empty: accepted
    };
    // The voltage has to be followed by further text: "12.6V GDP-32" passes, while a line that
    // stops at "12.6V" counts as ending inside the voltage.
    const Case cases[] = {
        {"CSAM     2004-07-18 10:23:45 12.6V GDP-32", ""},
        {"CSHA     2004-02-29 0:05 12V GDP-32", ""},
        {"CSAM     2004-07-18 25:61:00 12.6V GDP-32",
         "the time '25:61:00' of the block type line is not a time of day"},
        {"CSAM     2004-07-18 10:23:45 V GDP-32",
         "the voltage 'V' of the block type line is not a number followed by its unit"},
        {"CSAM     2003-02-29 10:23:45 12.6V GDP-32", "the date '2003-02-29'"},
        {"CSAM     2004-7 10:23:45 12.6V GDP-32", "the block type line ends inside its date"},
        {"CSAM     2004-07-18 10:23:45 12.6V", "the block type line ends inside its voltage"},
        {"CSAM", "the block type line 'CSAM' is shorter than 9 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type_line);
        const QByteArray text =
            QByteArray(kOperator) +
            csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100))
                .replace("CSAM     2004-07-18 08:31:05 12.5V GDP-32", c.type_line);
        if (*c.fault == 0) {
            EXPECT_EQ(read_ok(text).blocks.size(), 1u);
        } else {
            const auto p = read_fault(text);
            EXPECT_EQ(p.line, 7);
            EXPECT_TRUE(p.what.startsWith(QLatin1String(c.fault))) << p.what.toStdString();
        }
    }
}

// The transmitter and base-frequency lines are read by fixed columns and not by words. Each
// replacement is therefore as long as the text it replaces; a shorter one would shift the later
// columns and change which fault is found.
TEST(ZongeRawReader, DataBlockHeadChecks) {
    struct Case {
        const char* from;
        const char* to;
        int line;
        const char* fault;
    };
    // "10O0.00" and "1O24" hold the letter O in place of a zero. Blank columns are reported as
    // missing, while text that does not parse is quoted in the message.
    const Case cases[] = {
        {"Tx  1000.00", "Tx  10O0.00", 8,
         "the transmitter location (columns 4-11 of the transmitter line) '10O0.00' is not a "
         "number"},
        {"Rx   100.00", "Rx         ", 8,
         "the receiver location (columns 16-23 of the transmitter line) is missing"},
        {"   4 Hz", "   0 Hz", 9, "the base frequency '0' is not above 0"},
        {"  1024 cycles", "  1O24 cycles", 9,
         "the number of cycles (columns 9-14 of the base-frequency line) '1O24' is not a number"},
        {"I = 10.50 A", "I =       A", 9,
         "the transmitter current (columns 28-32 of the base-frequency line) is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const QByteArray text = QByteArray(kOperator) +
                                csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100)).replace(c.from, c.to);
        const auto p = read_fault(text);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.what, QLatin1String(c.fault));
    }
    // AMT: bursts, stacks and samples.
    const auto p =
        read_fault(QByteArray(kOperator) + amt("").replace("4 stacks 512", "x stacks 512"));
    // The 4 stands in column 23, counted from 1, so replacing that single character puts the x
    // inside columns 22-23 and leaves the other fields as they are.
    EXPECT_EQ(p.line, 9);
    EXPECT_TRUE(p.what.startsWith(QLatin1String("the number of stacks (columns 22-23")));
}

// ---- data sections -----------------------------------------------------------------

TEST(ZongeRawReader, ValueFieldsAndUnitSuffixes) {
    struct Case {
        const char* rho;
        float value;
    };
    // The suffix scales the number: u by 1e-6, m by 1e-3 and k by 1e3, in either letter case, so
    // 7M is 0.007 and not seven million. D is accepted as an exponent letter like E: -2.5D1 is
    // -25.
    const Case cases[] = {{"12.5m", 0.0125f}, {"3K", 3000.0f},   {"40u", 4e-5f},
                          {"7M", 0.007f},     {"1.5E2", 150.0f}, {"-2.5D1", -25.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rho);
        const auto f =
            read_ok(QByteArray(kOperator) + csamt(ch(1, "Ex", 100, "0", c.rho) + ch(2, "Hy", 100)));
        // Without a RHO line the block has one harmonic, and its resistivity comes straight from
        // field 4 of the Ex line. That makes it a direct view of the parsed number.
        EXPECT_FLOAT_EQ(f.blocks[0].readings[0].resistivity[0], c.value);
    }
    // A bare unit has no number, a comma is no decimal point, and hexadecimal is refused. 1e99 is
    // well written but exceeds the range of a float (about 3.4e38); it has to be a fault and not
    // become infinity.
    for (const char* bad : {"7V", "m", "1,5", "1.5.2", "0x10", "1e99"}) {
        SCOPED_TRACE(bad);
        const auto p = read_fault(QByteArray(kOperator) +
                                  csamt(ch(1, "Ex", 100, "0", bad) + ch(2, "Hy", 100)));
        EXPECT_EQ(p.line, 10);
        EXPECT_TRUE(p.what.startsWith(QStringLiteral("the resistivity (field 4 of the channel "
                                                     "line) '") +
                                      bad))
            << p.what.toStdString();
    }
}

// Fields are counted after the channel number and the type, and at least eight are needed. A ninth
// is checked as a number when it is there. Channel numbers in a data section may go up to 64,
// unlike the 24 of the channel list.
TEST(ZongeRawReader, ChannelLineFields) {
    const QString good = QStringLiteral("1 Ex 100 1.0 700 85 8I 1.0 0 0");
    struct Case {
        QString line;
        const char* fault;  // empty: accepted
    };
    // The last case is one past the limit: the good line has 8 fields, and 8 + 2553 = 2561.
    const Case cases[] = {
        {good + " 12", ""},  // a ninth field, the external gain
        {QStringLiteral("1   Ex   100  1.0   700 85 8i 1.0 0 0"), ""},  // blanks in a row
        {good + " 12x", "the external gain (field 9 of the channel line) '12x' is not a number"},
        {QStringLiteral("1 Ex 100 1.0 700 85 8 1.0 0 0"),
         "the gain (field 5 of the channel line) '8' is not a number followed by I or O"},
        {QStringLiteral("1 Ex A100 1.0 700 85 8I 1.0 0 0"),
         "the station (field 1 of the channel line) 'A100' is not a number"},
        {QStringLiteral("65 Ex 100 1.0 700 85 8I 1.0 0 0"),
         "the channel number '65' of the channel line is outside 0 to 64"},
        {good + QStringLiteral(" 0").repeated(2553),
         "the channel line holds 2561 fields; at most 2560 are read"},
    };
    for (const auto& c : cases) {
        // The label is cut to 60 characters because one case is a line of several thousand.
        SCOPED_TRACE(c.line.left(60).toStdString());
        const QByteArray text = QByteArray(kOperator) + csamt(c.line + '\n' + ch(2, "Hy", 100));
        if (*c.fault == 0) {
            EXPECT_EQ(read_ok(text).blocks[0].readings.size(), 1u);
        } else {
            const auto p = read_fault(text);
            EXPECT_EQ(p.line, 10);
            EXPECT_EQ(p.what, QLatin1String(c.fault));
        }
    }
}

// Without further lines a channel line supplies the values of the first harmonic. A RHO section
// replaces its resistivities and a HARMONICS section its phases; each line there finds its row by
// channel number.
TEST(ZongeRawReader, CsamtHarmonicsAndPhases) {
    // RHO line with one harmonic; the harmonics line of the last row ends
    // the section even with lines after it (met by the block loop).
    auto f = read_ok(QByteArray(kOperator) + csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100) +
                                                   "RHO 7\n1 55 0\nHARMONICS\n"
                                                   "1 1.0 2000\n2 1.0 -4000\n    trailing\n"));
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_EQ(f.blocks[0].harmonics, floats({7}));
    // The 55 of the resistivity line replaces the 10 that the Ex channel line gave.
    EXPECT_EQ(f.blocks[0].readings[0].resistivity, floats({55}));
    // 2000 - -4000 = 6000, one turn back: 6000 - 6283.185.
    EXPECT_FLOAT_EQ(f.blocks[0].readings[0].impedance_phase[0], 6000.0f - 6283.185f);

    // A harmonic that no harmonics line gives has no phase; a resistivity
    // or harmonics line of a channel the block did not list stores nothing.
    f = read_ok(QByteArray(kOperator) +
                csamt(ch(1, "Ex", 100, "1500") + ch(2, "Hy", 100, "-100") +
                      "RHO 1 RHO 3\n1 5 6 0 0\n9 7 8 0 0\nHARMONICS\n9 1 1 1 1\n"));
    const auto& r = f.blocks[0].readings[0];
    // A resistivity line lists the resistivities of all harmonics first and then as many further
    // values: in "1 5 6 0 0" harmonic 1 has 5 and harmonic 3 has 6.
    EXPECT_EQ(r.resistivity, floats({5, 6}));
    // The first phase comes from the channel lines, 1500 - -100 = 1600. They speak for the first
    // harmonic only, so the second stays missing.
    EXPECT_EQ(r.impedance_phase, floats({1600, missing_value}));

    struct Case {
        const char* section;
        int line;
        const char* fault;
    };
    // A resistivity line and a harmonics line both need two fields for each harmonic. In a
    // harmonics line they come in pairs with the phase second, so the phase of harmonic 1 is field
    // 2. The last case shows that a line of blanks inside a section is read as a channel line and
    // fails, whereas an empty line ends the section.
    const Case cases[] = {
        {"RHO 1 RHO 3\n1 5 6 0\n", 12,
         "the resistivity line holds 3 fields after its channel number; it needs 4 for 2 "
         "harmonics"},
        {"RHO 1 RHO x\n", 11, "the harmonic number after RHO 'x' is not a number"},
        {"RHO 1 RHO 0\n", 11, "the harmonic number '0' after RHO is not above 0"},
        {"RHO 1 RHO 2 RHO 3 RHO 4 RHO 5 RHO 6 RHO 7 RHO 8 RHO 9\n", 11,
         "the RHO line lists more than 8 harmonics"},
        {"HARMONICS\n1 1.0\n", 12,
         "the harmonics line holds 1 fields after its channel number; it needs 2 for 1 "
         "harmonics"},
        {"HARMONICS\n1 1.0 7O0\n", 12,
         "the phase of harmonic 1 (field 2) '7O0' is not a number (with an optional unit u, m or "
         "k)"},
        {"    \n", 11, "the channel number of the channel line is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const auto p =
            read_fault(QByteArray(kOperator) + csamt(ch(1, "Ex", 100) + QLatin1String(c.section)));
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.what, QLatin1String(c.fault));
    }
}

// In a frequency line the resistivity is field 3 after the frequency and the phase field 5. The
// frequency is divided by the base and rounded to a whole harmonic: 512 / 8 = 64. All rows share
// one harmonics list, so a frequency met for one row gives the others an entry as well, missing
// until they fill it.
TEST(ZongeRawReader, AmtFrequencyLines) {
    // Frequency lines after the n-th RHO line belong to row n. 256 Hz of row
    // 3 is entry 2 of the list; 500 Hz (62.5 times 8 Hz, 62 to the even
    // neighbour) is a new entry after it.
    const auto f =
        read_ok(QByteArray(kOperator) +
                amt(ch(1, "Ex", 200) + ch(2, "Hy", 200) + ch(3, "Ey", 200) + ch(4, "Hx", 200) +
                    "RHO\n512 1 1 10 1 700 1\n256 1 1 20 1 710 1\nRHO\nRHO\n"
                    "256 1 1 30 1 720 1\n500 1 1 40 1 730 1\nRHO\n"));
    const auto& b = f.blocks[0];
    EXPECT_EQ(b.harmonics, floats({64, 32, 62}));
    // The frequency is computed back from the rounded harmonic, 62 * 8 = 496, so the 500 Hz
    // written in the file is not kept.
    EXPECT_EQ(b.frequency(2), 496.0f);
    ASSERT_EQ(b.readings.size(), 2u);
    EXPECT_EQ(b.readings[0].resistivity, floats({10, 20, missing_value}));
    // The Hy and Hx rows have empty RHO sections, yet phases are expected as written: an AMT
    // impedance phase comes from the frequency line of the electric row. The third entry exists
    // only because the Ey row met 500 Hz.
    EXPECT_EQ(b.readings[0].impedance_phase, floats({700, 710, missing_value}));
    // The channel line's resistivity stands at entry 1 until a frequency
    // line of its row gives it.
    EXPECT_EQ(b.readings[1].resistivity, floats({10, 30, 40}));
    EXPECT_EQ(b.readings[1].impedance_phase, floats({missing_value, 720, 730}));

    const QByteArray many_rho_lines = QByteArray("RHO\n").repeated(65) + "512 1 1 10 1 700 1\n";
    struct Case {
        const char* section;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {"RHO\n512 1 1 10 1 700\n", 13,
         "the frequency line holds 5 fields after its frequency; it needs 6"},
        {"RHO\n3 1 1 10 1 700 1\n", 13,
         "the frequency '3' is below half the base frequency 8: it is no harmonic of it"},
        {"RHO\n512 1 1 10 1 7OO 1\n", 13,
         "field 5 of the frequency line '7OO' is not a number (with an optional unit u, m or k)"},
        {"RHO\n8 1 1 1 1 1 1\n16 1 1 1 1 1 1\n24 1 1 1 1 1 1\n32 1 1 1 1 1 1\n"
         "40 1 1 1 1 1 1\n48 1 1 1 1 1 1\n56 1 1 1 1 1 1\n64 1 1 1 1 1 1\n72 1 1 1 1 1 1\n",
         21, "the frequency '72' is a 9th frequency of the data block; a block holds at most 8"},
        {many_rho_lines.constData(), 77,
         "the frequency line belongs to RHO section 65; a data block holds at most 64"},
        // Channel rows but no frequency: the block has nothing to store.
        {"", 6, "the AMT data block of line 6 has channel lines but no frequency lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const auto p = read_fault(QByteArray(kOperator) +
                                  amt(ch(1, "Ex", 200) + ch(2, "Hy", 200) + c.section));
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.what, QLatin1String(c.fault));
    }
}

// Nothing of one data block reaches the next: values, rows and the map from
// channel numbers to rows start afresh in every block.
TEST(ZongeRawReader, EveryDataBlockStartsAfresh) {
    // Fills four rows with two harmonics each, so that anything left over in a row, a value or the
    // channel map would show up in the smaller block after it.
    const QString first = ch(1, "Ex", 100, "700", "11") + ch(2, "Hy", 100, "-85") +
                          ch(3, "Ey", 100, "800", "12") + ch(4, "Hx", 100, "-20") +
                          "RHO 1 RHO 3\n1 11 21 0 0\n3 12 22 0 0\n"
                          "HARMONICS\n1 1 700 1 650\n2 1 -85 1 -100\n3 1 800 1 760\n"
                          "4 1 -20 1 -25\n";
    // The second block lists channels 3 and 4 only, gives no harmonics line
    // and a resistivity line for channel 1, which it does not list.
    const QString second =
        ch(3, "Ex", 150, "600", "13") + ch(4, "Hy", 150, "-50") + "RHO 1 RHO 3\n1 99 99 0 0\n";
    QByteArray text = QByteArray(kOperator) + csamt(first) + csamt(second).replace("0002", "0003");
    const auto f = read_ok(text);
    ASSERT_EQ(f.blocks.size(), 2u);
    ASSERT_EQ(f.blocks[1].readings.size(), 1u);
    // In the first block channel 1 was row 0, which now holds channel 3. If the old map survived,
    // the 99s of the unlisted channel 1 would land in this reading.
    const auto& r = f.blocks[1].readings[0];
    EXPECT_EQ(r.station, 150.0);
    // Harmonic 3 of channel 3: no resistivity line of its own and no phase.
    EXPECT_EQ(r.resistivity, floats({13, missing_value}));
    // 600 - -50 = 650 comes from the channel lines. Leftover phases of the first block would show
    // as 650 - -100 = 750 in the second entry.
    EXPECT_EQ(r.impedance_phase, floats({650, missing_value}));
}

// An electric row takes the nearest matching magnetic row after it: Ex needs Hy, and Ey needs Hx.
// Several electric rows may share one magnetic row, as in "Ex Ex Hy". An electric row without a
// partner is a fault, while a magnetic row or an Hz row without one is ignored.
TEST(ZongeRawReader, PairingOfChannelRows) {
    struct Case {
        const char* name;
        QString rows;
        std::vector<std::pair<int, int>> pairs;  // electric row, magnetic row
        const char* fault;
    };
    const Case cases[] = {
        {"Ex Hy Ey Hx",
         ch(1, "Ex", 1) + ch(2, "Hy", 1) + ch(3, "Ey", 1) + ch(4, "Hx", 1),
         {{0, 1}, {2, 3}},
         ""},
        {"Ex Ey Hy Hx",
         ch(1, "Ex", 1) + ch(2, "Ey", 1) + ch(3, "Hy", 1) + ch(4, "Hx", 1),
         {{0, 2}, {1, 3}},
         ""},
        {"Ex Hy Ex Hy",
         ch(1, "Ex", 1) + ch(2, "Hy", 1) + ch(3, "Ex", 2) + ch(4, "Hy", 2),
         {{0, 1}, {2, 3}},
         ""},
        {"Ex Ex Hy", ch(1, "Ex", 1) + ch(2, "Ex", 2) + ch(3, "Hy", 1), {{0, 2}, {1, 2}}, ""},
        {"Ex Hy Hz", ch(1, "Ex", 1) + ch(2, "Hy", 1) + ch(3, "Hz", 1), {{0, 1}}, ""},
        {"Hz only", ch(1, "Hz", 1), {}, ""},
        {"Hy Ex",
         ch(1, "Hy", 1) + ch(2, "Ex", 1),
         {},
         "the Ex channel 2 has no Hy channel after it in its data block"},
        {"ex hy", ch(1, "ex", 1) + ch(2, "hy", 1), {}, ""},  // letter case counts
        {"Ey Hy",
         ch(1, "Ey", 1) + ch(2, "Hy", 1),
         {},
         "the Ey channel 1 has no Hx channel after it in its data block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = QByteArray(kOperator) + csamt(c.rows);
        if (*c.fault) {
            const auto p = read_fault(text);
            EXPECT_EQ(p.what, QLatin1String(c.fault));
            continue;
        }
        const auto f = read_ok(text);
        // Also holds for cases without pairs: a block whose rows give no reading is still stored.
        ASSERT_EQ(f.blocks.size(), 1u);
        std::vector<std::pair<int, int>> got;
        for (const auto& r : f.blocks[0].readings) got.emplace_back(r.row, r.partner);
        EXPECT_EQ(got, c.pairs);
    }
    // The fault names the electric channel's line.
    const auto p = read_fault(QByteArray(kOperator) + csamt(ch(1, "Hy", 1) + ch(2, "Ex", 1)));
    EXPECT_EQ(p.line, 11);
}

// The limit of 32 counts channel lines only, so a full block can still be followed by its RHO
// section. Channel 63 is not listed and has to be ignored; channel 31 is the Ex row of the
// sixteenth pair, which is reading 15.
TEST(ZongeRawReader, ThirtyTwoChannelRowsKeepTheirRhoSection) {
    QString rows;
    for (int i = 1; i <= 16; ++i) rows += ch(2 * i - 1, "Ex", i) + ch(2 * i, "Hy", i);
    const auto f =
        read_ok(QByteArray(kOperator) + csamt(rows + "RHO 1 RHO 2\n63 5 6 0 0\n31 7 8 0 0\n"));
    ASSERT_EQ(f.blocks[0].readings.size(), 16u);
    EXPECT_EQ(f.blocks[0].readings[15].resistivity, floats({7, 8}));

    const auto p = read_fault(QByteArray(kOperator) + csamt(rows + ch(33, "Ex", 17)));
    EXPECT_EQ(p.line, 42);
    EXPECT_EQ(p.what, QStringLiteral("the data block holds more than 32 channel lines"));
}

TEST(ZongeRawReader, FileShapes) {
    // Blank and indented lines between blocks; a last block number line
    // without a block type line; CR LF and lone CR line ends.
    const QByteArray data = csamt(ch(1, "Ex", 100) + ch(2, "Hy", 100));
    QByteArray text = QByteArray("\n  \n") + kOperator + data + "    note\n  \n\n" + data + "0009";
    EXPECT_EQ(read_ok(text).blocks.size(), 2u);
    // The same text is repeated with each line end, on a copy, so all three readings have to agree
    // on two blocks.
    EXPECT_EQ(read_ok(QByteArray(text).replace("\n", "\r\n")).blocks.size(), 2u);
    EXPECT_EQ(read_ok(QByteArray(text).replace("\n", "\r")).blocks.size(), 2u);

    // The length is given because the constructor would otherwise stop at the zero byte and pass
    // on a text file: five bytes for "0001" and its newline, the zero byte, and one more newline
    // make 7.
    ImportProblem p = read_fault(QByteArray("0001\n\0\n", 7));
    EXPECT_EQ(p.what, QStringLiteral("the file is not a text file"));
    // A closing block number line alone is accepted, but once a block type line follows, the third
    // line is needed to tell what the block is. The fault names the last line that is there, 7.
    p = read_fault(QByteArray(kOperator) + "0002\nAMT      2004-07-19 09:10:00 12.3V G\n");
    EXPECT_EQ(p.line, 7);
    EXPECT_EQ(p.what,
              QStringLiteral("the file ends after the block type line of the AMT block of line 6"));
    p = read_fault(QByteArray(kOperator) + csamt("").left(csamt("").indexOf("   4 Hz")));
    EXPECT_EQ(p.line, 8);
    EXPECT_EQ(p.what, QStringLiteral("the file ends inside the data block of line 6"));
}

// ---- station files -----------------------------------------------------------------

TEST(ZongeStationFile, StationLines) {
    std::vector<ZongeStation> s;
    ImportProblem p;
    ASSERT_TRUE(read_zonge_stations(fixture("csamt_l100.stn"), s, p));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[0].station, 100.0);
    EXPECT_EQ(s[0].map_x, 500.0);
    EXPECT_EQ(s[0].map_y, 600.0);
    EXPECT_EQ(s[0].elevation, 35.0);
    EXPECT_EQ(s[1].map_x, 550.5);
    ASSERT_TRUE(read_zonge_stations(fixture("amt_l200.utm.stn"), s, p));
    // The second file is read into the same vector, and its size is 2 and not 5: a read replaces
    // the earlier stations.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].map_x, 651284.5);
    EXPECT_EQ(s[1].elevation, double(missing_value));  // the line gives none

    struct Case {
        const char* text;
        int line;
        const char* fault;
    };
    // Stations need a map X and a map Y, while the elevation may be absent but not malformed. Two
    // commas in a row enclose an empty field, so 600 in "100,,600" does not move up to become the
    // X.
    const Case cases[] = {
        {"STATION EAST NORTH\n100 500\n", 2, "the station line gives no map Y"},
        {"100 5OO 600 35\n", 1, "the map X '5OO' is not a number"},
        {"100 500 600 high\n", 1, "the elevation 'high' is not a number"},
        {"100,,600\n", 1, "the station line gives no map X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(read_zonge_stations(c.text, s, p));
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.what, QLatin1String(c.fault));
    }
}

// The station file's name is the raw file's name with its last extension replaced. The files are
// created from the least to the most preferred name, so each new one has to win over those already
// there: .UTM.STN, .utm.stn, .STN, .stn. This needs a directory that is empty at the start and a
// file system that tells letter case apart.
TEST(ZongeStationFile, FoundBesideTheRawFile) {
    const QString dir = testenv::temp_dir() + QStringLiteral("/stn_names");
    QDir().mkpath(dir);
    const QString raw = dir + QStringLiteral("/L100.x.raw");
    // Creates an empty file, since only its name matters. The ASSERT leaves just this lambda on a
    // failure, not the test.
    auto touch = [&](const QString& name) {
        QFile f(dir + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(find_zonge_station_file(raw), QString());
    touch(QStringLiteral("L100.x.UTM.STN"));
    EXPECT_EQ(find_zonge_station_file(raw), dir + QStringLiteral("/L100.x.UTM.STN"));
    touch(QStringLiteral("L100.x.utm.stn"));
    EXPECT_EQ(find_zonge_station_file(raw), dir + QStringLiteral("/L100.x.utm.stn"));
    touch(QStringLiteral("L100.x.STN"));
    EXPECT_EQ(find_zonge_station_file(raw), dir + QStringLiteral("/L100.x.STN"));
    touch(QStringLiteral("L100.x.stn"));
    EXPECT_EQ(find_zonge_station_file(raw), dir + QStringLiteral("/L100.x.stn"));
    // Not the name with only its last extension changed ("L100.stn").
    EXPECT_EQ(find_zonge_station_file(dir + QStringLiteral("/L100.raw")), QString());
}

// ---- the reading --------------------------------------------------------------------

TEST(ZongeReading, FieldsFlagsAndDegrees) {
    // The reading is built by hand, without a file, so the conversion is tested apart from the
    // reader. The harmonics are deliberately out of order, to show that they are not sorted.
    ZongeDataBlock b;
    b.base_frequency = 4;
    b.harmonics = {1, 5, 3};
    ZongeReading r;
    r.resistivity = {85.3f, missing_value, 0.0f};
    r.impedance_phase = {785.0f, -100.0f, missing_value};
    survey_db::ReadingValues v;
    fill_zonge_reading(b, r, v);
    ASSERT_EQ(v.count, 3);
    EXPECT_EQ(v.frequencies, floats({4, 20, 12}));  // the block's order
    // 785 mrad = 0.785 rad = 44.977 degrees (0.785 * 180 / pi by hand).
    EXPECT_NEAR(v.value(0, 2), 44.9772f, 1e-4);
    EXPECT_NEAR(v.value(1, 2), -5.72958f, 1e-4);
    // The missing value is passed on as it is; converting it to degrees would turn it into an
    // ordinary number that no longer compares as missing.
    EXPECT_EQ(v.value(2, 2), missing_value);
    EXPECT_EQ(v.value(0, 1), 85.3f);
    // The flag is 1 only for a value that is present and above 0. A negative phase therefore gets
    // 0, although it is converted and stored.
    EXPECT_EQ(v.flag(0, 1), 1);
    EXPECT_EQ(v.flag(0, 2), 1);
    EXPECT_EQ(v.flag(1, 1), 0);  // missing
    EXPECT_EQ(v.flag(1, 2), 0);  // not above 0
    EXPECT_EQ(v.flag(2, 1), 0);  // 0
    EXPECT_EQ(v.flag(2, 2), 0);
    for (int k = 0; k < 3; ++k)
        for (int field = 3; field <= 20; ++field) {
            // Fields 5 to 8 repeat fields 1 to 4, missing values included: field 5 is the
            // resistivity and field 6 the phase in degrees. Fields 7 and 8 repeat the zeros of 3
            // and 4, and the rest up to 20 are 0.
            const float want = field >= 5 && field <= 8 ? v.value(k, field - 4) : 0.0f;
            EXPECT_EQ(v.value(k, field), want) << "frequency " << k << " field " << field;
        }
}
