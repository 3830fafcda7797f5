// Rules the two EDI importers (MT sections and spectra sections) share: the
// option lines of the format cut into keys and values, the dates of the
// head, angles in degrees or degrees:minutes:seconds, the measurement
// definitions with their remote-reference marking and channel slots, the
// reference position and its map offsets, and the station number a SECTID
// gives.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "import/import_report.h"
#include "qnd_projection/coord_system.h"

namespace importer {

// ---- lines and option lines ------------------------------------------------

// The lines of a file's bytes (ends LF, CR LF or a lone CR; UTF-8, else
// Windows-1252). A comment line (one that begins, after blanks, with ">!")
// comes back empty wherever it stands, so it ends no head, section or block
// and the lines keep their numbers. False with `what` for a file that is
// empty or not text.
bool edi_lines(const QByteArray& bytes, std::vector<QString>& lines, QString& what);

// One "KEY=value" of an option line.
struct EdiOption {
    QString key;    // upper case
    QString value;  // as written, without its enclosing double quotes
};

// The options of one line, in order. The EDI format lets options stand
// several to a line ("EX=0011.001 EY=0012.001"): a value ends at the first
// blank or tab outside double quotes. Blanks around the "=" are allowed
// ("HX= 1001.001"); words without "=" are passed over. A value that ends
// in ":" goes on over blanks with a following number, so that a
// degrees:minutes:seconds value written with a blank before one-digit
// seconds ("LAT=-22:22: 4.90") keeps its seconds.
std::vector<EdiOption> edi_options(const QString& line);

// ---- dates ------------------------------------------------------------------

// The date of a FILEDATE or ACQDATE value. The forms real files write:
// MM/DD/YY, MM/DD/YYYY, YYYY/MM/DD and YYYY-MM-DD, each optionally followed
// by a time of day ("06:26:32", after a blank or a "T") and a zone ("UTC",
// "Z", "+00:00"), and then by nothing but further options of the line. A
// two-digit year below 50 is 2000 plus it, other two-digit years 1900 plus
// it; a four-digit year must be 1900 or later. Month, day and time are
// range-checked. No date (nullopt) for a text that fits none of the forms.
std::optional<QDate> edi_date(const QString& text);

// ---- angles -----------------------------------------------------------------

// Degrees of a REFLAT, REFLONG, LAT or LONG value: decimal degrees or
// degrees:minutes:seconds. The sign of the text applies to the whole angle,
// so "-0:17:00" is -0.28333. A trailing or leading N, S, E or W gives the
// sign instead. nullopt for a text that is not an angle.
std::optional<double> edi_degrees(const QString& text);

// ---- SECTID -----------------------------------------------------------------

// The station number a SECTID text gives: the whole text, blanks aside, must
// be a decimal number ("12", " 12.5 "); nullopt for anything else
// ("23-18-021B", "S12", "").
std::optional<double> sectid_station(const QString& sectid);

// The refusal of a section whose SECTID is no station number while the
// station is taken from SECTID.
QString sectid_refusal(const QString& sectid);

// The identity of one section of a file, for its station.
struct EdiSectionId {
    int first_line = 0;  // the section line
    bool has_sectid = false;
    QString sectid;  // its value, without enclosing double quotes
    int sectid_line = 0;
    bool stored = true;  // the section is stored (a section not stored takes no station step)
};

// The station of each section in turn. With `use_sectid` every section takes
// the number of its SECTID (a section without one keeps the station of the
// section before it; the first section must have one); a SECTID that is no
// station number refuses the file. Otherwise the first stored section takes
// `start` and each later one `step` more when `stepped` (the same station
// when the station comes from the file name). False with `problem`.
bool edi_section_stations(const std::vector<EdiSectionId>& sections, bool use_sectid, double start,
                          double step, bool stepped, std::vector<double>& stations,
                          ImportProblem& problem);

// ---- measurement definitions ------------------------------------------------

// One measurement definition (">HMEAS" or ">EMEAS"). Texts upper case.
struct EdiMeasurement {
    int line = 0;  // line of its ">HMEAS" or ">EMEAS" (from 1)
    QString id;
    QString chtype;
    bool magnetic = false;  // an ">HMEAS" definition
    bool remote = false;
    double x = 0.0, y = 0.0, z = 0.0;     // x north, y east, z elevation
    float azm = 0.0f;                     // ">HMEAS" only
    double x2 = 0.0, y2 = 0.0, z2 = 0.0;  // ">EMEAS" only
};

// The seven channel slots of a section.
enum EdiChannelSlot : int {
    slot_hx = 0,
    slot_hy = 1,
    slot_hz = 2,
    slot_ex = 3,
    slot_ey = 4,
    slot_remote_hx = 5,
    slot_remote_hy = 6,
};

// The head of an EDI file: every line before the first section line.
struct EdiHead {
    std::vector<EdiMeasurement> measurements;
    int section_index = -1;  // index (from 0) of the first section line; -1 without one
    // The reference position as written: REFLAT, REFLONG and REFELEV of the
    // definition section, else LAT, LONG and ELEV of the head block. Empty
    // when the file gives none.
    QString latitude, longitude, elevation;
    int position_line = 0;  // line of the latitude (from 1)
};

// Reads the head from `lines` (the file's lines as written) up to the first
// line that contains `section_keyword` (">=MTSECT", ">=SPECTRASECT"). A
// definition may go on over the lines that follow it, up to the next line
// that begins with ">". The remote-reference marking is applied.
void read_edi_head(const std::vector<QString>& lines, const QString& section_keyword,
                   EdiHead& head);

// Reads an EDI file of one kind: its lines, the head up to `section_keyword`
// (the file is refused with "the file has no <section_name> section" when it
// has none), then the sections with `Reader` (constructed from the lines,
// `out` and `problem`; `run(first line)` true when they were read), then
// `place(out)` places them.
template <class Reader, class File, class Place>
bool read_edi_file(const QByteArray& bytes, File& out, ImportProblem& problem,
                   const QString& section_keyword, const QString& section_name, Place place) {
    out = File{};
    problem = ImportProblem{};
    std::vector<QString> lines;
    if (!edi_lines(bytes, lines, problem.what)) return false;
    out.line_count = static_cast<int>(lines.size());
    read_edi_head(lines, section_keyword, out.head);
    if (out.head.section_index < 0) {
        problem.what = QStringLiteral("the file has no %1 section").arg(section_name);
        return false;
    }
    Reader reader(lines, out, problem);
    if (!reader.run(out.head.section_index + 1)) return false;
    place(out);
    return true;
}

// Marks the remote-reference magnetic definitions: an H definition whose id
// is numbered below that of the last one kept is remote; when that never
// happens, a definition after the last electric one is remote when it
// repeats the channel type of an earlier definition or is typed as remote
// ("RRHX"). Definitions without a type (CHTYPE NONE or absent) are never
// remote by position.
void mark_remote(std::vector<EdiMeasurement>& measurements);

// True when a definition names no channel type (CHTYPE NONE or absent).
bool untyped(const EdiMeasurement& m);
// Why an untyped definition fills no slot: "measurement <id> has CHTYPE
// absent" (or NONE).
QString untyped_cause(const EdiMeasurement& m);

// The channel type of `m` where a section names it with `keyword` ("HX",
// "EY", "RX", ...; empty where a section gives none): its CHTYPE, or, when
// that is NONE or absent, the type the keyword stands for.
QString channel_type(const EdiMeasurement& m, const QString& keyword);

// The slot a channel of `type` fills (HX, HY, HZ, EX, EY; RRHX, RHX or RX
// and RRHY, RHY or RY as remote channels), HX and HY going to the remote
// slots when the definition is remote; -1 for any other type.
int channel_slot(const QString& type, bool remote);

// ---- reference position -----------------------------------------------------

struct EdiReferenceOffsets {
    double north = 0.0;  // northing of the reference position
    double east = 0.0;   // easting
    double elevation = 0.0;
};

// The reference position of the head converted through `cs` (the survey's
// coordinate system) into map coordinates by the numerical library's LL2EN;
// the elevation is REFELEV (or ELEV), 0 when the head gives none. False with
// `what` when the head gives no position, a value is not an angle or a
// number, the coordinate system is not valid, or the conversion fails.
bool convert_reference_position(const EdiHead& head, const qnd::CoordSystem& cs,
                                EdiReferenceOffsets& offsets, QString& what);

// Adds the offsets to every definition: north to x (and x2), east to y (and
// y2), the elevation to z (and z2).
void shift_measurements(std::vector<EdiMeasurement>& measurements,
                        const EdiReferenceOffsets& offsets);

}  // namespace importer
