/*
 * Reads the lists behind the output choices from the shared survey database (lines, dipole
 * lengths, stations, frequency selections) and turns values and names into text fit for use. The
 * two survey-wide lists catch DbError and hand its description back through `error`, while the
 * station queries let it reach their caller. The database must already be open when a query is
 * prepared.
 */
#include "output/line_output.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/text_helpers.h"
#include "reduction/frequency_selection.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

namespace output {

using survey_db::DbError;

QStringList survey_output_lines(QString& error) {
    QStringList lines;
    try {
        auto q = survey_db::survey_database.prepare(
            "SELECT DISTINCT LineNumber FROM FileTable ORDER BY LineNumber");
        while (q.step())
            if (!q.is_null(0)) lines << base::trim_blanks(q.get_text(0));
    } catch (const DbError& e) {
        // Rows gathered before the failure are dropped. `error` is written only here, so an empty
        // list with `error` untouched means no line was found.
        error = e.description();
        return {};
    }
    // DISTINCT compares the untrimmed text, so "L1" and "L1 " both arrive and become equal only
    // after trimming.
    lines.removeDuplicates();
    // Names differing only in case stay separate entries; the case-sensitive tie-break gives them
    // a fixed order.
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return lines;
}

QStringList survey_output_dipoles(QString& error) {
    QStringList dipoles;
    try {
        auto q = survey_db::survey_database.prepare(
            "SELECT DISTINCT DipoleLength FROM FileTable WHERE DipoleLength IS NOT NULL "
            "ORDER BY DipoleLength");
        while (q.step()) dipoles << dipole_text(static_cast<float>(q.get_double(0)));
    } catch (const DbError& e) {
        error = e.description();
        return {};
    }
    // Distinct stored doubles can narrow to one float and so to one text: 10 and 10.00000001 both
    // give "10".
    dipoles.removeDuplicates();
    return dipoles;
}

// Without a precision, to_chars writes the fewest digits that read back as the same float, never
// an exponent: 50.0f gives "50", 0.1f gives "0.1".
QString dipole_text(float value) {
    std::array<char, 48> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

QString path_part_fault(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("the name is empty");
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')))
        return QStringLiteral("the name holds a folder separator");
    // Two dots are refused anywhere, even in "a..b"; a single dot only as the whole name.
    if (text.contains(QLatin1String("..")) || text == QLatin1String("."))
        return QStringLiteral("the name leads out of the folder");
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the name holds a control character");
    return {};
}

std::vector<double> file_table_stations(const QString& line, int reference_type) {
    auto q = survey_db::survey_database.prepare(
        "SELECT DISTINCT Station FROM FileTable WHERE LineNumber = ? AND ReferenceType = ? "
        "AND Station IS NOT NULL ORDER BY Station");
    q.bind_all(line, reference_type);
    std::vector<double> stations;
    while (q.step()) stations.push_back(q.get_double(0));
    return stations;
}

std::vector<double> reading_stations(const QString& line, int reference_type, float dipole_length) {
    auto q = survey_db::survey_database.prepare(
        "SELECT DISTINCT Station FROM ReadingsDataTable WHERE LineNumber = ? AND ReferenceType = ? "
        "AND DipoleLength = ? AND Station IS NOT NULL ORDER BY Station");
    q.bind_all(line, reference_type, dipole_length);
    std::vector<double> stations;
    while (q.step()) stations.push_back(q.get_double(0));
    return stations;
}

reduction::MasterFrequencyList frequency_list_of(int reference_type) {
    reduction::MasterFrequencyList list;
    if (auto row = reduction::read_frequency_selection(reference_type)) {
        list.frequencies = std::move(row->frequencies);
        list.use_flags = std::move(row->use_flags);
        // The shorter list sets the count, so each index below it is valid in both: 5 frequencies
        // with 4 flags give 4.
        list.count = static_cast<int32_t>(std::min(list.frequencies.size(), list.use_flags.size()));
    }
    return list;
}

}  // namespace output
