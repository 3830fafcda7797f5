// The debug log: silent at level 0, numbered lines above it.
#include "base/debug_log.h"

#include <QFile>

#include "base/state.h"
#include "test_env.h"

namespace {

// The lines handed to the viewer, as the window would show them.
QStringList viewed;

// The log's level, path, line number and viewer are globals, so they are set afresh before each
// test and put back after it.
class DebugLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first, so that it cannot undo the viewer and path set below.
        base::reset_base_state();
        viewed.clear();
        base::debug_log_viewer = [](const QString& line) { viewed << line; };
        base::debug_log_path = testenv::temp_dir() + QStringLiteral("/debug.log");
        QFile::remove(base::debug_log_path);
    }
    void TearDown() override {
        base::reset_base_state();
        base::debug_log_viewer = nullptr;
    }
    QStringList lines() {
        QFile f(base::debug_log_path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString t = QString::fromUtf8(f.readAll());
        // Each line ends in CR LF. Without the last pair removed, split would add an empty line at
        // the end.
        t.chop(2);
        return t.split(QStringLiteral("\r\n"));
    }
};

TEST_F(DebugLogTest, LevelZeroTouchesNothing) {
    base::debug_log(-1, QStringLiteral("start"));
    base::debug_log(1, QStringLiteral("a line"));
    EXPECT_FALSE(QFile::exists(base::debug_log_path));
    EXPECT_FALSE(QFile::exists(base::debug_log_file()) && base::debug_log_path.isEmpty());
    EXPECT_EQ(base::debug_line_number, 0);
    EXPECT_TRUE(viewed.empty());
}

TEST_F(DebugLogTest, NumberedLinesThatANewLogDoesNotRenumber) {
    base::debug_level = 1;
    base::debug_log(1, QStringLiteral("first"));
    base::debug_log(-1, QString());
    base::debug_log(1, QStringLiteral("second"));
    // At debug level 1 a line given level 7 is still written.
    base::debug_log(7, QStringLiteral("third"));
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("Debug for "))) << l[0].toStdString();
    EXPECT_TRUE(l[0].contains(QStringLiteral(" started at : ")));
    EXPECT_EQ(l[1], "2 : second");
    EXPECT_EQ(l[2], "3 : third");
    EXPECT_TRUE(viewed.empty());
}

TEST_F(DebugLogTest, LevelTwoAlsoShowsEachLine) {
    base::debug_level = 2;
    base::debug_log(1, QStringLiteral("shown"));
    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed[0], "1 : shown");
    EXPECT_EQ(lines(), QStringList{"1 : shown"});
}

}  // namespace
