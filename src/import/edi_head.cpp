/*
 * Turns the head of an EDI file into lines, options, a reference position and a list of channel
 * definitions, and gives helpers for dates, stations and channel slots. `edi_lines` has to run
 * first, because `read_edi_head` counts on comment lines being empty and on an index that matches
 * the line number. `read_edi_head` walks the lines up to the section keyword and finishes by
 * marking the remote channels. `convert_reference_position` then turns the position it found into
 * survey coordinates, and `shift_measurements` adds these to the channel positions. Functions that
 * can refuse their input return false or an empty optional, some with a text for the user.
 */
#include "import/edi_head.h"

#include <QRegularExpression>
#include <cmath>

#include "base/number_format.h"
#include "base/text_helpers.h"
#include "outside/file_utility.h"
#include "outside/numlib_binding.h"

namespace importer {

namespace {

bool is_blank(QChar c) { return c == ' ' || c == '\t'; }

// Decides where a key may start: a character accepted here, standing before the key, makes it the
// tail of a longer name.
bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == '.' || c == '_'; }

// ">!...": a comment, after any blanks.
bool is_comment(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    return line.mid(i, 2) == QLatin1String(">!");
}

// Position of `key` ("X=") in the line where it starts a word, or -1.
qsizetype find_key(const QString& line, const QString& key) {
    // In "MAX=5 X=12" the key "X=" is first met at 2, after the "A", so the search goes on from 3
    // and returns 6. The comparison is case-sensitive, so the line must already be in upper case.
    qsizetype from = 0;
    while (true) {
        const qsizetype p = line.indexOf(key, from);
        if (p < 0) return -1;
        if (p == 0 || !is_name_char(line[p - 1])) return p;
        from = p + 1;
    }
}

// The first token after `key` in a definition, or an empty text.
QString key_token(const QString& line, const QString& key) {
    const qsizetype p = find_key(line, key);
    if (p < 0) return QString();
    // Blanks after the "=" are dropped before the token is taken, so "X= 12" and "X=12" read
    // alike.
    QString rest = line.mid(p + key.size()).trimmed();
    return base::next_token(rest);
}

// An absent key is not reported: it reaches `val` as an empty text, just as a key without a value
// does.
double key_number(const QString& line, const QString& key) {
    return base::val(key_token(line, key));
}

// Only a full pair of quotes is removed. The length test keeps a lone quote from counting as both
// the opening and the closing one.
QString unquoted(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

}  // namespace

bool edi_lines(const QByteArray& bytes, std::vector<QString>& lines, QString& what) {
    lines.clear();
    if (bytes.trimmed().isEmpty()) {
        what = QStringLiteral("the file is empty");
        return false;
    }
    // One-byte encodings and UTF-8 have no zero byte in ordinary text. UTF-16 with Latin letters
    // does, so it is refused here too.
    if (bytes.contains('\0')) {
        what = QStringLiteral("the file is not a text file");
        return false;
    }
    const QString text = base::decode_text_bytes(bytes);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.mid(start, i - start));
            // "\r\n" is one line end; counted as two, it would add an empty line after each line
            // and put the line numbers out. A lone "\r" or "\n" also ends a line.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // A last line without a line end is kept, while a text that ends with one gets no extra empty
    // line.
    if (start < n) lines.push_back(text.mid(start));
    // Comments are emptied and not removed, so that index + 1 stays the line's number in the file.
    for (QString& line : lines)
        if (is_comment(line)) line.clear();
    return true;
}

// Reads "KEY=value" pairs from left to right, with blanks allowed around the "=". Keys come back
// in upper case, values as written. A key given twice appears twice, in file order, and the caller
// decides which one counts.
std::vector<EdiOption> edi_options(const QString& line) {
    std::vector<EdiOption> out;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skip_blanks = [&] {
        while (i < n && is_blank(line[i])) ++i;
    };
    while (true) {
        skip_blanks();
        if (i >= n) break;
        const qsizetype key_start = i;
        while (i < n && line[i] != '=' && !is_blank(line[i])) ++i;
        const QString key = line.mid(key_start, i - key_start).toUpper();
        skip_blanks();
        if (i >= n || line[i] != '=' || key.isEmpty()) {
            // A word without "=": passed over (an "=" with no key too).
            if (i < n && line[i] == '=') ++i;
            continue;
        }
        ++i;  // the "="
        // Kept to tell "KEY=word" from "KEY= word", which are treated differently below when the
        // word itself contains an "=".
        const qsizetype after_equals = i;
        skip_blanks();
        EdiOption option{key, QString()};
        if (i < n && line[i] == '"') {
            // Blanks inside quotes belong to the value. Without a closing quote the value runs to
            // the end of the line.
            const qsizetype close = line.indexOf('"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            option.value = line.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
        } else {
            qsizetype end = i;
            while (end < n && !is_blank(line[end])) ++end;
            // "-22:22: 4.90": the seconds after the blank belong to the value.
            while (end > i && line[end - 1] == ':') {
                qsizetype next = end;
                while (next < n && is_blank(line[next])) ++next;
                // Only a digit or a point continues the value. In "LAT=45:30: LONG=7" the "L"
                // stops it, so LONG is still read as an option of its own.
                if (next >= n || !(line[next].isDigit() || line[next] == '.')) break;
                end = next;
                while (end < n && !is_blank(line[end])) ++end;
            }
            const QString word = line.mid(i, end - i);
            // Without a blank after the first "=", as in "INFO=A=B", the value is "A=B". With one,
            // `i` stays at the word, and the next round reads it as a key.
            if (i > after_equals && word.contains('=')) {
                // "NFREQ= HX=1": the option has no value; the word is the next option.
            } else {
                option.value = word;
                i = end;
            }
        }
        out.push_back(option);
    }
    return out;
}

// ---- dates ------------------------------------------------------------------

std::optional<QDate> edi_date(const QString& text) {
    // Groups 1 to 3, 4 to 6 and 7 to 9 belong to the three date forms, of which just one can
    // match; 10 to 12 are the time. The code below uses these numbers, so a new capturing group in
    // front would shift them. After the date only a time, a zone and further "KEY=value" text may
    // follow; anything else makes the match fail.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})"  // MM/DD/YY(YY)
                       "|(\\d{4})/(\\d{1,2})/(\\d{1,2})"            // YYYY/MM/DD
                       "|(\\d{4})-(\\d{1,2})-(\\d{1,2}))"           // YYYY-MM-DD
                       "(?:[ \\t]*[T \\t][ \\t]*(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?"
                       "(?:[ \\t]*(?:UTC|GMT|Z|[+-]\\d{2}(?::?\\d{2})?))?"
                       "(?:[ \\t]+\\S+=.*)?[ \\t]*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(unquoted(text));
    if (!m.hasMatch()) return std::nullopt;
    // At most four digits each: no conversion can overflow.
    auto number = [&](int group) { return m.captured(group).toInt(); };
    int year = 0, month = 0, day = 0;
    if (m.capturedLength(1) > 0) {
        month = number(1);
        day = number(2);
        year = number(3);
        // Two-digit years below 50 fall in the 2000s: 49 gives 2049 and 50 gives 1950.
        if (m.capturedLength(3) == 2) year += year < 50 ? 2000 : 1900;
    } else if (m.capturedLength(4) > 0) {
        year = number(4);
        month = number(5);
        day = number(6);
    } else {
        year = number(7);
        month = number(8);
        day = number(9);
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1) return std::nullopt;
    // The month is known to be valid here, so its length can be asked for; 02/29/2000 passes and
    // 02/29/1999 does not.
    if (day > QDate(year, month, 1).daysInMonth()) return std::nullopt;
    // The time is checked but not returned, and a zone does not move the date. Second 60 is
    // allowed for a leap second.
    if (m.capturedLength(10) > 0) {
        const int hour = number(10), minute = number(11);
        const int second = m.capturedLength(12) > 0 ? number(12) : 0;
        if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    }
    return QDate(year, month, day);
}

// ---- angles -----------------------------------------------------------------

std::optional<double> edi_degrees(const QString& text) {
    double degrees = 0.0;
    // No limits for latitude or longitude are applied here; `convert_reference_position` does
    // that.
    if (!outside::parse_dms_angle(unquoted(text), degrees, qnd::kPlainAngle)) return std::nullopt;
    return degrees;
}

// ---- SECTID -----------------------------------------------------------------

std::optional<double> sectid_station(const QString& sectid) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d{1,3})?$"));
    const QString t = base::trim_blanks(sectid);
    if (!number.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" fits the pattern but is too large for a double, so it is refused here.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v == 0.0 ? 0.0 : v;  // no negative zero
}

// What the dialog needs once "Use edi SECTID as station" is unticked: the
// grid's Station Number (checked, though the stations come from the two
// boxes) and the Start Station and Station Step.
const char* const kStationBoxes =
    "give a Station Number under \"Specify\" in the grid, a Start Station and a Station "
    "Step instead";

QString sectid_refusal(const QString& sectid) {
    return QStringLiteral("the SECTID \"") + sectid +
           QStringLiteral(
               "\" is not a station number, so \"Use edi SECTID as station\" cannot "
               "give the section its station; untick it and ") +
           QLatin1String(kStationBoxes);
}

bool edi_section_stations(const std::vector<EdiSectionId>& sections, bool use_sectid, double start,
                          double step, bool stepped, std::vector<double>& stations,
                          ImportProblem& problem) {
    // Each section gets one entry, even if it is not stored. After a false return the entries from
    // the refused section on still hold `start`, so the list must not be used.
    stations.assign(sections.size(), start);
    double station = start;
    bool first = true;
    for (size_t k = 0; k < sections.size(); ++k) {
        const auto& s = sections[k];
        if (use_sectid) {
            if (s.has_sectid) {
                const auto number = sectid_station(s.sectid);
                if (!number) {
                    problem = {s.sectid_line, sectid_refusal(s.sectid), {}};
                    return false;
                }
                station = *number;
            } else if (k == 0) {
                // Only the first section needs a SECTID; a later one without it takes over the
                // station before it, so 10, none, 12 gives 10, 10, 12.
                problem = {s.first_line,
                           QStringLiteral("the section has no SECTID to take its station from; "
                                          "untick \"Use edi SECTID as station\" and ") +
                               QLatin1String(kStationBoxes),
                           {}};
                return false;
            }
        } else if (s.stored) {
            // The step is added before each stored section except the first. With start 100 and
            // step 50, the sections stored, not stored, stored get 100, 100 and 150.
            if (!first && stepped) station += step;
            first = false;
        }
        stations[k] = station;
    }
    return true;
}

// ---- measurement definitions ------------------------------------------------

void read_edi_head(const std::vector<QString>& lines, const QString& section_keyword,
                   EdiHead& head) {
    // Results of an earlier read are dropped, so a value this file lacks cannot survive from
    // another one.
    head = EdiHead{};
    enum Block { other, head_block, definitions };
    Block block = other;
    QString lat, lon, elev, ref_lat, ref_lon, ref_elev;
    int lat_line = 0, ref_lat_line = 0;
    const int n = static_cast<int>(lines.size());
    int i = 0;
    while (i < n) {
        // The comparisons are made in upper case, so `section_keyword` must be given in upper case
        // as well.
        const QString up = lines[static_cast<size_t>(i)].toUpper();
        if (up.contains(section_keyword)) {
            // This is a 0-based index, while the line numbers stored below count from 1. Without
            // the keyword it keeps its default and the whole file is read as head.
            head.section_index = i;
            break;
        }
        const QString trimmed = up.trimmed();
        const bool h = up.contains(QLatin1String(">HMEAS"));
        const bool e = !h && up.contains(QLatin1String(">EMEAS"));
        // From here on `i` is both the index of the next line and the 1-based number of the
        // current one. That is why it is stored as a line number and why the current line is
        // `lines[i - 1]`.
        ++i;
        if (!h && !e) {
            if (trimmed.startsWith(QLatin1String(">HEAD")))
                block = head_block;
            else if (trimmed.startsWith(QLatin1String(">=DEFINEMEAS")))
                block = definitions;
            else if (trimmed.startsWith('>'))
                block = other;  // comments (">!") came back empty: they end no block
            // Options outside the two blocks are ignored, so a "LAT=" in some other block cannot
            // replace the site's position.
            if (block == other) continue;
            // The options come from the line as written, not from `up`, so that their values keep
            // their case. A key that is repeated overwrites the earlier value.
            for (const auto& o : edi_options(lines[static_cast<size_t>(i - 1)])) {
                if (block == head_block) {
                    if (o.key == QLatin1String("LAT")) {
                        lat = o.value;
                        lat_line = i;
                    } else if (o.key == QLatin1String("LONG")) {
                        lon = o.value;
                    } else if (o.key == QLatin1String("ELEV")) {
                        elev = o.value;
                    }
                } else if (o.key == QLatin1String("REFLAT")) {
                    ref_lat = o.value;
                    ref_lat_line = i;
                } else if (o.key == QLatin1String("REFLONG")) {
                    ref_lon = o.value;
                } else if (o.key == QLatin1String("REFELEV")) {
                    ref_elev = o.value;
                }
            }
            continue;
        }
        block = definitions;
        EdiMeasurement m;
        m.line = i;
        QString text = up;
        // A definition may run over several lines. They are joined with a blank, which keeps the
        // last word of one line apart from the first key of the next. The line that ends it is not
        // consumed, so the outer loop still sees the next definition or the section keyword.
        while (i < n) {
            const QString next = lines[static_cast<size_t>(i)].trimmed().toUpper();
            if (next.startsWith('>') || next.contains(section_keyword)) break;
            text += ' ' + next;
            ++i;
        }
        m.magnetic = h;
        // `text` is in upper case, and so are the id and type taken from it; the later comparisons
        // with "NONE", "HX" and the like depend on that.
        m.id = key_token(text, QStringLiteral("ID="));
        m.chtype = key_token(text, QStringLiteral("CHTYPE="));
        m.x = key_number(text, QStringLiteral("X="));
        m.y = key_number(text, QStringLiteral("Y="));
        m.z = key_number(text, QStringLiteral("Z="));
        if (h) {
            m.azm = static_cast<float>(key_number(text, QStringLiteral("AZM=")));
        } else {
            m.x2 = key_number(text, QStringLiteral("X2="));
            m.y2 = key_number(text, QStringLiteral("Y2="));
            m.z2 = key_number(text, QStringLiteral("Z2="));
        }
        head.measurements.push_back(m);
    }
    // One of REFLAT and REFLONG is enough to take both coordinates from the definitions, so a pair
    // is not mixed from two sources. If only REFLAT is given, the longitude stays empty and
    // `convert_reference_position` refuses the position.
    const bool reference =
        !base::trim_blanks(ref_lat).isEmpty() || !base::trim_blanks(ref_lon).isEmpty();
    head.latitude = base::trim_blanks(reference ? ref_lat : lat);
    head.longitude = base::trim_blanks(reference ? ref_lon : lon);
    head.position_line = reference ? ref_lat_line : lat_line;
    // The elevation is chosen separately: ELEV fills in for a missing REFELEV even when the
    // position comes from REFLAT and REFLONG.
    head.elevation = base::trim_blanks(ref_elev.isEmpty() ? elev : ref_elev);
    // This needs the complete list, since a channel is judged by comparing it with the others.
    mark_remote(head.measurements);
}

bool untyped(const EdiMeasurement& m) {
    return m.chtype.isEmpty() || m.chtype == QLatin1String("NONE");
}

QString untyped_cause(const EdiMeasurement& m) {
    return QStringLiteral("measurement ") + m.id + QStringLiteral(" has CHTYPE ") +
           (m.chtype.isEmpty() ? QStringLiteral("absent") : m.chtype);
}

// Two rules are tried. The first goes by id: a magnetic channel whose id is lower than the highest
// one so far is remote. With magnetic ids 11, 12, 13, 6, 7 the last two are marked. Only if it
// marks nothing does the second rule look at types and positions.
void mark_remote(std::vector<EdiMeasurement>& ms) {
    QString kept;
    bool fired = false;
    for (size_t k = 0; k < ms.size(); ++k) {
        auto& m = ms[k];
        // Cleared for each entry, because the second rule skips untyped channels without setting
        // their flag.
        m.remote = false;
        if (!m.magnetic) continue;
        if (k == 0) kept = m.id;  // the file's first definition keeps its own id
        if (base::val(kept) > base::val(m.id)) {
            m.remote = true;
            fired = true;
        } else {
            // Only local ids move the mark, so a second remote channel is still compared with the
            // local ones and not with the first remote.
            kept = m.id;
        }
    }
    if (fired) return;
    // By position: a definition after the last electric one is remote when
    // it repeats the channel type of an earlier definition (the second HX
    // and HY of a remote-referenced site) or is typed as remote ("RRHX").
    // Files that define their electric channels first ("EX, EY, HX, HY,
    // HZ") keep their magnetic channels local.
    int last_e = -1;
    // Goes by the type and not by `magnetic`. With no such type `last_e` stays -1, and every
    // position counts as being after it.
    for (size_t k = 0; k < ms.size(); ++k)
        if (ms[k].chtype.startsWith('E')) last_e = static_cast<int>(k);
    for (size_t k = 0; k < ms.size(); ++k) {
        if (untyped(ms[k])) continue;
        bool repeated = ms[k].chtype.startsWith(QLatin1String("RR"));
        // In HX, HY, HZ, EX, EY, HX, HY the last electric channel is at 4, and the entries at 5
        // and 6 repeat 0 and 1, so they are remote. In HX, HY, HX, HY, EX, EY the repeats come
        // before the electric channels and stay local.
        for (size_t j = 0; j < k && !repeated; ++j) repeated = ms[j].chtype == ms[k].chtype;
        ms[k].remote = static_cast<int>(k) > last_e && repeated;
    }
}

QString channel_type(const EdiMeasurement& m, const QString& keyword) {
    // The file's own type wins over the keyword. If neither helps, the result is empty or "NONE",
    // for which `channel_slot` returns -1.
    if (!untyped(m)) return m.chtype;
    static const char* const known[] = {"HX", "HY", "HZ", "EX", "EY", "RX", "RY"};
    for (const char* k : known)
        if (keyword == QLatin1String(k)) return keyword;
    return m.chtype;
}

// `remote` matters only for plain HX and HY; the types with a leading R name a remote slot by
// themselves. The result is -1 for an unknown type, so it must be tested before it is used as an
// index.
int channel_slot(const QString& type, bool remote) {
    if (type == QLatin1String("HX")) return remote ? slot_remote_hx : slot_hx;
    if (type == QLatin1String("HY")) return remote ? slot_remote_hy : slot_hy;
    if (type == QLatin1String("HZ")) return slot_hz;
    if (type == QLatin1String("EX")) return slot_ex;
    if (type == QLatin1String("EY")) return slot_ey;
    if (type == QLatin1String("RRHX") || type == QLatin1String("RHX") ||
        type == QLatin1String("RX"))
        return slot_remote_hx;
    if (type == QLatin1String("RRHY") || type == QLatin1String("RHY") ||
        type == QLatin1String("RY"))
        return slot_remote_hy;
    return -1;
}

// ---- reference position -----------------------------------------------------

bool convert_reference_position(const EdiHead& head, const qnd::CoordSystem& cs,
                                EdiReferenceOffsets& offsets, QString& what) {
    if (!cs.valid) {
        what = QStringLiteral("The projection has not been defined");
        return false;
    }
    if (head.latitude.isEmpty() || head.longitude.isEmpty()) {
        what = QStringLiteral(
            "the file gives no reference position (REFLAT and REFLONG, or LAT and LONG) to "
            "convert");
        return false;
    }
    const auto lat = edi_degrees(head.latitude);
    const auto lon = edi_degrees(head.longitude);
    if (!lat || std::fabs(*lat) > 90.0) {
        what = QStringLiteral("the reference latitude \"") + head.latitude +
               QStringLiteral("\" is not a latitude");
        return false;
    }
    // Both ways of counting are accepted, -180 to 180 and 0 to 360. The value is passed on as it
    // is: 190 is not turned into -170.
    if (!lon || *lon < -180.0 || *lon > 360.0) {
        what = QStringLiteral("the reference longitude \"") + head.longitude +
               QStringLiteral("\" is not a longitude");
        return false;
    }
    double elevation = 0.0;
    // A missing elevation counts as 0, but one that is present and cannot be read refuses the
    // position.
    if (!head.elevation.isEmpty()) {
        double v = 0.0;
        if (!qnd::parse_full_number(unquoted(head.elevation), v) || !std::isfinite(v)) {
            what = QStringLiteral("the reference elevation \"") + head.elevation +
                   QStringLiteral("\" is not a number");
            return false;
        }
        elevation = v;
    }
    double longitude = *lon, latitude = *lat, north = 0.0, east = 0.0;
    // `status` starts at -1, so a call that leaves it untouched counts as failed.
    int zone = cs.zone_number, status = -1;
    // The call gets a writable pointer, so it works on a copy and leaves `cs` unchanged.
    std::array<double, qnd::kDerivedParameterCount> derived = cs.derived_parameters;
    const auto call =
        outside::call_LL2EN(longitude, latitude, zone, north, east, derived.data(), status);
    // Two failures are told apart: the call itself not succeeding, with its own error text, and a
    // call that went through but reports a status or gives no finite result.
    if (!call) {
        what = call.error;
        return false;
    }
    if (status != 0 || !std::isfinite(north) || !std::isfinite(east)) {
        what = QStringLiteral("the reference position ") + head.latitude + QStringLiteral(", ") +
               head.longitude +
               QStringLiteral(" cannot be converted into the survey's coordinate system (status ") +
               QString::number(status) + QStringLiteral(")");
        return false;
    }
    // `offsets` is written only on success; after a false return it holds what the caller had put
    // there.
    offsets = {north, east, elevation};
    return true;
}

// x runs north and y east. Both ends of an electric line move alike, so its length stays the same:
// with north 4000, x -50 and x2 50 become 3950 and 4050. The offsets are added to whatever is
// there, so this must run only once per list.
void shift_measurements(std::vector<EdiMeasurement>& ms, const EdiReferenceOffsets& o) {
    for (auto& m : ms) {
        m.x += o.north;
        m.y += o.east;
        m.z += o.elevation;
        if (!m.magnetic) {
            m.x2 += o.north;
            m.y2 += o.east;
            m.z2 += o.elevation;
        }
    }
}

}  // namespace importer
