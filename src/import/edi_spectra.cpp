/*
 * Turns an EDI file of spectra blocks into magnetotelluric readings. A Reader walks the lines
 * once, building sections whose channels are tied to measurement definitions and then to slots;
 * convert_spectra_section passes each block's matrix and those slots to MTCOMP and lays out the
 * results as four components of 20 fields per frequency. import_edi_spectra_file drives this and
 * does all its checking and conversion before the first store, so a scan and an import report the
 * same faults of the file. Channel positions count from 1 throughout, with 0 for an empty slot,
 * while the arrays they lead into count from 0.
 */
#include "import/edi_spectra.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/text_helpers.h"
#include "coordsys/state.h"
#include "import/state.h"
#include "import/text_fields.h"
#include "outside/numlib_binding.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"

namespace importer {

namespace {

using survey_db::missing_value;

// The tokens of a line of values or ids: cut at blanks, tabs, commas and
// semicolons; empty tokens are not kept.
QStringList tokens_of(const QString& line) {
    // A run of separators is one cut, so an empty field holds no place: "1,,2" gives two tokens,
    // and the 2 is taken as the second value.
    static const QRegularExpression cut(QStringLiteral("[ \\t,;]+"));
    return line.split(cut, Qt::SkipEmptyParts);
}

// A value of a block: a decimal number as a whole (exponent E or D), within
// single precision.
bool spectra_value(const QString& token, float& value) {
    // The anchors make the whole token count: "5.", ".5" and "-1.2D-3" pass, while "12abc", "1E"
    // and "NaN" are refused before any conversion is tried.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[EeDd][+-]?\\d+)?$"));
    if (!number.match(token).hasMatch()) return false;
    bool overflow = false;
    value = base::val_single(token, &overflow);
    return !overflow && std::isfinite(value);
}

// The whole number of the first token after the first "//" of a line; -1
// when there is none.
long long count_after_slashes(const QString& line) {
    const qsizetype p = line.indexOf(QLatin1String("//"));
    if (p < 0) return -1;
    const QStringList t = tokens_of(line.mid(p + 2));
    if (t.isEmpty()) return -1;
    bool overflow = false;
    // The range is tested while the number is still a double, so the cast below cannot overflow. A
    // negative, overflowing or huge count gives the same -1 as a line without "//", and the
    // callers then report that there is no count.
    const double v = base::round_half_even(base::val(t.front(), &overflow));
    if (overflow || v < 0 || v > 1e9) return -1;
    return static_cast<long long>(v);
}

QString number_text(float v) { return QString::number(double(v), 'g', 6); }

// "section 2 (SECTID "S1")"
QString section_title(const EdiSpectraSection& s) {
    QString t = QStringLiteral("section ") + QString::number(s.number);
    if (s.has_sectid) t += QStringLiteral(" (SECTID \"") + s.sectid + QStringLiteral("\")");
    return t;
}

// ---- the channels' slots -------------------------------------------------------

// A channel's place on the ground: an H sensor's position, an E dipole's
// midpoint.
struct Place {
    double x = 0.0, y = 0.0;
};

// An E dipole from (0, 0) to (100, 0) is placed at (50, 0). The second end is read for E channels
// only.
Place place_of(const EdiMeasurement& m) {
    if (m.magnetic) return {m.x, m.y};
    return {(m.x + m.x2) / 2.0, (m.y + m.y2) / 2.0};
}

double distance(const Place& a, const Place& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A remote reference lies further from the site than this many dipole lengths.
constexpr double kFarInDipoles = 10.0;
// The dipole length taken when no E definition gives one.
constexpr double kDefaultDipole = 100.0;

// "256 (EX)"
QString channel_name(const EdiMeasurement& m) {
    return m.id + QStringLiteral(" (") + m.chtype + QLatin1Char(')');
}

// The positions must lie from 1 to s.channels and channel_measurement must be filled, as neither
// is checked here; position 1 is read from element 0.
QString names_of(const std::vector<EdiMeasurement>& ms, const EdiSpectraSection& s,
                 const std::vector<int>& positions) {
    QStringList names;
    for (int j : positions)
        names << channel_name(ms[static_cast<size_t>(s.channel_measurement[size_t(j - 1)])]);
    return names.join(QStringLiteral(", "));
}

}  // namespace

// Works in two stages: every channel is first collected under its slot, then repeated types are
// moved to the reference slots and the outcome is tested for doubt. It needs s.channels and
// s.channel_measurement to be set. The slots are cleared at the start and written only at the end,
// so a refused list leaves them all 0. On refusal `what` begins with a blank, because the caller
// puts the section's title before it.
bool assign_channel_slots(const std::vector<EdiMeasurement>& ms, EdiSpectraSection& s,
                          QString& what) {
    s.slot_position = {};
    auto definition = [&](int j) -> const EdiMeasurement& {
        return ms[static_cast<size_t>(s.channel_measurement[static_cast<size_t>(j - 1)])];
    };
    // The channels of each slot in list order (positions from 1): the
    // site's own HX, HY, HZ, EX and EY, and those typed or marked as remote
    // in the first and second reference slot.
    constexpr size_t kSlots = std::tuple_size_v<decltype(s.slot_position)>;
    // Whole lists are kept, not just the first channel, because the tests below need to know how
    // many channels claim a slot and name them all.
    std::array<std::vector<int>, kSlots> of;
    QStringList causes;
    for (int j = 1; j <= s.channels; ++j) {
        const auto& m = definition(j);
        const int slot = channel_slot(m.chtype, m.remote);
        // A channel without a slot is not a fault by itself. If its type could not be made out,
        // the cause is kept and told only when a needed channel turns out to be missing, since
        // that channel may be the one.
        if (slot >= 0)
            of[static_cast<size_t>(slot)].push_back(j);
        else if (untyped(m))
            causes << untyped_cause(m);
    }
    // HZ has no reference slot to move a second channel to, so two of them cannot be sorted out by
    // their order as the horizontal types are below.
    if (of[slot_hz].size() > 1) {
        what = QStringLiteral(" names ") + QString::number(of[slot_hz].size()) +
               QStringLiteral(" HZ channels, ") + names_of(ms, s, of[slot_hz]) +
               QStringLiteral(": which is the site's own cannot be told");
        return false;
    }
    // A later channel of a type the list has already given is a reference
    // channel, whatever its definition says; HX and EX go to the first
    // reference slot, HY and EY to the second.
    const struct {
        EdiChannelSlot kind;
        EdiChannelSlot reference;
        const char* name;
    } pairs[] = {{slot_hx, slot_remote_hx, "HX"},
                 {slot_hy, slot_remote_hy, "HY"},
                 {slot_ex, slot_remote_hx, "EX"},
                 {slot_ey, slot_remote_hy, "EY"}};
    // With a list typed HX, HY, HZ, EX, EY, HX, HY and no remote marks, slot_hx holds {1, 6} and
    // slot_hy {2, 7}. Position 6 moves to slot_remote_hx and 7 to slot_remote_hy, leaving 1 and 2
    // as the site's own; `repeated` then holds 6 for HX and 7 for HY.
    std::array<int, kSlots> repeated{};  // the later channel of each type, 0 when none
    for (const auto& p : pairs) {
        auto& list = of[p.kind];
        if (list.size() > 2) {
            what = QStringLiteral(" names ") + QString::number(list.size()) + QLatin1Char(' ') +
                   QLatin1String(p.name) + QStringLiteral(" channels, ") + names_of(ms, s, list) +
                   QStringLiteral(
                       ": which is the site's own and which the remote reference "
                       "cannot be told");
            return false;
        }
        if (list.size() == 2) {
            repeated[p.kind] = list[1];
            of[p.reference].push_back(list[1]);
            list.pop_back();
        }
    }
    const struct {
        EdiChannelSlot kind;
        const char* name;
    } needed[] = {{slot_hx, "HX"}, {slot_hy, "HY"}, {slot_ex, "EX"}, {slot_ey, "EY"}};
    // HZ is not in this table, so a section without it is accepted and its slot stays 0.
    for (const auto& n : needed)
        if (of[n.kind].empty()) {
            what = QStringLiteral(" names no ") + QLatin1String(n.name) +
                   QStringLiteral(" measurement");
            if (!causes.isEmpty()) what += QStringLiteral(": ") + causes.join(QStringLiteral("; "));
            return false;
        }

    // Two channels can meet here when one is typed or marked as remote and another arrives as a
    // repeated type, or when both HX and EX are repeated. Moved channels were appended last, so
    // the sort puts the names back in the list's order.
    for (const EdiChannelSlot r : {slot_remote_hx, slot_remote_hy})
        if (of[r].size() > 1) {
            std::sort(of[r].begin(), of[r].end());
            what = QStringLiteral(" gives ") + names_of(ms, s, of[r]) +
                   QStringLiteral(
                       " as reference channels of the same direction: which one is "
                       "the remote reference cannot be told");
            return false;
        }
    // The list's order against the channels' places: a remote reference
    // lies far from the site (more than ten dipole lengths), or at it where
    // the file does not place it. The site's own channels of a repeated type
    // lying far from the site while the later ones lie at it contradict the
    // order, and the file is refused. The site is the mean place of the
    // channels of the types given once; a dipole length is the longest E
    // dipole of the list.
    std::vector<int> later;  // positions of the reference channels of repeated types
    // These run in step with `later`: the same type gives one entry to each, the earlier channel
    // staying in its own slot.
    std::vector<int> earlier;
    for (const auto& p : pairs)
        if (repeated[p.kind] > 0) {
            earlier.push_back(of[p.kind].front());
            later.push_back(repeated[p.kind]);
        }
    // Without a repeated type nothing was decided by order alone, so the places are not looked at.
    if (!later.empty()) {
        Place site;
        int at_site = 0;
        double dipole = 0.0;
        // Every E channel of the list counts here, reference ones too. If none has a length, the
        // default of 100 applies and "far" begins beyond 1000.
        for (int j = 1; j <= s.channels; ++j) {
            const auto& m = definition(j);
            if (!m.magnetic) dipole = std::max(dipole, std::hypot(m.x2 - m.x, m.y2 - m.y));
        }
        if (!(dipole > 0.0)) dipole = kDefaultDipole;
        // Repeated types are left out of the mean because which of their channels belongs to the
        // site is the very question. If no type was given once, the division is skipped and the
        // site stays at (0, 0).
        for (const EdiChannelSlot k : {slot_hx, slot_hy, slot_ex, slot_ey, slot_hz}) {
            if (of[k].empty() || repeated[k] > 0) continue;
            const Place p = place_of(definition(of[k].front()));
            site.x += p.x;
            site.y += p.y;
            ++at_site;
        }
        if (at_site > 0) {
            site.x /= at_site;
            site.y /= at_site;
        }
        auto far = [&](int j) {
            return distance(place_of(definition(j)), site) > kFarInDipoles * dipole;
        };
        // Only a clear contradiction is refused: all earlier channels far and no later one far.
        // Any mixture, or a file that puts every channel in one place, keeps the list's order.
        // `earlier` cannot be empty here, so all_of does not hold by default.
        const bool own_far = std::all_of(earlier.begin(), earlier.end(), far);
        const bool reference_far = std::any_of(later.begin(), later.end(), far);
        if (own_far && !reference_far) {
            what = QStringLiteral(" gives ") + names_of(ms, s, earlier) +
                   QStringLiteral(" first and ") + names_of(ms, s, later) +
                   QStringLiteral(
                       " later, but the later ones lie at the site and the first ones more than "
                       "ten dipole lengths from it: which are the site's own and which the "
                       "remote reference cannot be told");
            return false;
        }
    }

    // After the tests above no list holds more than one channel, so front() is the whole choice.
    for (size_t slot = 0; slot < of.size(); ++slot)
        if (!of[slot].empty()) s.slot_position[slot] = of[slot].front();
    return true;
}

// True when exactly one of the two directions has a reference. Having both or neither is not
// unpaired.
bool spectra_reference_unpaired(const EdiSpectraSection& s) {
    return (s.slot_position[slot_remote_hx] > 0) != (s.slot_position[slot_remote_hy] > 0);
}

QString spectra_channel_roles(const std::vector<EdiMeasurement>& ms, const EdiSpectraSection& s) {
    std::vector<int> own, reference;
    // The loop and the comparison below rely on the enum's order: the site's own slots come before
    // slot_remote_hx, and slot_remote_hy is the last.
    for (int slot = slot_hx; slot <= slot_remote_hy; ++slot) {
        const int j = s.slot_position[static_cast<size_t>(slot)];
        if (j > 0) (slot < slot_remote_hx ? own : reference).push_back(j);
    }
    QString text = QStringLiteral("channels taken as the site's own: ") + names_of(ms, s, own);
    if (reference.empty())
        return text + QStringLiteral("; no remote reference: the impedance is the local estimate");
    text += QStringLiteral("; as the remote reference: ") + names_of(ms, s, reference);
    if (reference.size() < 2)
        text += QStringLiteral(
            ", which has no partner in the other direction: the impedance is the local estimate");
    return text;
}

namespace {

// Reads the sections line by line. pos_ is the number of lines taken, which is also the number,
// from 1, of the line taken last; lowering it by one hands that line out again. The three
// references must outlive the reader, and the head's measurement definitions must already be in
// `out`, since the channel lists are resolved against them.
class Reader {
  public:
    Reader(const std::vector<QString>& lines, EdiSpectraFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    bool run(int first) {
        pos_ = first;
        int section_line = first;  // numbered from 1
        int number = 0;
        while (true) {
            EdiSpectraSection s;
            s.first_line = section_line;
            s.number = ++number;
            if (!section_head(s)) return false;
            if (!blocks(s)) return false;
            const bool more = ended_by_section_;
            out_.sections.push_back(std::move(s));
            if (!more) return true;
            section_line = pos_;
        }
    }

  private:
    bool fail(int line, const QString& what) {
        problem_.line = line;
        problem_.what = what;
        return false;
    }
    bool at_end() const { return pos_ >= static_cast<int>(lines_.size()); }
    // The next line as written; its number (from 1) into `no`.
    const QString& next(int& no) {
        // There is no bounds check here; every caller tests at_end() first.
        no = ++pos_;
        return lines_[static_cast<size_t>(pos_ - 1)];
    }

    // Options up to the "//" line, then the channel list.
    bool section_head(EdiSpectraSection& s) {
        int no = 0;
        while (true) {
            if (at_end())
                return fail(s.first_line, section_title(s) + QStringLiteral(" has no channel list "
                                                                            "(a \"//\" line)"));
            const QString& line = next(no);
            const QString up = line.trimmed().toUpper();
            if (up.startsWith(QLatin1String(">SPECTRA")) || up.contains(QLatin1String(">=SPEC")))
                return fail(no, section_title(s) + QStringLiteral(" has no channel list before its "
                                                                  "first block"));
            // The line with "//" ends the options, and any option written on that line itself is
            // not read. Above it, a SECTID or NFREQ that comes again replaces the earlier one.
            if (up.contains(QLatin1String("//"))) break;
            for (const auto& o : edi_options(line)) {
                if (o.key.contains(QLatin1String("SECTID"))) {
                    s.has_sectid = true;
                    s.sectid = base::trim_blanks(o.value);
                    s.sectid_line = no;
                } else if (o.key.contains(QLatin1String("NFREQ"))) {
                    bool overflow = false;
                    const double d = base::round_half_even(base::val(o.value, &overflow));
                    if (overflow || d < 1 || d > edi_max_spectra_frequencies)
                        return fail(no, QStringLiteral("NFREQ=") + o.value +
                                            QStringLiteral(" is not a frequency count from 1 to ") +
                                            QString::number(edi_max_spectra_frequencies));
                    s.nfreq = static_cast<int>(d);
                }
            }
        }
        const int list_line = no;
        const long long count = count_after_slashes(lines_[static_cast<size_t>(no - 1)]);
        // The upper limit also protects the fixed arrays: channel_measurement is filled by
        // position, and the matrix of a block has 7 places each way.
        if (count < 1 || count > edi_max_channels)
            return fail(list_line,
                        section_title(s) + QStringLiteral(" lists ") +
                            (count < 0 ? QStringLiteral("no channel count")
                                       : QString::number(count) + QStringLiteral(" channels")) +
                            QStringLiteral("; a section holds 1 to 7 channels"));
        s.channels = static_cast<int>(count);
        QStringList ids;
        // The ids start on the line after the "//" line and may spread over several lines; blank
        // lines add nothing, and ids beyond the count are dropped. They are taken in upper case
        // and later compared exactly, so a definition is found only if its id is held in upper
        // case too.
        while (ids.size() < s.channels) {
            if (at_end())
                return fail(list_line, QStringLiteral("the file ends inside the channel list of ") +
                                           section_title(s));
            const QString up = next(no).trimmed().toUpper();
            if (up.startsWith('>'))
                return fail(list_line, QStringLiteral("the channel list of ") + section_title(s) +
                                           QStringLiteral(" holds ") + QString::number(ids.size()) +
                                           QStringLiteral(" of its ") +
                                           QString::number(s.channels) + QStringLiteral(" ids"));
            for (const QString& t : tokens_of(up))
                if (ids.size() < s.channels) ids << t;
        }
        return channels(s, ids, list_line);
    }

    // Each id names a definition; an id that comes again names the next
    // definition with that id (a remote channel with the id of a local one).
    // Then every channel takes its slot (assign_channel_slots).
    bool channels(EdiSpectraSection& s, const QStringList& ids, int list_line) {
        const auto& ms = out_.head.measurements;
        s.list_line = list_line;
        for (int j = 0; j < s.channels; ++j) {
            const QString& id = ids[j];
            // For the ids 11, 12, 11 the third has earlier = 1. The search passes the first
            // definition with id 11, noting it in `found`, and stops at the second. If there is
            // only one such definition, `found` keeps it and both positions share it; only an id
            // with no definition at all is refused.
            const int earlier = static_cast<int>(ids.mid(0, j).count(id));
            int found = -1, seen = 0;
            for (size_t k = 0; k < ms.size(); ++k) {
                if (ms[k].id.isEmpty() || ms[k].id != id) continue;
                if (found < 0) found = static_cast<int>(k);
                if (seen++ == earlier) {
                    found = static_cast<int>(k);
                    break;
                }
            }
            if (found < 0)
                return fail(list_line, QStringLiteral("the channel ") + id +
                                           QStringLiteral(" at position ") +
                                           QString::number(j + 1) +
                                           QStringLiteral(" of the list of ") + section_title(s) +
                                           QStringLiteral(" names no measurement definition"));
            s.channel_measurement[static_cast<size_t>(j)] = found;
        }
        QString what;
        // This has to follow the loop, as the slots are worked out from the definitions of all the
        // channels together.
        if (!assign_channel_slots(ms, s, what))
            return fail(list_line,
                        QStringLiteral("the channel list of ") + section_title(s) + what);
        return true;
    }

    // The blocks up to the next section or the end of the file.
    bool blocks(EdiSpectraSection& s) {
        // The flag is still set from the section before. Left so, the last section would look as
        // if another followed, and run() would try to read one past the end.
        ended_by_section_ = false;
        int no = 0;
        while (!at_end()) {
            const QString up = next(no).trimmed().toUpper();
            // Lines that are neither a section header nor the start of a block are passed over.
            // The header of the next section is consumed here, which is why run() can take its
            // number from pos_.
            if (up.contains(QLatin1String(">=SPEC"))) {
                ended_by_section_ = true;
                s.end_line = no;
                return true;
            }
            if (up.startsWith(QLatin1String(">SPECTRA")) && !block(s, no)) return false;
        }
        s.end_line = static_cast<int>(lines_.size());
        return true;
    }

    // Reads the options of the block's line, then the value count, then exactly that many values.
    // It stops after the line holding the last value, so blocks() goes on from there.
    bool block(EdiSpectraSection& s, int line_no) {
        EdiSpectraBlock b;
        b.line = line_no;
        const QString& line = lines_[static_cast<size_t>(line_no - 1)];
        bool has_freq = false;
        QString freq_text;
        for (const auto& o : edi_options(line)) {
            bool overflow = false;
            if (o.key == QLatin1String("FREQ")) {
                has_freq = true;
                freq_text = o.value;
                b.frequency = base::val_single(o.value, &overflow);
                // The conversion divides by the frequency, so 0 must not get through. The negated
                // comparison also turns away anything that does not compare as above 0.
                if (overflow || !std::isfinite(b.frequency) || !(b.frequency > 0.0f))
                    return fail(line_no,
                                QStringLiteral("the block of ") + section_title(s) +
                                    QStringLiteral(" at FREQ=") + o.value +
                                    QStringLiteral(" has a frequency that is not above 0"));
            } else if (o.key == QLatin1String("ROTSPEC")) {
                b.rotation = base::val_single(o.value, &overflow);
            } else if (o.key == QLatin1String("AVGT")) {
                b.has_avgt = true;
                b.avgt = base::val_single(o.value, &overflow);
            }
            // Reached for ROTSPEC and AVGT; a FREQ that overflows has already been refused with
            // its own message. An AVGT of 0 is let through, as the conversion leaves out just that
            // frequency.
            if (overflow)
                return fail(line_no,
                            o.key + '=' + o.value + QStringLiteral(" is too large a number"));
        }
        if (!has_freq)
            return fail(line_no, QStringLiteral("a block of ") + section_title(s) +
                                     QStringLiteral(" has no FREQ"));
        const QString where = QStringLiteral("the block of ") + section_title(s) +
                              QStringLiteral(" at FREQ=") + freq_text;
        // The value count: on the block's line, else on the next line.
        long long count = count_after_slashes(line);
        if (count < 0 && !at_end()) {
            int no = 0;
            const QString& following = next(no);
            count = count_after_slashes(following);
            // The line held no count, so it is given back and stays the next one to read.
            if (count < 0) --pos_;
        }
        // The matrix is square: 5 channels need 25 values and 7 need 49. Any other count is
        // refused, as the row and column of a value could not be told.
        const long long needed = static_cast<long long>(s.channels) * s.channels;
        if (count != needed)
            return fail(line_no,
                        where + QStringLiteral(" holds ") +
                            (count < 0 ? QStringLiteral("no value count (\"//\")")
                                       : QString::number(count) + QStringLiteral(" values")) +
                            QStringLiteral(" where its ") + QString::number(s.channels) +
                            QStringLiteral(" channels need ") + QString::number(needed));
        int k = 0;
        while (k < needed) {
            if (at_end())
                return fail(line_no, QStringLiteral("the file ends inside ") + where +
                                         QStringLiteral(" after ") + QString::number(k) +
                                         QStringLiteral(" of its ") + QString::number(needed) +
                                         QStringLiteral(" values"));
            int no = 0;
            const QString& values = next(no);
            const QString trimmed = values.trimmed();
            if (trimmed.startsWith('>')) {
                --pos_;  // the next block or section starts here
                return fail(line_no, where + QStringLiteral(" holds ") + QString::number(k) +
                                         QStringLiteral(" of its ") + QString::number(needed) +
                                         QStringLiteral(" values"));
            }
            for (const QString& t : tokens_of(values)) {
                if (k >= needed) break;  // tokens after the last value are dropped
                float v = 0.0f;
                if (!spectra_value(t, v))
                    return fail(no, QStringLiteral("the value \"") + t + QStringLiteral("\" of ") +
                                        where + QStringLiteral(" is not a number"));
                // The file gives the values row by row, while the array is kept column by column
                // with a fixed step of 7, whatever the number of channels. With 5 channels the
                // value k = 7 is row 1, column 2 and goes to element 2 * 7 + 1 = 15. Elements
                // beyond the section's channels are not written.
                const int row = k / s.channels, column = k % s.channels;
                b.spectra[static_cast<size_t>(column * 7 + row)] = v;
                ++k;
            }
        }
        s.blocks.push_back(b);
        return true;
    }

    const std::vector<QString>& lines_;
    EdiSpectraFile& out_;
    ImportProblem& problem_;
    int pos_ = 0;  // lines read so far
    bool ended_by_section_ = false;
};

}  // namespace

bool read_edi_spectra(const QByteArray& bytes, EdiSpectraFile& out, ImportProblem& problem) {
    // Only what is special to spectra is passed in: the class that reads the sections, the section
    // marker and its full name, and the function that places the sections.
    return read_edi_file<Reader>(bytes, out, problem, QStringLiteral(">=SPEC"),
                                 QStringLiteral(">=SPECTRASECT"), place_spectra_sections);
}

// Needs filled HX and EX slots, which assign_channel_slots ensures for every section it accepts;
// an empty slot would index element -1. The values are copies, so this must run again whenever the
// measurements move.
void place_spectra_sections(EdiSpectraFile& file) {
    const auto& ms = file.head.measurements;
    for (auto& s : file.sections) {
        auto definition = [&](int slot) -> const EdiMeasurement& {
            const int position = s.slot_position[static_cast<size_t>(slot)];
            return ms[static_cast<size_t>(
                s.channel_measurement[static_cast<size_t>(position - 1)])];
        };
        s.orientation = definition(slot_hx).azm;
        const auto& ex = definition(slot_ex);
        // The axes change places here: the definition's y becomes the map's X and its x the map's
        // Y.
        s.map_x = ex.y;
        s.map_y = ex.x;
        s.elevation = ex.z;
    }
}

// Works on a copy of the slots, so HZ is dropped for this block alone and the section's other
// blocks can still use it. The row and column of HZ are both searched: with HZ at position 3, k =
// 1 tests elements 14 and 2. A value beyond 1E30 in size, of either sign, counts as missing.
std::array<int, 7> mtcomp_slots(const EdiSpectraSection& section, const EdiSpectraBlock& block) {
    std::array<int, 7> positions = section.slot_position;
    const int h = positions[slot_hz];
    if (h > 0) {
        for (int k = 1; k <= section.channels; ++k) {
            const float a = block.spectra[static_cast<size_t>((h - 1) * 7 + (k - 1))];
            const float b = block.spectra[static_cast<size_t>((k - 1) * 7 + (h - 1))];
            if (std::fabs(a) > 1e30f || std::fabs(b) > 1e30f) {
                positions[slot_hz] = 0;
                break;
            }
        }
    }
    return positions;
}

// Each block either adds one row to all four components or adds none and leaves a note, so the
// four always have the same count. False is returned only when the MTCOMP call itself could not be
// made. Notes are appended, which lets the caller gather those of several sections in one list.
bool convert_spectra_section(const EdiSpectraSection& section,
                             std::array<survey_db::ReadingValues, 4>& readings,
                             std::vector<ImportProblem>& notes, QString& error) {
    for (auto& r : readings) r.resize(0);
    // Field units to ohms: 4 pi 1E-4, in single precision.
    const float to_ohms = static_cast<float>(12.56637061435916 / 10000.0);
    const QString name = section_title(section);
    for (const auto& b : section.blocks) {
        const QString where =
            name + QStringLiteral(", FREQ=") + number_text(b.frequency) + QStringLiteral(": ");
        if (!b.has_avgt || b.avgt == 0.0f) {
            notes.push_back({b.line,
                             where + (b.has_avgt ? QStringLiteral("the block's AVGT is 0")
                                                 : QStringLiteral("the block has no AVGT")),
                             QStringLiteral("The frequency was left out.")});
            continue;
        }
        // The call gets copies, so the block stays as read whatever happens to the arguments; the
        // fields below are filled from the block again.
        float frequency = b.frequency, rotation = b.rotation, avgt = b.avgt;
        std::array<int, 7> positions = mtcomp_slots(section, b);
        std::array<float, 49> spectra = b.spectra;
        float impedance[12], coherence[6], rho[4], phase[4], local_rho[4], local_phase[4];
        // Starting from -1, a call that sets no status is treated as not computed.
        int status = -1;
        const auto call =
            outside::call_MTCOMP(frequency, rotation, avgt, positions.data(), spectra.data(),
                                 impedance, coherence, rho, phase, local_rho, local_phase, status);
        if (!call) {
            error = call.error;
            return false;
        }
        if (status != 0) {
            notes.push_back({b.line,
                             where +
                                 QStringLiteral("the impedance could not be computed (MTCOMP "
                                                "status ") +
                                 QString::number(status) + QStringLiteral(")"),
                             QStringLiteral("The frequency was left out.")});
            continue;
        }
        // Component c: row (Ex, Ey) c / 2, column (Hx, Hy) c % 2; part p at
        // p + 2 row + 6 column.
        const double f = b.frequency;
        float fields[4][20];
        for (int c = 0; c < 4; ++c) {
            // Components 0 to 3 start at elements 0, 6, 2 and 8, each with the imaginary part
            // right after the real one. Elements 10 and 11 are not used here.
            const int at = 2 * (c / 2) + 6 * (c % 2);
            const double re = impedance[at], im = impedance[at + 1];
            float* v = fields[c];
            // Uses the impedance in field units, before the change to ohms: for Z = 3 + 4i at 1 Hz
            // this is 0.2 * 25 = 5.
            v[0] = static_cast<float>(0.2 * (re * re + im * im) / f);
            float re_ohm = impedance[at] * to_ohms;
            const float im_ohm = impedance[at + 1] * to_ohms;
            // re_ohm is not const because arctan2 may replace a real part of 0, so field 9 has to
            // be taken from it after this call.
            float deg = static_cast<float>(base::arctan2(im_ohm, re_ohm) * 57.29577951);
            // An angle of -135 degrees becomes 225, while -45 stays as it is.
            if (deg < -90.0f) deg += 360.0f;
            v[1] = deg;
            v[8] = re_ohm;  // 1E-9 where the real part was 0
            v[9] = im_ohm;
        }
        const double e = fields[3][9];
        for (int c = 0; c < 4; ++c) {
            float* v = fields[c];
            v[2] = static_cast<float>(std::sqrt(std::fabs(e * v[0]) / f) * 6314.0);
            v[3] = static_cast<float>(std::sqrt(std::fabs(e) / f) * 2000.0);
            for (int k = 4; k < 8; ++k) v[k] = v[k - 4];
            v[10] = 0.0f;
            v[11] = 0.0f;
            v[12] = missing_value;
            // Copies fields 9 to 13 into 14 to 18, so it must come after fields 11 to 13 are set.
            for (int k = 13; k < 18; ++k) v[k] = v[k - 5];
            v[18] = b.rotation;
            v[19] = 0.0f;
            auto& r = readings[static_cast<size_t>(c)];
            // A row is one frequency, 20 values and two flags, resistivity first and then phase.
            // All of them must grow together with count, or the later rows are read out of step.
            const int i = r.count;
            r.count = i + 1;
            r.frequencies.push_back(b.frequency);
            r.data.insert(r.data.end(), v, v + 20);
            r.mask.push_back(v[0] > 0.0f ? 1 : 0);
            r.mask.push_back(v[1] > 0.0f ? 1 : 0);
        }
    }
    return true;
}

namespace {

// Calls with an unchanged percentage return at once, so many small sections do not flood the
// display; the caller starts `last` at -1 so that 0 is shown too. User input is held back while
// events are processed, so no click is handled in the middle of an import.
void show_progress(int percent, int& last) {
    if (percent == last) return;
    last = percent;
    if (import_progress) import_progress(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

ImportReport import_edi_spectra_file(int mode, const QString& path, survey_db::FileHeader& h,
                                     int& ierr) {
    // Stays -1 on every early return and is set to 0 in two places only: at the end of a scan and
    // after a completed store.
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);
    const QString nothing = QStringLiteral("Nothing of this file was stored.");
    // The problem's own action text is not used: every refusal says that nothing was stored. It
    // returns a copy of the report, so a caller can refuse and leave in one statement.
    auto refuse = [&](const ImportProblem& p) {
        report.add(p.line, p.what, nothing);
        report.failed = true;
        return report;
    };

    // Header fields of this importer: nothing is carried over from the file
    // before.
    h.EventNumber = 0;
    h.DipoleLength = 100.0f;
    // A station or spacing the run has already set is kept; only the mark for no station and a
    // spacing of 0 are replaced.
    if (h.Station == no_station) h.Station = 0.0;
    if (h.StationSpacing == 0.0f) h.StationSpacing = 100.0f;
    h.Filter = QStringLiteral("EMISpect");
    h.Orientation = 0.0f;

    QByteArray bytes;
    QString error;
    if (!read_file_bytes(path, bytes, error))
        return refuse({0, QStringLiteral("the file cannot be opened: ") + error, {}});

    EdiSpectraFile edi;
    ImportProblem problem;
    if (!read_edi_spectra(bytes, edi, problem)) return refuse(problem);
    report.blocks_read = static_cast<int>(edi.sections.size());

    // With "Convert Reference Coords" the measurements lie at the head's
    // reference position in the survey's coordinate system.
    if (convert_reference_coordinates == 1) {
        EdiReferenceOffsets offsets;
        QString what;
        if (!convert_reference_position(edi.head, coordsys::survey_coord_system, offsets, what))
            return refuse({edi.head.position_line, what, {}});
        shift_measurements(edi.head.measurements, offsets);
        // The sections hold copies of the EX position, so they are placed anew from the shifted
        // measurements.
        place_spectra_sections(edi);
    }

    // The impedances, in both modes: a scan shows what an import would leave out.
    std::vector<std::array<survey_db::ReadingValues, 4>> readings(edi.sections.size());
    std::vector<ImportProblem> notes;
    std::vector<EdiSectionId> ids;
    int last_percent = -1;
    // At least 1, because the progress below divides by it.
    const int total_lines = std::max(1, edi.line_count);
    for (size_t k = 0; k < edi.sections.size(); ++k) {
        const auto& s = edi.sections[k];
        QString error;
        if (!convert_spectra_section(s, readings[k], notes, error))
            return refuse({s.first_line, error, {}});
        // Component 0 answers for all four, as they always have the same number of rows.
        ids.push_back(
            {s.first_line, s.has_sectid, s.sectid, s.sectid_line, readings[k][0].count > 0});
        // The product is formed in 64 bits, since a line number times 100 can exceed an int in a
        // very long file.
        show_progress(static_cast<int>(std::int64_t(s.end_line) * 100 / total_lines), last_percent);
    }
    const bool station_from_name = file_name_decode_rules[row_station].use_file_name;
    std::vector<double> stations;
    // The stations are settled before anything is stored, and in a scan as well, so a fault in
    // them refuses the file without a store to undo. The result is indexed by section, like `ids`.
    if (!edi_section_stations(ids, use_sectid_as_station != 0, h.Station, h.StationSpacing,
                              !station_from_name, stations, problem))
        return refuse(problem);
    // The file's row carries the orientation and station of its first
    // stored section.
    size_t first = 0;
    while (first < ids.size() && !ids[first].stored) ++first;
    // The function does not return yet: the notes added below tell why each frequency was left
    // out. The return after them keeps `first` from being used as an index when no section
    // qualifies.
    if (first == ids.size()) {
        report.add(0, QStringLiteral("no block of the file gives an impedance"), nothing);
        report.failed = true;
    }
    for (const auto& n : notes) report.add(n.line, n.what, n.action);
    if (report.failed) return report;
    // Which channels were taken as the site's own and which as the remote
    // reference: once for the file when every section has the same. A
    // choice the file left, unless a reference channel lacks its partner:
    // then the file's reference could not be used, which is a problem.
    QStringList roles;
    // One text per section in the same order. front() below is valid because a file that was read
    // has at least one section.
    for (const auto& s : edi.sections) roles << spectra_channel_roles(edi.head.measurements, s);
    auto tell_roles = [&](const EdiSpectraSection& s, const QString& text) {
        if (spectra_reference_unpaired(s))
            report.add(s.list_line, text, {});
        else
            report.inform(s.list_line, text);
    };
    if (roles.count(roles.front()) == roles.size()) {
        tell_roles(edi.sections.front(), roles.front());
    } else {
        for (size_t k = 0; k < edi.sections.size(); ++k)
            tell_roles(edi.sections[k],
                       section_title(edi.sections[k]) + QStringLiteral(": ") + roles[int(k)]);
    }
    // Set before the scan returns, so the caller's header carries them in both modes.
    h.Orientation = edi.sections[first].orientation;
    h.Station = stations[first];

    if (mode < 1) {
        ierr = 0;
        return report;
    }

    int status = 0;
    survey_db::store_header_block(h, status);
    if (status < 0) return refuse({0, survey_db::file_store_failure(), {}});
    // The groups are listed once the whole file is stored.
    std::vector<survey_db::FileHeader> stored;
    survey_db::StationLocation loc;
    // Sections without a single computed frequency are passed over and use up no event number. A
    // negative status ends the loop, and the failure is dealt with after finish_file_store.
    for (size_t k = first; k < edi.sections.size() && status >= 0; ++k) {
        if (!ids[k].stored) continue;
        const auto& s = edi.sections[k];
        h.Station = stations[k];
        loc.MapX = s.map_x;
        loc.MapY = s.map_y;
        loc.Elevation = s.elevation;
        QString error;
        if (survey_db::find_or_add_station(2, line_is_local_east, h.LineNumber, h.Station, loc,
                                           &error) < 0) {
            // This way out does not reach finish_file_store, so the store begun with the header
            // has to be given up here.
            survey_db::abandon_file_store();
            return refuse(
                {s.first_line, QStringLiteral("the station could not be stored: ") + error, {}});
        }
        for (int c = 0; c < 4 && status >= 0; ++c)
            survey_db::store_readings_data(h, readings[k][static_cast<size_t>(c)],
                                           QLatin1String(survey_db::tensor_data_types[c]), loc,
                                           status);
        ++report.blocks_stored;
        // The header is copied before the event number goes up, so each group is listed with the
        // station and event number its readings were stored under.
        stored.push_back(h);
        h.EventNumber += 1;
    }
    survey_db::finish_file_store(status);
    if (status < 0) {
        // The file's transaction is undone; the store says what failed.
        report.blocks_stored = 0;
        // Notes and channel roles describe a file that was taken in. They are dropped so that the
        // store's failure is the one thing reported.
        report.problems.clear();
        report.information.clear();
        return refuse({0, survey_db::file_store_failure(), {}});
    }
    for (const auto& g : stored) add_reading_group(g, component_tensor);
    // Where the next file of the run starts without a station of its own.
    if (!use_sectid_as_station && !station_from_name) h.Station += h.StationSpacing;
    ierr = 0;
    return report;
}

}  // namespace importer
