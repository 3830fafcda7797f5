// The text of "Pelorin.prf": fields, reading, writing and the recent-file
// list. No window is needed here.

#include "base/preferences_file.h"

#include "base/number_format.h"
#include "base/text_helpers.h"

namespace base {

namespace {

// A group's position here is its index in UserPreferences::plot_ranges and its place in the
// written file, so reordering the rows moves values between groups. Rows with two limits leave the
// other key pointers null, which is why loops over the keys stop at limit_count.
const PlotRangeKeys kGroups[kPlotRangeGroups] = {
    {"Auto-scale Spectral Resistivity",
     4,
     {"Min Real Resistivity", "Max Real Resistivity", "Min Imag Resistivity",
      "Max Imag Resistivity"},
     0,
     {0, 0, 0, 0}},
    {"Auto-scale Spectral E-Field",
     4,
     {"Min Real E-Field", "Max Real E-Field", "Min Imag E-Field", "Max Imag E-Field"},
     0,
     {0, 0, 0, 0}},
    {"Auto-scale Spectral H-Field",
     4,
     {"Min Real H-Field", "Max Real H-Field", "Min Imag H-Field", "Max Imag H-Field"},
     0,
     {0, 0, 0, 0}},
    {"Auto-scale Phase", 2, {"Min Phase", "Max Phase"}, 1, {0, 50}},
    {"Auto-scale Cagniard", 2, {"Min Cagniard", "Max Cagniard"}, 0, {0, 0}},
    {"Auto-scale E-Phase", 2, {"Min E-Phase", "Max E-Phase"}, 1, {0, 50}},
    {"Auto-scale H-Phase", 2, {"Min H-Phase", "Max H-Phase"}, 1, {0, 50}},
    {"Auto-scale E-Mag", 2, {"Min E-Mag", "Max E-Mag"}, 0, {0, 0}},
    {"Auto-scale H-Mag", 2, {"Min H-Mag", "Max H-Mag"}, 0, {0, 0}},
};

const char* const kSpectralPlot = "Spectral Plot";
// The odd capitals are part of the key: the search is case-sensitive, so respelling it would make
// the reader pass over the line in existing files.
const char* const kPlotEPhase = "Plot E-PHase";
const char* const kPlotHPhase = "Plot H-PHase";
const QString kHeader = QStringLiteral("Pelorin user preferences");

// The text after the first colon, trimmed; the whole field when it has none.
QString after_colon(const QString& field) {
    const qsizetype colon = field.indexOf(u':');
    // Only the first colon splits, so "File 1: C:\data\a.dat" keeps the colon of its drive letter.
    return trim_blanks(colon < 0 ? field : field.mid(colon + 1));
}

float number_after_colon(const QString& field) {
    const qsizetype colon = field.indexOf(u':');
    return colon < 0 ? 0.0f : val_single(field.mid(colon + 1));
}

// Searches the whole field, key included, which works because no key contains "yes"; a field
// without the word counts as off.
std::int32_t yes_switch(const QString& field) {
    return field.toUpper().contains(QStringLiteral("YES")) ? 1 : 0;
}

// Only 1 is written as "yes"; any other value, even a nonzero one, reads back as 0.
QString yes_no(std::int32_t v) { return v == 1 ? QStringLiteral("yes") : QStringLiteral("no"); }

}  // namespace

// The index is not checked: it must lie in 0 to kPlotRangeGroups - 1.
const PlotRangeKeys& plot_range_keys(int group) { return kGroups[group]; }

std::vector<QString> preference_fields(const QByteArray& bytes) {
    QByteArray data = bytes;
    // A byte order mark left in place could end up in the first field, which parse_preferences
    // compares with the header.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    const QString text = decode_text_bytes(data);
    std::vector<QString> fields;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // A final line end adds no field, but an empty line between others gives an empty one:
    // "a\r\n\r\nb\r\n" yields "a", "" and "b". parse_preferences needs those empty fields to find
    // the end of the recent files.
    while (i < n) {
        qsizetype end = i;
        while (end < n && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QString line = text.mid(i, end - i);
        // The line ends at LF, CR LF or a lone CR.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        i = end + 1;

        qsizetype p = 0;
        while (p < line.size() && line[p] == u' ') ++p;
        if (p < line.size() && line[p] == u'"') {
            // Text after the closing quote is dropped; without a closing quote the field runs to
            // the end of the line.
            const qsizetype close = line.indexOf(u'"', p + 1);
            fields.push_back(close < 0 ? line.mid(p + 1) : line.mid(p + 1, close - p - 1));
        } else {
            fields.push_back(line.mid(p));
        }
    }
    return fields;
}

void set_default_preferences(UserPreferences& prefs) {
    for (QString& f : prefs.recent_files) f.clear();
    prefs.opening_picture.clear();
    for (int g = 0; g < kPlotRangeGroups; ++g) {
        prefs.plot_ranges[g].auto_scale = kGroups[g].default_switch;
        for (int k = 0; k < 4; ++k) prefs.plot_ranges[g].limits[k] = kGroups[g].default_limits[k];
    }
    prefs.spectral_plot = 0;
    prefs.plot_e_phase = 0;
    prefs.plot_h_phase = 0;
}

bool parse_preferences(const std::vector<QString>& fields, UserPreferences& prefs) {
    std::size_t next = 0;
    auto read = [&](QString& out) {
        if (next >= fields.size()) return false;
        out = fields[next++];
        return true;
    };
    QString field;
    if (!read(field) || trim_blanks(field) != kHeader) return false;
    // The result is ignored because a file holding just the header is valid: the later reads then
    // fail at once and the values passed in stay.
    read(field);  // the empty second line

    // Work goes on in a copy that starts from the caller's values, so a key absent from the file
    // keeps its default.
    UserPreferences p = prefs;
    for (int n = 1; n <= kRecentFileCount; ++n) {
        // A blank field ends the list and is consumed. "File 3: " is not blank, so an unused slot
        // doesn't end it. Entries are numbered by position, not by the digit in the text.
        if (!read(field) || trim_blanks(field).isEmpty()) break;
        p.recent_files[n] = after_colon(field);
    }

    while (read(field)) {
        auto has = [&](const char* key) { return field.contains(QLatin1String(key)); };
        // Tested first and left with continue, so a picture path that happens to contain another
        // key's text is not taken for that setting.
        if (has("Opening picture")) {
            p.opening_picture = after_colon(field);
            continue;
        }
        if (has("Form Width")) {
            p.preferred_width = number_after_colon(field);
            continue;
        }
        if (has("Form Height")) {
            p.preferred_height = number_after_colon(field);
            continue;
        }
        bool matched = false;
        for (int g = 0; g < kPlotRangeGroups && !matched; ++g) {
            // Keys match anywhere in the field, so none may be contained in another; "Auto-scale
            // Phase" is not found in "Auto-scale E-Phase" because of the "E-".
            if (has(kGroups[g].auto_scale)) {
                p.plot_ranges[g].auto_scale = yes_switch(field);
                matched = true;
                break;
            }
            for (int k = 0; k < kGroups[g].limit_count; ++k) {
                if (has(kGroups[g].limits[k])) {
                    p.plot_ranges[g].limits[k] = number_after_colon(field);
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        // A field that matches none of these keys either is skipped without an error, so blank and
        // unknown lines do no harm.
        if (has(kSpectralPlot))
            p.spectral_plot = yes_switch(field);
        else if (has(kPlotEPhase))
            p.plot_e_phase = yes_switch(field);
        else if (has(kPlotHPhase))
            p.plot_h_phase = yes_switch(field);
    }
    prefs = p;
    return true;
}

namespace {

// The lines every preferences file begins with: the header, the recent files
// and the opening picture, each ended by CR LF.
QString head_lines(const UserPreferences& prefs) {
    QString out;
    auto line = [&](const QString& s) { out += s + QStringLiteral("\r\n"); };
    line(kHeader);
    line(QString());
    // All six lines are written even when empty, which keeps each entry at its position for the
    // reader.
    for (int n = 1; n <= kRecentFileCount; ++n)
        line(QStringLiteral("File %1: ").arg(n) + trim_blanks(prefs.recent_files[n]));
    line(QString());
    line(QStringLiteral("Opening picture: ") + trim_blanks(prefs.opening_picture));
    line(QString());
    return out;
}

}  // namespace

// The head gives 11 lines, the window size 2, the three four-limit groups 15, the six two-limit
// groups 18 and the last switches 3: 49 in all.
QByteArray format_preferences(const UserPreferences& prefs) {
    QString out = head_lines(prefs);
    auto line = [&](const QString& s) { out += s + QStringLiteral("\r\n"); };
    line(QStringLiteral("Form Width : ") +
         format_number(prefs.preferred_width, QStringLiteral("0")));
    line(QStringLiteral("Form Height : ") +
         format_number(prefs.preferred_height, QStringLiteral("0")));
    for (int g = 0; g < kPlotRangeGroups; ++g) {
        line(QLatin1String(kGroups[g].auto_scale) + QStringLiteral(" : ") +
             yes_no(prefs.plot_ranges[g].auto_scale));
        for (int k = 0; k < kGroups[g].limit_count; ++k)
            line(QLatin1String(kGroups[g].limits[k]) + QStringLiteral(" : ") +
                 str_number(prefs.plot_ranges[g].limits[k]));
    }
    line(QLatin1String(kSpectralPlot) + QStringLiteral(" : ") + yes_no(prefs.spectral_plot));
    line(QLatin1String(kPlotEPhase) + QStringLiteral(" : ") + yes_no(prefs.plot_e_phase));
    line(QLatin1String(kPlotHPhase) + QStringLiteral(" : ") + yes_no(prefs.plot_h_phase));
    return out.toUtf8();
}

QByteArray default_preferences_file() {
    QString out = head_lines(UserPreferences{});
    auto line = [&](const QString& s) { out += s + QStringLiteral("\r\n"); };
    // Neither this line nor the "Plot Skipped Records" one holds a key that parse_preferences
    // looks for, so reading this file leaves the plot settings at the caller's values.
    line(QStringLiteral("Output Value: Mean"));
    line(QString());
    line(QStringLiteral("Plot Skipped Records : yes"));
    return out.toUtf8();
}

void push_recent_file(UserPreferences& prefs, const QString& path) {
    const QString key = trim_blanks(path).toUpper();
    int match = 0;
    for (int k = 1; k <= kRecentFileCount; ++k) {
        if (trim_blanks(prefs.recent_files[k]).toUpper() == key) {
            match = k;
            break;
        }
    }
    // Already on top: the stored spelling stays, even if the new path differs in case.
    if (match == 1) return;
    // With A B C D E F, pushing D shifts from slot 4 and gives D A B C E F; pushing G shifts from
    // slot 6 and gives G A B C D E.
    const int from = match > 0 ? match : kRecentFileCount;
    // Runs downwards so that each entry is copied before its slot is overwritten.
    for (int j = from; j >= 2; --j) prefs.recent_files[j] = prefs.recent_files[j - 1];
    prefs.recent_files[1] = path;
}

}  // namespace base
