// A fresh survey file for a test, opened as the program's survey.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "survey_db/reading_values.h"

namespace reduction_test {

// Creates `name` in the test's folder (replacing an earlier one) and opens
// it as survey_db::survey_database.
QString open_new_survey(const QString& name);

// Adds a ReadingsFrequencyTable row; `extra` bytes are appended to each
// blob beyond its closing zero byte. Returns its ID.
int add_frequency_row(int reference_type, const std::vector<float>& freqs,
                      const std::vector<int32_t>& flags, int extra = 0);

// The blobs of a frequency-table row.
QByteArray frequency_blob(int row_id, const char* column);

// One raw reading to store: its group and event, its use flags and values.
struct RawReading {
    QString line = QStringLiteral("1000N");
    double station = 100.0;
    int reference_type = 0;
    float sample_rate = 32.0f;
    QString data_type = QStringLiteral("ExHy");
    float dipole_length = 50.0f;
    int event = 1;
    int reduction_type = 0;  // 1 for an imported averaged record
    bool use_reading = true, use_resistivity = true, use_phase = true;
    survey_db::ReadingValues values;
};

// Stores the reading as an import would (file header, station, reading,
// all in one file store), then sets its use flags. Returns the row's ID.
int store_raw(const RawReading& r);

// The ID of the stored row of a key, or 0.
int row_id(int file_sign, int reduction_type, double station, float sample_rate,
           const QString& data_type = QStringLiteral("ExHy"), int reference_type = 0);

// The raw readings of the fixture survey in tests/data/reduction.
std::vector<RawReading> fixture_readings();

// Every ReadingsDataTable row as bytes, in ID order: for before/after checks.
std::vector<QByteArray> table_snapshot();

}  // namespace reduction_test
