// The survey of 1,000 stations the display and editing benchmarks share:
// 10 lines of 100 stations; per station 3 repeats of the 4 tensor
// components over 60 frequencies at one sample rate (32 Hz), their averages
// and merges, written straight into the tables in one transaction.
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_fixture.h"

namespace bench_survey {

inline constexpr int kLines = 10;
inline constexpr int kStationsPerLine = 100;
inline constexpr int kFrequencies = 60;
inline const char* const kComponents[] = {"ExHx", "ExHy", "EyHx", "EyHy"};

inline QString line_text(int line) { return QString::number(1000 + 100 * line) + QLatin1Char('N'); }

inline survey_db::ReadingValues curve(const std::vector<float>& f, int line, int station,
                                      double scale) {
    survey_db::ReadingValues v = bench_fixture::blank_values(f);
    for (int k = 0; k < kFrequencies; ++k) {
        v.value(k, 1) =
            static_cast<float>(scale * (100.0 + line * 10 + station) * std::pow(10.0, 0.02 * k));
        v.value(k, 2) = static_cast<float>(60.0 - 0.5 * k);
    }
    return v;
}

// Makes the survey file at `path` (left closed).
inline void build_survey(const QString& path) {
    std::vector<float> f;
    for (int k = 0; k < kFrequencies; ++k)
        f.push_back(static_cast<float>(std::pow(10.0, 3.0 - k * 0.1)));
    // The loop above makes them from 1000 Hz downwards; after sorting, index 0 is the lowest
    // frequency.
    std::sort(f.begin(), f.end());
    std::vector<double> stations;
    for (int s = 0; s < kStationsPerLine; ++s) stations.push_back(100.0 + 50.0 * s);
    std::vector<survey_db::StationLocation> locations;
    // Fills locations, which add_rows reads by index, so it has to run before add_rows.
    auto add_stations = [&] {
        for (int line = 0; line < kLines; ++line) {
            const auto added = bench_fixture::add_line_stations(line_text(line), stations);
            locations.insert(locations.end(), added.begin(), added.end());
        }
    };
    auto add_rows = [&] {
        int file_id = 1;
        for (int line = 0; line < kLines; ++line)
            for (int s = 0; s < kStationsPerLine; ++s) {
                bench_fixture::RowPlace at;
                at.location = locations[static_cast<size_t>(line * kStationsPerLine + s)];
                at.line = line_text(line);
                at.station = stations[static_cast<size_t>(s)];
                for (const char* comp : kComponents) {
                    at.component = QLatin1String(comp);
                    // The three repeats take ids file_id to file_id + 2 and scales 1.00, 1.05 and
                    // 1.10. The four components of a station share these ids.
                    for (int event = 1; event <= 3; ++event)
                        bench_fixture::insert_reading(at, file_id + event - 1, event, 0, 32.0f,
                                                      curve(f, line, s, 0.95 + 0.05 * event));
                    // The average and the merged row belong to no single file, hence id -1 and
                    // event 0. They bring a station to 4 * (3 + 2) = 20 rows, 20,000 in all.
                    bench_fixture::insert_reading(at, -1, 0, 1, 32.0f, curve(f, line, s, 1.0));
                    bench_fixture::insert_reading(at, -1, 0, 2, 0.0f, curve(f, line, s, 1.0));
                }
                file_id += 3;
            }
    };
    bench_fixture::write_survey(path, f, line_text(0), add_stations, add_rows);
}

}  // namespace bench_survey
