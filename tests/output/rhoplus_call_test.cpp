// RHOPLUS reached through the program's binding of the numerical library.
#include "output/rhoplus_call.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <vector>

#include "test_env.h"

namespace {

TEST(RhoplusCall, InvertsThroughTheBindingAndWritesTheListing) {
    // A 50 ohm-m half-space at ten frequencies (rho_a 50 and 45 degrees
    // exactly) with 4 % and 2-degree errors: flag 0, the model within the
    // errors, the target the chi-squared 95 % point for 20 data, 31.410
    // (A&S Table 26.8, tolerance 1e-3), and the listing in a folder whose
    // name is not ASCII.
    const QString folder = testenv::temp_dir() + QStringLiteral("/NRRef/L\u00e9 4/");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<output::RhoplusDataRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({float(std::pow(10.0, i * 0.5 - 1)), 50, 2, 45, 2, 1, 1, -1e32f, -1e32f});
    int zero = 0, count = 10, surface = 1, extra = 0, flag = -1;
    float model[128]{};
    float target = 0, achieved = 0;
    const auto call =
        output::call_RHOPLUS(folder, QStringLiteral("tmd_4"), zero, count, rows.data(), surface,
                             extra, model, target, achieved, flag);
    ASSERT_TRUE(call) << call.error.toStdString();
    ASSERT_EQ(flag, 0);
    EXPECT_NEAR(target, 31.410, 1e-3);
    EXPECT_LT(achieved, target);
    for (const auto& r : rows) {
        EXPECT_NEAR(r.model_resistivity, 50, 2);
        EXPECT_NEAR(r.model_phase, 45, 2);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("tmd_4.out")));
}

TEST(RhoplusCall, NoRowsIsAFlagNotAFailedCall) {
    int zero = 0, count = 0, surface = 1, extra = 0, flag = -1;
    float model[128]{};
    float target = -5, achieved = -5;
    RhoplusDataRow row{};
    const auto call =
        output::call_RHOPLUS(testenv::temp_dir(), QStringLiteral("tmd_0"), zero, count, &row,
                             surface, extra, model, target, achieved, flag);
    ASSERT_TRUE(call);
    EXPECT_EQ(flag, RHOPLUS_NO_DATA);
    EXPECT_EQ(target, -5);
    EXPECT_EQ(achieved, -5);
}

}  // namespace
