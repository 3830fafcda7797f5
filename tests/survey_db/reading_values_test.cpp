// Blob layouts of a reading: lengths, offsets, byte order, the trailing
// zero byte, and short blobs that must not be read past.
#include "survey_db/reading_values.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace survey_db;

namespace {

std::uint32_t le32_at(const QByteArray& b, int offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(ReadingValues, PackedLengthsAndTrailingZero) {
    // Lengths 4n+1, 80n+1, 8n+1 (n = 1 and n = 40 from the layout table).
    for (int n : {1, 40}) {
        ReadingValues r;
        r.resize(n);
        const QByteArray f = pack_frequencies(r), d = pack_data(r), m = pack_mask(r);
        EXPECT_EQ(f.size(), 4 * n + 1);
        EXPECT_EQ(d.size(), 80 * n + 1);
        EXPECT_EQ(m.size(), 8 * n + 1);
        EXPECT_EQ(f.back(), '\0');
        EXPECT_EQ(d.back(), '\0');
        EXPECT_EQ(m.back(), '\0');
    }
    // A frequency-table row of 12 frequencies: 49 bytes each.
    std::vector<float> twelve(12, 1.0f);
    std::vector<std::int32_t> flags(12, 1);
    EXPECT_EQ(pack_floats(twelve.data(), 12).size(), 49);
    EXPECT_EQ(pack_int32s(flags.data(), 12).size(), 49);
}

TEST(ReadingValues, ValuesSitAtTheirOffsetsLittleEndian) {
    ReadingValues r;
    r.resize(40);
    r.frequency(39) = 1234.5f;
    r.value(39, 20) = 2.5f;  // field 20 of frequency 40 starts at 80*39 + 4*19 = 3196
    r.value(0, 1) = missing_value;
    r.flag(2, 2) = 0;  // flag 2 of frequency 3 at 8*2 + 4 = 20
    const QByteArray f = pack_frequencies(r), d = pack_data(r), m = pack_mask(r);
    EXPECT_EQ(le32_at(f, 4 * 39), bits_of(1234.5f));
    EXPECT_EQ(le32_at(d, 3196), bits_of(2.5f));
    EXPECT_EQ(le32_at(d, 0), 0xF49DC5AEu);  // the missing value's bit pattern
    EXPECT_EQ(le32_at(m, 20), 0u);
    EXPECT_EQ(le32_at(m, 16), 1u);

    ReadingValues back;
    ASSERT_TRUE(unpack_reading(40, f, d, m, back));
    EXPECT_EQ(back.count, 40);
    EXPECT_EQ(back.frequencies, r.frequencies);
    EXPECT_EQ(back.mask, r.mask);
    EXPECT_EQ(bits_of(back.value(0, 1)), 0xF49DC5AEu);
    EXPECT_EQ(back.value(39, 20), 2.5f);
}

TEST(ReadingValues, UnpackGoesByTheCountAndRefusesShortBlobs) {
    ReadingValues r;
    r.resize(3);
    r.frequency(0) = 1;
    r.frequency(1) = 10;
    r.frequency(2) = 100;
    QByteArray f = pack_frequencies(r), d = pack_data(r), m = pack_mask(r);

    // Extra bytes behind the values are ignored.
    ReadingValues two;
    ASSERT_TRUE(unpack_reading(2, f + "xyz", d, m, two));
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(two.frequency(1), 10.0f);

    // Each blob one byte short of what the count needs (the trailing zero
    // missing is fine, a value byte missing is not).
    struct Case {
        int cut_f, cut_d, cut_m;
        bool ok;
    };
    for (const Case c :
         {Case{1, 1, 1, true}, Case{2, 1, 1, false}, Case{1, 2, 1, false}, Case{1, 1, 2, false}}) {
        ReadingValues out;
        out.resize(5);
        QString why;
        const bool ok = unpack_reading(3, f.left(f.size() - c.cut_f), d.left(d.size() - c.cut_d),
                                       m.left(m.size() - c.cut_m), out, &why);
        EXPECT_EQ(ok, c.ok) << c.cut_f << c.cut_d << c.cut_m;
        if (!ok) {
            EXPECT_EQ(out.count, 0);
            EXPECT_FALSE(why.isEmpty());
        }
    }
    // A huge count against small blobs is refused, not overflowed.
    ReadingValues out;
    EXPECT_FALSE(unpack_reading(0x7FFFFFFF, f, d, m, out));
    // A count below 1 is an empty reading.
    EXPECT_TRUE(unpack_reading(0, QByteArray(), QByteArray(), QByteArray(), out));
    EXPECT_EQ(out.count, 0);
}

}  // namespace
