// The survey of 1,000 stations the display and editing benchmarks share:
// 10 lines of 100 stations; per station 3 repeats of the 4 tensor
// components over 60 frequencies at one sample rate (32 Hz), their averages
// and merges, written straight into the tables in one transaction (the
// import and the reduction are not what is measured).
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "survey_db/database_file.h"
#include "survey_db/reading_rows.h"
#include "survey_db/reading_store.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace bench_survey {

inline constexpr int kLines = 10;
inline constexpr int kStationsPerLine = 100;
inline constexpr int kFrequencies = 60;
inline const char* const kComponents[] = {"ExHx", "ExHy", "EyHx", "EyHy"};

inline QString line_text(int line) { return QString::number(1000 + 100 * line) + QLatin1Char('N'); }

inline survey_db::ReadingValues curve(const std::vector<float>& f, int line, int station,
                                      double scale) {
    survey_db::ReadingValues v;
    v.resize(kFrequencies);
    for (int k = 0; k < kFrequencies; ++k) {
        v.frequency(k) = f[static_cast<size_t>(k)];
        for (int field = 1; field <= 20; ++field) v.value(k, field) = 1.0f;
        v.value(k, 1) =
            static_cast<float>(scale * (100.0 + line * 10 + station) * std::pow(10.0, 0.02 * k));
        v.value(k, 2) = static_cast<float>(60.0 - 0.5 * k);
        v.flag(k, 1) = v.flag(k, 2) = 1;
    }
    return v;
}

// Makes the survey file at `path` (left closed).
inline void build_survey(const QString& path) {
    int status = 0;
    survey_db::create_database(path, status);
    auto& db = survey_db::survey_database;
    db.open(path);
    db.exec("PRAGMA synchronous=OFF");
    std::vector<float> f;
    for (int k = 0; k < kFrequencies; ++k)
        f.push_back(static_cast<float>(std::pow(10.0, 3.0 - k * 0.1)));
    std::sort(f.begin(), f.end());
    survey_db::add_frequency_list(0, 0.0f, kFrequencies, f.data());
    // The stations first: their look-up keeps a transaction of its own.
    std::vector<survey_db::StationLocation> locations;
    for (int line = 0; line < kLines; ++line)
        for (int s = 0; s < kStationsPerLine; ++s) {
            survey_db::StationLocation loc;
            survey_db::find_or_add_station(1, 0, line_text(line), 100.0 + 50.0 * s, loc);
            locations.push_back(loc);
        }
    db.exec("BEGIN");
    {
        auto header = db.prepare(
            "INSERT INTO FileTable (SurveyFile, LineNumber, Station, EventNumber, ReferenceType, "
            "ReductionType, SampleRate, DipoleLength) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        header.bind_all(QStringLiteral("bench.edi"), line_text(0), 0.0, 1, 0, 0, 32.0f, 50.0f);
        header.run();
    }
    int file_id = 1;
    for (int line = 0; line < kLines; ++line)
        for (int s = 0; s < kStationsPerLine; ++s) {
            const survey_db::StationLocation& loc =
                locations[static_cast<size_t>(line * kStationsPerLine + s)];
            const double station = 100.0 + 50.0 * s;
            auto row = [&](int file, int event, int reduction, float rate, const char* comp,
                           double scale) {
                survey_db::ReadingRow r;
                r.FileID = file;
                r.StationID = loc.StationID;
                r.LocationID = loc.LocationID;
                r.LineNumber = line_text(line);
                r.Station = station;
                r.EventNumber = event;
                r.ReductionType = reduction;
                r.DataType = QLatin1String(comp);
                r.DipoleLength = 50.0f;
                r.SampleRate = rate;
                r.values = curve(f, line, s, scale);
                survey_db::insert_reading_row(r);
            };
            for (const char* comp : kComponents) {
                for (int event = 1; event <= 3; ++event)
                    row(file_id + event - 1, event, 0, 32.0f, comp, 0.95 + 0.05 * event);
                row(-1, 0, 1, 32.0f, comp, 1.0);
                row(-1, 0, 2, 0.0f, comp, 1.0);
            }
            file_id += 3;
        }
    db.exec("COMMIT");
    db.close();
}

}  // namespace bench_survey
