// The program's binding: the library is found by name, each entry by name,
// and a missing library or entry fails the call and leaves the arguments.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "outside/numlib_binding.h"
#include "outside/services.h"
#include "test_env.h"

namespace {

struct BindingTest : ::testing::Test {
    void TearDown() override { outside::reset_numlib_binding(); }
};

}  // namespace

TEST_F(BindingTest, FoundBesideTheExecutableAndAnswers) {
    outside::reset_numlib_binding();
    int a = 0, b = 0, c = 0;
    const outside::NumlibCall call = outside::call_QND_DLL_VERSION(a, b, c);
    ASSERT_TRUE(call) << call.error.toStdString();
    EXPECT_TRUE(call.error.isEmpty());
    EXPECT_GE(a, 1);
    // The library is built with the program's version.
    EXPECT_EQ(b, outside::version_major());
    EXPECT_EQ(c, outside::version_minor());
    EXPECT_EQ(QFileInfo(outside::numlib_loaded_path()).fileName(),
              QStringLiteral(PELORIN_NUMLIB_NAME));

    // A definition and a conversion through the binding (GDA94 Technical
    // Manual, Flinders Peak on zone 55: E 273741.297 N 5796489.777; 1 mm).
    int datum = 12, projection = 2, hemisphere = 2, zone = 55, status = 99;
    double lon0 = -177, lat0 = 0, p1 = 0, p2 = 0, fe = 500000, fn = 10000000, k0 = 0.9996, w = 6;
    double derived[20]{};
    ASSERT_TRUE(outside::call_CRDPRM(datum, projection, hemisphere, lon0, lat0, p1, p2, fe, fn, k0,
                                     w, derived));
    ASSERT_GT(derived[0], 0);
    double lon = 144 + 25 / 60.0 + 29.52440 / 3600, lat = -(37 + 57 / 60.0 + 3.72030 / 3600);
    double north = 0, east = 0;
    ASSERT_TRUE(outside::call_LL2EN(lon, lat, zone, north, east, derived, status));
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(east, 273741.297, 0.001);
    EXPECT_NEAR(north, 5796489.777, 0.001);

    // Texts go as bytes with their length; the buffer comes back.
    QByteArray buffer(256, ' ');
    int found = 99;
    ASSERT_TRUE(outside::call_FINDFILEINPATH(QStringLiteral("no such file \u00e9"), buffer, found));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(buffer, QByteArray(256, ' '));
}

TEST_F(BindingTest, EntriesWithResultsAndPaths) {
    outside::reset_numlib_binding();
    // CUBVAL returns its value through the binding: the line through (0, 1)
    // and (2, 5) is 3 at 1 (hand calculation).
    int n = 2, begin = 0, end = 0;
    double x[2] = {0, 2}, coef[8] = {1, 5, 0, 0, 0, 0, 0, 0}, at = 1, value = 0;
    ASSERT_TRUE(outside::call_CUBSPL(n, x, coef, begin, end));
    ASSERT_TRUE(outside::call_CUBVAL(n, x, coef, at, value));
    EXPECT_DOUBLE_EQ(value, 3.0);

    // A grid written to a path with a non-ASCII name arrives there.
    const QString path =
        QDir(testenv::temp_dir()).absoluteFilePath(QStringLiteral("gr\u00fcn.grd"));
    float values[4] = {1, 2, 3, 4}, x0 = 0, y0 = 0, d = 1, dummy = -1e32f;
    int type = 0, nx = 2, ny = 2, kx = 1, blank = 1, r1 = 0, r2 = 0, status = 99;
    ASSERT_TRUE(outside::call_GEOOUTS(path, type, nx, ny, values, kx, x0, y0, d, d, dummy, blank,
                                      r1, r2, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QFileInfo(path).size(), 512 + 16);
}

TEST_F(BindingTest, RenamedLibraryIsMissingUntilNamed) {
    outside::reset_numlib_binding();
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(outside::call_QND_DLL_VERSION(a, b, c));
    const QString real = outside::numlib_loaded_path();

    // A copy under another name in another folder.
    const QString copy = QDir(testenv::temp_dir()).absoluteFilePath("libQND_renamed.so");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(real, copy));

    // Looked for under a name nobody has: the call fails, the arguments stay.
    outside::reset_numlib_binding(QStringLiteral("libQND_renamed.so"));
    a = b = c = 0;
    outside::NumlibCall call = outside::call_QND_DLL_VERSION(a, b, c);
    EXPECT_FALSE(call);
    EXPECT_TRUE(call.error.contains("libQND_renamed.so")) << call.error.toStdString();
    EXPECT_TRUE(call.error.startsWith("The numerical library")) << call.error.toStdString();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    double derived[20]{};
    derived[0] = 7;
    int d = 12, p = 2, h = 1;
    double x = 0;
    EXPECT_FALSE(outside::call_CRDPRM(d, p, h, x, x, x, x, x, x, x, x, derived));
    EXPECT_EQ(derived[0], 7);

    // Named with its folder it loads.
    outside::reset_numlib_binding(copy);
    call = outside::call_QND_DLL_VERSION(a, b, c);
    ASSERT_TRUE(call) << call.error.toStdString();
    EXPECT_GE(a, 1);
    EXPECT_EQ(outside::numlib_loaded_path(), copy);
}

TEST_F(BindingTest, MissingEntryFailsTheCall) {
    outside::reset_numlib_binding();
    const outside::NumlibCall call = outside::numlib_call<void(int*)>("NO_SUCH_ENTRY", nullptr);
    EXPECT_FALSE(call);
    EXPECT_TRUE(call.error.contains("NO_SUCH_ENTRY")) << call.error.toStdString();
    // The library itself was found; other entries still work.
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(outside::call_QND_DLL_VERSION(a, b, c));
}
