// The debug log: silent at level 0, numbered lines above it.
#include "frame/debug_log.h"

#include <QFile>

#include "frame/state.h"
#include "test_env.h"

namespace {

class DebugLogTest : public testenv::ScriptedDialogs {
  protected:
    // The path is set after the reset so that the reset cannot undo it. A file left by an earlier
    // test is removed, because the tests check whether the file exists and count its lines.
    void SetUp() override {
        ScriptedDialogs::SetUp();
        frame::reset_frame_state();
        frame::debug_log_path = testenv::temp_dir() + QStringLiteral("/debug.log");
        QFile::remove(frame::debug_log_path);
    }
    void TearDown() override {
        frame::reset_frame_state();
        ScriptedDialogs::TearDown();
    }
    // The file ends with a line break; its two characters are cut off first, or the split would
    // add an empty last line. A file that cannot be opened gives an empty list.
    QStringList lines() {
        QFile f(frame::debug_log_path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString t = QString::fromUtf8(f.readAll());
        t.chop(2);
        return t.split(QStringLiteral("\r\n"));
    }
};

TEST_F(DebugLogTest, LevelZeroTouchesNothing) {
    frame::debug_log(-1, QStringLiteral("start"));
    frame::debug_log(1, QStringLiteral("a line"));
    EXPECT_FALSE(QFile::exists(frame::debug_log_path));
    EXPECT_FALSE(QFile::exists(frame::debug_log_file()) && frame::debug_log_path.isEmpty());
    // Calls at level 0 use up no line number either.
    EXPECT_EQ(frame::debug_line_number, 0);
    EXPECT_TRUE(script().shown.empty());
}

TEST_F(DebugLogTest, NumberedLinesThatANewLogDoesNotRenumber) {
    frame::debug_level = 1;
    frame::debug_log(1, QStringLiteral("first"));
    // The -1 starts the log anew with a heading line: "first" is gone from the file, but its
    // number stays used, so the next line is 2. The heading itself takes no number.
    frame::debug_log(-1, QString());
    frame::debug_log(1, QStringLiteral("second"));
    frame::debug_log(7, QStringLiteral("third"));
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("Debug for "))) << l[0].toStdString();
    EXPECT_TRUE(l[0].contains(QStringLiteral(" started at : ")));
    EXPECT_EQ(l[1], "2 : second");
    EXPECT_EQ(l[2], "3 : third");
    EXPECT_TRUE(script().shown.empty());
}

TEST_F(DebugLogTest, LevelTwoAlsoShowsEachLine) {
    frame::debug_level = 2;
    // The answer has to be waiting before the call, since the message is shown while the line is
    // being logged.
    script().message_answers.push_back(outside::vbOK);
    frame::debug_log(1, QStringLiteral("shown"));
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0], "1 : shown");
    EXPECT_EQ(lines(), QStringList{"1 : shown"});
}

}  // namespace
