// A fresh survey file for a test, opened as the program's survey.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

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

}  // namespace reduction_test
