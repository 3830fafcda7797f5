// One reading's values in memory, the codes that classify readings, and the
// byte layout of the blob columns.
//
// Blob layouts (little-endian; n = NumFrequencies of the row), each followed
// by one zero byte:
//   FreqBinary                          4n + 1  n floats, ascending
//   DataBinary  (ReadingsDataTable)    80n + 1  20 floats per frequency
//   MaskBinary  (ReadingsDataTable)     8n + 1  flag 1, flag 2 per frequency (int32)
//   MaskBinary  (ReadingsFrequencyTable) 4n + 1 one int32 flag per frequency
// Readers go by NumFrequencies and copy no more than the count needs; a row
// whose blobs hold more or fewer values than its count (a count of 0 or
// below beside blobs that hold values, say) is damaged and is not read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace survey_db {

// -1E32 as a single-precision value (bit pattern F49DC5AE) marks an absent
// value. Present means greater than -1E32 in the reduction and greater than
// -1E30 in the displays and the merge's slot test.
inline constexpr float missing_value = -1e32f;
inline constexpr float present_threshold_displays = -1e30f;

inline constexpr int fields_per_frequency = 20;
inline constexpr int flags_per_frequency = 2;

// ReductionType: what a ReadingsDataTable row is.
enum ReductionType : int {
    reduction_raw = 0,       // an imported repeat reading
    reduction_averaged = 1,  // average of the repeats of one sample rate
    reduction_merged = 2,    // merge of all sample rates (SampleRate 0)
};
// FileID of a record the program computed.
inline constexpr int computed_file_id = -1;

// ReferenceType.
enum ReferenceType : int {
    reference_not_remote = 0,  // "Not Remote Ref"
    reference_remote = 1,      // "Remote Ref"
    reference_cross = 2,       // "Cross Ref"
};
// "Not Remote Ref", "Remote Ref", "Cross Ref"; empty for another code.
QString reference_type_name(int code);

// DataType texts: the four tensor components and the EM1DFM value.
inline constexpr const char* data_type_ExHx = "ExHx";
inline constexpr const char* data_type_ExHy = "ExHy";
inline constexpr const char* data_type_EyHx = "EyHx";
inline constexpr const char* data_type_EyHy = "EyHy";
inline constexpr const char* data_type_QP = "QP";
// The four tensor components in the order the importers store them.
inline constexpr const char* tensor_data_types[4] = {data_type_ExHx, data_type_ExHy, data_type_EyHx,
                                                     data_type_EyHy};

// The unpacked values of one reading. Frequencies are indexed from 0; the
// 20 data fields and the two mask flags keep the numbers the documents give
// them (field 1 apparent resistivity, 2 phase in degrees, 3 resistivity
// error, 4 phase error, 5-8 the same without regard to the mask, 9/10
// impedance real/imaginary, ...; flag 1 resistivity, flag 2 phase; 1 use,
// 0 masked).
struct ReadingValues {
    int count = 0;                   // n
    std::vector<float> frequencies;  // at least n entries; only the first n count
    std::vector<float> data;         // 20 per frequency, frequency by frequency
    std::vector<std::int32_t> mask;  // 2 per frequency, frequency by frequency

    // Sizes the arrays to exactly n frequencies (new data 0, new flags 1).
    void resize(int n);
    void clear() { resize(0); }

    float& frequency(int i) { return frequencies[static_cast<size_t>(i)]; }
    float frequency(int i) const { return frequencies[static_cast<size_t>(i)]; }
    // Field `field` (1..20) of frequency i (0-based).
    float& value(int i, int field) { return data[static_cast<size_t>(i * 20 + field - 1)]; }
    float value(int i, int field) const { return data[static_cast<size_t>(i * 20 + field - 1)]; }
    // Flag `flag` (1 resistivity, 2 phase) of frequency i (0-based).
    std::int32_t& flag(int i, int flag) { return mask[static_cast<size_t>(i * 2 + flag - 1)]; }
    std::int32_t flag(int i, int flag) const { return mask[static_cast<size_t>(i * 2 + flag - 1)]; }
};

// Packing: n values then one zero byte.
QByteArray pack_floats(const float* values, int n);
QByteArray pack_int32s(const std::int32_t* values, int n);
QByteArray pack_frequencies(const ReadingValues& r);  // 4n + 1
QByteArray pack_data(const ReadingValues& r);         // 80n + 1
QByteArray pack_mask(const ReadingValues& r);         // 8n + 1

// Unpacking: false (with `why` set) when the blob holds fewer than the
// values asked for; nothing is read beyond the blob. Extra bytes are ignored.
bool unpack_floats(const QByteArray& blob, int n, std::vector<float>& out, QString* why = nullptr);
bool unpack_int32s(const QByteArray& blob, int n, std::vector<std::int32_t>& out,
                   QString* why = nullptr);

// What is wrong with a ReadingsDataTable row whose count n and blob
// lengths (in bytes) disagree, or an empty text when they agree: each blob
// must hold exactly the whole 4-byte values n needs (n, 20n and 2n of
// them); the closing zero byte is no value and may be missing. A count of 0
// beside empty or absent blobs is an empty reading, not a damaged one.
QString reading_damage(qint64 n, qint64 freq_bytes, qint64 data_bytes, qint64 mask_bytes);

// A ReadingsDataTable row's three blobs into `out` (count n). A damaged row
// (see reading_damage) leaves `out` an empty reading and returns false, with
// `why` set; a count of 0 with empty blobs gives an empty reading and true.
bool unpack_reading(int n, const QByteArray& freq_binary, const QByteArray& data_binary,
                    const QByteArray& mask_binary, ReadingValues& out, QString* why = nullptr);

}  // namespace survey_db
