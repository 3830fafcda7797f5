// The edits of stored readings that the main window makes (use flags,
// frequency mask, static-shift factor), written as one transaction per
// command, and the checked reading and packing of the mask blob.
//
// A command hands every row it changes to write_reading_edits at once:
// either all of them are written and their old values come back (for the
// undo stack), or nothing is written and the report says why. Callers
// recalculate and redraw only after a committed write.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace survey_db {

// ---- MaskBinary of ReadingsDataTable ---------------------------------------
// n pairs of 32-bit little-endian flags (resistivity, then phase; 1 use,
// 0 masked), followed by one zero byte: n x 8 + 1 bytes, n the row's
// NumFrequencies.

// The 2n flags of a blob, frequency by frequency. False (with `why`) when
// the blob is shorter than n x 8 bytes or n is negative; extra bytes are
// not read.
bool read_mask_blob(const QByteArray& blob, int n, std::vector<std::int32_t>& flags,
                    QString* why = nullptr);
// The blob of 2n flags: n x 8 + 1 bytes. Empty (with `why`) when `flags`
// does not hold exactly 2n values.
QByteArray pack_mask_blob(const std::vector<std::int32_t>& flags, int n, QString* why = nullptr);
// The mask bytes the undo keeps: the first n x 8 bytes of the blob. Empty
// (with `why`) when the blob is shorter or n is negative.
std::optional<QByteArray> mask_bytes_of(const QByteArray& blob, int n, QString* why = nullptr);
// Saved mask bytes back into flags: exactly n x 8 bytes expected.
bool flags_from_mask_bytes(const QByteArray& bytes, int n, std::vector<std::int32_t>& flags,
                           QString* why = nullptr);

// ---- Row edits ---------------------------------------------------------------

// New values for one ReadingsDataTable row; what is not given stays.
struct ReadingEdit {
    int reading_id = 0;
    std::optional<bool> use_reading, use_resistivity, use_phase;
    // The whole mask, 2 flags per frequency; it must match the row's
    // NumFrequencies at the time of the write.
    std::optional<std::vector<std::int32_t>> mask;
    std::optional<float> res_offset;

    bool changes_use_flags() const { return use_reading || use_resistivity || use_phase; }
};

// What a row held before the edit, and the keys the main window reselects by.
struct ReadingBefore {
    int reading_id = 0;
    bool found = false;  // false: the row was not in the table, nothing written for it
    int reduction_type = 0;
    int num_frequencies = 0;
    bool use_reading = false, use_resistivity = false, use_phase = false;
    QByteArray mask_bytes;  // the first n x 8 bytes of MaskBinary
    float res_offset = 0.0f;
    QString line;
    double station = 0.0;
    float sample_rate = 0.0f;
};

enum class MissingRow {
    Skip,  // a row that is not there is passed over (reported not found)
    Fail,  // a row that is not there fails the whole command
};

enum class EditFailure {
    None,
    ReadingChanged,  // a row is gone, or its frequency count no longer fits
    Database,        // the engine failed (read-only file, closed survey, ...)
};

struct EditReport {
    EditFailure failure = EditFailure::None;
    QString why;                        // the description when it failed
    std::vector<ReadingBefore> before;  // one per edit, in order, when committed

    bool committed() const { return failure == EditFailure::None; }
    // True when at least one row was written.
    bool wrote_any() const;
};

// Writes the edits in order into the open survey in one transaction. On any
// failure the transaction is rolled back and the report carries no old
// values. A row's blobs are checked against its NumFrequencies before its
// mask is read, and a damaged row takes no new mask. Never throws.
EditReport write_reading_edits(const std::vector<ReadingEdit>& edits,
                               MissingRow missing = MissingRow::Skip);

// The row's values without writing anything (nothing when it is not
// there). Throws DbError on an engine failure and DamagedReading on a
// damaged row.
std::optional<ReadingBefore> read_reading_before(int reading_id);

}  // namespace survey_db
