// The use flags of a reference type's frequency list, as the frequency
// selection dialog reads and writes them: no window involved.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace reduction {

// One ReadingsFrequencyTable row being edited.
struct FrequencySelection {
    int row_id = 0;                  // the row's ID
    int count = 0;                   // NumFrequencies
    std::vector<float> frequencies;  // ascending, Hz
    std::vector<int32_t> use_flags;  // 1 use, 0 do not use (other values shown as not used)
    QByteArray freq_blob;            // the blobs as read, written back at their length
    QByteArray mask_blob;
};

// The first row of `reference_type`; empty when there is none. Throws
// survey_db::DbError on a failure of the engine or on a blob too short for
// the row's count.
std::optional<FrequencySelection> read_frequency_selection(int reference_type);

// Writes the frequencies and use flags back into the row: each blob keeps
// the length it had, its first 4n bytes replaced. Throws survey_db::DbError.
void write_frequency_selection(const FrequencySelection& selection);

}  // namespace reduction
