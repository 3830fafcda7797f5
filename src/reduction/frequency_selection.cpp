/*
 * Loads one reference type's frequency row into editable vectors and writes them back by row ID.
 * The raw blobs travel with the vectors, so that a write can keep whatever bytes follow the first
 * 4 * count.
 */
#include "reduction/frequency_selection.h"

#include <algorithm>

#include "survey_db/reading_values.h"
#include "survey_db/state.h"

namespace reduction {

using survey_db::DbError;

std::optional<FrequencySelection> read_frequency_selection(int reference_type) {
    // Read for every group the reduction averages: prepared once.
    auto q = survey_db::survey_database.cached(
        "SELECT ID, NumFrequencies, FreqBinary, MaskBinary FROM ReadingsFrequencyTable "
        "WHERE ReferenceType = ? ORDER BY ID LIMIT 1");
    q->bind_all(reference_type);
    if (!q->step()) return std::nullopt;
    FrequencySelection s;
    s.row_id = q->get_int(0);
    s.count = std::max(0, q->get_int(1));
    s.freq_blob = q->get_blob(2);
    s.mask_blob = q->get_blob(3);
    QString why;
    // Either blob failing to unpack fails the whole read, with the reason in the message.
    if (!survey_db::unpack_floats(s.freq_blob, s.count, s.frequencies, &why) ||
        !survey_db::unpack_int32s(s.mask_blob, s.count, s.use_flags, &why))
        throw DbError(QStringLiteral("frequency list of reference type %1: %2")
                          .arg(reference_type)
                          .arg(why)
                          .toStdString(),
                      0);
    return s;
}

void write_frequency_selection(const FrequencySelection& s) {
    // Both vectors must still hold at least n entries, as the packing reads n from each.
    const int n = s.count;
    // Copies, so the caller's selection stays unchanged. With n = 3 and a 16-byte blob, 12 bytes
    // are replaced and the last 4 stay.
    QByteArray freq = s.freq_blob;
    QByteArray mask = s.mask_blob;
    const QByteArray new_freq = survey_db::pack_floats(s.frequencies.data(), n);
    const QByteArray new_mask = survey_db::pack_int32s(s.use_flags.data(), n);
    // The blobs were checked to hold 4n bytes when they were read.
    std::copy_n(new_freq.constData(), 4 * n, freq.data());
    std::copy_n(new_mask.constData(), 4 * n, mask.data());
    survey_db::Statement u = survey_db::survey_database.prepare(
        "UPDATE ReadingsFrequencyTable SET FreqBinary = ?, MaskBinary = ? WHERE ID = ?");
    u.bind_all(freq, mask, s.row_id);
    u.run();
}

}  // namespace reduction
