// The EDI MT reader on inline texts, and the importer on a small two-section
// file and on the real files of tests/data/edi_mt.
#include "import/edi_mt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <map>

#include "coordsys/definitions.h"
#include "coordsys/state.h"
#include "coordsys_fixture.h"
#include "import/state.h"
#include "reduction/reduced_records.h"
#include "survey_db/reading_rows.h"
#include "survey_db/state.h"
#include "survey_store_fixture.h"
#include "test_env.h"

using namespace importer;
using survey_db::missing_value;

namespace {

using testenv::file_bytes;
using testenv::write_file;

// A head, definitions and one section of three frequencies around `blocks`.
QByteArray edi(const QString& blocks, const QString& section_head = "NFREQ=3\n",
               const QString& definitions = QString()) {
    QString defs = definitions.isEmpty() ? QStringLiteral(
                                               ">HMEAS ID=1 CHTYPE=HX X=0 Y=0 Z=0 AZM=0\n"
                                               ">EMEAS ID=2 CHTYPE=EX X=0 Y=0 Z=0 X2=0 Y2=0\n")
                                         : definitions;
    return (QStringLiteral(">HEAD\nFILEDATE=03/15/05\n>=DEFINEMEAS\n") + defs +
            QStringLiteral(">=MTSECT\n") + section_head + QStringLiteral(">FREQ //3\n100 10 1\n") +
            blocks)
        .toLatin1();
}

EdiMtFile read_ok(const QByteArray& bytes) {
    EdiMtFile f;
    ImportProblem p;
    EXPECT_TRUE(read_edi_mt(bytes, f, p)) << "line " << p.line << ": " << p.what.toStdString();
    return f;
}

ImportProblem read_fault(const QByteArray& bytes) {
    EdiMtFile f;
    ImportProblem p;
    EXPECT_FALSE(read_edi_mt(bytes, f, p));
    return p;
}

}  // namespace

TEST(EdiMtReader, BlockKeywordsMatchWholeWords) {
    // ">RHOXY.VAR" and ">RHOXY.FIT" are blocks of their own, not ">RHOXY".
    const auto f =
        read_ok(edi(">RHOXY.VAR //3\n7 7 7\n>RHOXY.FIT //3\n8 8 8\n"
                    ">RHOXY //3\n1 2 3\n>END\n"));
    ASSERT_EQ(f.sections.size(), 1u);
    EXPECT_EQ(f.sections[0].blocks[1][block_rho], (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(f.sections[0].blocks[1][block_var].empty());
}

TEST(EdiMtReader, ValuesRunOverLinesBlankLinesSkippedExtrasDropped) {
    const auto f = read_ok(edi(">ZXYR //3\n1\n\n   \n2, 3 99 98\n>END\n"));
    EXPECT_EQ(f.sections[0].blocks[1][block_zr], (std::vector<float>{1, 2, 3}));
}

TEST(EdiMtReader, EmptyValuesBecomeMissingAndUnlistedBlocksArePassedOver) {
    const auto f =
        read_ok(edi(">ZROT //3\n0 0 0\n>COH MEAS1=1 //3\n.9 .9 .9\n>!comment\n"
                    ">RHOYX //3\n10 1.0E32 30\n>END\n"));
    EXPECT_EQ(f.sections[0].blocks[2][block_rho], (std::vector<float>{10, missing_value, 30}));
}

TEST(EdiMtReader, FaultsNameTheirLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* contains;
    };
    const Case cases[] = {
        {"empty", QByteArray("\n  \n"), 0, "empty"},
        {"binary", QByteArray("\x01\x02\0\x03>=MTSECT", 12), 0, "not a text file"},
        {"no section", QByteArray(">HEAD\nDATAID=1\n>END\n"), 0, "no >=MTSECT"},
        // The block of line 10 is cut by the next block: 2 of 3 values.
        {"short block", edi(">ZXYR //3\n1 2\n>ZXYI //3\n1 2 3\n>END\n"), 10, "holds 2 values"},
        {"cut in a block", edi(">ZXYR //3\n1 2\n"), 10, "ends inside the block >ZXYR"},
        {"NFREQ 0", edi(">END\n", "NFREQ=0\n"), 7, "at least 1"},
        {"NFREQ 10^9", edi(">END\n", "NFREQ=1000000000\n"), 7, "more than the 10000"},
        {"no NFREQ", edi(">END\n", "SECTID=A\n"), 8, "before the section's NFREQ"},
        {"eighth channel",
         edi(">END\n", "NFREQ=3\nHX=1\nHX=1\nHX=1\nHX=1\nHX=1\nHX=1\nHX=1\nHX=1\n"), 15,
         "more than seven"},
        {"no EX", edi(">END\n", "NFREQ=3\nHX=1\n"), 6, "no EX"},
        {"untyped EX", edi(">END\n", "NFREQ=3\nEZ=2\n", ">EMEAS ID=2 CHTYPE=NONE\n"), 5,
         "measurement 2 has CHTYPE NONE"},
        {"unknown id", edi(">END\n", "NFREQ=3\nEX=9\n"), 6, "EX=9 names no measurement"},
        {"frequency empty", edi(">END\n").replace("100 10 1", "100 1.0E32 1"), 8, "frequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = read_fault(c.bytes);
        EXPECT_EQ(p.line, c.line);
        EXPECT_TRUE(p.what.contains(QLatin1String(c.contains))) << p.what.toStdString();
    }
}

// A ">!" line is a comment wherever it stands: between the section's NFREQ
// and its channel lines (as real files write it) and among a block's values
// it ends neither the section head nor the block.
TEST(EdiMtReader, CommentLinesEndNoHeadAndNoBlock) {
    const auto f = read_ok(
        edi(">ZXYR //3\n1\n>!****  SECOND VALUE NEXT ****!\n2 3\n>END\n",
            "NFREQ=3\n>!****SET DYNAMIC DEFAULTS FOR MEASUREMENTS ****!\nHX=1\n  >!\nEX=2\n"));
    ASSERT_EQ(f.sections.size(), 1u);
    const auto& s = f.sections[0];
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.slot_measurement[slot_ex], 1);
    EXPECT_EQ(s.blocks[1][block_zr], (std::vector<float>{1, 2, 3}));
}

TEST(EdiMtReader, SectionCompleteAtTheEndOfAFileWithoutEndIsKept) {
    auto bytes = edi(">ZXYR //3\n1 2 3\n>=MTSECT\nNFREQ=2\n>FREQ //2\n5 6\n>ZXYR //2\n7 8\n");
    const auto f = read_ok(bytes);
    ASSERT_EQ(f.sections.size(), 2u);
    EXPECT_FALSE(f.has_end);
    EXPECT_EQ(f.sections[1].frequencies, (std::vector<float>{5, 6}));
    // Nothing carries over from the section before: its impedance is its own.
    EXPECT_EQ(f.sections[1].blocks[1][block_zr], (std::vector<float>{7, 8}));
    EXPECT_TRUE(f.sections[1].blocks[2][block_zr].empty());
}

TEST(EdiMtReader, RemoteReferenceRules) {
    // Rising ids: the H definitions after the last E definition are remote;
    // an HX channel naming one fills the remote HX slot.
    const QString by_position =
        ">HMEAS ID=1 CHTYPE=HX AZM=5\n>HMEAS ID=2 CHTYPE=HY\n"
        ">HMEAS ID=3 CHTYPE=HZ\n>EMEAS ID=4 CHTYPE=EX X=7 Y=8 Z=9\n"
        ">EMEAS ID=5 CHTYPE=EY\n>HMEAS ID=6 CHTYPE=HX AZM=33\n"
        ">HMEAS ID=7 CHTYPE=HY\n";
    auto f = read_ok(edi(">END\n", "NFREQ=3\nHX=6\nEX=4\n", by_position));
    std::vector<bool> remote;
    for (const auto& m : f.head.measurements) remote.push_back(m.remote);
    EXPECT_EQ(remote, (std::vector<bool>{false, false, false, false, false, true, true}));
    EXPECT_EQ(f.sections[0].slot_measurement[slot_remote_hx], 5);
    EXPECT_EQ(f.sections[0].slot_measurement[slot_hx], -1);
    EXPECT_TRUE(f.sections[0].has_orientation);
    EXPECT_FLOAT_EQ(f.sections[0].orientation, 33.0f);  // from the remote HX
    EXPECT_DOUBLE_EQ(f.sections[0].map_x, 8.0);         // Y of EX
    EXPECT_DOUBLE_EQ(f.sections[0].map_y, 7.0);         // X of EX
    EXPECT_DOUBLE_EQ(f.sections[0].elevation, 9.0);

    // Electric channels defined first: the magnetic ones stay local.
    const QString electric_first =
        ">EMEAS ID=1 CHTYPE=EX\n>EMEAS ID=2 CHTYPE=EY\n"
        ">HMEAS ID=3 CHTYPE=HX AZM=7\n>HMEAS ID=4 CHTYPE=HY\n"
        ">HMEAS ID=5 CHTYPE=HZ\n";
    f = read_ok(edi(">END\n", "NFREQ=3\nEX=1\nHX=3\n", electric_first));
    for (const auto& m : f.head.measurements) EXPECT_FALSE(m.remote);
    EXPECT_EQ(f.sections[0].slot_measurement[slot_hx], 2);

    // An H id below the last kept one: exactly those are remote.
    const QString by_order =
        ">HMEAS ID=20 CHTYPE=HX\n>HMEAS ID=21 CHTYPE=HY\n>HMEAS ID=10 CHTYPE=HX\n"
        ">EMEAS ID=22 CHTYPE=EX\n>HMEAS ID=30 CHTYPE=HZ\n";
    f = read_ok(edi(">END\n", "NFREQ=3\n", by_order));
    remote.clear();
    for (const auto& m : f.head.measurements) remote.push_back(m.remote);
    EXPECT_EQ(remote, (std::vector<bool>{false, false, true, false, false}));
}

// Channel keywords several to a line (free-format options), and
// definitions typed NONE that take their type from the keyword naming them.
TEST(EdiMtReader, ChannelsSeveralToALineAndTypesFromTheSectionKeyword) {
    const char* const one_line =
        "NFREQ=3\nEX=0011.001 EY=0012.001 HX=0013.001 HY=0014.001 HZ=0015.001\n";
    const char* const typed =
        ">EMEAS ID=0011.001 CHTYPE=EX X=1 Y=2 Z=3\n>EMEAS ID=0012.001 CHTYPE=EY\n"
        ">HMEAS ID=0013.001 CHTYPE=HX AZM=7\n>HMEAS ID=0014.001 CHTYPE=HY\n"
        ">HMEAS ID=0015.001 CHTYPE=HZ\n";
    QString untyped = QString::fromLatin1(typed);
    untyped.replace(QRegularExpression("CHTYPE=H[XYZ]"), "CHTYPE=NONE");
    untyped.replace("CHTYPE=EX", "CHTYPE=NONE").replace(" CHTYPE=EY", "");
    for (const QString& defs : {QString::fromLatin1(typed), untyped}) {
        SCOPED_TRACE(defs.toStdString());
        const auto f = read_ok(edi(">END\n", one_line, defs));
        const auto& s = f.sections[0];
        EXPECT_EQ(s.channels, 5);
        EXPECT_EQ(s.slot_measurement, (std::array<int, 7>{2, 3, 4, 0, 1, -1, -1}));
        EXPECT_FLOAT_EQ(s.orientation, 7.0f);
        EXPECT_DOUBLE_EQ(s.map_x, 2.0);
        EXPECT_DOUBLE_EQ(s.map_y, 1.0);
        EXPECT_DOUBLE_EQ(s.elevation, 3.0);
    }
}

// A phase from a PHS block is stored in the convention of a phase computed
// from Z: below -90 it has 360 added, so that the repeats of a station
// average in one convention.
TEST(EdiMtReader, PhasesOfPhsBlocksInTheConventionOfComputedPhases) {
    const auto f =
        read_ok(edi(">PHSYX //3\n-135 -90 1.0E32\n>ZYXR //3\n-3 -3 -3\n"
                    ">ZYXI //3\n-3 -3 -3\n>END\n"));
    survey_db::ReadingValues r;
    fill_edi_component(f.sections[0], 2, r);
    EXPECT_EQ(r.value(0, 2), 225.0f);
    EXPECT_EQ(r.value(1, 2), -90.0f);
    EXPECT_EQ(r.value(2, 2), missing_value);
    EXPECT_EQ(r.flag(2, 2), 0);
    // The same phase computed from Z = -3 - 3i.
    EdiMtFile z_only = read_ok(edi(">ZYXR //3\n-3 -3 -3\n>ZYXI //3\n-3 -3 -3\n>END\n"));
    survey_db::ReadingValues from_z;
    fill_edi_component(z_only.sections[0], 2, from_z);
    EXPECT_NEAR(from_z.value(0, 2), 225.0f, 1e-4);
}

// rho_a = 0.2 |Z|^2 / f and the phase of Z where the file gives no RHO or
// PHS block; hand calculations with Z = 3 + 4i at 1 Hz (|Z| = 5) and a
// variance of 0.25 (error 0.5 on |Z|).
TEST(EdiMtReader, ResistivityAndPhaseFromTheImpedance) {
    const auto f =
        read_ok(edi(">ZXYR //3\n3 3 0\n>ZXYI //3\n4 4 0\n>ZXY.VAR //3\n.25 .25 .25\n"
                    ">ZYXR //3\n-3 -3 -3\n>ZYXI //3\n-4 -4 -4\n"
                    ">RHOXX //3\n1 2 3\n>RHOXX.ERR //3\n.1 .2 .3\n>END\n"));
    survey_db::ReadingValues r;
    fill_edi_component(f.sections[0], 1, r);  // ExHy; frequencies 100, 10, 1
    // At 1 Hz Z is 0: resistivity 0 (not used), phase unknown (missing).
    EXPECT_FLOAT_EQ(r.value(1, 1), 0.2f * 25 / 10);        // 0.5 at 10 Hz
    EXPECT_NEAR(r.value(1, 2), 53.130102f, 1e-4);          // atan2(4, 3) in degrees
    EXPECT_NEAR(r.value(1, 3), 0.4 * 5 * 0.5 / 10, 1e-6);  // 0.4 |Z| dZ / f
    EXPECT_NEAR(r.value(1, 4), 57.29578 * 0.5 / 5, 1e-4);  // dZ / |Z| in degrees
    EXPECT_EQ(r.value(1, 9), 3.0f);
    EXPECT_EQ(r.value(1, 10), 4.0f);
    EXPECT_EQ(r.value(1, 11), 0.25f);
    EXPECT_EQ(r.value(1, 12), 0.25f);
    EXPECT_EQ(r.flag(1, 1), 1);
    EXPECT_EQ(r.flag(1, 2), 1);
    EXPECT_EQ(r.value(2, 1), 0.0f);
    EXPECT_EQ(r.flag(2, 1), 0);
    EXPECT_EQ(r.value(2, 2), missing_value);
    EXPECT_EQ(r.flag(2, 2), 0);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(r.value(1, k + 4), r.value(1, k));
    for (int k = 9; k <= 13; ++k) EXPECT_EQ(r.value(1, k + 5), r.value(1, k));

    // EyHx: third quadrant, folded by +360: atan2(-4, -3) = -126.87 -> 233.13.
    fill_edi_component(f.sections[0], 2, r);
    EXPECT_NEAR(r.value(0, 2), 233.130102f, 1e-4);
    EXPECT_FLOAT_EQ(r.value(0, 1), 0.2f * 25 / 100);
    EXPECT_EQ(r.value(0, 11), missing_value);  // no variance, no errors
    EXPECT_EQ(r.value(0, 3), 0.0f);

    // ExHx: the file's resistivity with its error, no phase and no
    // impedance: those are missing and their flags off.
    fill_edi_component(f.sections[0], 0, r);
    EXPECT_EQ(r.value(2, 1), 3.0f);
    EXPECT_EQ(r.value(2, 3), 0.3f);
    EXPECT_EQ(r.value(2, 11), 0.3f);
    EXPECT_EQ(r.value(2, 2), missing_value);
    EXPECT_EQ(r.flag(2, 2), 0);
    EXPECT_EQ(r.value(2, 9), missing_value);
    EXPECT_EQ(r.value(2, 12), missing_value);

    // EyHy: no block at all.
    fill_edi_component(f.sections[0], 3, r);
    EXPECT_EQ(r.value(0, 1), missing_value);
    EXPECT_EQ(r.flag(0, 1), 0);
    EXPECT_EQ(r.flag(0, 2), 0);
}

TEST(EdiMtReader, LaterOfVarianceAndErrorGoesIntoFields11And12) {
    const auto f =
        read_ok(edi(">RHOXY //3\n1 1 1\n>RHOXY.ERR //3\n5 5 5\n>ZXY.VAR //3\n9 9 9\n"
                    ">PHSXY //3\n1 1 1\n>PHSXY.ERR //3\n6 6 6\n>END\n"));
    survey_db::ReadingValues r;
    fill_edi_component(f.sections[0], 1, r);
    EXPECT_EQ(r.value(0, 11), 9.0f);  // variance after the resistivity error
    EXPECT_EQ(r.value(0, 12), 6.0f);  // phase error after the variance
}

// ---- importing into a survey ---------------------------------------------

namespace {

const char* const kTwoSections =
    ">HEAD\n"
    "  DATAID=\"T1\"\n"
    "  ACQDATE=03/14/05\n"
    "  FILEDATE=03/15/05\n"
    ">=DEFINEMEAS\n"
    ">HMEAS ID=11 CHTYPE=HX X=0 Y=0 Z=0 AZM=10\n"
    ">HMEAS ID=12 CHTYPE=HY X=0 Y=0 Z=0 AZM=100\n"
    ">EMEAS ID=13 CHTYPE=EX X=250.5 Y=1200.25 Z=35.5 X2=300 Y2=1200\n"
    ">EMEAS ID=14 CHTYPE=EY X=0 Y=0 Z=0 X2=0 Y2=50\n"
    ">HMEAS ID=15 CHTYPE=HX X=0 Y=0 Z=0 AZM=20\n"
    ">HMEAS ID=16 CHTYPE=HY X=0 Y=0 Z=0 AZM=110\n"
    ">=MTSECT\n"
    "  SECTID=\"12\"\n"
    "  NFREQ=2\n"
    "  HX=11\n  HY=12\n  EX=13\n  EY=14\n  HX=15\n  HY=16\n"
    ">FREQ //2\n  10 100\n"
    ">ZXYR //2\n  3 30\n>ZXYI //2\n  4 40\n"
    ">RHOYX //2\n  1.0E32 50\n>PHSYX //2\n  -135 1.0E32\n"
    ">=MTSECT\n"
    "  SECTID=13\n"
    "  NFREQ=1\n"
    "  EX=13\n  HX=15\n"
    ">FREQ //1\n  1\n"
    ">ZXYR //1\n  6\n>ZXYI //1\n  8\n"
    ">END\n";

class EdiImport : public survey_test::SurveyTest {
  protected:
    void TearDown() override {
        coordsys::reset_coordsys_state();  // a test may give the survey a system
        survey_test::SurveyTest::TearDown();
    }
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
        auto& h = current_file_header;
        h.SurveyFile = QStringLiteral("two.edi");
        h.LineNumber = QStringLiteral("100N");
        h.Station = 500;
        h.StationSpacing = 25;
        h.ReferenceType = 1;
        h.ReductionType = 0;
        h.SampleRate = 2;
        h.DateCollected = QDate(2005, 3, 15);
        h.DateAnalysed = QDateTime(QDate(2005, 3, 14), QTime(0, 0));
    }
    QString write(const QByteArray& text, const QString& name = QStringLiteral("two.edi")) {
        const QString p = path_in(name);
        write_file(p, text);
        return p;
    }
    // MapX, MapY and Elevation of the stations of a line, by station.
    std::vector<std::array<double, 3>> positions(const QString& line) {
        std::vector<std::array<double, 3>> out;
        auto st = survey_db::survey_database.prepare(
            "SELECT MapX, MapY, Elevation FROM StationsTable WHERE SurveyLine = ? ORDER BY "
            "Station");
        st.bind(1, line);
        while (st.step()) out.push_back({st.get_double(0), st.get_double(1), st.get_double(2)});
        return out;
    }
    std::vector<survey_db::ReadingRow> readings() {
        std::vector<survey_db::ReadingRow> rows;
        auto st = survey_db::survey_database.prepare(
            std::string("SELECT ") + survey_db::kReadingRowColumns +
            " FROM ReadingsDataTable ORDER BY EventNumber, DataType");
        while (st.step()) {
            rows.emplace_back();
            survey_db::reading_row_from(st, rows.back());
        }
        return rows;
    }
};

}  // namespace

TEST_F(EdiImport, TwoSectionsGiveTheDocumentedRows) {
    int ierr = 1;
    const auto report = import_edi_mt_file(1, write(kTwoSections), current_file_header, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.blocks_stored, 2);

    auto ft = survey_db::survey_database.prepare(
        "SELECT SurveyFile, DateCollected, LineNumber, Station, EventNumber, ReferenceType, "
        "SampleRate, DipoleLength, StationSpacing, Orientation, Filter FROM FileTable");
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_text(0), QStringLiteral("two.edi"));
    EXPECT_EQ(ft.get_text(1), QStringLiteral("2005-03-15"));
    EXPECT_EQ(ft.get_text(2), QStringLiteral("100N"));
    EXPECT_EQ(ft.get_double(3), 500.0);
    EXPECT_EQ(ft.get_int(4), 0);
    EXPECT_EQ(ft.get_int(5), 1);
    EXPECT_EQ(ft.get_double(6), 2.0);
    EXPECT_EQ(ft.get_double(7), 25.0);  // dipole length = station spacing
    EXPECT_EQ(ft.get_double(8), 25.0);
    EXPECT_EQ(ft.get_double(9), 10.0);  // AZM of the first section's HX
    EXPECT_EQ(ft.get_text(10), QStringLiteral("EMIRes"));
    EXPECT_FALSE(ft.step());

    const auto rows = readings();
    ASSERT_EQ(rows.size(), 8u);
    const char* types[4] = {"ExHx", "ExHy", "EyHx", "EyHy"};
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(rows[k].DataType, QLatin1String(types[k % 4]));
        EXPECT_EQ(rows[k].EventNumber, int(k / 4));
        EXPECT_EQ(rows[k].Station, k < 4 ? 500.0 : 525.0);
        EXPECT_EQ(rows[k].DipoleLength, 25.0f);
        EXPECT_EQ(rows[k].ReferenceType, 1);
        EXPECT_EQ(rows[k].SampleRate, 2.0f);
    }
    // ExHy of section 1, frequencies 10 and 100 (stored ascending):
    // 0.2 * 25 / 10 = 0.5 and 0.2 * 2500 / 100 = 5; phase atan2(4, 3).
    const auto& exhy = rows[1].values;
    ASSERT_EQ(exhy.count, 2);
    EXPECT_FLOAT_EQ(exhy.value(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(exhy.value(1, 1), 5.0f);
    EXPECT_NEAR(exhy.value(0, 2), 53.130102f, 1e-4);
    // EyHx: the file's 1.0E32 values are missing with their flags off.
    const auto& eyhx = rows[2].values;
    EXPECT_EQ(eyhx.value(0, 1), missing_value);
    EXPECT_EQ(eyhx.flag(0, 1), 0);
    EXPECT_EQ(eyhx.value(0, 2), 225.0f);  // the file's -135, in the one phase convention
    EXPECT_EQ(eyhx.flag(0, 2), 1);
    EXPECT_EQ(eyhx.value(1, 1), 50.0f);
    EXPECT_EQ(eyhx.value(1, 2), missing_value);
    EXPECT_EQ(eyhx.flag(1, 2), 0);
    // Section 2 at 1 Hz: Z = 6 + 8i, 0.2 * 100 / 1 = 20.
    EXPECT_FLOAT_EQ(rows[5].values.value(0, 1), 20.0f);

    // Two stations, each at its own location; local X the station, local
    // Y the line's number; map X and Y from Y and X of the EX measurement.
    auto st = survey_db::survey_database.prepare(
        "SELECT SurveyLine, Station, LocalX, LocalY, MapX, MapY, Elevation FROM StationsTable "
        "ORDER BY Station");
    for (double station : {500.0, 525.0}) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.get_text(0), QStringLiteral("100N"));
        EXPECT_EQ(st.get_double(1), station);
        EXPECT_EQ(st.get_double(2), station);
        EXPECT_EQ(st.get_double(3), 100.0);
        EXPECT_EQ(st.get_double(4), 1200.25);
        EXPECT_EQ(st.get_double(5), 250.5);
        EXPECT_EQ(st.get_double(6), 35.5);
    }
    EXPECT_FALSE(st.step());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocationLookupTable"), 2);

    // One group per station, listed for averaging.
    ASSERT_EQ(imported_reading_groups.size(), 2u);
    EXPECT_EQ(imported_reading_groups[1].Station, 525.0);
    EXPECT_EQ(imported_reading_groups[1].components, unsigned(component_tensor));
}

TEST_F(EdiImport, SectidGivesTheStationAndScanStoresNothing) {
    use_sectid_as_station = 1;
    int ierr = 1;
    const QString path = write(kTwoSections);
    import_edi_mt_file(0, path, current_file_header, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 0);
    EXPECT_TRUE(imported_reading_groups.empty());
    EXPECT_EQ(current_file_header.EventNumber, 0);

    current_file_header.Station = 500;
    import_edi_mt_file(1, path, current_file_header, ierr);
    EXPECT_EQ(ierr, 0);
    const auto rows = readings();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].Station, 12.0);  // SECTID="12"
    EXPECT_EQ(rows[4].Station, 13.0);
    // The file's row carries the station of its readings, not the start
    // station.
    auto ft = survey_db::survey_database.prepare("SELECT Station FROM FileTable");
    ASSERT_TRUE(ft.step());
    EXPECT_EQ(ft.get_double(0), 12.0);
}

// "23-18-021B" and "23-18-022U" are two stations; read leniently they would
// both be station 23 and averaged together.
TEST_F(EdiImport, SectidThatIsNoNumberRefusesTheFile) {
    use_sectid_as_station = 1;
    QByteArray text(kTwoSections);
    text.replace("SECTID=13", "SECTID=23-18-021B");
    int ierr = 0;
    const auto report = import_edi_mt_file(1, write(text), current_file_header, ierr);
    EXPECT_TRUE(report.failed);
    ASSERT_EQ(report.problems.size(), 1u);
    const QString shown = report.describe_first();
    EXPECT_TRUE(shown.contains("line 32")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\"23-18-021B\" is not a station number")) << shown.toStdString();
    EXPECT_TRUE(
        shown.contains("a Station Number under \"Specify\" in the grid, a Start Station "
                       "and a Station Step instead"))
        << shown.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);
}

TEST_F(EdiImport, AFaultyFileStoresNothingAndSaysWhere) {
    QByteArray cut(kTwoSections);
    cut.truncate(cut.indexOf(">ZXYI //1") + 12);  // the file ends inside the block
    int ierr = 0;
    const auto report = import_edi_mt_file(1, write(cut), current_file_header, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_TRUE(report.failed);
    const QStringList shown{report.describe_first()};
    EXPECT_TRUE(
        shown[0].startsWith("An error occurred while importing the data file: two.edi, line "))
        << shown[0].toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FileTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ReadingsDataTable"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable"), 0);
    EXPECT_TRUE(imported_reading_groups.empty());
}

// ---- the real files --------------------------------------------------------

namespace {

// An independent reading of a block's values out of the file's text: the
// numbers after the keyword line up to the next line that begins with ">".
std::vector<double> block_values(const QString& text, const QString& keyword) {
    const auto lines = text.split(QRegularExpression("\r\n|\r|\n"));
    std::vector<double> out;
    bool in = false;
    for (const auto& raw : lines) {
        const QString l = raw.trimmed();
        if (l.startsWith('>')) {
            if (in) break;
            const QString word = l.section(QRegularExpression("\\s+"), 0, 0).toUpper();
            in = word == keyword;
            continue;
        }
        if (!in) continue;
        for (const auto& t : l.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts))
            out.push_back(t.toDouble());
    }
    return out;
}

}  // namespace

TEST_F(EdiImport, EveryRealFileImportsWithTheFileOrComputedValues) {
    const QDir dir(testenv::data_path("edi_mt"));
    const auto names = dir.entryList({"*.edi"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 5);
    for (const auto& name : names) {
        SCOPED_TRACE(name.toStdString());
        survey_db::survey_database.exec("DELETE FROM ReadingsDataTable");
        current_file_header.SurveyFile = name;
        current_file_header.Station = 0;
        int ierr = 1;
        const auto report = import_edi_mt_file(1, dir.filePath(name), current_file_header, ierr);
        ASSERT_EQ(ierr, 0) << report.describe_first().toStdString();
        EXPECT_TRUE(report.problems.empty());

        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        const auto freq = block_values(text, ">FREQ");
        ASSERT_FALSE(freq.empty());
        const auto rows = readings();
        ASSERT_EQ(rows.size(), 4u);
        const char* comp[4] = {"XX", "XY", "YX", "YY"};
        int checked = 0;
        for (int c = 0; c < 4; ++c) {
            const auto rho = block_values(text, QStringLiteral(">RHO") + comp[c]);
            const auto phs = block_values(text, QStringLiteral(">PHS") + comp[c]);
            const auto zr = block_values(text, QStringLiteral(">Z") + comp[c] + "R");
            const auto zi = block_values(text, QStringLiteral(">Z") + comp[c] + "I");
            const auto& r = rows[size_t(c)].values;
            ASSERT_EQ(r.count, int(freq.size()));
            for (size_t i = 0; i < freq.size(); ++i) {
                // The stored frequencies are ascending: find this one.
                int j = -1;
                for (int k = 0; k < r.count; ++k)
                    if (r.frequency(k) == float(freq[i])) j = k;
                ASSERT_GE(j, 0);
                double want_rho = 1e32, want_phs = 1e32;
                if (!rho.empty())
                    want_rho = rho[i];
                else if (!zr.empty() && zr[i] < 1e30 && zi[i] < 1e30)
                    want_rho = 0.2 * (zr[i] * zr[i] + zi[i] * zi[i]) / freq[i];
                if (!phs.empty()) {
                    // The file's phase in the convention of computed ones.
                    want_phs = phs[i];
                    if (want_phs < -90) want_phs += 360;
                } else if (!zr.empty() && zr[i] < 1e30 && zi[i] < 1e30 &&
                           (zr[i] != 0 || zi[i] != 0)) {
                    want_phs = std::atan2(zi[i], zr[i]) * 180.0 / M_PI;
                    if (want_phs < -90) want_phs += 360;
                }
                const float got_rho = r.value(j, 1), got_phs = r.value(j, 2);
                if (want_rho > 1e30) EXPECT_EQ(got_rho, missing_value);
                // Single precision: a relative 1e-5.
                else
                    EXPECT_NEAR(got_rho, want_rho, 1e-5 * std::fabs(want_rho) + 1e-30);
                if (want_phs > 1e30)
                    EXPECT_EQ(got_phs, missing_value);
                else
                    EXPECT_NEAR(got_phs, want_phs, 1e-3);  // degrees
                ++checked;
            }
        }
        EXPECT_EQ(checked, 4 * int(freq.size()));
    }
}

// ---- phase convention, reference position ------------------------------------

namespace {

// The text without the blocks whose keyword begins with one of `prefixes`.
QByteArray without_blocks(const QByteArray& text, const QStringList& prefixes) {
    QByteArray out;
    bool skipping = false;
    for (const QByteArray& line : text.split('\n')) {
        const QString t = QString::fromLatin1(line).trimmed().toUpper();
        if (t.startsWith('>')) {
            skipping = false;
            for (const auto& p : prefixes) skipping = skipping || t.startsWith(p);
        }
        if (!skipping) out += line + '\n';
    }
    return out;
}

// UTM zone 55 south on GRS80, central meridian 147 E.
qnd::CoordSystem utm55_south() {
    qnd::CoordSystem cs = coordsys_test::utm("UTM zone 55 south");
    int status = -1;
    QStringList told;
    coordsys::decode_coordinate_system(cs, status, told);
    EXPECT_TRUE(cs.valid);
    return cs;
}

}  // namespace

// One real file imported twice as repeats of one station: as it stands (its
// PHSYX block holds phases near -124 degrees) and without its RHO and PHS
// blocks (phases computed from Z, near +236). Both are stored in one
// convention, so the averaged phase equals both; in two conventions the
// average would lie near 56 degrees.
TEST_F(EdiImport, RepeatsWithAndWithoutPhsBlocksAverageInOneConvention) {
    const QByteArray text = file_bytes(testenv::data_path("edi_mt/tf_edi_cgg.edi"));
    ASSERT_FALSE(text.isEmpty());
    const QByteArray stripped = without_blocks(text, {">RHO", ">PHS"});
    ASSERT_FALSE(stripped.contains(">PHSYX"));
    int ierr = 1;
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("with.edi"), text},
                                      std::pair{QStringLiteral("without.edi"), stripped}}) {
        current_file_header.SurveyFile = name;
        current_file_header.Station = 500;
        import_edi_mt_file(1, write(bytes, name), current_file_header, ierr);
        ASSERT_EQ(ierr, 0) << name.toStdString();
    }
    std::vector<survey_db::ReadingRow> eyhx;
    for (const auto& r : readings())
        if (r.DataType == QLatin1String("EyHx")) eyhx.push_back(r);
    ASSERT_EQ(eyhx.size(), 2u);

    const auto averaged = reduction::calculate_average_data({"100N", 500, 1, 2, "EyHx", 25});
    ASSERT_GT(averaged.record_id, 0) << averaged.failure.toStdString();
    const auto& average = averaged.values;
    ASSERT_EQ(average.count, 73);
    for (int i = 0; i < average.count; ++i) {
        SCOPED_TRACE(i);
        const float with = eyhx[0].values.value(i, 2), without = eyhx[1].values.value(i, 2);
        // The file's PHS values carry four decimals of the phase of its Z.
        EXPECT_NEAR(with, without, 1e-3);
        EXPECT_GT(with, 90.0f);
        EXPECT_NEAR(average.value(i, 2), with, 1e-3);
    }
}

// With "Convert Reference Coords" the station lies at the head's reference
// position in the survey's system plus the EX offsets. 30 S 147 E in UTM
// zone 55 south is 500000 E, 6681214.65 N (see the head's test); EX at X
// -50 (north), Y 20 (east), Z 3 and a reference elevation of 120 give
// MapX 500020, MapY 6681164.65, elevation 123. Without the option the EX
// offsets stand as they are.
TEST_F(EdiImport, ConvertReferenceCoordsPlacesTheStationAtTheReferencePosition) {
    coordsys::survey_coord_system = utm55_south();
    const QByteArray defs =
        ">HMEAS ID=1 CHTYPE=HX AZM=0\n>HMEAS ID=2 CHTYPE=HY AZM=90\n"
        ">EMEAS ID=3 CHTYPE=EX X=-50 Y=20 Z=3 X2=50 Y2=20\n>EMEAS ID=4 CHTYPE=EY\n"
        ">=MTSECT\nNFREQ=1\nHX=1 HY=2 EX=3 EY=4\n>FREQ //1\n1\n>ZXYR //1\n3\n>ZXYI //1\n4\n"
        ">END\n";
    const QByteArray reference =
        ">HEAD\nLAT=1:00:00\nLONG=1:00:00\n>=DEFINEMEAS\nREFLAT=-30:00:00\nREFLONG=147:00:00\n"
        "REFELEV=120\n";
    const QByteArray head_only = ">HEAD\nLAT=-30:00:00\nLONG=147:00:00\nELEV=120\n>=DEFINEMEAS\n";
    struct Case {
        const char* line;
        QByteArray head;
        int convert;
        double map_x, map_y, elevation;
    };
    const Case cases[] = {
        {"10N", reference, 1, 500020.0, 6681164.65, 123.0},
        {"20N", head_only, 1, 500020.0, 6681164.65, 123.0},
        {"30N", reference, 0, 20.0, -50.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        convert_reference_coordinates = c.convert;
        current_file_header.LineNumber = QLatin1String(c.line);
        current_file_header.Station = 500;
        int ierr = 1;
        import_edi_mt_file(1, write(c.head + defs), current_file_header, ierr);
        ASSERT_EQ(ierr, 0);
        const auto p = positions(QLatin1String(c.line));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NEAR(p[0][0], c.map_x, 0.5);
        EXPECT_NEAR(p[0][1], c.map_y, 0.5);
        EXPECT_DOUBLE_EQ(p[0][2], c.elevation);
    }

    // A file that gives no position cannot be placed: refused, said.
    convert_reference_coordinates = 1;
    current_file_header.LineNumber = QStringLiteral("40N");
    int ierr = 0;
    const auto report =
        import_edi_mt_file(1, write(">HEAD\n>=DEFINEMEAS\n" + defs), current_file_header, ierr);
    EXPECT_EQ(ierr, -1);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_TRUE(report.describe_first().contains("gives no reference position"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM StationsTable WHERE SurveyLine = '40N'"), 0);
}

// Real files placed in UTM on WGS84 with "Convert Reference Coords". The
// expected positions are PROJ's (cs2cs 9.1, +proj=tmerc +lon_0=<central
// meridian> +k_0=0.9996 +x_0=500000 +y_0=0 or 10000000 +ellps=WGS84, no
// datum shift, printed to 0.1 mm) of the file's REFLAT and REFLONG, plus
// the EX electrode's offset worked by hand; 1 mm tolerance.
// - 18-021B: reference 32:08:17.9 N 119:07:43.2 E, zone 50 north:
//   700781.7449 E, 3557750.6428 N; EX from X=-10 (10 m south):
//   3557740.6428 N; REFELEV 45. Its section names its channels after a
//   ">!" comment line.
// - tf_edi_cgg: -30:55:49.026, +127:13:45.228, zone 52 south: 330815.9079
//   E, 6576780.1517 N, REFELEV 175.27. Its section names no channel: the
//   station lies at the reference point, and the report says so.
// - test_LEMI_dms: -22:22: 4.90, 139:11: 9.10 (a blank before one-digit
//   seconds), zone 54 south: 313207.7422 E, 7525310.9858 N (without the
//   seconds it would lie 300.8 m off), REFELEV 0; EX at the reference.
TEST_F(EdiImport, RealFilesKeepTheirConvertedPosition) {
    struct Case {
        const char* file;
        const char* line;
        int zone;
        bool south;
        double map_x, map_y, elevation;
        bool at_reference;
    };
    const Case cases[] = {
        {"edi_position/18-021B.edi", "10N", 50, false, 700781.7449, 3557740.6428, 45.0, false},
        {"edi_mt/tf_edi_cgg.edi", "20N", 52, true, 330815.9079, 6576780.1517, 175.27, true},
        {"edi_position/test_LEMI_dms.edi", "30N", 54, true, 313207.7422, 7525310.9858, 0.0, false},
    };
    convert_reference_coordinates = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qnd::CoordSystem cs = coordsys_test::utm("UTM on WGS84", c.zone);
        cs.datum = 20;
        cs.hemisphere = c.south ? 2 : 1;
        cs.false_northing = c.south ? 10000000 : 0;
        int status = -1;
        QStringList told;
        coordsys::decode_coordinate_system(cs, status, told);
        ASSERT_TRUE(cs.valid);
        coordsys::survey_coord_system = cs;
        current_file_header.LineNumber = QLatin1String(c.line);
        current_file_header.Station = 500;
        int ierr = 1;
        const auto report =
            import_edi_mt_file(1, testenv::data_path(c.file), current_file_header, ierr);
        ASSERT_EQ(ierr, 0) << report.describe_first().toStdString();
        EXPECT_TRUE(report.problems.empty()) << report.first_problem().toStdString();
        const auto p = positions(QLatin1String(c.line));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NEAR(p[0][0], c.map_x, 0.001);
        EXPECT_NEAR(p[0][1], c.map_y, 0.001);
        EXPECT_NEAR(p[0][2], c.elevation, 1e-6);
        int told_reference = 0;
        for (const auto& n : report.information)
            if (n.what.contains("placed at the file's reference point")) ++told_reference;
        EXPECT_EQ(told_reference, c.at_reference ? 1 : 0);
    }
}

// Every section that names no channel lies at the reference point, also
// after a section placed by its EX electrode; the report says so once.
// Without the conversion the reference point is 0, 0, 0 of the file's
// offsets, and nothing is said. (UTM zone 55 south: 30 S 147 E is 500000 E,
// 6681214.65 N, see the head's test.)
TEST_F(EdiImport, SectionsWithoutChannelsLieAtTheReferencePoint) {
    coordsys::survey_coord_system = utm55_south();
    const QByteArray text =
        ">HEAD\n>=DEFINEMEAS\nREFLAT=-30:00:00\nREFLONG=147:00:00\nREFELEV=120\n"
        ">HMEAS ID=1 CHTYPE=HX\n>EMEAS ID=2 CHTYPE=EX X=-50 Y=20 Z=3 X2=50 Y2=20\n"
        ">=MTSECT\nNFREQ=1\nHX=1\nEX=2\n>FREQ //1\n1\n>ZXYR //1\n3\n>ZXYI //1\n4\n"
        ">=MTSECT\nNFREQ=1\n>FREQ //1\n1\n>ZXYR //1\n3\n>ZXYI //1\n4\n"
        ">=MTSECT\nNFREQ=1\n>FREQ //1\n1\n>ZXYR //1\n3\n>ZXYI //1\n4\n>END\n";
    struct Case {
        int convert;
        double map_x[3], map_y[3], elevation[3];
    };
    const Case cases[] = {
        {1, {500020, 500000, 500000}, {6681164.65, 6681214.65, 6681214.65}, {123, 120, 120}},
        {0, {20, 0, 0}, {-50, 0, 0}, {3, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convert);
        convert_reference_coordinates = c.convert;
        current_file_header.LineNumber = QString::number(c.convert) + 'N';
        current_file_header.Station = 500;
        int ierr = 1;
        const auto report = import_edi_mt_file(1, write(text), current_file_header, ierr);
        ASSERT_EQ(ierr, 0) << report.describe_first().toStdString();
        const auto p = positions(current_file_header.LineNumber);
        ASSERT_EQ(p.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(p[k][0], c.map_x[k], 0.5);
            EXPECT_NEAR(p[k][1], c.map_y[k], 0.5);
            EXPECT_DOUBLE_EQ(p[k][2], c.elevation[k]);
        }
        if (c.convert == 0) {
            EXPECT_TRUE(report.information.empty());
            continue;
        }
        ASSERT_EQ(report.information.size(), 1u);
        EXPECT_EQ(report.information[0].line, 18);
        EXPECT_EQ(report.information[0].what,
                  "2 sections name no EX channel: their stations were placed at the file's "
                  "reference point, 500000.00 E, 6681214.65 N, elevation 120");
    }
}
