#include "survey_db/reduced_gaps.h"

#include <QStringList>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>

#include "survey_db/state.h"

namespace survey_db {

namespace {

// The bit of the file header's user version that marks a pending reduction.
constexpr int kReductionPendingBit = 1;

// A group by the identifiers the reduction looks its records up with.
using GroupKey = std::tuple<int, int, QString, float, float>;  // station, ref, type, rate, dipole
using StationKey = std::tuple<int, int, QString, float>;       // station, ref, type, dipole

struct Where {
    QString line;
    double station = 0.0;
};

struct GroupSeen {
    Where where;
    bool raw = false;
    bool raw_in_use = false;
    bool computed_average = false;
};

struct StationSeen {
    Where where;
    bool average = false;
    bool average_in_use = false;
    bool computed_merge = false;
};

ReadingKind kind_of(const Where& w, int reference_type, float sample_rate, const QString& type,
                    float dipole, int reduction_type) {
    return {w.line, w.station, reference_type, sample_rate, type, dipole, reduction_type};
}

int user_version() {
    Statement st = survey_database.prepare("PRAGMA user_version");
    return st.step() ? st.get_int(0) : 0;
}

QString counted(std::size_t n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

ReducedGaps find_reduced_gaps() {
    // One pass over the table; the groups and stations are sorted out here
    // rather than by a query per kind, each of which would read it whole.
    std::map<GroupKey, GroupSeen> groups;
    std::map<StationKey, StationSeen> stations;
    Statement st = survey_database.prepare(
        "SELECT StationID, ReferenceType, DataType, SampleRate, DipoleLength, ReductionType, "
        "FileID, UseReading, LineNumber, Station FROM ReadingsDataTable");
    while (st.step()) {
        const int reduction_type = st.get_int(5);
        if (reduction_type < 0 || reduction_type > 2) continue;
        const int station_id = st.get_int(0);
        const int reference_type = st.get_int(1);
        const QString type = st.get_text(2);
        const auto rate = static_cast<float>(st.get_double(3));
        const auto dipole = static_cast<float>(st.get_double(4));
        const std::int64_t file_id = st.get_int64(6);
        const bool in_use = st.get_int64(7) != 0;
        const auto where = [&st] { return Where{st.get_text(8), st.get_double(9)}; };
        if (reduction_type == 0 || (reduction_type == 1 && file_id < 0)) {
            auto [it, added] = groups.try_emplace({station_id, reference_type, type, rate, dipole});
            if (added) it->second.where = where();
            if (reduction_type == 0) {
                if (file_id > 0) it->second.raw = true;
                if (file_id > 0 && in_use) it->second.raw_in_use = true;
            } else {
                it->second.computed_average = true;
            }
        }
        if (reduction_type == 0) continue;
        auto [it, added] = stations.try_emplace({station_id, reference_type, type, dipole});
        if (added) it->second.where = where();
        if (reduction_type == 1) {
            it->second.average = true;
            if (in_use) it->second.average_in_use = true;
        } else if (file_id < 0) {
            it->second.computed_merge = true;
        }
    }
    ReducedGaps gaps;
    for (const auto& [key, g] : groups) {
        const auto& [id, ref, type, rate, dipole] = key;
        if (g.raw_in_use && !g.computed_average)
            gaps.groups_without_average.push_back(kind_of(g.where, ref, rate, type, dipole, 0));
        if (g.computed_average && !g.raw)
            gaps.averages_without_readings.push_back(kind_of(g.where, ref, rate, type, dipole, 1));
    }
    for (const auto& [key, s] : stations) {
        const auto& [id, ref, type, dipole] = key;
        if (s.computed_merge && !s.average)
            gaps.merges_without_averages.push_back(kind_of(s.where, ref, 0.0f, type, dipole, 2));
        if (s.average_in_use && !s.computed_merge)
            gaps.stations_without_merge.push_back(kind_of(s.where, ref, 0.0f, type, dipole, 2));
    }
    return gaps;
}

bool reduction_pending() { return (user_version() & kReductionPendingBit) != 0; }

void set_reduction_pending(bool pending) {
    const int now = user_version();
    const int wanted = pending ? (now | kReductionPendingBit) : (now & ~kReductionPendingBit);
    if (wanted == now) return;
    // A pragma takes no bound value; the number is the program's own.
    survey_database.exec("PRAGMA user_version = " + std::to_string(wanted));
}

QString reduced_gaps_message(const ReducedGaps& gaps, bool pending) {
    if (gaps.empty() && !pending) return {};
    QString text = QStringLiteral("The averaged and merged data of this survey are not up to date");
    text += pending ? QStringLiteral(
                          ": an import into it was cut short before its readings were all "
                          "averaged and merged.")
                    : QStringLiteral(".");
    QStringList found;
    if (const auto n = gaps.groups_without_average.size())
        found << counted(n, "group of readings has no average", "groups of readings have no average");
    if (const auto n = gaps.averages_without_readings.size())
        found << counted(n, "average is left without any reading",
                         "averages are left without any reading");
    if (const auto n = gaps.merges_without_averages.size())
        found << counted(n, "merged sounding is left without any average",
                         "merged soundings are left without any average");
    if (const auto n = gaps.stations_without_merge.size())
        found << counted(n, "station with averages has no merged sounding",
                         "stations with averages have no merged sounding");
    if (!found.isEmpty()) text += QStringLiteral("\n") + found.join(QLatin1Char('\n'));
    text += QStringLiteral(
        "\n\nImport the files again, or choose Database > Recalculate > Merged Data, to bring "
        "them up to date.");
    return text;
}

QString reduced_records_notice() {
    try {
        return reduced_gaps_message(find_reduced_gaps(), reduction_pending());
    } catch (const DbError& e) {
        return QStringLiteral("An error occurred while checking the averaged and merged data: ") +
               e.description();
    }
}

}  // namespace survey_db
