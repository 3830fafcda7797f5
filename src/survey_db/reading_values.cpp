/*
 * Converts readings between arrays in memory and the little-endian blobs of their database
 * columns. The three pack functions for a reading hand its arrays to pack_floats or pack_int32s,
 * with lengths derived from its count. On the way back, unpack_reading first has reading_damage
 * compare the count with all three blob lengths, and only then decodes each blob. The functions
 * share no state, so they can be called in any order.
 */
#include "survey_db/reading_values.h"

#include <QtEndian>
#include <cstring>

namespace survey_db {

QString reference_type_name(int code) {
    switch (code) {
        case reference_not_remote:
            return QStringLiteral("Not Remote Ref");
        case reference_remote:
            return QStringLiteral("Remote Ref");
        case reference_cross:
            return QStringLiteral("Cross Ref");
        default:
            return {};
    }
}

// Entries that fit the new size keep their values; the fill values reach only the added ones.
void ReadingValues::resize(int n) {
    if (n < 0) n = 0;
    count = n;
    frequencies.resize(static_cast<size_t>(n), 0.0f);
    data.resize(static_cast<size_t>(n) * fields_per_frequency, 0.0f);
    mask.resize(static_cast<size_t>(n) * flags_per_frequency, 1);
}

QByteArray pack_floats(const float* values, int n) {
    if (n < 0) n = 0;
    // The buffer starts as zeros and the loop fills only the first 4n bytes, which leaves the
    // closing zero byte: two values give 9 bytes.
    QByteArray out(4 * n + 1, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (int i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        qToLittleEndian(bits, p + 4 * i);
    }
    return out;
}

QByteArray pack_int32s(const std::int32_t* values, int n) {
    if (n < 0) n = 0;
    QByteArray out(4 * n + 1, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (int i = 0; i < n; ++i) qToLittleEndian(values[i], p + 4 * i);
    return out;
}

// The count sets the length, not the vector's size, so the array must hold at least that many
// entries.
QByteArray pack_frequencies(const ReadingValues& r) {
    return pack_floats(r.frequencies.data(), r.count);
}
QByteArray pack_data(const ReadingValues& r) {
    return pack_floats(r.data.data(), r.count * fields_per_frequency);
}
QByteArray pack_mask(const ReadingValues& r) {
    return pack_int32s(r.mask.data(), r.count * flags_per_frequency);
}

namespace {
bool short_blob(const QByteArray& blob, int n, QString* why) {
    // Compared in 64 bits, since 4 * n could overflow an int.
    if (static_cast<qint64>(blob.size()) >= 4LL * n) return false;
    if (why)
        *why =
            QStringLiteral("a blob of %1 bytes is too short for %2 values").arg(blob.size()).arg(n);
    return true;
}
}  // namespace

bool unpack_floats(const QByteArray& blob, int n, std::vector<float>& out, QString* why) {
    if (n < 0) n = 0;
    if (short_blob(blob, n, why)) return false;
    out.resize(static_cast<size_t>(n));
    const auto* p = reinterpret_cast<const uchar*>(blob.constData());
    for (int i = 0; i < n; ++i) {
        const std::uint32_t bits = qFromLittleEndian<std::uint32_t>(p + 4 * i);
        std::memcpy(&out[static_cast<size_t>(i)], &bits, 4);
    }
    return true;
}

bool unpack_int32s(const QByteArray& blob, int n, std::vector<std::int32_t>& out, QString* why) {
    if (n < 0) n = 0;
    if (short_blob(blob, n, why)) return false;
    out.resize(static_cast<size_t>(n));
    const auto* p = reinterpret_cast<const uchar*>(blob.constData());
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = qFromLittleEndian<std::int32_t>(p + 4 * i);
    return true;
}

QString reading_damage(qint64 n, qint64 freq_bytes, qint64 data_bytes, qint64 mask_bytes) {
    // Whole 4-byte values: the closing zero byte is no value.
    const qint64 held[3] = {freq_bytes / 4, data_bytes / 4, mask_bytes / 4};
    const qint64 per_frequency[3] = {1, fields_per_frequency, flags_per_frequency};
    // A surplus is only noted here, because a shortage in a later blob takes precedence. A
    // negative count always ends as a surplus.
    bool more = n < 0;
    for (int b = 0; b < 3; ++b) {
        if (n >= 0 && held[b] < per_frequency[b] * n)
            return QStringLiteral("the frequency count is larger than the stored values hold");
        if (held[b] != per_frequency[b] * n) more = true;
    }
    if (more) return QStringLiteral("the frequency count is smaller than the stored values hold");
    return {};
}

bool unpack_reading(int n, const QByteArray& freq_binary, const QByteArray& data_binary,
                    const QByteArray& mask_binary, ReadingValues& out, QString* why) {
    // The sizes are checked in 64 bits first, so that no count can overflow them.
    const QString damage =
        reading_damage(n, freq_binary.size(), data_binary.size(), mask_binary.size());
    if (!damage.isEmpty()) {
        if (why) *why = damage;
        out.resize(0);
        return false;
    }
    // Decoding goes into a local reading, so a failure part way never leaves some arrays new and
    // others old. The products below fit an int, as the size check has bounded n by the blob
    // lengths.
    ReadingValues r;
    r.count = n;
    if (!unpack_floats(freq_binary, n, r.frequencies, why) ||
        !unpack_floats(data_binary, n * fields_per_frequency, r.data, why) ||
        !unpack_int32s(mask_binary, n * flags_per_frequency, r.mask, why)) {
        out.resize(0);
        return false;
    }
    out = std::move(r);
    return true;
}

}  // namespace survey_db
