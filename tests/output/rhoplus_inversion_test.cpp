// The rho+ inversion of one station: the folders and files below the
// survey, the library's fit against the station data file, the outcomes of
// a station without data, a failed write and a failed inversion, and the
// graphs and grid built from the result.
#include "output/rhoplus_inversion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "base/number_format.h"
#include "display_data/state.h"
#include "output/rhoplus_call.h"
#include "outside/numlib_binding.h"
#include "read_only_folder.h"
#include "reduction/state.h"
#include "reduction_fixture.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace {

using output::RhoplusDataRow;
using output::RhoplusOutcome;

constexpr float M = survey_db::missing_value;

float round_to(double v, double step) { return float(std::round(v / step) * step); }

// Apparent resistivity (ohm-m) and phase (degrees) of a three-layer earth,
// 100 ohm-m over 10 ohm-m over 1000 ohm-m, the layers 500 m and 2000 m thick
// (impedance recursion from the basement up, time dependence e^{+iwt}).
void layered_earth(double f, float& rho, float& phase) {
    using cd = std::complex<double>;
    const double pi = 3.14159265358979323846, mu0 = 4e-7 * pi, w = 2 * pi * f;
    const double res[3] = {100, 10, 1000}, h[2] = {500, 2000};
    cd z = std::sqrt(cd(0, w * mu0 * res[2]));
    for (int j = 1; j >= 0; --j) {
        const cd zeta = std::sqrt(cd(0, w * mu0 * res[j]));
        const cd t = std::tanh(std::sqrt(cd(0, w * mu0 / res[j])) * h[j]);
        z = zeta * (z + zeta * t) / (zeta + z * t);
    }
    rho = float(std::norm(z) / (w * mu0));
    phase = float(std::arg(z) * 180 / pi);
}

// Frequencies 10^(k/4) Hz for k = -8 .. 12, to four decimals as the station
// file writes them.
std::vector<float> sounding_frequencies() {
    std::vector<float> f;
    for (int k = -8; k <= 12; ++k) f.push_back(round_to(std::pow(10.0, k / 4.0), 1e-4));
    return f;
}

// The layered earth as a station's values, to the file's two decimals,
// with 5 % resistivity errors and 3 degree phase errors (above the default
// floors, so the rows in memory are the file's numbers exactly).
survey_db::ReadingValues layered_station(const std::vector<float>& freqs) {
    survey_db::ReadingValues v;
    v.resize(int(freqs.size()));
    for (int i = 0; i < v.count; ++i) {
        float rho = 0, phase = 0;
        layered_earth(freqs[size_t(i)], rho, phase);
        v.frequency(i) = freqs[size_t(i)];
        const float values[4] = {round_to(rho, 0.01), round_to(phase, 0.01),
                                 round_to(0.05 * rho, 0.01), 3.0f};
        for (int k = 0; k < 4; ++k) v.value(i, k + 1) = v.value(i, k + 5) = values[k];
        v.flag(i, 1) = v.flag(i, 2) = 1;
    }
    return v;
}

class RhoplusInversion : public ::testing::Test {
  protected:
    void SetUp() override {
        reduction::reset_reduction_state();
        output::reset_output_state();
        outside::reset_numlib_binding();
        folder_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir(testenv::temp_dir()).mkpath(folder_);
        path_ = reduction_test::open_new_survey(folder_ + QStringLiteral("/survey.mdb"));
        folder_ = QFileInfo(path_).path();
        freqs_ = sounding_frequencies();
        reduction_test::add_frequency_row(0, freqs_, std::vector<int32_t>(freqs_.size(), 1));
        master_.count = int(freqs_.size());
        master_.frequencies = freqs_;
        master_.use_flags.assign(freqs_.size(), 1);
    }
    void TearDown() override {
        outside::reset_numlib_binding();
        survey_db::reset_survey_db_state();
        output::reset_output_state();
    }

    // Stores the station as an imported merged record (the program keeps it
    // as it is: there are no raw readings to merge again).
    int store_station(double station, const survey_db::ReadingValues& values,
                      const QString& line = QStringLiteral("1000N"), int reference_type = 0,
                      bool use_reading = true, const QString& data_type = QStringLiteral("ExHy")) {
        reduction_test::RawReading r;
        r.data_type = data_type;
        r.line = line;
        r.station = station;
        r.reference_type = reference_type;
        r.sample_rate = 0.0f;
        r.reduction_type = 2;
        r.use_reading = use_reading;
        r.values = values;
        return reduction_test::store_raw(r);
    }

    output::RhoplusStationKey key(double station, const QString& line = QStringLiteral("1000N"),
                                  int reference_type = 0) const {
        output::RhoplusStationKey k;
        k.database_path = path_;
        k.line = line;
        k.station = station;
        k.reference_type = reference_type;
        k.data_type = QStringLiteral("ExHy");
        k.dipole_length = 50.0f;
        return k;
    }

    output::RhoplusInversion invert(const output::RhoplusStationKey& k) {
        return output::invert_rhoplus_station(k, settings_, master_, exchange_);
    }

    QString folder_, path_;
    std::vector<float> freqs_;
    reduction::MasterFrequencyList master_;
    output::RhoplusSettings settings_;
    output::RhoplusExchange exchange_;
};

TEST_F(RhoplusInversion, LayeredEarthFitEqualsTheLibraryOnTheStationFile) {
    const int id = store_station(100.0, layered_station(freqs_));
    const output::RhoplusInversion run = invert(key(100.0));
    ASSERT_EQ(run.outcome, RhoplusOutcome::inverted) << run.message.toStdString();
    EXPECT_EQ(run.reading_id, id);
    EXPECT_EQ(run.library_status, 0);
    ASSERT_EQ(run.row_count, int(freqs_.size()));
    ASSERT_EQ(exchange_.row_count, run.row_count);

    const QString line_folder = folder_ + QStringLiteral("/NRRef/1000N");
    EXPECT_EQ(run.paths.line_folder, line_folder);
    EXPECT_EQ(run.paths.data_file, line_folder + QStringLiteral("/tmd_100.dat"));
    EXPECT_EQ(run.paths.listing_file, line_folder + QStringLiteral("/tmd_100.out"));
    ASSERT_TRUE(QFileInfo::exists(run.paths.data_file));
    QFile listing(run.paths.listing_file);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    EXPECT_EQ(run.listing, listing.readAll());
    EXPECT_EQ(run.listing_text, QString::fromLatin1(run.listing));

    // Noise-free data of a 1-D earth: the best fit is well inside the target
    // (chi-squared at 95 % for 42 data, about 58.1).
    EXPECT_NEAR(run.target_chi, 58.12, 0.05);
    EXPECT_LT(run.achieved_chi, run.target_chi);

    // The library reading the station data file written for the run (source
    // 1) returns the same chi values and model: the file holds the rows in
    // memory exactly (two-decimal values, errors above the floors).
    int source = 1, count = run.row_count, surface = settings_.surface, extra = 0, flag = -1;
    float model[128]{}, target = 0, achieved = 0;
    std::vector<RhoplusDataRow> from_file(static_cast<size_t>(count));
    const auto call =
        output::call_RHOPLUS(line_folder, QStringLiteral("tmd_100"), source, count,
                             from_file.data(), surface, extra, model, target, achieved, flag);
    ASSERT_TRUE(call) << call.error.toStdString();
    ASSERT_EQ(flag, 0);
    EXPECT_EQ(target, run.target_chi);
    EXPECT_EQ(achieved, run.achieved_chi);
    for (int r = 0; r < count; ++r) {
        const RhoplusDataRow& mine = exchange_.rows[size_t(r)];
        const RhoplusDataRow& theirs = from_file[size_t(r)];
        EXPECT_EQ(mine.frequency, theirs.frequency) << "row " << r;
        EXPECT_EQ(mine.resistivity, theirs.resistivity) << "row " << r;
        EXPECT_EQ(mine.model_resistivity, theirs.model_resistivity) << "row " << r;
        EXPECT_EQ(mine.model_phase, theirs.model_phase) << "row " << r;
        // And the model fits the layered earth it came from to its errors.
        EXPECT_NEAR(mine.model_resistivity, mine.resistivity, 2 * mine.resistivity_error);
        EXPECT_NEAR(mine.model_phase, mine.phase, 2 * mine.phase_error);
    }
}

TEST_F(RhoplusInversion, ReferenceTypeAndLineNameTheFolders) {
    const struct {
        int reference_type;
        QString line;
        QString folder;  // below the survey's folder
    } cases[] = {
        {0, QStringLiteral("200N"), QStringLiteral("NRRef/200N")},
        {1, QStringLiteral(" 200N "), QStringLiteral("RRef/200N")},
        {2, QStringLiteral("200N"), QStringLiteral("XRef/200N")},
        {7, QStringLiteral("200N"), QStringLiteral("XRef/200N")},
    };
    for (const auto& c : cases) {
        const auto p =
            output::rhoplus_station_paths(path_, c.reference_type, c.line, QStringLiteral("tmd_5"));
        EXPECT_TRUE(p.error.isEmpty());
        EXPECT_EQ(p.line_folder, folder_ + '/' + c.folder) << c.reference_type;
        EXPECT_EQ(p.data_file, folder_ + '/' + c.folder + QStringLiteral("/tmd_5.dat"));
    }
    // A survey file named without a folder keeps its rho+ folders beside it.
    EXPECT_EQ(output::rhoplus_station_paths(QStringLiteral("s.mdb"), 0, QStringLiteral("1"),
                                            QStringLiteral("tmd_1"))
                  .line_folder,
              QStringLiteral("./NRRef/1"));

    // A remote-referenced station makes both folders at its first inversion.
    store_station(5.0, layered_station(freqs_), QStringLiteral("200N"), 1);
    const auto run = invert(key(5.0, QStringLiteral("200N"), 1));
    ASSERT_EQ(run.outcome, RhoplusOutcome::inverted) << run.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/RRef/200N/tmd_5.dat")));
    EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/RRef/200N/tmd_5.out")));
}

TEST_F(RhoplusInversion, ALineTextThatIsNoFolderNameIsRefused) {
    for (const char* line : {"..", "../up", "a/b", "a\\b", "  "}) {
        const auto p = output::rhoplus_station_paths(path_, 0, QString::fromLatin1(line),
                                                     QStringLiteral("tmd_1"));
        EXPECT_FALSE(p.error.isEmpty()) << line;
        EXPECT_TRUE(p.line_folder.isEmpty()) << line;
    }
    store_station(1.0, layered_station(freqs_), QStringLiteral("../up"));
    const auto run = invert(key(1.0, QStringLiteral("../up")));
    EXPECT_EQ(run.outcome, RhoplusOutcome::failed);
    EXPECT_TRUE(run.message.startsWith(
        QStringLiteral("An error occurred while performing the 1d inversion: ")));
    EXPECT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("/NRRef")));
    EXPECT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("/up")));
    EXPECT_EQ(exchange_.row_count, 0);
}

TEST_F(RhoplusInversion, StationsWithoutRecordOrData) {
    // No merged record: nothing made, nothing to show.
    auto run = invert(key(999.0));
    EXPECT_EQ(run.outcome, RhoplusOutcome::no_record);
    EXPECT_EQ(run.reading_id, 0);
    EXPECT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("/NRRef")));

    // A reading switched off: the record is shown, but there is no row, no
    // file and no call.
    const int id = store_station(300.0, layered_station(freqs_), QStringLiteral("1000N"), 0,
                                 /*use_reading=*/false);
    run = invert(key(300.0));
    EXPECT_EQ(run.outcome, RhoplusOutcome::no_data);
    EXPECT_EQ(run.reading_id, id);
    EXPECT_EQ(run.listing_text, QStringLiteral("No data to invert"));
    EXPECT_EQ(run.library_status, -1);
    EXPECT_EQ(exchange_.row_count, 0);
    EXPECT_FALSE(QFileInfo::exists(run.paths.data_file));
    EXPECT_TRUE(QFileInfo(run.paths.line_folder).isDir());
}

TEST_F(RhoplusInversion, AFailedStationFileWriteStopsTheRunWithItsMessage) {
    store_station(100.0, layered_station(freqs_));
    const QString line_folder = folder_ + QStringLiteral("/NRRef/1000N");
    ASSERT_TRUE(QDir().mkpath(line_folder));
    testenv::ReadOnlyFolder lock(line_folder);
    if (!lock.effective()) GTEST_SKIP() << "the folder stays writable here";
    const auto run = invert(key(100.0));
    EXPECT_EQ(run.outcome, RhoplusOutcome::failed);
    EXPECT_TRUE(run.message.startsWith(
        QStringLiteral("An error occured while writing the rhoplus station data file ")))
        << run.message.toStdString();
    EXPECT_EQ(run.library_status, -1);
    EXPECT_EQ(exchange_.row_count, 0);
}

TEST_F(RhoplusInversion, AFailedInversionCarriesTheLibraryStatus) {
    // A frequency of 0 Hz reaches the library, which refuses it.
    std::vector<float> freqs = freqs_;
    freqs.insert(freqs.begin(), 0.0f);
    master_.count = int(freqs.size());
    master_.frequencies = freqs;
    master_.use_flags.assign(freqs.size(), 1);
    survey_db::ReadingValues values = layered_station(freqs_);
    survey_db::ReadingValues with_zero;
    with_zero.resize(values.count + 1);
    with_zero.frequency(0) = 0.0f;
    for (int k = 1; k <= 8; ++k) with_zero.value(0, k) = k % 2 ? 50.0f : 45.0f;
    for (int i = 0; i < values.count; ++i) {
        with_zero.frequency(i + 1) = values.frequency(i);
        for (int k = 1; k <= 20; ++k) with_zero.value(i + 1, k) = values.value(i, k);
    }
    store_station(100.0, with_zero);
    auto run = invert(key(100.0));
    EXPECT_EQ(run.outcome, RhoplusOutcome::library_failed);
    EXPECT_EQ(run.library_status, 2);
    EXPECT_EQ(run.listing_text,
              QStringLiteral("The rho+ inversion failed (status 2): a frequency is not a positive "
                             "number."));
    for (int r = 0; r < exchange_.row_count; ++r)
        EXPECT_EQ(exchange_.rows[size_t(r)].model_resistivity, M);

    // The library missing altogether is said the same way.
    outside::reset_numlib_binding(QStringLiteral("libno_such_numlib.so"));
    run = invert(key(100.0));
    EXPECT_EQ(run.outcome, RhoplusOutcome::library_failed);
    EXPECT_EQ(run.library_status, -1);
    EXPECT_TRUE(
        run.listing_text.startsWith(QStringLiteral("The rho+ inversion could not be run: ")))
        << run.listing_text.toStdString();
}

TEST_F(RhoplusInversion, CurrentStationRunIsRefusedWhileAnotherRuns) {
    const int id = store_station(100.0, layered_station(freqs_));
    auto& sel = display_data::current_selection;
    sel.line_text = QStringLiteral("1000N");
    sel.station = 100.0;
    sel.reference_type = 0;
    sel.data_type = QStringLiteral("ExHy");
    sel.dipole_length = 50.0f;
    reduction::master_frequencies = master_;
    survey_db::database_path = path_;

    output::rhoplus_exchange.row_count = 5;
    output::rhoplus_inversion_running = -1;
    auto run = output::invert_current_rhoplus_station();
    EXPECT_TRUE(run.refused);
    EXPECT_EQ(output::rhoplus_exchange.row_count, 0);
    EXPECT_EQ(output::rhoplus_reading_id, 0);
    EXPECT_EQ(output::rhoplus_inversion_running, -1);  // the running one keeps its flag

    output::rhoplus_inversion_running = 0;
    int yields = 0;
    run = output::invert_current_rhoplus_station([&] {
        ++yields;
        EXPECT_EQ(output::rhoplus_inversion_running, -1);
    });
    EXPECT_EQ(run.outcome, RhoplusOutcome::inverted) << run.message.toStdString();
    EXPECT_EQ(yields, 2);  // after the station file and after the library call
    EXPECT_EQ(output::rhoplus_reading_id, id);
    EXPECT_EQ(output::rhoplus_exchange.row_count, int(freqs_.size()));
    EXPECT_GT(output::rhoplus_exchange.rows[0].model_resistivity, 0.0f);
    EXPECT_EQ(output::rhoplus_inversion_running, 0);
    display_data::reset_display_state();
}

TEST_F(RhoplusInversion, ViewScalesPointsAndBarsButNotTheGrid) {
    // Scale 2 without static shift; 1 Hz masked in resistivity, 10 Hz
    // switched off in the master list.
    survey_db::ReadingValues values = layered_station(freqs_);
    const int masked = 8, off = 12;  // 1 Hz and 10 Hz
    ASSERT_EQ(values.frequency(masked), 1.0f);
    ASSERT_EQ(values.frequency(off), 10.0f);
    values.flag(masked, 1) = 0;
    store_station(100.0, values);
    master_.use_flags[size_t(off)] = 0;
    settings_.resistivity_scale = 2.0f;
    settings_.apply_static = 0;

    const auto run = invert(key(100.0));
    ASSERT_EQ(run.outcome, RhoplusOutcome::inverted) << run.message.toStdString();
    EXPECT_EQ(run.factor, 2.0f);
    const output::RhoplusGraphRanges ranges{0.01f, 1000.0f, 20.0f, 400.0f, 10.0f, 80.0f};
    const output::RhoplusView view = output::rhoplus_view(run, exchange_, master_, ranges);

    ASSERT_EQ(view.resistivity.size(), 3u);
    ASSERT_EQ(view.resistivity[0].size(), freqs_.size() + 1);
    EXPECT_EQ(view.resistivity[0][0], 1.0);
    EXPECT_EQ(view.resistivity[1][0], 0.0);
    const size_t p0 = 1;  // the first frequency
    EXPECT_FLOAT_EQ(float(view.resistivity[1][p0]), 2 * values.value(0, 1));
    EXPECT_EQ(view.resistivity_symbols[1][p0], 1);
    const RhoplusDataRow& row0 = exchange_.rows[0];
    EXPECT_EQ(view.resistivity[2][p0], row0.model_resistivity);
    EXPECT_EQ(view.phase[2][p0], row0.model_phase);

    // The masked resistivity: no point, symbol 2, no bar; its phase stays.
    EXPECT_EQ(view.resistivity[1][masked + 1], display_data::missing);
    EXPECT_EQ(view.resistivity_symbols[1][masked + 1], 2);
    EXPECT_EQ(view.phase_symbols[1][masked + 1], 1);
    // The frequency switched off: nothing drawn, no symbol, no model.
    for (const auto* g : {&view.resistivity, &view.phase}) {
        EXPECT_EQ((*g)[1][off + 1], display_data::missing);
        EXPECT_EQ((*g)[2][off + 1], display_data::missing);
    }
    EXPECT_EQ(view.resistivity_symbols[1][off + 1], 0);

    // Bars: one per shown resistivity, centred on the scaled value, as wide
    // as the row's (scaled) error; phases unscaled.
    EXPECT_EQ(view.resistivity_bars.size(), freqs_.size() - 2);
    EXPECT_EQ(view.phase_bars.size(), freqs_.size() - 1);
    const auto& bar = view.resistivity_bars.front();
    EXPECT_EQ(bar.frequency, freqs_[0]);
    EXPECT_FLOAT_EQ(bar.low, 2 * values.value(0, 1) - row0.resistivity_error);
    EXPECT_FLOAT_EQ(bar.high, 2 * values.value(0, 1) + row0.resistivity_error);
    EXPECT_FLOAT_EQ(row0.resistivity_error, 2 * values.value(0, 3));
    EXPECT_FLOAT_EQ(view.phase_bars.front().low, values.value(0, 2) - 3.0f);
    for (const auto& b : view.resistivity_bars) {
        EXPECT_NE(b.frequency, freqs_[size_t(masked)]);
        EXPECT_NE(b.frequency, freqs_[size_t(off)]);
    }

    // The grid shows every frequency with the stored values and masks.
    ASSERT_EQ(view.grid.size(), freqs_.size());
    const auto& g0 = view.grid[0];
    EXPECT_EQ(g0.frequency, QStringLiteral("0.0100"));
    EXPECT_EQ(g0.observed_resistivity, base::format_number(values.value(0, 1), "0.0"));
    EXPECT_EQ(g0.model_resistivity, base::format_number(row0.model_resistivity, "0.0"));
    EXPECT_EQ(g0.observed_phase, base::format_number(values.value(0, 2), "0.00"));
    EXPECT_TRUE(g0.use_resistivity && g0.use_phase);
    EXPECT_FALSE(view.grid[size_t(masked)].use_resistivity);
    EXPECT_FALSE(view.grid[size_t(off)].observed_resistivity.isEmpty());
    EXPECT_TRUE(view.grid[size_t(off)].model_resistivity.isEmpty());

    // Axes from the station graphs' ranges, resistivity in scaled units.
    EXPECT_FLOAT_EQ(view.x_min, 0.009f);
    EXPECT_FLOAT_EQ(view.x_max, 1101.0f);
    EXPECT_FLOAT_EQ(view.resistivity_axis_min, 20.0f * 0.8f * 2.0f);
    EXPECT_FLOAT_EQ(view.resistivity_axis_max, 400.0f * 1.2f * 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(view.phase_axis_min, 10.0f * 0.9f - 2.0f);
    EXPECT_FLOAT_EQ(view.phase_axis_max, 80.0f * 1.1f + 2.0f);
}

TEST_F(RhoplusInversion, AnEyHxStationIsInvertedAndShownWithThePhaseOfMinusZyx) {
    // The layered earth as a yx reading: the survey stores the phase of Zyx,
    // the layered phase plus 180 degrees (third quadrant). rho+ is given the
    // phase of -Zyx, the layered phase itself, and the window shows that
    // phase, observed and modelled, with its axis fitted to it.
    const survey_db::ReadingValues xy = layered_station(freqs_);
    survey_db::ReadingValues yx = xy;
    for (int i = 0; i < yx.count; ++i)
        for (int k : {2, 6}) yx.value(i, k) = xy.value(i, k) + 180.0f;
    store_station(100.0, yx, QStringLiteral("1000N"), 0, true, QStringLiteral("EyHx"));
    output::RhoplusStationKey k = key(100.0);
    k.data_type = QStringLiteral("EyHx");

    const auto run = invert(k);
    ASSERT_EQ(run.outcome, RhoplusOutcome::inverted) << run.message.toStdString();
    ASSERT_EQ(exchange_.row_count, xy.count);
    EXPECT_LT(run.achieved_chi, run.target_chi);
    // The station file's first data row (its eighth line) holds that phase
    // in columns 33-42.
    const QList<QByteArray> lines = testenv::file_bytes(run.paths.data_file).split('\n');
    ASSERT_GT(lines.size(), 7);
    EXPECT_EQ(lines[7].mid(32, 10).trimmed(),
              base::format_number(xy.value(0, 2), "0.00").toLatin1());

    // The main window's station graphs span the stored phases.
    const output::RhoplusGraphRanges stored{0.01f, 1000.0f, 20.0f, 400.0f, 180.0f, 270.0f};
    const output::RhoplusView view = output::rhoplus_view(run, exchange_, master_, stored);
    float low = 90.0f, high = 0.0f;
    for (int i = 0; i < xy.count; ++i) {
        SCOPED_TRACE(freqs_[size_t(i)]);
        const float phase = xy.value(i, 2);
        const RhoplusDataRow& row = exchange_.rows[size_t(i)];
        EXPECT_NEAR(row.phase, phase, 1e-4);
        EXPECT_NEAR(view.phase[1][size_t(i) + 1], phase, 1e-4);
        EXPECT_NEAR(view.phase[2][size_t(i) + 1], phase, 3 * row.phase_error);
        EXPECT_EQ(view.grid[size_t(i)].observed_phase, base::format_number(phase, "0.00"));
        low = std::min(low, phase);
        high = std::max(high, phase);
    }
    EXPECT_NEAR(view.phase_bars.front().low, xy.value(0, 2) - 3.0f, 1e-4);
    EXPECT_NEAR(view.phase_axis_min, low * 0.9f - 2.0f, 1e-3);
    EXPECT_NEAR(view.phase_axis_max, high * 1.1f + 2.0f, 1e-3);
}

}  // namespace
