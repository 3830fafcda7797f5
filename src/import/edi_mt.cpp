#include "import/edi_mt.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/text_helpers.h"
#include "import/state.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace importer {

namespace {

using survey_db::missing_value;

constexpr float kEmptyAbove = 1e30f;  // file values above this are "empty"

// The file's text split into lines at LF, CR LF or a lone CR.
std::vector<QString> split_lines(const QString& text) {
    std::vector<QString> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.push_back(text.mid(start));
    return lines;
}

bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == '.' || c == '_'; }

// The line (upper case) begins with `keyword` as a whole word: ">RHOXY" is
// not the start of ">RHOXY.ERR" or ">RHOXYZ".
bool begins_with_word(const QString& line, const QString& keyword) {
    return line.startsWith(keyword) &&
           (line.size() == keyword.size() || !is_name_char(line[keyword.size()]));
}

// Position of `key` ("X=") in the line where it starts a word, or -1.
qsizetype find_key(const QString& line, const QString& key) {
    qsizetype from = 0;
    while (true) {
        const qsizetype p = line.indexOf(key, from);
        if (p < 0) return -1;
        if (p == 0 || !is_name_char(line[p - 1])) return p;
        from = p + 1;
    }
}

// The first token after `key`, or an empty text (found false) without it.
QString key_token(const QString& line, const QString& key, bool* found = nullptr) {
    const qsizetype p = find_key(line, key);
    if (found) *found = p >= 0;
    if (p < 0) return QString();
    QString rest = base::trim_blanks(line.mid(p + key.size()));
    return base::next_token(rest);
}

double key_number(const QString& line, const QString& key) {
    return base::val(key_token(line, key));
}

// The text after the first "=", trimmed.
QString after_equals(const QString& line) {
    const qsizetype p = line.indexOf('=');
    return p < 0 ? QString() : base::trim_blanks(line.mid(p + 1));
}

struct BlockKey {
    QString keyword;
    int component;  // 0..3; -1 for the frequencies
    int kind;
};

// The blocks this importer reads. Keywords match as whole words, so the
// order of the table does not matter.
const std::vector<BlockKey>& block_keys() {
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

const BlockKey* match_block(const QString& line) {
    if (!line.startsWith('>')) return nullptr;
    for (const auto& k : block_keys())
        if (begins_with_word(line, k.keyword)) return &k;
    return nullptr;
}

QString block_name(const QString& line) {
    QString rest = line;
    return base::next_token(rest);
}

// Reads the definitions before the first section. Returns the index of the
// line after ">=MTSECT", or -1 when there is none.
int read_definitions(const std::vector<QString>& lines, EdiMtFile& out) {
    int i = 0;
    const int n = static_cast<int>(lines.size());
    while (i < n) {
        const QString up = lines[static_cast<size_t>(i)].toUpper();
        if (up.contains(QLatin1String(">=MTSECT"))) return i + 1;
        const bool h = up.contains(QLatin1String(">HMEAS"));
        const bool e = !h && up.contains(QLatin1String(">EMEAS"));
        ++i;
        if (!h && !e) continue;
        // A definition may go on over the lines that follow it, up to the
        // next line that begins with ">".
        QString text = up;
        while (i < n) {
            const QString next = base::trim_blanks(lines[static_cast<size_t>(i)]).toUpper();
            if (next.startsWith('>')) break;
            text += ' ' + next;
            ++i;
        }
        EdiMeasurement m;
        m.magnetic = h;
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
        out.measurements.push_back(m);
    }
    return -1;
}

// Marks the remote-reference magnetic definitions. An H definition whose id
// is numbered below the last one kept is remote; when that never happens,
// the position rule below decides.
void mark_remote(std::vector<EdiMeasurement>& ms) {
    QString kept;
    bool fired = false;
    for (size_t k = 0; k < ms.size(); ++k) {
        auto& m = ms[k];
        if (!m.magnetic) continue;
        if (k == 0) kept = m.id;  // the file's first definition keeps its own id
        if (base::val(kept) > base::val(m.id)) {
            m.remote = true;
            fired = true;
        } else {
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
    for (size_t k = 0; k < ms.size(); ++k)
        if (ms[k].chtype.startsWith('E')) last_e = static_cast<int>(k);
    for (size_t k = 0; k < ms.size(); ++k) {
        bool repeated = ms[k].chtype.startsWith(QLatin1String("RR"));
        for (size_t j = 0; j < k && !repeated; ++j) repeated = ms[j].chtype == ms[k].chtype;
        ms[k].remote = static_cast<int>(k) > last_e && repeated;
    }
}

int slot_for(const EdiMeasurement& m) {
    if (m.chtype == QLatin1String("HX")) return m.remote ? slot_remote_hx : slot_hx;
    if (m.chtype == QLatin1String("HY")) return m.remote ? slot_remote_hy : slot_hy;
    if (m.chtype == QLatin1String("HZ")) return slot_hz;
    if (m.chtype == QLatin1String("EX")) return slot_ex;
    if (m.chtype == QLatin1String("EY")) return slot_ey;
    return -1;
}

class Reader {
  public:
    Reader(const std::vector<QString>& lines, EdiMtFile& out, ImportProblem& problem)
        : lines_(lines), out_(out), problem_(problem) {}

    bool fail(int line, const QString& what) {
        problem_.line = line;
        problem_.what = what;
        return false;
    }

    // Next line (trimmed, upper case) into `line`, its number into `no`;
    // false at the end of the file.
    bool next(QString& line, int& no) {
        if (pos_ >= static_cast<int>(lines_.size())) return false;
        line = base::trim_blanks(lines_[static_cast<size_t>(pos_)]).toUpper();
        no = ++pos_;
        return true;
    }
    bool next_non_empty(QString& line, int& no) {
        while (next(line, no))
            if (!line.isEmpty()) return true;
        return false;
    }

    bool run(int first) {
        pos_ = first;
        int section_line = first;  // the ">=MTSECT" line, numbered from 1
        while (true) {
            EdiMtSection s;
            s.first_line = section_line;
            QString line;
            int no = 0;
            bool have_line = false;
            // Header lines up to the first line that begins with ">".
            while (next(line, no)) {
                if (line.startsWith('>')) {
                    have_line = true;
                    break;
                }
                if (!header_line(s, line, no)) return false;
            }
            if (!finish_header(s)) return false;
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
                have_line = next_non_empty(line, no);
            }
            s.end_line = ended ? no : static_cast<int>(lines_.size());
            if (s.nfreq < 1)
                return fail(s.first_line, QStringLiteral("the section has no NFREQ line"));
            if (!s.has_frequencies)
                return fail(s.first_line, QStringLiteral("the section has no >FREQ block"));
            out_.sections.push_back(std::move(s));
            if (!ended) return true;  // the file ends after a complete section
            if (line == QLatin1String(">END")) {
                out_.has_end = true;
                return true;
            }
            section_line = no;
        }
    }

  private:
    bool header_line(EdiMtSection& s, const QString& line, int no) {
        if (line.contains(QLatin1String("SECTID"))) {
            QString v = after_equals(line);
            if (v.startsWith('"')) {
                if (v.size() < 2)
                    return fail(no, QStringLiteral("the SECTID value ") + v +
                                        QStringLiteral(" is not valid"));
                v = v.mid(1, v.size() - 2);
            }
            s.sectid = base::round_half_even(base::val(v));
            s.has_sectid = true;
            return true;
        }
        if (line.contains(QLatin1String("NFREQ"))) {
            QString rest = after_equals(line);
            const double d = base::round_half_even(base::val(base::next_token(rest)));
            if (d < 1)
                return fail(no, QStringLiteral("NFREQ must be at least 1; the file gives ") +
                                    after_equals(line));
            if (d > edi_max_frequencies)
                return fail(no, QStringLiteral("NFREQ=") + after_equals(line) +
                                    QStringLiteral(" is more than the ") +
                                    QString::number(edi_max_frequencies) +
                                    QStringLiteral(" frequencies a section may hold"));
            s.nfreq = static_cast<int>(d);
            // A new count starts the section's values afresh.
            s.has_frequencies = false;
            s.frequencies.clear();
            for (auto& c : s.blocks)
                for (auto& b : c) b.clear();
            s.block_order = {};
            return true;
        }
        if (line.startsWith('H') || line.startsWith('E')) {
            if (++s.channel_lines > 7)
                return fail(no, QStringLiteral("the section names more than seven channels"));
            const QString ref = after_equals(line);
            for (size_t k = 0; k < out_.measurements.size(); ++k) {
                const auto& m = out_.measurements[k];
                if (m.id.isEmpty() || m.id != ref) continue;
                const int slot = slot_for(m);
                if (slot >= 0) s.slot_measurement[static_cast<size_t>(slot)] = static_cast<int>(k);
                break;
            }
        }
        return true;
    }

    bool finish_header(EdiMtSection& s) {
        if (s.channel_lines == 0) return true;
        const auto& ms = out_.measurements;
        const int hx = s.slot_measurement[slot_hx] >= 0 ? s.slot_measurement[slot_hx]
                                                        : s.slot_measurement[slot_remote_hx];
        if (hx >= 0) {
            s.has_orientation = true;
            s.orientation = ms[static_cast<size_t>(hx)].azm;
        }
        const int ex = s.slot_measurement[slot_ex];
        if (ex < 0)
            return fail(s.first_line,
                        QStringLiteral("the section's channels name no EX measurement"));
        s.map_x = ms[static_cast<size_t>(ex)].y;
        s.map_y = ms[static_cast<size_t>(ex)].x;
        s.elevation = ms[static_cast<size_t>(ex)].z;
        return true;
    }

    // Reads the section's n values of one block; the keyword line gives none.
    bool read_block(EdiMtSection& s, const BlockKey& key, const QString& keyword_line,
                    int keyword_no) {
        const QString name = block_name(keyword_line);
        if (s.nfreq < 1)
            return fail(keyword_no, QStringLiteral("the block ") + name +
                                        QStringLiteral(" comes before the section's NFREQ line"));
        const int n = s.nfreq;
        std::vector<float> values;
        values.reserve(static_cast<size_t>(n));
        QString line;
        int no = 0;
        while (static_cast<int>(values.size()) < n) {
            if (!next(line, no))
                return fail(keyword_no, QStringLiteral("the file ends inside the block ") + name +
                                            QStringLiteral(" after ") +
                                            QString::number(values.size()) +
                                            QStringLiteral(" of its ") + QString::number(n) +
                                            QStringLiteral(" values"));
            if (line.isEmpty()) continue;  // blank lines between values are passed over
            if (line.startsWith('>'))
                return fail(keyword_no,
                            QStringLiteral("the block ") + name + QStringLiteral(" holds ") +
                                QString::number(values.size()) +
                                QStringLiteral(" values where NFREQ gives ") + QString::number(n));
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
        for (float& v : values)
            if (v > kEmptyAbove) v = missing_value;
        auto c = static_cast<size_t>(key.component);
        auto k = static_cast<size_t>(key.kind);
        s.blocks[c][k] = std::move(values);
        s.block_order[c][k] = ++order_;
        return true;
    }

    const std::vector<QString>& lines_;
    EdiMtFile& out_;
    ImportProblem& problem_;
    int pos_ = 0;
    int order_ = 0;
};

float value_at(const std::vector<float>& block, int i) {
    return block.empty() ? missing_value : block[static_cast<size_t>(i)];
}

bool present(float v) { return v > survey_db::present_threshold_displays; }

}  // namespace

bool read_edi_mt(const QByteArray& bytes, EdiMtFile& out, ImportProblem& problem) {
    out = EdiMtFile{};
    problem = ImportProblem{};
    if (bytes.trimmed().isEmpty()) {
        problem.what = QStringLiteral("the file is empty");
        return false;
    }
    if (bytes.contains('\0')) {
        problem.what = QStringLiteral("the file is not a text file");
        return false;
    }
    const std::vector<QString> lines = split_lines(base::decode_text_bytes(bytes));
    out.line_count = static_cast<int>(lines.size());
    const int first = read_definitions(lines, out);
    if (first < 0) {
        problem.what = QStringLiteral("the file has no >=MTSECT section");
        return false;
    }
    mark_remote(out.measurements);
    Reader reader(lines, out, problem);
    return reader.run(first);
}

void fill_edi_component(const EdiMtSection& s, int c, survey_db::ReadingValues& r) {
    const int n = static_cast<int>(s.frequencies.size());
    r.resize(n);
    for (int i = 0; i < n; ++i) r.frequency(i) = s.frequencies[static_cast<size_t>(i)];
    const auto& b = s.blocks[static_cast<size_t>(c)];
    const auto& order = s.block_order[static_cast<size_t>(c)];
    const bool has_z = !b[block_zr].empty() && !b[block_zi].empty();
    for (int i = 0; i < n; ++i) {
        const double f = r.frequency(i);
        const float zr = value_at(b[block_zr], i);
        const float zi = value_at(b[block_zi], i);
        const float var = value_at(b[block_var], i);
        const bool z_ok = has_z && present(zr) && present(zi);
        const double z2 = z_ok ? double(zr) * zr + double(zi) * zi : 0.0;
        const double zabs = std::sqrt(z2);
        const bool var_ok = !b[block_var].empty() && present(var) && var >= 0.0f;

        float rho = missing_value, rho_err = 0.0f;
        if (!b[block_rho].empty()) {
            rho = b[block_rho][static_cast<size_t>(i)];
            if (!b[block_rho_err].empty() && present(b[block_rho_err][static_cast<size_t>(i)]))
                rho_err = b[block_rho_err][static_cast<size_t>(i)];
        } else if (z_ok) {
            // Field units (mV/km per nT): rho_a = 0.2 |Z|^2 / f.
            rho = static_cast<float>(0.2 * z2 / f);
            if (var_ok) rho_err = static_cast<float>(0.4 * zabs * std::sqrt(double(var)) / f);
        }

        float phs = missing_value, phs_err = 0.0f;
        if (!b[block_phs].empty()) {
            phs = b[block_phs][static_cast<size_t>(i)];
            if (!b[block_phs_err].empty() && present(b[block_phs_err][static_cast<size_t>(i)]))
                phs_err = b[block_phs_err][static_cast<size_t>(i)];
        } else if (z_ok && zabs > 0.0) {
            double re = zr;
            double deg = base::arctan2(double(zi), re) * 57.29577951;
            if (deg < -90.0) deg += 360.0;
            phs = static_cast<float>(deg);
            if (var_ok) phs_err = static_cast<float>(57.29577951 * std::sqrt(double(var)) / zabs);
        }

        // Fields 11 and 12: the variance, or the file's error of the
        // resistivity (phase), whichever block came later.
        auto later = [&](int err_kind) {
            const int ov = order[block_var], oe = order[static_cast<size_t>(err_kind)];
            if (ov == 0 && oe == 0) return missing_value;
            return ov > oe ? var : value_at(b[static_cast<size_t>(err_kind)], i);
        };

        r.value(i, 1) = rho;
        r.value(i, 2) = phs;
        r.value(i, 3) = rho_err;
        r.value(i, 4) = phs_err;
        for (int k = 5; k <= 8; ++k) r.value(i, k) = r.value(i, k - 4);
        r.value(i, 9) = zr;
        r.value(i, 10) = zi;
        r.value(i, 11) = later(block_rho_err);
        r.value(i, 12) = later(block_phs_err);
        r.value(i, 13) = 0.0f;
        for (int k = 14; k <= 18; ++k) r.value(i, k) = r.value(i, k - 5);
        r.value(i, 19) = 0.0f;
        r.value(i, 20) = 0.0f;
        r.flag(i, 1) = rho > 0.0f ? 1 : 0;
        r.flag(i, 2) = phs > -1e30f ? 1 : 0;
    }
}

namespace {

void show_progress(int percent, int& last) {
    if (percent == last) return;
    last = percent;
    if (import_progress) import_progress(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

ImportReport import_edi_mt_file(int mode, const QString& path, FileHeader& h, int& ierr) {
    ierr = -1;
    ImportReport report;
    report.file = base::file_name_from_path(path);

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
    if (h.StationSpacing > 0.0f)
        h.DipoleLength = h.StationSpacing;
    else
        h.StationSpacing = 100.0f;
    h.Filter = QStringLiteral("EMIRes");
    h.Orientation = 0.0f;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse({0, QStringLiteral("the file cannot be opened: ") + file.errorString(), {}});
    const QByteArray bytes = file.readAll();
    file.close();

    EdiMtFile edi;
    ImportProblem problem;
    if (!read_edi_mt(bytes, edi, problem)) return refuse(problem);
    report.blocks_read = static_cast<int>(edi.sections.size());

    const bool station_from_name = file_name_decode_rules[row_station].use_file_name;
    // The file's row carries the orientation of its first section that
    // gives one.
    for (const auto& s : edi.sections)
        if (s.has_orientation) {
            h.Orientation = s.orientation;
            break;
        }

    int last_percent = -1;
    const int total_lines = std::max(1, edi.line_count);
    survey_db::StationLocation loc;

    if (mode < 1) {
        for (const auto& s : edi.sections) {
            if (use_sectid_as_station && s.has_sectid) h.Station = s.sectid;
            show_progress(static_cast<int>(std::int64_t(s.end_line) * 100 / total_lines),
                          last_percent);
        }
        ierr = 0;
        return report;
    }

    int status = 0;
    survey_db::store_header_block(h, status);
    if (status < 0) {
        report.failed = true;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    // The groups are listed once the whole file is stored.
    std::vector<FileHeader> stored;
    for (const auto& s : edi.sections) {
        if (use_sectid_as_station && s.has_sectid) h.Station = s.sectid;
        loc.MapX = s.map_x;
        loc.MapY = s.map_y;
        loc.Elevation = s.elevation;
        QString error;
        if (survey_db::find_or_add_station(2, line_is_local_east, h.LineNumber, h.Station, loc,
                                           &error) < 0) {
            survey_db::abandon_file_store();
            return refuse(
                {s.first_line, QStringLiteral("the station could not be stored: ") + error, {}});
        }
        survey_db::ReadingValues r;
        for (int c = 0; c < 4; ++c) {
            fill_edi_component(s, c, r);
            survey_db::store_readings_data(h, r, QLatin1String(survey_db::tensor_data_types[c]),
                                           loc, status);
            if (status < 0) break;
        }
        if (status < 0) break;
        ++report.blocks_stored;
        stored.push_back(h);
        h.EventNumber += 1;
        if (!use_sectid_as_station && !station_from_name) h.Station += h.StationSpacing;
        show_progress(static_cast<int>(std::int64_t(s.end_line) * 100 / total_lines), last_percent);
    }
    survey_db::finish_file_store(status);
    if (status < 0) {
        // The file's transaction is undone; the store says what failed.
        report.failed = true;
        report.blocks_stored = 0;
        report.add(0, survey_db::file_store_failure(),
                   QStringLiteral("Nothing of this file was stored."));
        return report;
    }
    for (const auto& g : stored) add_reading_group(g, component_tensor);
    ierr = 0;
    return report;
}

}  // namespace importer
