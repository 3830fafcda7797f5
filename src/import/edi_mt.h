// The importer of EDI files with MT sections (the SEG exchange format for
// magnetotelluric data).
//
// The reader takes the file's bytes and turns them into measurement
// definitions and sections, or into one problem (line and what was wrong);
// the importer then stores every section of a file that read without fault
// as one event of four readings ("ExHx", "ExHy", "EyHx", "EyHy"). A file
// with a fault stores nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "import/import_report.h"
#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"

namespace importer {

// One measurement definition (">HMEAS" or ">EMEAS"). Texts upper case.
struct EdiMeasurement {
    QString id;
    QString chtype;
    bool magnetic = false;  // an ">HMEAS" definition
    bool remote = false;
    double x = 0.0, y = 0.0, z = 0.0;
    float azm = 0.0f;                     // ">HMEAS" only
    double x2 = 0.0, y2 = 0.0, z2 = 0.0;  // ">EMEAS" only
};

// The seven channel slot_measurement of a section.
enum EdiChannelSlot : int {
    slot_hx = 0,
    slot_hy = 1,
    slot_hz = 2,
    slot_ex = 3,
    slot_ey = 4,
    slot_remote_hx = 5,
    slot_remote_hy = 6,
};

// The blocks a component can have.
enum EdiMtBlock : int {
    block_rho = 0,  // ">RHOXY"
    block_phs,      // ">PHSXY"
    block_zr,       // ">ZXYR"
    block_zi,       // ">ZXYI"
    block_var,      // ">ZXY.VAR"
    block_rho_err,  // ">RHOXY.ERR"
    block_phs_err,  // ">PHSXY.ERR"
    block_kinds
};

// The most frequencies a section may declare.
inline constexpr int edi_max_frequencies = 10000;

struct EdiMtSection {
    int first_line = 0;  // the ">=MTSECT" line
    int end_line = 0;    // the line that ended its blocks (or the last line)
    bool has_sectid = false;
    double sectid = 0.0;  // the whole number of SECTID
    int channel_lines = 0;
    std::array<int, 7> slot_measurement{-1, -1, -1, -1, -1, -1, -1};  // measurement index per slot
    bool has_orientation = false;
    float orientation = 0.0f;                          // AZM of the HX (else remote HX) measurement
    double map_x = 0.0, map_y = 0.0, elevation = 0.0;  // Y, X, Z of the EX measurement
    int nfreq = 0;
    bool has_frequencies = false;
    std::vector<float> frequencies;  // file order
    // Values of each block by component (0 xx, 1 xy, 2 yx, 3 yy); a block
    // the section lacks is empty. Values above 1E30 are the missing value.
    std::array<std::array<std::vector<float>, block_kinds>, 4> blocks;
    // Order in which the blocks came (1, 2, ...); 0 for a block not given.
    std::array<std::array<int, block_kinds>, 4> block_order{};
};

struct EdiMtFile {
    std::vector<EdiMeasurement> measurements;
    std::vector<EdiMtSection> sections;
    bool has_end = false;  // the file closed with ">END"
    int line_count = 0;
};

// Reads an EDI MT file. False with `problem` (its line and what was wrong)
// when the file cannot be read as one: not text, no ">=MTSECT" line, a
// section without NFREQ or frequencies, an NFREQ below 1 or above
// edi_max_frequencies, a block cut short by the next block or by the end of
// the file, a data block before NFREQ, more than seven channel lines, a
// section whose channels name no EX measurement.
bool read_edi_mt(const QByteArray& bytes, EdiMtFile& out, ImportProblem& problem);

// The 20 fields and two use flags of component c (0 "ExHx" .. 3 "EyHy") of a
// section into `r` (sized to the section's frequencies, file order).
// Fields: 1 resistivity and 2 phase from the RHO and PHS blocks, else from
// the impedance (0.2 |Z|^2 / f and the phase of Z in degrees, from -90 up to
// 270); 3 and 4 their errors (the file's .ERR values with file values, or
// from the variance with computed ones, else 0); 5-8 copies of 1-4; 9 and 10
// the impedance; 11 and 12 the variance or the resistivity and phase errors,
// whichever came later; 13 0; 14-18 copies of 9-13; 19, 20 0. A value no
// block gives is missing. Flags: resistivity when field 1 is above 0, phase
// when field 2 is present.
void fill_edi_component(const EdiMtSection& section, int component, survey_db::ReadingValues& r);

// The importer (mode 0 scan, 1 import; the file's full path; the header the
// run prepared for the file, which the importer completes). `ierr` 0 when
// the file was read (and in import mode stored) whole, -1 otherwise. Every
// fault is returned in the report.
ImportReport import_edi_mt_file(int mode, const QString& path, survey_db::FileHeader& h, int& ierr);

}  // namespace importer
