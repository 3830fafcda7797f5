// The importer of EDI files with spectra sections (">=SPECTRASECT"): per
// frequency, the cross-power spectra of a section's channels, which the
// numerical library's MTCOMP turns into the impedance tensor.
//
// The reader takes the file's bytes and turns them into the head and the
// sections with their blocks, or into one problem (line and what was wrong);
// the conversion turns each section's blocks into the four readings
// ("ExHx", "ExHy", "EyHx", "EyHy"), leaving out, with a note, a block whose
// impedance cannot be computed; the importer stores every section of a file
// that read without fault as one event. A file with a fault stores nothing.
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

// Channels a section's matrix can hold (the seven slots).
inline constexpr int edi_max_channels = 7;
// The most frequencies a section may declare.
inline constexpr int edi_max_spectra_frequencies = 10000;

// One ">SPECTRA" block: one frequency's cross-power matrix.
struct EdiSpectraBlock {
    int line = 0;            // its ">SPECTRA" line (from 1)
    float frequency = 0.0f;  // FREQ, above 0
    float rotation = 0.0f;   // ROTSPEC; 0 when the block gives none
    bool has_avgt = false;
    float avgt = 0.0f;  // AVGT
    // Element (i, j), i and j the positions (1..n) of channels in the
    // section's list, at (j - 1) x 7 + (i - 1): the auto-powers on the
    // diagonal, real parts of <ch_i ch_j*> below it, imaginary parts above
    // it. The file gives the n x n values row by row; elements beyond n are 0.
    std::array<float, 49> spectra{};
};

struct EdiSpectraSection {
    int first_line = 0;  // its ">=SPECTRASECT" line (from 1)
    int number = 0;      // 1 for the file's first section
    bool has_sectid = false;
    QString sectid;  // without enclosing double quotes
    int sectid_line = 0;
    int nfreq = 0;      // NFREQ; 0 when the section gives none
    int channels = 0;   // n, the count of the channel list
    int list_line = 0;  // the line of its "//" count
    // Per channel list position (index 0 for position 1): the definition
    // (index into the head's measurements) its id names.
    std::array<int, 7> channel_measurement{-1, -1, -1, -1, -1, -1, -1};
    // Per slot (HX, HY, HZ, EX, EY, remote HX, remote HY): the position
    // (1..n) of its channel in the list; 0 when no channel fills it.
    std::array<int, 7> slot_position{};
    std::vector<EdiSpectraBlock> blocks;
    int end_line = 0;  // the line that ended its blocks (or the last line)
    // From the HX and EX definitions (place_spectra_sections).
    float orientation = 0.0f;
    double map_x = 0.0, map_y = 0.0, elevation = 0.0;
};

struct EdiSpectraFile {
    EdiHead head;
    std::vector<EdiSpectraSection> sections;
    int line_count = 0;
};

// Reads an EDI spectra file. False with `problem` when the file cannot be
// read as one: not text, no section, an NFREQ below 1 or above
// edi_max_spectra_frequencies, a channel list of more than seven or fewer
// than four channels or cut short, a channel id that names no definition, a
// list whose channels cannot take their slots (assign_channel_slots), a
// block without FREQ or with a frequency
// not above 0, a value count other than n x n, a block cut short or a value
// that is not a number.
bool read_edi_spectra(const QByteArray& bytes, EdiSpectraFile& out, ImportProblem& problem);

// The slots of a section's channels (`section.channel_measurement` names
// their definitions). HZ and the first HX, HY, EX and EY of the list are the
// site's own. A later HX, HY, EX or EY of the list is a reference channel
// whatever its definition says (a repeated pair is the remote reference:
// a Phoenix file may list a second EX and EY recorded at the remote site),
// as is a channel typed as remote (RX, RRHX ...) or an H definition marked
// remote; HX and EX go to the first reference slot, HY and EY to the
// second. The list's order is checked against the channels' places: when
// the site's own channels of a repeated type lie more than ten dipole
// lengths (the longest E dipole of the list, 100 m without one) from the
// site (where the channels of the types given once lie) and the later ones
// at it, which pair is which cannot be told. False with `what` (to follow
// "the channel list of section N", naming the channel ids) for such a list,
// a type given three times, two HZ, two reference channels of one
// direction, or no HX, HY, EX or EY.
bool assign_channel_slots(const std::vector<EdiMeasurement>& measurements,
                          EdiSpectraSection& section, QString& what);

// What the run's summary says of a section's channels: the ids taken as the
// site's own and as the remote reference ("channels taken as the site's
// own: 1 (HX), ...; as the remote reference: 256 (EX), 257 (EY)").
QString spectra_channel_roles(const std::vector<EdiMeasurement>& measurements,
                              const EdiSpectraSection& section);

// True when the section has one reference channel without its partner in
// the other direction: the file's reference cannot be used and the impedance
// is the local estimate (the report tells it as a problem, where the roles
// of a section with both or no reference channels are information).
bool spectra_reference_unpaired(const EdiSpectraSection& section);

// Orientation (AZM of the HX definition) and map position (Y, X and Z of
// the EX definition) of every section, from the measurements as they stand.
void place_spectra_sections(EdiSpectraFile& file);

// The channel slots MTCOMP gets for a block: the section's, with HZ left out
// (0) when the block's HZ row or column holds an empty value (magnitude above
// 1E30).
std::array<int, 7> mtcomp_slots(const EdiSpectraSection& section, const EdiSpectraBlock& block);

// The four readings of a section (0 "ExHx" .. 3 "EyHy"), one frequency per
// block in block order, through MTCOMP. Per frequency, with Z the returned
// impedance (field units), f the frequency and e the imaginary part of the
// "EyHy" impedance in ohms: field 1 0.2 |Z|^2 / f; 2 the phase in degrees
// from -90 up to 270; 3 6314 sqrt(|e rho| / f); 4 2000 sqrt(|e| / f); 5-8
// copies of 1-4; 9 and 10 Z in ohms (Z x 4 pi 1E-4; a real part of exactly 0
// becomes 1E-9); 11, 12 0; 13 missing; 14-18 copies of 9-13; 19 ROTSPEC; 20
// 0. Flags: resistivity when field 1 is above 0, phase when field 2 is.
// A block without AVGT or with AVGT 0, or that MTCOMP refuses, adds no
// frequency and a note to `notes`. False with `error` when the numerical
// library cannot be reached.
bool convert_spectra_section(const EdiSpectraSection& section,
                             std::array<survey_db::ReadingValues, 4>& readings,
                             std::vector<ImportProblem>& notes, QString& error);

// The importer (mode 0 scan, 1 import; the file's full path; the header the
// run prepared for the file, which the importer completes: event 0, dipole
// length 100, a station step of 0 taken as 100, filter "EMISpect", the
// orientation and station of its first stored section). Every section with
// at least one frequency is stored as one event of four readings; the notes
// of the conversion go into the report's problems, the channels taken as
// the site's own and as the remote reference into its information (among
// the problems where a reference channel lacks its partner). `ierr` 0 when
// the file was read (and in import mode stored) whole, -1 otherwise; a file
// with a fault, or without any frequency to store, stores nothing.
ImportReport import_edi_spectra_file(int mode, const QString& path, survey_db::FileHeader& h,
                                     int& ierr);

}  // namespace importer
