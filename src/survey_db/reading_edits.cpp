/*
 * Changes the use flags, mask and ResOffset of rows in ReadingsDataTable and reports what the rows
 * held before. A mask is handled either as flags, two per frequency, or as its stored bytes, and
 * the converters check its size against the frequency count. The single read and the batch write
 * share one select and the helpers that decode its row. The write runs its edits in one
 * transaction on survey_database and hands over the earlier values only once that has committed.
 */
#include "survey_db/reading_edits.h"

#include <exception>

#include "survey_db/reading_rows.h"
#include "survey_db/reading_values.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

namespace survey_db {

namespace {

// Two 32-bit flags for each frequency.
constexpr int mask_bytes_per_frequency = 8;

// Thrown inside the transaction when a row no longer fits its edit.
struct ReadingChanged {
    QString why;
};

QString reading_text(int id) { return QStringLiteral("reading %1").arg(id); }

// Leaves out column 6, the mask: the callers fill mask_bytes themselves, once damage_of has found
// nothing wrong with the row.
ReadingBefore before_from(const Statement& st) {
    ReadingBefore b;
    b.found = true;
    b.reading_id = st.get_int(0);
    b.reduction_type = st.get_int(1);
    b.num_frequencies = st.get_int(2);
    b.use_reading = st.get_int64(3) != 0;
    b.use_resistivity = st.get_int64(4) != 0;
    b.use_phase = st.get_int64(5) != 0;
    b.res_offset = static_cast<float>(st.get_double(7));
    b.line = st.get_text(8);
    b.station = st.get_double(9);
    b.sample_rate = static_cast<float>(st.get_double(10));
    return b;
}

// The helpers read these columns by position, counted from 0, so a column added anywhere but at
// the end shifts the numbers they use.
constexpr const char* kSelectBefore =
    "SELECT ID, ReductionType, NumFrequencies, UseReading, UseResistivity, UsePhase, "
    "MaskBinary, ResOffset, LineNumber, Station, SampleRate, length(FreqBinary), "
    "length(DataBinary), DataType, EventNumber FROM ReadingsDataTable WHERE ID = ?";

// What is wrong with the selected row's count and blobs; empty when nothing.
QString damage_of(const Statement& st) {
    // Columns 11 and 12 are the lengths of the frequency and data blobs, so the check needs
    // neither blob itself, only the mask.
    return reading_damage(st.get_int(2), st.get_int64(11), st.get_int64(12), st.get_blob(6).size());
}

// The selected row as damaged by `damage`, named as the user finds it.
DamagedReading damaged(const Statement& st, const QString& damage) {
    return DamagedReading(
        st.get_int(0),
        reading_name(st.get_text(8), st.get_double(9), st.get_text(13), st.get_int(1),
                     st.get_int(14), static_cast<float>(st.get_double(10))),
        damage);
}

// Only the columns an edit gives change; the others keep their stored bytes.
constexpr const char* kUpdateEdited =
    "UPDATE ReadingsDataTable SET UseReading = COALESCE(?, UseReading), "
    "UseResistivity = COALESCE(?, UseResistivity), UsePhase = COALESCE(?, UsePhase), "
    "MaskBinary = COALESCE(?, MaskBinary), ResOffset = COALESCE(?, ResOffset) WHERE ID = ?";

}  // namespace

bool read_mask_blob(const QByteArray& blob, int n, std::vector<std::int32_t>& flags, QString* why) {
    if (n < 0) {
        if (why) *why = QStringLiteral("the frequency count %1 is negative").arg(n);
        return false;
    }
    return unpack_int32s(blob, 2 * n, flags, why);
}

// An empty result means failure to write_reading_edits, which then shows `why`. The flags must fit
// exactly: 20 frequencies take 40.
QByteArray pack_mask_blob(const std::vector<std::int32_t>& flags, int n, QString* why) {
    if (n < 0 || flags.size() != static_cast<std::size_t>(2 * n)) {
        if (why)
            *why = QStringLiteral("the mask holds %1 flags where %2 frequencies need %3")
                       .arg(flags.size())
                       .arg(n)
                       .arg(2 * static_cast<qint64>(n));
        return {};
    }
    return pack_int32s(flags.data(), 2 * n);
}

std::optional<QByteArray> mask_bytes_of(const QByteArray& blob, int n, QString* why) {
    // Widened before multiplying, so that a large count does not overflow an int.
    const qsizetype wanted = static_cast<qsizetype>(n) * mask_bytes_per_frequency;
    if (n < 0 || blob.size() < wanted) {
        if (why)
            *why = QStringLiteral("the mask holds %1 bytes where %2 frequencies need %3")
                       .arg(blob.size())
                       .arg(n)
                       .arg(wanted);
        return std::nullopt;
    }
    // Bytes beyond the mask are dropped: for 3 frequencies a blob of 30 bytes gives its first 24,
    // the exact size flags_from_mask_bytes asks for.
    return blob.left(wanted);
}

bool flags_from_mask_bytes(const QByteArray& bytes, int n, std::vector<std::int32_t>& flags,
                           QString* why) {
    if (n < 0 || bytes.size() != static_cast<qsizetype>(n) * mask_bytes_per_frequency) {
        if (why)
            *why = QStringLiteral("%1 saved mask bytes do not fit %2 frequencies")
                       .arg(bytes.size())
                       .arg(n);
        return false;
    }
    return unpack_int32s(bytes, 2 * n, flags, why);
}

// Also false after a failed write, since `before` is then still empty.
bool EditReport::wrote_any() const {
    for (const ReadingBefore& b : before)
        if (b.found) return true;
    return false;
}

// Gives nullopt when no row has the id, but throws DamagedReading for a row that is there and
// damaged. That check comes before the mask is taken, because value() throws when the blob is too
// short.
std::optional<ReadingBefore> read_reading_before(int reading_id) {
    Statement st = survey_database.prepare(kSelectBefore);
    st.bind_all(reading_id);
    if (!st.step()) return std::nullopt;
    ReadingBefore b = before_from(st);
    if (const QString damage = damage_of(st); !damage.isEmpty()) throw damaged(st, damage);
    b.mask_bytes = mask_bytes_of(st.get_blob(6), b.num_frequencies).value();
    return b;
}

// All edits take effect or none: a failure leaves the block before the commit and comes back in
// the report, not as an exception. A reading listed twice gets two entries, the second holding
// what the first edit wrote.
EditReport write_reading_edits(const std::vector<ReadingEdit>& edits, MissingRow missing) {
    EditReport report;
    try {
        Transaction transaction(survey_database);
        Statement select = survey_database.prepare(kSelectBefore);
        Statement update = survey_database.prepare(kUpdateEdited);
        std::vector<ReadingBefore> before;
        before.reserve(edits.size());
        for (const ReadingEdit& e : edits) {
            select.reset();
            select.bind_all(e.reading_id);
            if (!select.step()) {
                if (missing == MissingRow::Fail)
                    throw ReadingChanged{reading_text(e.reading_id) +
                                         QStringLiteral(" is no longer in the survey")};
                // The missing row still gets an entry, so that `before` stays in step with
                // `edits`, index for index.
                ReadingBefore gone;
                gone.reading_id = e.reading_id;
                before.push_back(gone);
                continue;
            }
            ReadingBefore b = before_from(select);
            // The stored mask is read only when the row is whole; a damaged
            // row takes no mask, but its flags and factor may still change.
            if (const QString damage = damage_of(select); damage.isEmpty())
                b.mask_bytes = mask_bytes_of(select.get_blob(6), b.num_frequencies).value();
            else if (e.mask)
                throw ReadingChanged{damaged(select, damage).description()};
            // Ends the read of this row before the same row is updated.
            select.reset();

            std::optional<QByteArray> blob;
            if (e.mask) {
                QString why;
                // Sized by the count stored in the row now, so a mask made for another number of
                // frequencies stops the whole batch.
                blob = pack_mask_blob(*e.mask, b.num_frequencies, &why);
                if (blob->isEmpty()) throw ReadingChanged{reading_text(e.reading_id) + ": " + why};
            }
            update.reset();
            // The order follows the placeholders of kUpdateEdited. A value the edit leaves out has
            // to arrive as NULL, which COALESCE turns into the stored one.
            update.bind_all(e.use_reading, e.use_resistivity, e.use_phase, blob, e.res_offset,
                            e.reading_id);
            update.run();
            before.push_back(std::move(b));
        }
        // Both statements are let go first, so that neither is still live when the commit runs.
        select = Statement();
        update = Statement();
        transaction.commit();
        // Filled only after the commit, so a failed batch never reports rows as written.
        report.before = std::move(before);
    } catch (const ReadingChanged& c) {
        report.failure = EditFailure::ReadingChanged;
        report.why = c.why;
    } catch (const DbError& e) {
        report.failure = EditFailure::Database;
        report.why = e.description();
    } catch (const std::exception& e) {
        report.failure = EditFailure::Database;
        report.why = QString::fromLocal8Bit(e.what());
    }
    return report;
}

}  // namespace survey_db
