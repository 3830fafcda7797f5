/*
 * Imports the magnetotelluric sections of an EDI file as tensor readings of survey stations.
 * read_edi_mt turns the bytes into sections held in memory: the shared head reader runs first,
 * then Reader walks the lines once, and place_sections gives each section a position.
 * import_edi_mt_file calls it, works out the stations, optionally moves everything to converted
 * map coordinates, and only then writes to the survey store. The file is parsed and checked
 * completely before the first store call, so a faulty file is refused with nothing written. During
 * storing, fill_edi_component builds one value table per tensor component, and a failure undoes
 * the whole file.
 */
#include "import/edi_mt.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/text_helpers.h"
#include "coordsys/state.h"
#include "import/state.h"
#include "import/text_fields.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace importer {

namespace {

using survey_db::missing_value;

constexpr float kEmptyAbove = 1e30f;  // file values above this are "empty"

// The dot counts as part of a name, which keeps ">ZXY.VAR" from being taken for a shorter keyword.
// A blank does not, so ">FREQ //33" still matches ">FREQ".
bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == '.' || c == '_'; }

// The line (upper case) begins with `keyword` as a whole word: ">RHOXY" is
// not the start of ">RHOXY.ERR" or ">RHOXYZ".
bool begins_with_word(const QString& line, const QString& keyword) {
    // The size test must stand before the index: when the line is the bare keyword there is no
    // character after it to look at.
    return line.startsWith(keyword) &&
           (line.size() == keyword.size() || !is_name_char(line[keyword.size()]));
}

// Ties a block keyword to the place where its values go: blocks[component][kind] of the section,
// with the same two indices in block_order.
struct BlockKey {
    QString keyword;
    // 0 is XX, 1 XY, 2 YX and 3 YY, the order of the comp table in block_keys.
    int component;  // 0..3; -1 for the frequencies
    // One of the block_ constants. The 0 of the ">FREQ" entry is never used as an index, because
    // read_block returns for frequencies before it gets that far.
    int kind;
};

// The blocks this importer reads. Keywords match as whole words, so the
// order of the table does not matter.
const std::vector<BlockKey>& block_keys() {
    // Built on the first call and never changed afterwards, so the pointers match_block hands out
    // stay valid.
    static const std::vector<BlockKey> keys = [] {
        std::vector<BlockKey> k{{QStringLiteral(">FREQ"), -1, 0}};
        const char* const comp[4] = {"XX", "XY", "YX", "YY"};
        for (int c = 0; c < 4; ++c) {
            const QString cc = QLatin1String(comp[c]);
            k.push_back({">RHO" + cc, c, block_rho});
            k.push_back({">PHS" + cc, c, block_phs});
            k.push_back({">Z" + cc + "R", c, block_zr});
            k.push_back({">Z" + cc + "I", c, block_zi});
            k.push_back({">Z" + cc + ".VAR", c, block_var});
            k.push_back({">RHO" + cc + ".ERR", c, block_rho_err});
            k.push_back({">PHS" + cc + ".ERR", c, block_phs_err});
        }
        return k;
    }();
    return keys;
}

// Null for a data line and for a block that is not in the table. Reader::run passes over such
// lines one at a time, which is how unread blocks are skipped.
const BlockKey* match_block(const QString& line) {
    if (!line.startsWith('>')) return nullptr;
    for (const auto& k : block_keys())
        if (begins_with_word(line, k.keyword)) return &k;
    return nullptr;
}

QString block_name(const QString& line) {
    // next_token takes the token off the text it is given, so it works on a copy and the caller's
    // line stays whole.
    QString rest = line;
    return base::next_token(rest);
}

// Reads the sections in one forward pass. It keeps references to the lines, the result and the
// problem, so these must outlive it, and the head in the result must be filled before run, since
// channel looks up the measurement definitions there.
class Reader {
  public:
    Reader(const std::vector<QString>& lines, EdiMtFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    // Returns false in every case, so that a caller can record the problem and leave in one
    // statement.
    bool fail(int line, const QString& what) {
        problem_.line = line;
        problem_.what = what;
        return false;
    }

    // Next line (trimmed, upper case) into `line`, its number into `no`;
    // false at the end of the file.
    bool next(QString& line, int& no) {
        if (pos_ >= static_cast<int>(lines_.size())) return false;
        line = lines_[static_cast<size_t>(pos_)].trimmed().toUpper();
        // pos_ is the index (from 0) of the next line to read, which is also the number (from 1)
        // of the line just read. The text as written is therefore lines_[no - 1].
        no = ++pos_;
        return true;
    }
    bool next_non_empty(QString& line, int& no) {
        while (next(line, no))
            if (!line.isEmpty()) return true;
        return false;
    }

    // `first` serves as index and as number. With the section line at index 40 the caller passes
    // 41: reading starts at index 41, the line after it, and 41 is also the number of the section
    // line itself.
    bool run(int first) {
        pos_ = first;
        int section_line = first;  // the ">=MTSECT" line, numbered from 1
        while (true) {
            // A fresh section on each pass, so no channel, count or block carries over from the
            // section before.
            EdiMtSection s;
            s.first_line = section_line;
            QString line;
            int no = 0;
            // Stays false when the file ends inside the header. The block loop is then skipped and
            // the checks below report what is missing.
            bool have_line = false;
            // Header lines up to the first line that begins with ">".
            while (next(line, no)) {
                if (line.startsWith('>')) {
                    have_line = true;
                    break;
                }
                // The line as written goes in, not the upper-case copy, because a SECTID must keep
                // its letters as the file has them.
                if (!header_line(s, lines_[static_cast<size_t>(no - 1)], no)) return false;
            }
            // Must come before unfilled_ is cleared: its message quotes the causes collected
            // there.
            if (!finish_header(s)) return false;
            unfilled_.clear();
            // Data blocks up to ">=MTSECT" or ">END".
            bool ended = false;
            while (have_line) {
                if (line == QLatin1String(">=MTSECT") || line == QLatin1String(">END")) {
                    ended = true;
                    break;
                }
                const BlockKey* key = match_block(line);
                if (key) {
                    if (!read_block(s, *key, line, no)) return false;
                }
                // read_block leaves the position after the line with its last value. Surplus value
                // lines and the contents of unread blocks match no keyword and are dropped here.
                have_line = next_non_empty(line, no);
            }
            // When a section or end line closed the section, this is the number of that line,
            // otherwise of the file's last line. It drives the progress display.
            s.end_line = ended ? no : static_cast<int>(lines_.size());
            if (s.nfreq < 1)
                return fail(s.first_line, QStringLiteral("the section has no NFREQ line"));
            if (!s.has_frequencies)
                return fail(s.first_line, QStringLiteral("the section has no >FREQ block"));
            // Only `s` is given up here; `line` and `no` still describe the closing line and are
            // used below.
            out_.sections.push_back(std::move(s));
            if (!ended) return true;  // the file ends after a complete section
            if (line == QLatin1String(">END")) {
                out_.has_end = true;
                return true;
            }
            // The closing line is the next section's own ">=MTSECT" line, and the position already
            // stands behind it.
            section_line = no;
        }
    }

  private:
    // One header line of a section (the line as written): its options may
    // stand several to a line.
    bool header_line(EdiMtSection& s, const QString& line, int no) {
        for (const auto& o : edi_options(line)) {
            if (o.key.contains(QLatin1String("SECTID"))) {
                s.sectid = base::trim_blanks(o.value);
                s.sectid_line = no;
                s.has_sectid = true;
            } else if (o.key.contains(QLatin1String("NFREQ"))) {
                QString rest = o.value;
                // Only the first word of the value counts, and a fraction is rounded: "12.6"
                // becomes 13, while "0.3" becomes 0 and is refused.
                const double d = base::round_half_even(base::val(base::next_token(rest)));
                if (d < 1)
                    return fail(
                        no, QStringLiteral("NFREQ must be at least 1; the file gives ") + o.value);
                if (d > edi_max_frequencies)
                    return fail(no, QStringLiteral("NFREQ=") + o.value +
                                        QStringLiteral(" is more than the ") +
                                        QString::number(edi_max_frequencies) +
                                        QStringLiteral(" frequencies a section may hold"));
                // The cast comes after both range checks, which were made on the double, so a huge
                // number in the file cannot overflow the int.
                s.nfreq = static_cast<int>(d);
                // A new count starts the section's values afresh.
                s.has_frequencies = false;
                s.frequencies.clear();
                for (auto& c : s.blocks)
                    for (auto& b : c) b.clear();
                s.block_order = {};
            } else if (o.key.startsWith('H') || o.key.startsWith('E') ||
                       o.key == QLatin1String("RX") || o.key == QLatin1String("RY")) {
                // Counts each channel keyword, also one that ends up filling no slot. A count of 0
                // later means that the section names no channels at all.
                if (++s.channels > 7)
                    return fail(no, QStringLiteral("the section names more than seven channels"));
                channel(s, o);
            }
        }
        return true;
    }

    // A channel keyword: the first definition with that id fills the slot of
    // its type; an untyped definition takes the keyword's type.
    void channel(EdiMtSection& s, const EdiOption& o) {
        // The ids of the definitions are held in upper case, so the reference has to be as well.
        const QString ref = base::trim_blanks(o.value).toUpper();
        const auto& ms = out_.head.measurements;
        for (size_t k = 0; k < ms.size(); ++k) {
            const auto& m = ms[k];
            // Without the test for an empty id, a keyword with an empty value would match the
            // first definition that has no id.
            if (m.id.isEmpty() || m.id != ref) continue;
            // The definition's remote marking decides between the local and the remote slot: an HX
            // definition marked remote fills slot_remote_hx even when the section names it with
            // "HX". The slot keeps an index into the head's list, so place_sections sees the
            // coordinates as they stand when it runs.
            const int slot = channel_slot(channel_type(m, o.key), m.remote);
            if (slot >= 0)
                s.slot_measurement[static_cast<size_t>(slot)] = static_cast<int>(k);
            else if (untyped(m))
                unfilled_ << untyped_cause(m);
            return;
        }
        unfilled_ << o.key + '=' + o.value + QStringLiteral(" names no measurement definition");
    }

    bool finish_header(EdiMtSection& s) {
        // A section without channels is allowed and is placed at the reference position. Once it
        // names channels, EX is required, because place_sections takes the station's position from
        // that definition.
        if (s.channels == 0) return true;
        if (s.slot_measurement[slot_ex] < 0) {
            QString what = QStringLiteral("the section's channels name no EX measurement");
            if (!unfilled_.isEmpty())
                what += QStringLiteral(": ") + unfilled_.join(QStringLiteral("; "));
            return fail(s.first_line, what);
        }
        return true;
    }

    // Reads the section's n values of one block; the keyword line gives none.
    bool read_block(EdiMtSection& s, const BlockKey& key, const QString& keyword_line,
                    int keyword_no) {
        const QString name = block_name(keyword_line);
        // NFREQ is read from header lines only, and the first line with ">" ends the header, so a
        // count given further down cannot help this block.
        if (s.nfreq < 1)
            return fail(keyword_no, QStringLiteral("the block ") + name +
                                        QStringLiteral(" comes before the section's NFREQ line"));
        const int n = s.nfreq;
        std::vector<float> values;
        values.reserve(static_cast<size_t>(n));
        QString line;
        int no = 0;
        // NFREQ alone says how many values to read, spread over as many lines as needed. Every
        // block kept therefore has exactly n values, which value_at and fill_edi_component rely on
        // when they index by frequency.
        while (static_cast<int>(values.size()) < n) {
            if (!next(line, no))
                return fail(keyword_no, QStringLiteral("the file ends inside the block ") + name +
                                            QStringLiteral(" after ") +
                                            QString::number(values.size()) +
                                            QStringLiteral(" of its ") + QString::number(n) +
                                            QStringLiteral(" values"));
            if (line.isEmpty()) continue;  // blank lines between values are passed over
            // A new keyword before the nth value means a short block. It is refused, since filling
            // up from the next block would shift values to wrong frequencies.
            if (line.startsWith('>'))
                return fail(keyword_no,
                            QStringLiteral("the block ") + name + QStringLiteral(" holds ") +
                                QString::number(values.size()) +
                                QStringLiteral(" values where NFREQ gives ") + QString::number(n));
            // Stops at n even in the middle of a line: with n = 3, "1 2 3 4" gives three values
            // and the 4 is dropped.
            while (!line.isEmpty() && static_cast<int>(values.size()) < n) {
                const QString token = base::next_token(line);
                if (token.isEmpty()) continue;  // two separators in a row
                bool overflow = false;
                float v = base::val_single(token, &overflow);
                if (overflow) {
                    // Beyond single precision: an "empty" value for data,
                    // a fault for a frequency.
                    if (key.component < 0)
                        return fail(no, QStringLiteral("the frequency ") + token +
                                            QStringLiteral(" is not a valid frequency"));
                    v = missing_value;
                }
                values.push_back(v);
            }
        }
        // The test is written as "not above 0" so that NaN is refused too. The frequencies must be
        // positive because fill_edi_component divides by them.
        if (key.component < 0) {
            for (const float f : values)
                if (!(f > 0.0f) || f > kEmptyAbove)
                    return fail(keyword_no,
                                QStringLiteral("the block ") + name +
                                    QStringLiteral(" holds a frequency that is not above 0 ") +
                                    QStringLiteral("or is the empty value"));
            s.frequencies = std::move(values);
            s.has_frequencies = true;
            return true;
        }
        // A value such as 1E32 becomes missing_value here, so later code has one mark for "no
        // data" to test.
        for (float& v : values)
            if (v > kEmptyAbove) v = missing_value;
        auto c = static_cast<size_t>(key.component);
        auto k = static_cast<size_t>(key.kind);
        s.blocks[c][k] = std::move(values);
        // order_ starts at 0 and is raised before use, so a 0 in block_order means that the block
        // was not read. A repeated block replaces the earlier values and takes the newer number.
        s.block_order[c][k] = ++order_;
        return true;
    }

    const std::vector<QString>& lines_;
    EdiMtFile& out_;
    ImportProblem& problem_;
    int pos_ = 0;
    int order_ = 0;
    QStringList unfilled_;  // why channels of the section filled no slot
};

float value_at(const std::vector<float>& block, int i) {
    return block.empty() ? missing_value : block[static_cast<size_t>(i)];
}

bool present(float v) { return v > survey_db::present_threshold_displays; }

}  // namespace

bool read_edi_mt(const QByteArray& bytes, EdiMtFile& out, ImportProblem& problem) {
    // Places the sections with the default reference. import_edi_mt_file places them again when
    // the reference position is converted.
    return read_edi_file<Reader>(bytes, out, problem, QStringLiteral(">=MTSECT"),
                                 QStringLiteral(">=MTSECT"),
                                 [](EdiMtFile& file) { place_sections(file); });
}

// Assigns positions and adds nothing to them, so it can run again after shift_measurements has
// moved the definitions. The offsets in `reference` are used only for sections without channels;
// the others get them through their shifted EX definition.
void place_sections(EdiMtFile& file, const EdiReferenceOffsets& reference) {
    const auto& ms = file.head.measurements;
    for (auto& s : file.sections) {
        if (s.channels == 0) {
            s.map_x = reference.east;
            s.map_y = reference.north;
            s.elevation = reference.elevation;
            continue;
        }
        // The local HX gives the orientation; the remote one stands in only when there is no local
        // one.
        const int hx = s.slot_measurement[slot_hx] >= 0 ? s.slot_measurement[slot_hx]
                                                        : s.slot_measurement[slot_remote_hx];
        s.has_orientation = hx >= 0;
        if (hx >= 0) s.orientation = ms[static_cast<size_t>(hx)].azm;
        const int ex = s.slot_measurement[slot_ex];
        if (ex < 0) continue;
        // The axes change places: a definition has x north and y east, while map_x is the easting.
        // An EX at x = 100, y = 20 puts the station at map_x 20, map_y 100.
        s.map_x = ms[static_cast<size_t>(ex)].y;
        s.map_y = ms[static_cast<size_t>(ex)].x;
        s.elevation = ms[static_cast<size_t>(ex)].z;
    }
}

// Builds the table of one component, a row per frequency. Resistivity and phase come from the
// file's own blocks when it has them and otherwise from the impedance, each decided separately, so
// a file with ">RHOXY" but no ">PHSXY" gets its phase from Z.
void fill_edi_component(const EdiMtSection& s, int c, survey_db::ReadingValues& r) {
    const int n = static_cast<int>(s.frequencies.size());
    r.resize(n);
    for (int i = 0; i < n; ++i) r.frequency(i) = s.frequencies[static_cast<size_t>(i)];
    const auto& b = s.blocks[static_cast<size_t>(c)];
    const auto& order = s.block_order[static_cast<size_t>(c)];
    // A real part without its imaginary part, or the reverse, gives neither magnitude nor phase,
    // so both blocks are needed.
    const bool has_z = !b[block_zr].empty() && !b[block_zi].empty();
    for (int i = 0; i < n; ++i) {
        const double f = r.frequency(i);
        const float zr = value_at(b[block_zr], i);
        const float zi = value_at(b[block_zi], i);
        const float var = value_at(b[block_var], i);
        const bool z_ok = has_z && present(zr) && present(zi);
        // Squared in double precision, as the square of a large float could overflow.
        const double z2 = z_ok ? double(zr) * zr + double(zi) * zi : 0.0;
        const double zabs = std::sqrt(z2);
        // The variance goes under a square root below, so a negative one is not used for errors.
        // Field 11 or 12 may still show it as read.
        const bool var_ok = !b[block_var].empty() && present(var) && var >= 0.0f;

        float rho = missing_value, rho_err = 0.0f;
        if (!b[block_rho].empty()) {
            // Where the block exists, a missing value in it stays missing and is not replaced by
            // one from the impedance.
            rho = b[block_rho][static_cast<size_t>(i)];
            if (!b[block_rho_err].empty() && present(b[block_rho_err][static_cast<size_t>(i)]))
                rho_err = b[block_rho_err][static_cast<size_t>(i)];
        } else if (z_ok) {
            // Field units (mV/km per nT): rho_a = 0.2 |Z|^2 / f.
            rho = static_cast<float>(0.2 * z2 / f);
            // The derivative of 0.2 |Z|^2 / f, with the square root of the variance as the error
            // of |Z|. For Z = 3 + 4i, f = 10 and variance 0.01: |Z| = 5, rho = 0.2 * 25 / 10 =
            // 0.5, and the error is 0.4 * 5 * 0.1 / 10 = 0.02.
            if (var_ok) rho_err = static_cast<float>(0.4 * zabs * std::sqrt(double(var)) / f);
        }

        float phs = missing_value, phs_err = 0.0f;
        if (!b[block_phs].empty()) {
            phs = b[block_phs][static_cast<size_t>(i)];
            // One convention for every stored phase, as for a phase from Z.
            if (present(phs) && phs < -90.0f) phs += 360.0f;
            if (!b[block_phs_err].empty() && present(b[block_phs_err][static_cast<size_t>(i)]))
                phs_err = b[block_phs_err][static_cast<size_t>(i)];
        } else if (z_ok && zabs > 0.0) {
            double re = zr;
            // In degrees, with results below -90 turned by 360: 3 + 4i gives 53.13, while -1 - 1i
            // gives -135 and is kept as 225. Phases thus run from -90 up to 270, and
            // third-quadrant phases do not jump in sign at 180.
            double deg = base::arctan2(double(zi), re) * 57.29577951;
            if (deg < -90.0) deg += 360.0;
            phs = static_cast<float>(deg);
            // The relative error of |Z| taken as an angle in radians and turned into degrees: with
            // |Z| = 5 and variance 0.01 it is 57.3 * 0.1 / 5, about 1.15. The branch requires |Z|
            // above 0, which also keeps this division defined.
            if (var_ok) phs_err = static_cast<float>(57.29577951 * std::sqrt(double(var)) / zabs);
        }

        // Fields 11 and 12: the variance, or the file's error of the
        // resistivity (phase), whichever block came later.
        auto later = [&](int err_kind) {
            // These are reading positions, with 0 for a block not read. If the variance was the
            // 5th block and the error the 7th, the error is used; with only a variance, it wins
            // over 0.
            const int ov = order[block_var], oe = order[static_cast<size_t>(err_kind)];
            if (ov == 0 && oe == 0) return missing_value;
            return ov > oe ? var : value_at(b[static_cast<size_t>(err_kind)], i);
        };

        r.value(i, 1) = rho;
        r.value(i, 2) = phs;
        r.value(i, 3) = rho_err;
        r.value(i, 4) = phs_err;
        // Fields 5 to 8 repeat fields 1 to 4, so those must be set first.
        for (int k = 5; k <= 8; ++k) r.value(i, k) = r.value(i, k - 4);
        r.value(i, 9) = zr;
        r.value(i, 10) = zi;
        r.value(i, 11) = later(block_rho_err);
        r.value(i, 12) = later(block_phs_err);
        r.value(i, 13) = 0.0f;
        // Repeats fields 9 to 13 in 14 to 18. Field 13 is part of that range and has to be written
        // before this loop.
        for (int k = 14; k <= 18; ++k) r.value(i, k) = r.value(i, k - 5);
        r.value(i, 19) = 0.0f;
        r.value(i, 20) = 0.0f;
        // A resistivity of zero or below is stored as it is, but its flag is 0.
        r.flag(i, 1) = rho > 0.0f ? 1 : 0;
        r.flag(i, 2) = phs > -1e30f ? 1 : 0;
    }
}

namespace {

// Once for the file: the sections that name no channel and were placed at
// the converted reference position. (Without the conversion every position
// is an offset from that point, and the point itself is no news.)
void tell_reference_placing(const EdiMtFile& edi, ImportReport& report) {
    const EdiMtSection* first = nullptr;
    int count = 0;
    // The count rises only for sections without channels, and the first of them is remembered. Its
    // position can speak for all, since place_sections gives every such section the same reference
    // point.
    for (const auto& s : edi.sections)
        if (s.channels == 0 && count++ == 0) first = &s;
    if (!first) return;
    const QString whose =
        count == 1 ? QStringLiteral("the section names no EX channel: its station was")
                   : QString::number(count) +
                         QStringLiteral(" sections name no EX channel: their stations were");
    report.inform(first->first_line,
                  whose + QStringLiteral(" placed at the file's reference point, %1 E, %2 N, "
                                         "elevation %3")
                              .arg(first->map_x, 0, 'f', 2)
                              .arg(first->map_y, 0, 'f', 2)
                              .arg(first->elevation, 0, 'g', 10));
}

void show_progress(int percent, int& last) {
    // Many sections can fall on the same percent; the display and the event loop are troubled only
    // when the number changes.
    if (percent == last) return;
    last = percent;
    if (import_progress) import_progress(percent);
    // Lets the display repaint during a long import but holds back keys and clicks, so the user
    // cannot start another action in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// With `mode` below 1 the file is read and checked and `h` is filled, but nothing is stored.
// `ierr` is 0 only after success and -1 on every other way out. `h` is input and output: its
// station and spacing set the numbering, and when stations are stepped it leaves with the station
// for the next file. Starting at 0 with spacing 100, three sections take 0, 100 and 200, and `h`
// leaves with 300.
ImportReport import_edi_mt_file(int mode, const QString& path, FileHeader& h, int& ierr) {
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);

    // Only for use while nothing is stored or after the store was abandoned, because its message
    // says that nothing was kept.
    auto refuse = [&](const ImportProblem& p) {
        report.add(p.line, p.what, QStringLiteral("Nothing of this file was stored."));
        report.failed = true;
        return report;
    };

    // Header fields of this importer: nothing is carried over from the file
    // before.
    h.EventNumber = 0;
    h.DipoleLength = 100.0f;
    if (h.Station == no_station) h.Station = 0.0;
    // A given spacing also becomes the dipole length; without one both are 100, so the station
    // step is never zero or negative.
    if (h.StationSpacing > 0.0f)
        h.DipoleLength = h.StationSpacing;
    else
        h.StationSpacing = 100.0f;
    h.Filter = QStringLiteral("EMIRes");
    h.Orientation = 0.0f;

    QByteArray bytes;
    QString error;
    if (!read_file_bytes(path, bytes, error))
        return refuse({0, QStringLiteral("the file cannot be opened: ") + error, {}});

    EdiMtFile edi;
    ImportProblem problem;
    if (!read_edi_mt(bytes, edi, problem)) return refuse(problem);
    report.blocks_read = static_cast<int>(edi.sections.size());

    const bool station_from_name = file_name_decode_rules[row_station].use_file_name;
    std::vector<EdiSectionId> ids;
    // Every section is marked as stored, so each one takes a station step.
    for (const auto& s : edi.sections)
        ids.push_back({s.first_line, s.has_sectid, s.sectid, s.sectid_line, true});
    std::vector<double> stations;
    if (!edi_section_stations(ids, use_sectid_as_station != 0, h.Station, h.StationSpacing,
                              !station_from_name, stations, problem))
        return refuse(problem);

    // With "Convert Reference Coords" the measurements lie at the head's
    // reference position in the survey's coordinate system.
    if (convert_reference_coordinates == 1) {
        EdiReferenceOffsets reference;
        QString what;
        if (!convert_reference_position(edi.head, coordsys::survey_coord_system, reference, what))
            return refuse({edi.head.position_line, what, {}});
        // The order matters: the definitions move first, then the sections are placed again from
        // the moved definitions, replacing the positions read_edi_mt gave them.
        shift_measurements(edi.head.measurements, reference);
        place_sections(edi, reference);
        tell_reference_placing(edi, report);
    }

    // The file's row carries the orientation of its first section that
    // gives one, and the station of its first section.
    for (const auto& s : edi.sections)
        if (s.has_orientation) {
            h.Orientation = s.orientation;
            break;
        }
    if (!stations.empty()) h.Station = stations.front();

    // No real percentage is -1, so the first call always reports, even at 0.
    int last_percent = -1;
    const int total_lines = std::max(1, edi.line_count);
    survey_db::StationLocation loc;

    if (mode < 1) {
        // The product is formed in 64 bits, as the line number times 100 could overflow an int in
        // a very long file.
        for (const auto& s : edi.sections)
            show_progress(static_cast<int>(std::int64_t(s.end_line) * 100 / total_lines),
                          last_percent);
        ierr = 0;
        return report;
    }

    int status = 0;
    // The header row is written with the first section's station, set above. The loop below then
    // changes `h` for each section.
    survey_db::store_header_block(h, status);
    if (status < 0) {
        report.failed = true;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    // The groups are listed once the whole file is stored.
    std::vector<FileHeader> stored;
    for (size_t k = 0; k < edi.sections.size(); ++k) {
        const auto& s = edi.sections[k];
        h.Station = stations[k];
        loc.MapX = s.map_x;
        loc.MapY = s.map_y;
        loc.Elevation = s.elevation;
        QString error;
        if (survey_db::find_or_add_station(2, line_is_local_east, h.LineNumber, h.Station, loc,
                                           &error) < 0) {
            // The store must be abandoned before refusing, otherwise the header and the sections
            // already written would remain pending.
            survey_db::abandon_file_store();
            return refuse(
                {s.first_line, QStringLiteral("the station could not be stored: ") + error, {}});
        }
        survey_db::ReadingValues r;
        // The four components share one event number and station. The index also picks the data
        // type name, so tensor_data_types must keep the order XX, XY, YX, YY.
        for (int c = 0; c < 4; ++c) {
            fill_edi_component(s, c, r);
            survey_db::store_readings_data(h, r, QLatin1String(survey_db::tensor_data_types[c]),
                                           loc, status);
            if (status < 0) break;
        }
        // The break above leaves only the component loop; this one ends the section loop, so that
        // finish_file_store sees the failed status.
        if (status < 0) break;
        ++report.blocks_stored;
        // The copy is taken before the event number rises, so each listed group keeps the number
        // its readings were stored under.
        stored.push_back(h);
        h.EventNumber += 1;
        show_progress(static_cast<int>(std::int64_t(s.end_line) * 100 / total_lines), last_percent);
    }
    // Called after success and failure alike, with the status telling which. The status is tested
    // again afterwards because finishing can fail too.
    survey_db::finish_file_store(status);
    if (status < 0) {
        // The file's transaction is undone; the store says what failed.
        report.failed = true;
        // Sections stored before the failure had already been counted, but they were undone with
        // the rest.
        report.blocks_stored = 0;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    for (const auto& g : stored) add_reading_group(g, component_tensor);
    // Where the next file of the run starts without a station of its own.
    if (!use_sectid_as_station && !station_from_name) h.Station += h.StationSpacing;
    ierr = 0;
    return report;
}

}  // namespace importer
