// The EDI spectra reader and the conversion of its blocks into impedances:
// synthetic sections whose spectra encode a known tensor, bad input, and
// the real files of tests/data/edi_spectra against a textbook estimate.
#include "import/edi_spectra.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <complex>
#include <utility>

#include "coordsys/definitions.h"
#include "coordsys/state.h"
#include "coordsys_fixture.h"
#include "import/import_run.h"
#include "import/state.h"
#include "import_run_fixture.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"
#include "survey_store_fixture.h"
#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// A channel as a combination a Hx + b Hy of two independent sources of unit
// power, so that every cross power is exact: <ch_i ch_j*> = a_i a_j* + b_i b_j*.
struct Channel {
    const char* id;
    cd a, b;
};

cd cross(const Channel& i, const Channel& j) { return i.a * std::conj(j.a) + i.b * std::conj(j.b); }

// The bytes of a real file of tests/data/edi_spectra.
QByteArray real_file(const char* name) {
    return testenv::file_bytes(testenv::data_path(QStringLiteral("edi_spectra/") + name));
}

// The n x n values of one block, row by row, in the EDI layout: the
// auto-powers on the diagonal, Re <ch_i ch_j*> below it (row i > column j),
// Im <ch_i ch_j*> above it (row j, column i).
QString packed(const std::vector<Channel>& list, double hz_value = 0) {
    QString t;
    const int n = static_cast<int>(list.size());
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            double v = r == c  ? cross(list[r], list[r]).real()
                       : r > c ? cross(list[r], list[c]).real()
                               : cross(list[c], list[r]).imag();
            if (hz_value != 0 &&
                (QLatin1String(list[r].id) == "3" || QLatin1String(list[c].id) == "3"))
                v = hz_value;
            t += QString::number(v, 'g', 9) + ' ';
        }
        t += '\n';
    }
    return t;
}

// A tensor with every element different; Zxy = 3 + 4i.
const cd kZxx{0, 0}, kZxy{3, 4}, kZyx{-4, -3}, kZyy{0.1, 0.3};

std::vector<Channel> seven_channels() {
    return {{"1", 1, 0},       {"2", 0, 1}, {"3", 0.1, -0.2}, {"4", kZxx, kZxy},
            {"5", kZyx, kZyy}, {"6", 1, 0}, {"7", 0, 1}};
}

const char* const kDefinitions =
    ">HMEAS ID=1 CHTYPE=HX X=0 Y=0 AZM=12\n>HMEAS ID=2 CHTYPE=HY AZM=102\n"
    ">HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX X=-50 Y=10 Z=4 X2=50 Y2=10\n"
    ">EMEAS ID=5 CHTYPE=EY X=0 Y=-50 X2=0 Y2=50\n>HMEAS ID=6 CHTYPE=HX AZM=0\n"
    ">HMEAS ID=7 CHTYPE=HY AZM=90\n";

// A spectra file of one section over `list`, one block per entry of
// `blocks` (the block's ">SPECTRA" keys; its values from `list`).
QByteArray spectra_file(const std::vector<Channel>& list, const QStringList& blocks,
                        double hz_value = 0) {
    QString t = QStringLiteral(">HEAD\nFILEDATE=03/15/05\n>=DEFINEMEAS\n") + kDefinitions +
                QStringLiteral(">=SPECTRASECT\nSECTID=\"S1\"\nNCHAN=7 NFREQ=") +
                QString::number(blocks.size()) + QStringLiteral("\n//") +
                QString::number(list.size()) + '\n';
    for (const auto& c : list) t += QLatin1String(c.id) + ' ';
    t += '\n';
    const int n = static_cast<int>(list.size());
    for (const QString& keys : blocks)
        t += QStringLiteral(">SPECTRA ") + keys + QStringLiteral(" //") + QString::number(n * n) +
             '\n' + packed(list, keys.contains("HZEMPTY") ? hz_value : 0);
    return t.toLatin1();
}

EdiSpectraFile read_ok(const QByteArray& bytes) {
    EdiSpectraFile f;
    ImportProblem p;
    EXPECT_TRUE(read_edi_spectra(bytes, f, p)) << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

struct Converted {
    std::array<survey_db::ReadingValues, 4> r;
    std::vector<ImportProblem> notes;
};

Converted convert(const EdiSpectraSection& s) {
    Converted c;
    QString error;
    EXPECT_TRUE(convert_spectra_section(s, c.r, c.notes, error)) << error.toStdString();
    return c;
}

double degrees(const cd& z) {
    double d = std::atan2(z.imag(), z.real()) * 180.0 / kPi;
    return d < -90 ? d + 360 : d;
}

}  // namespace

// Z_xy = 3 + 4i at 1 Hz: rho = 0.2 |Z|^2 / f = 5, phase atan(4 / 3) =
// 53.130102 degrees (hand calculation); the impedance in ohms is Z times
// 4 pi 1E-4 in single precision. A block with AVGT 0 or without AVGT adds
// no frequency and is said.
TEST(EdiSpectra, ImpedanceOfASyntheticSection) {
    const auto f = read_ok(
        spectra_file(seven_channels(), {"FREQ=1 ROTSPEC=7.5 BW=0.3 AVGT=10 AVGF=4", "FREQ=2 AVGT=0",
                                        "FREQ=4 ROTSPEC=0", "FREQ=10 AVGT=1.0E3"}));
    ASSERT_EQ(f.sections.size(), 1u);
    const auto& s = f.sections[0];
    EXPECT_EQ(s.slot_position, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(s.orientation, 12.0f);
    EXPECT_EQ(s.map_x, 10.0);  // Y of EX
    EXPECT_EQ(s.map_y, -50.0);
    EXPECT_EQ(s.elevation, 4.0);
    const auto c = convert(s);
    ASSERT_EQ(c.notes.size(), 2u);
    EXPECT_TRUE(c.notes[0].what.contains("FREQ=2: the block's AVGT is 0"));
    EXPECT_TRUE(c.notes[1].what.contains("FREQ=4: the block has no AVGT"));
    EXPECT_EQ(c.notes[1].line, 32);

    const float to_ohms = static_cast<float>(12.56637061435916 / 10000);
    const auto& exhy = c.r[1];
    ASSERT_EQ(exhy.count, 2);
    EXPECT_EQ(exhy.frequency(0), 1.0f);
    EXPECT_NEAR(exhy.value(0, 1), 5.0, 1e-5);
    EXPECT_NEAR(exhy.value(0, 2), 53.130102, 1e-4);
    EXPECT_NEAR(exhy.value(0, 9), 3 * to_ohms, 1e-9);
    EXPECT_NEAR(exhy.value(0, 10), 4 * to_ohms, 1e-9);
    EXPECT_EQ(exhy.value(0, 19), 7.5f);
    EXPECT_NEAR(exhy.value(1, 1), 0.5, 1e-6);  // a tenth at 10 Hz
    EXPECT_EQ(exhy.flag(0, 1), 1);
    EXPECT_EQ(exhy.flag(0, 2), 1);
    // Fields 3 and 4 from e, the imaginary part of Zyy in ohms (0.3 x 4 pi
    // 1E-4): 6314 sqrt(|e rho| / f) and 2000 sqrt(|e| / f).
    const double e = 0.3 * 4 * kPi * 1e-4;
    EXPECT_NEAR(exhy.value(0, 3), 6314 * std::sqrt(e * 5), 1e-2);
    EXPECT_NEAR(exhy.value(0, 4), 2000 * std::sqrt(e), 1e-3);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(exhy.value(0, k + 4), exhy.value(0, k));
    for (int k = 9; k <= 13; ++k) EXPECT_EQ(exhy.value(0, k + 5), exhy.value(0, k));
    EXPECT_EQ(exhy.value(0, 13), missing_value);

    // EyHx: Z = -4 - 3i lies at -143.13 degrees, stored as 216.87.
    EXPECT_NEAR(c.r[2].value(0, 2), degrees(kZyx), 1e-4);
    EXPECT_EQ(c.r[2].flag(0, 2), 1);
    // ExHx: Z = 0 gives resistivity 0 and phase 0, both not used; its real
    // part is stored as 1E-9.
    EXPECT_EQ(c.r[0].value(0, 1), 0.0f);
    EXPECT_EQ(c.r[0].flag(0, 1), 0);
    EXPECT_EQ(c.r[0].value(0, 2), 0.0f);
    EXPECT_EQ(c.r[0].flag(0, 2), 0);
    EXPECT_EQ(c.r[0].value(0, 9), 1e-9f);
}

// The values fill an n x n matrix by rows, n the length of the channel
// list: a five-channel section in another order gives the same tensor.
// Blank lines between the values are skipped.
TEST(EdiSpectra, SectionsOfFiveChannelsInAnyOrder) {
    const auto all = seven_channels();
    const std::vector<Channel> five = {all[3], all[4], all[0], all[1], all[2]};  // EX EY HX HY HZ
    QByteArray text = spectra_file(five, {"FREQ=1 AVGT=10"});
    const qsizetype first_row = text.indexOf('\n', text.indexOf("//25")) + 1;
    text.insert(text.indexOf('\n', first_row) + 1, "\n   \n");
    const auto f = read_ok(text);
    const auto& s = f.sections[0];
    EXPECT_EQ(s.channels, 5);
    EXPECT_EQ(s.slot_position, (std::array<int, 7>{3, 4, 5, 1, 2, 0, 0}));
    const auto c = convert(s);
    ASSERT_EQ(c.r[1].count, 1);
    EXPECT_NEAR(c.r[1].value(0, 1), 5.0, 1e-5);
    EXPECT_NEAR(c.r[1].value(0, 2), 53.130102, 1e-4);
    EXPECT_NEAR(c.r[2].value(0, 2), degrees(kZyx), 1e-4);
}

// A block whose HZ row and column hold the empty value 1.0E32 is converted
// without HZ; the next block has its HZ again.
TEST(EdiSpectra, EmptyHzIsLeftOutOfItsBlock) {
    const auto f = read_ok(
        spectra_file(seven_channels(), {"FREQ=1 AVGT=10 HZEMPTY=1", "FREQ=2 AVGT=10"}, 1.0e32));
    const auto& s = f.sections[0];
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(mtcomp_slots(s, s.blocks[0])[slot_hz], 0);
    EXPECT_EQ(mtcomp_slots(s, s.blocks[1])[slot_hz], 3);
    const auto c = convert(s);
    EXPECT_TRUE(c.notes.empty());
    ASSERT_EQ(c.r[1].count, 2);
    EXPECT_NEAR(c.r[1].value(0, 1), 5.0, 1e-5);
}

TEST(EdiSpectra, BadInputNamesTheLineAndWhatIsWrong) {
    const QByteArray good = spectra_file(seven_channels(), {"FREQ=1 AVGT=10", "FREQ=2 AVGT=10"});
    // Lines: 13 NFREQ, 14 "//7", 15 the ids, 16 the first ">SPECTRA", 17-23
    // its values, 24 the second ">SPECTRA".
    auto edit = [&](const char* from, const char* to) {
        return QByteArray(good).replace(QByteArray(from), QByteArray(to));
    };
    // The first block without its last value.
    auto one_value_short = [&] {
        const qsizetype at = good.indexOf(">SPECTRA FREQ=2");
        const QByteArray before = good.left(at - 1);  // ends "... v48 v49 "
        return before.left(before.lastIndexOf(' ', before.size() - 2)) + "\n" + good.mid(at);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"cut inside a block", good.left(good.lastIndexOf('\n', good.size() - 40)), 24,
         "the file ends inside the block of section 1 (SECTID \"S1\") at FREQ=2 after"},
        {"48 values", edit("FREQ=2 AVGT=10 //49", "FREQ=2 AVGT=10 //48"), 24,
         "at FREQ=2 holds 48 values where its 7 channels need 49"},
        {"values run short", one_value_short(), 16, "at FREQ=1 holds 48 of its 49 values"},
        {"unknown channel id", edit("1 2 3 4 5 6 7 \n", "1 2 3 4 5 6 99 \n"), 14,
         "the channel 99 at position 7 of the list of section 1 (SECTID \"S1\") names no "
         "measurement definition"},
        {"no FREQ", edit("FREQ=2 AVGT=10", "AVGT=10"), 24,
         "a block of section 1 (SECTID \"S1\") has no FREQ"},
        {"frequency 0", edit("FREQ=2 AVGT=10", "FREQ=0 AVGT=10"), 24, "not above 0"},
        {"eight channels", edit("//7\n", "//8\n"), 14, "lists 8 channels"},
        {"NFREQ too large", edit("NFREQ=2", "NFREQ=10001"), 13,
         "NFREQ=10001 is not a frequency count"},
        {"not a number", edit("\n1 0 ", "\n1 zero "), 17, "the value \"zero\""},
        {"no EX", edit("1 2 3 4 5 6 7 \n", "1 2 3 5 5 6 7 \n"), 14, "names no EX measurement"},
        {"EX three times", edit("1 2 3 4 5 6 7 \n", "1 2 3 4 5 4 4 \n"), 14,
         "names 3 EX channels, 4 (EX), 4 (EX), 4 (EX): which is the site's own and which the "
         "remote reference cannot be told"},
        {"two HZ", edit("1 2 3 4 5 6 7 \n", "1 2 3 4 5 6 3 \n"), 14,
         "names 2 HZ channels, 3 (HZ), 3 (HZ)"},
        {"two references of one direction", edit("1 2 3 4 5 6 7 \n", "1 2 3 4 5 6 4 \n"), 14,
         "gives 6 (HX), 4 (EX) as reference channels of the same direction"},
        {"no channel list", edit("//7\n1 2 3 4 5 6 7 \n", ""), 14,
         "has no channel list before its first block"},
        {"no section", edit(">=SPECTRASECT", ">=OTHERSECT"), 0, "no >=SPECTRASECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdiSpectraFile f;
        ImportProblem p;
        EXPECT_FALSE(read_edi_spectra(c.bytes, f, p));
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.says))) << p.what.toStdString();
    }
}

// A ">!" line is a comment wherever it stands: in the head, in a section's
// head (one that holds "//" too), inside the channel list and among a
// block's values. The file reads as it does without them.
TEST(EdiSpectra, CommentLinesAreSkippedWhereverTheyStand) {
    const QByteArray plain = spectra_file(seven_channels(), {"FREQ=1 AVGT=10", "FREQ=2 AVGT=10"});
    QByteArray commented = plain;
    commented.replace(">=SPECTRASECT", ">!**** SPECTRA ****!\n>=SPECTRASECT")
        .replace("NFREQ=2\n//7\n", "NFREQ=2\n>!**** CHANNELS // 7 ****!\n//7\n>!ids\n")
        .replace(">SPECTRA FREQ=2 AVGT=10 //49\n", ">SPECTRA FREQ=2 AVGT=10 //49\n  >!values\n");
    const qsizetype first_row = commented.indexOf('\n', commented.indexOf("FREQ=1 AVGT=10")) + 1;
    commented.insert(commented.indexOf('\n', first_row) + 1, ">!**** ROW 2 ****!\n");
    ASSERT_EQ(commented.count(">!"), 5);

    const auto want = read_ok(plain);
    const auto got = read_ok(commented);
    ASSERT_EQ(got.sections.size(), 1u);
    const auto& s = got.sections[0];
    EXPECT_EQ(s.slot_position, want.sections[0].slot_position);
    EXPECT_EQ(s.nfreq, 2);
    ASSERT_EQ(s.blocks.size(), 2u);
    for (int b = 0; b < 2; ++b) EXPECT_EQ(s.blocks[b].spectra, want.sections[0].blocks[b].spectra);
}

// A channel type the list gives again is a reference channel whatever its
// definition says: a lone repeated EX goes to the first reference slot,
// which without a partner leaves the impedance the local estimate (and the
// summary says so).
TEST(EdiSpectra, LoneRepeatedChannelLeavesTheLocalEstimate) {
    const auto all = seven_channels();
    const auto f =
        read_ok(spectra_file({all[0], all[1], all[2], all[3], all[4], all[3]}, {"FREQ=1 AVGT=10"}));
    const auto& s = f.sections[0];
    EXPECT_EQ(s.slot_position, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(spectra_channel_roles(f.head.measurements, s),
              "channels taken as the site's own: 1 (HX), 2 (HY), 3 (HZ), 4 (EX), 5 (EY); as the "
              "remote reference: 4 (EX), which has no partner in the other direction: the "
              "impedance is the local estimate");
    const auto c = convert(s);
    ASSERT_EQ(c.r[1].count, 1);
    EXPECT_NEAR(c.r[1].value(0, 1), 5.0, 1e-5);
}

// ---- the real files --------------------------------------------------------

namespace {

// An independent reading of a spectra file whose seven channels stand in
// the order HX HY HZ EX EY, remote HX, remote HY: per block its frequency
// and the 49 values as written.
struct RealBlock {
    double frequency = 0;
    std::vector<double> values;  // row by row
    QString keys;                // the ">SPECTRA" line
};

std::vector<RealBlock> real_blocks(const QByteArray& text) {
    std::vector<RealBlock> out;
    static const QRegularExpression freq("FREQ=\\s*([0-9.Ee+-]+)");
    for (const QString& raw : QString::fromLatin1(text).split(QRegularExpression("\r\n|\n"))) {
        const QString l = raw.trimmed();
        if (l.startsWith(">SPECTRA")) {
            out.push_back({freq.match(l).captured(1).toDouble(), {}, l});
        } else if (l.startsWith('>')) {
            if (!out.empty() && out.back().values.size() == 49) continue;
        } else if (!out.empty() && out.back().values.size() < 49) {
            for (const auto& t : l.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                out.back().values.push_back(t.toDouble());
        }
    }
    return out;
}

// The cross power <ch_i ch_j*> (positions from 1) of a block.
cd power(const RealBlock& b, int i, int j) {
    auto at = [&](int r, int c) { return b.values[size_t((r - 1) * 7 + (c - 1))]; };
    if (i == j) return at(i, i);
    if (i > j) return {at(i, j), at(j, i)};
    return {at(j, i), -at(i, j)};
}

// The textbook estimate of the impedance row of channel e:
// Z = <E R*> <H R*>^-1 with H = (Hx, Hy) and R the reference channels
// (the local H themselves, or the remote H), solved by Cramer's rule.
std::array<cd, 2> textbook_row(const RealBlock& b, int e, int r1, int r2) {
    const cd h11 = power(b, 1, r1), h12 = power(b, 1, r2), h21 = power(b, 2, r1),
             h22 = power(b, 2, r2);
    const cd e1 = power(b, e, r1), e2 = power(b, e, r2);
    const cd det = h11 * h22 - h12 * h21;
    return {(e1 * h22 - e2 * h21) / det, (e2 * h11 - e1 * h12) / det};
}

// The same file with the remote channels left out: five channels, 25
// values a block (the first five rows and columns).
QByteArray without_remote(const QByteArray& text, const std::vector<RealBlock>& blocks) {
    const qsizetype list = text.indexOf("//");
    QString t = QString::fromLatin1(text.left(list)) + "//5\n";
    EdiSpectraFile f;
    ImportProblem p;
    read_edi_spectra(text, f, p);
    for (int j = 0; j < 5; ++j)
        t += f.head.measurements[size_t(f.sections[0].channel_measurement[size_t(j)])].id + ' ';
    t += '\n';
    for (const auto& b : blocks) {
        t += QString(b.keys).replace(QRegularExpression("//\\s*49"), "//25") + '\n';
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c)
                t += QString::number(b.values[size_t(r * 7 + c)], 'g', 9) + ' ';
            t += '\n';
        }
    }
    return t.toLatin1();
}

}  // namespace

// Each real file, with its remote channels and without them, against the
// textbook estimate computed here from the file's own spectra (remote
// reference with seven channels, the local estimate with five). The file's
// values have six significant digits and the importer keeps them in single
// precision: relative 1e-4 on rho, 0.01 degree on the phase.
TEST(EdiSpectra, RealFilesAgreeWithTheTextbookEstimate) {
    for (const char* name : {"tf_edi_quantec.edi", "tf_edi_phoenix.edi"}) {
        SCOPED_TRACE(name);
        const QByteArray text = real_file(name);
        ASSERT_FALSE(text.isEmpty());
        const auto blocks = real_blocks(text);
        ASSERT_GT(blocks.size(), 40u);
        for (bool remote : {true, false}) {
            SCOPED_TRACE(remote ? "remote reference" : "local");
            const auto f = read_ok(remote ? text : without_remote(text, blocks));
            ASSERT_EQ(f.sections.size(), 1u);
            EXPECT_EQ(f.sections[0].channels, remote ? 7 : 5);
            const auto c = convert(f.sections[0]);
            EXPECT_TRUE(c.notes.empty());
            ASSERT_EQ(c.r[0].count, int(blocks.size()));
            double largest_gap = 0;  // between the remote and the local estimate
            for (size_t k = 0; k < blocks.size(); ++k) {
                const auto& b = blocks[k];
                EXPECT_EQ(c.r[0].frequency(int(k)), float(b.frequency));
                for (int row = 0; row < 2; ++row) {
                    const auto z = textbook_row(b, 4 + row, remote ? 6 : 1, remote ? 7 : 2);
                    const auto local = textbook_row(b, 4 + row, 1, 2);
                    for (int col = 0; col < 2; ++col) {
                        const auto& r = c.r[size_t(2 * row + col)];
                        const double rho = 0.2 * std::norm(z[col]) / b.frequency;
                        EXPECT_NEAR(r.value(int(k), 1), rho, 1e-4 * rho) << "block " << k;
                        EXPECT_NEAR(r.value(int(k), 2), degrees(z[col]), 0.01) << "block " << k;
                        largest_gap = std::max(
                            largest_gap, std::abs(z[col] - local[col]) / std::abs(local[col]));
                    }
                }
            }
            if (remote && QLatin1String(name) == "tf_edi_phoenix.edi") {
                EXPECT_GT(largest_gap, 0.01);  // the two estimates are told apart
            }
        }
    }
}

// Which pair of remote_e.edi lies far from the site decides against the
// list's order only beyond ten dipole lengths. The dipoles are 100 m long
// and the site (the mean place of HX, HY and HZ) lies 7 m from the origin,
// so a pair centred 900 m east lies 9.01 dipole lengths from it, one
// centred 1100 m east 11.01. With the first pair far (45 km), a later pair
// at 11 is far as well and the order makes it the reference, at 9 it lies
// at the site and the file is refused; with the later pair at the site, a
// first pair at 9 lies at the site too (the order decides), at 11 it is far
// and the file is refused.
TEST(EdiSpectra, PairsTellFarFromNearAtTenDipoleLengths) {
    const QByteArray remote_e = real_file("remote_e.edi");
    ASSERT_FALSE(remote_e.isEmpty());
    // The file with the EX and EY of these ids centred `east` metres east.
    auto placed = [](const QByteArray& text, const char* ex, const char* ey, double east) {
        QString t = QString::fromLatin1(text);
        const QString e = QString::number(east);
        for (const auto& [id, at] :
             {std::pair{ex, QStringLiteral("X=-50 Y=%1 X2=50 Y2=%1").arg(e)},
              std::pair{ey, QStringLiteral("X=0 Y=%1 X2=0 Y2=%2").arg(east - 50).arg(east + 50)}}) {
            const QRegularExpression line(QStringLiteral("(>EMEAS ID=%1 CHTYPE=E[XY]) X=[^A]*")
                                              .arg(QRegularExpression::escape(id)));
            EXPECT_EQ(t.count(line), 1) << id;
            t.replace(line, QStringLiteral("\\1 ") + at + ' ');
        }
        return t.toLatin1();
    };
    struct Case {
        const char* name;
        double first, later;  // where the pairs lie, metres east
        bool taken;           // else refused
    };
    const Case cases[] = {
        {"first far, later at 9 dipole lengths", 45000, 900, false},
        {"first far, later at 11 dipole lengths", 45000, 1100, true},
        {"later at the site, first at 9 dipole lengths", 900, 0, true},
        {"later at the site, first at 11 dipole lengths", 1100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text =
            placed(placed(remote_e, "05374.0537", "05375.0537", c.first), "256", "257", c.later);
        EdiSpectraFile f;
        ImportProblem p;
        const bool read = read_edi_spectra(text, f, p);
        EXPECT_EQ(read, c.taken) << p.what.toStdString();
        if (read != c.taken) continue;
        if (c.taken) {
            EXPECT_EQ(spectra_channel_roles(f.head.measurements, f.sections[0]),
                      "channels taken as the site's own: 05371.0537 (HX), 05372.0537 (HY), "
                      "05373.0537 (HZ), 05374.0537 (EX), 05375.0537 (EY); as the remote "
                      "reference: 256 (EX), 257 (EY)");
            continue;
        }
        EXPECT_EQ(p.line, 36);
        EXPECT_TRUE(p.what.contains(
            "gives 05374.0537 (EX), 05375.0537 (EY) first and 256 (EX), 257 (EY) later, but the "
            "later ones lie at the site and the first ones more than ten dipole lengths from it"))
            << p.what.toStdString();
    }
}

// ---- importing into a survey -------------------------------------------------

namespace {

// The plain run's set-up with the data type "Remote Referenced", line 7E
// and sample rate 32.
class SpectraRun : public import_test::ImportRun {
  protected:
    void SetUp() override {
        ImportRun::SetUp();
        current_file_header.ReferenceType = 1;
        specify("7E", "0", "32");
    }
    // The stored raw reading of a station and component.
    survey_db::ReadingValues stored(double station, const char* type) {
        auto st = survey_db::survey_database.prepare(
            std::string("SELECT ") + survey_db::kReadingRowColumns +
            " FROM ReadingsDataTable WHERE ReductionType = 0 AND Station = ? AND DataType = ?");
        st.bind(1, station);
        st.bind(2, QString::fromLatin1(type));
        survey_db::ReadingRow row;
        if (st.step()) survey_db::reading_row_from(st, row);
        return row.values;
    }
};

}  // namespace

// Both real files, and the Phoenix file without its remote channels, go
// through an import run into a new survey (stations 100, 150, 200). The
// stored resistivity and phase of every frequency equal the textbook
// estimate computed here from the file's own spectra (remote reference for
// the seven-channel files, local for the five-channel one); each station has
// its averaged and merged records.
TEST_F(SpectraRun, RealFilesImportIntoANewSurvey) {
    const QByteArray quantec = real_file("tf_edi_quantec.edi");
    const QByteArray phoenix = real_file("tf_edi_phoenix.edi");
    const auto phoenix_blocks = real_blocks(phoenix);
    list("quantec.edi", quantec);
    list("phoenix.edi", phoenix);
    list("phoenix_local.edi", without_remote(phoenix, phoenix_blocks));
    const auto r = run_import(1, settings);
    ASSERT_EQ(r.messages_for_user().size(), 1) << r.messages_for_user()[0].toStdString();
    // The summary names the channels taken as the site's own and as the
    // remote reference: the Quantec file's remote H carry the local ids.
    const QString local_phoenix = QStringLiteral(
        "channels taken as the site's own: 05371.0537 (HX), 05372.0537 (HY), 05373.0537 (HZ), "
        "05374.0537 (EX), 05375.0537 (EY)");
    EXPECT_EQ(
        r.messages_for_user()[0].toStdString(),
        (QStringLiteral("Data import complete\n\n3 files imported, 0 failed, 0 skipped\n"
                        "quantec.edi, line 49: channels taken as the site's own: 11.001 "
                        "(HX), 12.001 (HY), 13.001 (HZ), 14.001 (EX), 15.001 (EY); as the "
                        "remote reference: 11.001 (HX), 12.001 (HY)\nphoenix.edi, line 78: ") +
         local_phoenix +
         QStringLiteral("; as the remote reference: 05376.0537 (HX), 05377.0537 (HY)\n"
                        "phoenix_local.edi, line 78: ") +
         local_phoenix +
         QStringLiteral("; no remote reference: the impedance is the local estimate"))
            .toStdString());

    const struct {
        double station;
        std::vector<RealBlock> blocks;
        bool remote;
    } files[] = {{100, real_blocks(quantec), true},
                 {150, phoenix_blocks, true},
                 {200, phoenix_blocks, false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.station);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                const auto v = stored(f.station, survey_db::tensor_data_types[2 * row + col]);
                ASSERT_EQ(v.count, int(f.blocks.size()));
                for (const auto& b : f.blocks) {
                    int i = 0;  // stored ascending: find this block's frequency
                    while (i < v.count && v.frequency(i) != float(b.frequency)) ++i;
                    ASSERT_LT(i, v.count);
                    const auto z =
                        textbook_row(b, 4 + row, f.remote ? 6 : 1, f.remote ? 7 : 2)[size_t(col)];
                    const double rho = 0.2 * std::norm(z) / b.frequency;
                    EXPECT_NEAR(v.value(i, 1), rho, 1e-4 * rho);
                    EXPECT_NEAR(v.value(i, 2), degrees(z), 0.01);
                }
            }
    }
    auto ft = survey_db::survey_database.prepare(
        "SELECT Station, EventNumber, DipoleLength, StationSpacing, Filter FROM FileTable "
        "ORDER BY ID");
    for (double station : {100.0, 150.0, 200.0}) {
        ASSERT_TRUE(ft.step());
        EXPECT_EQ(ft.get_double(0), station);
        EXPECT_EQ(ft.get_int(1), 0);
        EXPECT_EQ(ft.get_double(2), 100.0);
        EXPECT_EQ(ft.get_double(3), 50.0);
        EXPECT_EQ(ft.get_text(4), "EMISpect");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 1"), 12);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 2"), 12);
}

// Bad files each give one message naming the file, store nothing and the run
// goes on; a frequency that MTCOMP refuses is left out and said in the
// summary while the rest of its file is stored.
TEST_F(SpectraRun, BadFilesAreSaidAndTheRunGoesOn) {
    const QByteArray good = spectra_file(seven_channels(), {"FREQ=1 AVGT=10", "FREQ=2 AVGT=10"});
    auto edit = [&](const char* from, const char* to) {
        return QByteArray(good).replace(QByteArray(from), QByteArray(to));
    };
    list("cut.edi", good.left(good.size() - 30));
    list("count48.edi", edit("FREQ=2 AVGT=10 //49", "FREQ=2 AVGT=10 //48"));
    list("unknown.edi", edit("1 2 3 4 5 6 7 \n", "1 2 3 4 5 6 99 \n"));
    list("nofreq.edi", edit("FREQ=2 AVGT=10", "AVGT=10"));
    // All-zero spectra at 2 Hz: MTCOMP finds no solution.
    QByteArray singular = good;
    const qsizetype at = singular.indexOf(">SPECTRA FREQ=2");
    singular = singular.left(at) + ">SPECTRA FREQ=2 AVGT=10 //49\n" +
               QByteArray("0 0 0 0 0 0 0\n").repeated(7);
    list("singular.edi", singular);

    const auto r = run_import(1, settings);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.failed, 4);
    // One closing message: the counts, the note of the file imported, then
    // each failed file with its fault.
    const auto shown = r.messages_for_user();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].contains("1 file imported, 4 failed, 0 skipped\nsingular.edi, line 24: "
                          "section 1 (SECTID \"S1\"), FREQ=2: the impedance could not "
                          "be computed (MTCOMP status 2). The frequency was left out."))
        << shown[0].toStdString();
    const QStringList told = import_test::failed_files(shown[0]);
    ASSERT_EQ(told.size(), 4) << shown[0].toStdString();
    const char* said[4][2] = {{"cut.edi", "the file ends inside the block"},
                              {"count48.edi", "holds 48 values where its 7 channels need 49"},
                              {"unknown.edi", "the channel 99 at position 7"},
                              {"nofreq.edi", "has no FREQ"}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(told[k].startsWith(QLatin1String(said[k][0]))) << told[k].toStdString();
        EXPECT_TRUE(told[k].contains(QLatin1String(said[k][1]))) << told[k].toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable WHERE ReductionType = 0"), 4);
    EXPECT_EQ(stored(100, "ExHy").count, 1);
}

// A spectra file laid out as a Phoenix MTU file with an electric remote
// reference: HX HY HZ EX EY at the site, then a second EX and EY (ids 256
// and 257) 45 km away. The second pair is the reference of the
// remote-reference impedance, never the site's own electric field: the
// stored readings equal the impedance make_remote_e.py worked out from the
// file's values (the local estimate differs from it by 17 % or more, the
// remote pair taken as the site's by 29 % or more). The same file with the
// pairs' places exchanged, the later pair at the site and the first one far
// from it, is refused naming the channels.
TEST_F(SpectraRun, RemoteElectricPairIsTheReference) {
    const QByteArray remote_e = real_file("remote_e.edi");
    ASSERT_FALSE(remote_e.isEmpty());
    QByteArray exchanged = remote_e;
    for (const auto& [from, to] :
         {std::pair{"X=-50.0 Y=-0.0 X2=50.0 Y2=0.0", "X=-50.0 Y=45000.0 X2=50.0 Y2=45000.0"},
          std::pair{"X=22.4 Y=-44.7 X2=-22.4 Y2=44.7", "X=0.0 Y=44950.0 X2=0.0 Y2=45050.0"},
          std::pair{"ID=256 CHTYPE=EX X=-50.0 Y=45000.0 X2=50.0 Y2=45000.0",
                    "ID=256 CHTYPE=EX X=-50.0 Y=0.0 X2=50.0 Y2=0.0"},
          std::pair{"ID=257 CHTYPE=EY X=0.0 Y=44950.0 X2=0.0 Y2=45050.0",
                    "ID=257 CHTYPE=EY X=0.0 Y=-50.0 X2=0.0 Y2=50.0"}}) {
        ASSERT_TRUE(exchanged.contains(from)) << from;
        exchanged.replace(from, to);
    }
    list("remote_e.edi", remote_e);
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.messages_for_user().join('|').toStdString(),
              "Data import complete\n\n1 file imported, 0 failed, 0 skipped\nremote_e.edi, line "
              "36: channels taken as the site's own: 05371.0537 (HX), 05372.0537 (HY), "
              "05373.0537 (HZ), 05374.0537 (EX), 05375.0537 (EY); as the remote reference: 256 "
              "(EX), 257 (EY)");
    QFile csv(testenv::data_path("edi_spectra/remote_e_expected.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    csv.readLine();  // the column names
    int compared = 0;
    while (!csv.atEnd()) {
        const QStringList cell = QString::fromLatin1(csv.readLine()).trimmed().split(',');
        ASSERT_EQ(cell.size(), 4);
        SCOPED_TRACE(cell.join(' ').toStdString());
        const auto v = stored(100, cell[1].toLatin1().constData());
        int i = 0;
        while (i < v.count && v.frequency(i) != cell[0].toFloat()) ++i;
        ASSERT_LT(i, v.count);
        const double rho = cell[2].toDouble(), phase = cell[3].toDouble();
        EXPECT_NEAR(v.value(i, 1), rho, 1e-4 * rho);
        EXPECT_NEAR(v.value(i, 2), phase, 0.01);
        ++compared;
    }
    EXPECT_EQ(compared, 16);

    listed_files.clear();
    list("exchanged.edi", exchanged);
    const auto refused = run_import(1, settings);
    EXPECT_EQ(refused.messages_for_user().join('|').toStdString(),
              "Data import complete\n\n0 files imported, 1 failed, 0 skipped\n\nFiles that "
              "failed:\nexchanged.edi, line 36: the "
              "channel list of section 1 (SECTID \"RE-0537A\") gives 05374.0537 (EX), "
              "05375.0537 (EY) first and 256 (EX), 257 (EY) later, but the later ones lie at the "
              "site and the first ones more than ten dipole lengths from it: which are the site's "
              "own and which the remote reference cannot be told. Nothing of this file was "
              "stored.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 1);
}

// Which channels the importer took as the site's own and as the remote
// reference is information, not a problem: a file with its remote pair and
// one without remote channels import without problems. A lone repeated
// channel (the file's reference cannot be used) and a frequency MTCOMP
// refuses are problems. The closing summary shows both, each file's
// problems before what was chosen for it.
TEST_F(SpectraRun, ChannelChoiceIsInformationNotAProblem) {
    const QByteArray phoenix = real_file("tf_edi_phoenix.edi");
    const auto all = seven_channels();
    QByteArray singular = spectra_file(all, {"FREQ=1 AVGT=10", "FREQ=2 AVGT=10"});
    singular = singular.left(singular.indexOf(">SPECTRA FREQ=2")) +
               ">SPECTRA FREQ=2 AVGT=10 //49\n" + QByteArray("0 0 0 0 0 0 0\n").repeated(7);
    list("remote_e.edi", real_file("remote_e.edi"));
    list("local.edi", without_remote(phoenix, real_blocks(phoenix)));
    list("lone.edi",
         spectra_file({all[0], all[1], all[2], all[3], all[4], all[3]}, {"FREQ=1 AVGT=10"}));
    list("singular.edi", singular);
    const auto r = run_import(1, settings);
    EXPECT_EQ(r.imported, 4);
    ASSERT_EQ(r.reports.size(), 4u);

    const QString own_05 = QStringLiteral(
        "channels taken as the site's own: 05371.0537 (HX), 05372.0537 (HY), 05373.0537 (HZ), "
        "05374.0537 (EX), 05375.0537 (EY)");
    const QString own_1 =
        QStringLiteral("channels taken as the site's own: 1 (HX), 2 (HY), 3 (HZ), 4 (EX), 5 (EY)");
    const QString remote_e = QStringLiteral("remote_e.edi, line 36: ") + own_05 +
                             QStringLiteral("; as the remote reference: 256 (EX), 257 (EY)");
    const QString local_estimate = QStringLiteral("the impedance is the local estimate");
    const QString local = QStringLiteral("local.edi, line 78: ") + own_05 +
                          QStringLiteral("; no remote reference: ") + local_estimate;
    const QString lone = QStringLiteral("lone.edi, line 14: ") + own_1 +
                         QStringLiteral(
                             "; as the remote reference: 4 (EX), which has no partner in the "
                             "other direction: ") +
                         local_estimate;
    const QString refused = QStringLiteral(
        "singular.edi, line 24: section 1 (SECTID \"S1\"), FREQ=2: the impedance could not be "
        "computed (MTCOMP status 2). The frequency was left out.");
    const QString chosen = QStringLiteral("singular.edi, line 14: ") + own_1 +
                           QStringLiteral("; as the remote reference: 6 (HX), 7 (HY)");
    // A report's problems and its information, each as the summary's lines.
    auto told = [](const ImportReport& report, bool problems) {
        QStringList lines;
        if (problems)
            for (const auto& p : report.problems)
                lines << import_problem_text(report.file, p.line, p.what, p.action);
        else
            for (const auto& n : report.information)
                lines << import_problem_text(report.file, n.line, n.what, {});
        return lines.join('\n').toStdString();
    };
    const struct {
        QString problems, information;
    } expected[] = {{{}, remote_e}, {{}, local}, {lone, {}}, {refused, chosen}};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(r.reports[k].file.toStdString());
        EXPECT_EQ(told(r.reports[k], true), expected[k].problems.toStdString());
        EXPECT_EQ(told(r.reports[k], false), expected[k].information.toStdString());
    }
    ASSERT_EQ(r.messages_for_user().size(), 1);
    EXPECT_EQ(r.messages_for_user()[0].toStdString(),
              QStringList({"Data import complete\n\n4 files imported, 0 failed, 0 skipped",
                           remote_e, local, lone, refused, chosen})
                  .join('\n')
                  .toStdString());
}

TEST_F(SpectraRun, ScanReadsAndConvertsButStoresNothing) {
    list("quantec.edi", real_file("tf_edi_quantec.edi"));
    const auto r = run_import(0, settings);
    ASSERT_EQ(r.messages_for_user().size(), 1);
    EXPECT_TRUE(r.messages_for_user()[0].startsWith(
        "Data scan complete\n\n1 file read, 0 failed, 0 skipped\nquantec.edi, line 49: channels "
        "taken as the site's own: 11.001 (HX)"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 0);
    EXPECT_TRUE(imported_reading_groups.empty());
}

// With "Convert Reference Coords" the station lies at the reference position
// in the survey's system plus the EX offsets, with no REFELEV line (its
// elevation 0): 30 S 147 E in UTM zone 55 south is 500000 E, 6681214.65 N
// (the GRS80 meridian arc, see the head's tests); EX at X -50, Y 10, Z 4.
TEST_F(SpectraRun, ConvertReferenceCoordsWithoutReflev) {
    qnd::CoordSystem cs = coordsys_test::utm("UTM zone 55 south");
    int status = -1;
    QStringList told;
    coordsys::decode_coordinate_system(cs, status, told);
    ASSERT_TRUE(cs.valid);
    coordsys::survey_coord_system = cs;
    settings.convert_reference_coords = true;
    list("placed.edi", spectra_file(seven_channels(), {"FREQ=1 AVGT=10"})
                           .replace(">=DEFINEMEAS\n",
                                    ">=DEFINEMEAS\nREFLAT=-30:00:00\n"
                                    "REFLONG=147:00:00\n"));
    const auto r = run_import(1, settings);
    coordsys::reset_coordsys_state();
    ASSERT_EQ(r.imported, 1) << r.messages_for_user()[0].toStdString();
    auto st = survey_db::survey_database.prepare("SELECT MapX, MapY, Elevation FROM StationsTable");
    ASSERT_TRUE(st.step());
    EXPECT_NEAR(st.get_double(0), 500010.0, 0.5);
    EXPECT_NEAR(st.get_double(1), 6681164.65, 0.5);
    EXPECT_EQ(st.get_double(2), 4.0);
}
