// Blob layouts of a reading: lengths, offsets, byte order, the trailing
// zero byte; counts that disagree with their blobs, and how such damaged
// readings are told.
#include "survey_db/reading_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "survey_db/reading_rows.h"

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

// A count that disagrees with its blobs, in either direction, is a damaged
// reading: nothing is read and the reading comes back empty. Only whole
// values count, so the closing zero byte may be there or not.
TEST(ReadingValues, UnpackRefusesACountThatDisagreesWithTheBlobs) {
    ReadingValues r;
    r.resize(3);
    r.frequency(0) = 1;
    r.frequency(1) = 10;
    r.frequency(2) = 100;
    const QByteArray f = pack_frequencies(r), d = pack_data(r), m = pack_mask(r);
    const QByteArray one_byte(1, '\0');
    const QString larger =
        QStringLiteral("the frequency count is larger than the stored values hold");
    const QString smaller =
        QStringLiteral("the frequency count is smaller than the stored values hold");

    struct Case {
        const char* what;
        int n;
        QByteArray f, d, m;
        QString damage;  // empty: read
    };
    const Case cases[] = {
        {"as packed", 3, f, d, m, {}},
        {"closing zero bytes missing", 3, f.chopped(1), d.chopped(1), m.chopped(1), {}},
        {"part of a value behind the zero byte", 3, f + "xy", d, m, {}},
        {"empty reading as packed", 0, one_byte, one_byte, one_byte, {}},
        {"empty reading with no blobs", 0, {}, {}, {}, {}},
        {"a frequency byte missing", 3, f.chopped(2), d, m, larger},
        {"a data byte missing", 3, f, d.chopped(2), m, larger},
        {"a mask byte missing", 3, f, d, m.chopped(2), larger},
        {"a huge count", 0x7FFFFFFF, f, d, m, larger},
        {"count 2 for 3 frequencies", 2, f, d, m, smaller},
        {"count 0 for 3 frequencies", 0, f, d, m, smaller},
        {"count -1 for 3 frequencies", -1, f, d, m, smaller},
        {"count -1 with no blobs", -1, {}, {}, {}, smaller},
        {"one more frequency than the count", 3, f + "wxyz", d, m, smaller},
        {"frequencies for 3, data for 2", 3, f, d.left(161), m, larger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reading_damage(c.n, c.f.size(), c.d.size(), c.m.size()), c.damage);
        ReadingValues out;
        out.resize(5);
        QString why;
        EXPECT_EQ(unpack_reading(c.n, c.f, c.d, c.m, out, &why), c.damage.isEmpty());
        EXPECT_EQ(why, c.damage);
        if (!c.damage.isEmpty()) {
            EXPECT_EQ(out.count, 0);
            EXPECT_TRUE(out.frequencies.empty());
        } else if (c.n == 3) {
            EXPECT_EQ(out.frequencies, r.frequencies);
            EXPECT_EQ(out.data, r.data);
            EXPECT_EQ(out.mask, r.mask);
        } else {
            EXPECT_EQ(out.count, 0);
        }
    }
}

// A reading is named by what the window shows of it: a repeat by its event
// and sample rate, an average by its sample rate, the merge by itself.
TEST(ReadingValues, AReadingIsNamedAsTheWindowShowsIt) {
    EXPECT_EQ(reading_name(" 100N ", 150, "ExHy", reduction_raw, 2, 4.0f),
              "line 100N, station 150, ExHy, event 2 at 4 Hz");
    EXPECT_EQ(reading_name("700E", 12.5, "EyHx", reduction_averaged, 0, 0.5f),
              "line 700E, station 12.5, EyHx, average at 0.5 Hz");
    EXPECT_EQ(reading_name("-100", -50, "QP", reduction_merged, 0, 0.0f),
              "line -100, station -50, QP, merged");
    EXPECT_EQ(DamagedReading(7, "line 100N, station 150, ExHy, merged", "bad").description(),
              "bad: line 100N, station 150, ExHy, merged (reading 7)");
}

// Each distinct failure once, with its readings by name and ID in the
// order of their IDs, a reading met twice counted once; past ten readings
// the rest by their IDs.
TEST(ReadingValues, DamagedReadingsAreToldOncePerFailure) {
    auto reading = [](int id, const char* why) {
        return DamagedReading(id, QStringLiteral("station %1").arg(id * 10), why);
    };
    DamagedReadings told;
    told.add("A: ", reading(40, "bad"));
    told.add("A: ", reading(12, "bad"));
    told.add("B: ", reading(7, "bad"));
    DamagedReadings more;
    more.add("A: ", reading(12, "bad"));
    more.add("A: ", reading(15, "bad"));
    more.add("A: ", reading(3, "worse"));
    told.add(more);
    EXPECT_EQ(told.texts(), (QStringList{"A: bad, left out (3 readings): station 120 (reading 12); "
                                         "station 150 (reading 15); station 400 (reading 40)",
                                         "B: bad, left out: station 70 (reading 7)",
                                         "A: worse, left out: station 30 (reading 3)"}));
    EXPECT_TRUE(DamagedReadings().texts().isEmpty());

    DamagedReadings many;
    for (int id = 13; id >= 1; --id) many.add("A: ", reading(id, "bad"));
    const QStringList texts = many.texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("A: bad, left out (13 readings): station 10 (reading 1); "))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith("; station 100 (reading 10); and 3 more (readings 11, 12, 13)"))
        << texts[0].toStdString();
}

}  // namespace
