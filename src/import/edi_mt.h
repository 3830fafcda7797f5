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

#include "import/edi_head.h"
#include "import/import_report.h"
#include "survey_db/file_header.h"
#include "survey_db/reading_values.h"

namespace importer {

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
    QString sectid;       // the SECTID value, without enclosing double quotes
    int sectid_line = 0;  // its line
    int channels = 0;     // channel keywords of the section (EX=, HY= ...)
    std::array<int, 7> slot_measurement{-1, -1, -1, -1, -1, -1, -1};  // measurement index per slot
    bool has_orientation = false;
    float orientation = 0.0f;  // AZM of the HX (else remote HX) measurement
    // Y, X, Z of the EX measurement; the reference point without channels.
    double map_x = 0.0, map_y = 0.0, elevation = 0.0;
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
    EdiHead head;  // measurement definitions and reference position
    std::vector<EdiMtSection> sections;
    bool has_end = false;  // the file closed with ">END"
    int line_count = 0;
};

// Reads an EDI MT file. False with `problem` (its line and what was wrong)
// when the file cannot be read as one: not text, no ">=MTSECT" line, a
// section without NFREQ or frequencies, an NFREQ below 1 or above
// edi_max_frequencies, a block cut short by the next block or by the end of
// the file, a data block before NFREQ, more than seven channels, a section
// whose channels fill no EX slot (the problem says why).
bool read_edi_mt(const QByteArray& bytes, EdiMtFile& out, ImportProblem& problem);

// Orientation (AZM of the HX, else the remote HX measurement) and map
// position (Y, X and Z of the EX measurement) of every section with
// channels, from the file's measurements as they now stand. A section that
// names no channel lies at the file's reference point, `reference`: the
// reference position in map coordinates where the file's offsets were
// converted, else 0, 0, 0 (the point the offsets are measured from).
void place_sections(EdiMtFile& file, const EdiReferenceOffsets& reference = {});

// The 20 fields and two use flags of component c (0 "ExHx" .. 3 "EyHy") of a
// section into `r` (sized to the section's frequencies, file order).
// Fields: 1 resistivity and 2 phase from the RHO and PHS blocks, else from
// the impedance (0.2 |Z|^2 / f and the phase of Z in degrees); every phase,
// whatever block it came from, in degrees from -90 up to 270 (a phase below
// -90 has 360 added); 3 and 4 their errors (the file's .ERR values with file values, or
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
