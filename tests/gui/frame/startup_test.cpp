// The one-time set-up of start-up: version text, folders, delimiters and
// the names of fatal faults.
#include "gui/frame/startup.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>

#include "base/state.h"
#include "gui/frame/state.h"
#include "outside/services.h"
#include "test_env.h"

namespace {

// The minor number is padded to two digits, so 1 gives "2.01" and 12 stays "2.12"; the month and
// year are the same for each pair of numbers.
TEST(VersionText, MajorPointTwoDigitMinor) {
    EXPECT_EQ(frame::make_version_text(2, 1), "2.01 February, 2012");
    EXPECT_EQ(frame::make_version_text(2, 12), "2.12 February, 2012");
    EXPECT_EQ(frame::make_version_text(3, 0), "3.00 February, 2012");
    // The build's own version (the CMake project version 2.1).
    EXPECT_EQ(frame::make_version_text(outside::version_major(), outside::version_minor()),
              "2.01 February, 2012");
}

// The environment variable names a folder that does not exist yet, so the test can tell a folder
// made by the call from one already there.
TEST(InitialiseGlobals, SetsFoldersOnceAndCreatesTheMissingOne) {
    frame::reset_frame_state();
    const QString program = testenv::temp_dir() + QStringLiteral("/bin/Quendrix");
    // A folder left by an earlier run would let the isDir check pass without anything being
    // created.
    QDir(program).removeRecursively();
    const QByteArray saved = qgetenv("PELORIN_PROGRAM_FOLDER");
    qputenv("PELORIN_PROGRAM_FOLDER", program.toLocal8Bit());

    // Starts at a value other than success, so the 0 below must have been written by the call.
    std::int32_t status = -1;
    frame::initialise_globals(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(base::globals_initialised);
    EXPECT_EQ(base::program_folder, program);
    EXPECT_TRUE(QFileInfo(program).isDir());
    EXPECT_EQ(base::local_app_folder, outside::user_data_folder());
    EXPECT_FALSE(base::system_folder.isEmpty());
    // The hex escape ends at the comma, which is no hex digit: six characters in all, namely
    // space, tab, escape, comma, semicolon and apostrophe.
    EXPECT_EQ(base::delimiter_characters, QString::fromLatin1(" \t\x1b,;'"));

    // A second call changes nothing and creates nothing.
    QDir(program).removeRecursively();
    // A marker that a repeated set-up would overwrite with the real delimiters.
    base::delimiter_characters = QStringLiteral("changed");
    // The repeated call leaves status untouched, so a caller can't read it as a result then.
    status = -1;
    frame::initialise_globals(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(base::delimiter_characters, "changed");
    EXPECT_FALSE(QFileInfo::exists(program));

    qputenv("PELORIN_PROGRAM_FOLDER", saved);
    // The globals outlive this test; without the reset a later initialise_globals in the same
    // process would do nothing.
    frame::reset_frame_state();
}

TEST(ExceptionNames, TableAndUnknownCodes) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x80000001u, "Guard Page Violation"},
        {0x80000002u, "Data Type Misalignment"},
        {0xC0000005u, "Access Violation"},
        {0xC000008Cu, "Array Bounds Exceeded"},
        {0xC0000094u, "Integer Divide By Zero"},
        {0xC00000FDu, "Stack Overflow"},
        {0xC000013Au, "Control-C Exit"},
        {0xC0000409u, "Unknown (&HC0000409)"},
        {0x1Fu, "Unknown (&H0000001F)"},  // eight digits, zero padded
        {0u, "Unknown (&H00000000)"},
    };
    // A failure prints the code in decimal, so 0x1F shows as 31.
    for (const auto& [code, name] : cases)
        EXPECT_EQ(frame::exception_code_name(code), name) << code;
}

TEST(ExceptionNames, FatalSignalsGetTheNameOfTheirFault) {
    // One signal covers several faults, so the second number decides: SIGFPE is an integer or a
    // float division by zero depending on it.
    const std::tuple<int, int, const char*> cases[] = {
        {SIGSEGV, 0, "Access Violation"},
        {SIGBUS, BUS_ADRALN, "Data Type Misalignment"},
        {SIGBUS, BUS_ADRERR, "In Page Error"},
        {SIGFPE, FPE_INTDIV, "Integer Divide By Zero"},
        {SIGFPE, FPE_INTOVF, "Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, "Divide By Zero"},
        {SIGFPE, FPE_FLTOVF, "Float Overflow"},
        {SIGFPE, FPE_FLTUND, "Float Underflow"},
        {SIGFPE, FPE_FLTINV, "Invalid Operation"},
        {SIGILL, ILL_ILLOPC, "Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, "Privileged Instruction"},
    };
    for (const auto& [sig, code, name] : cases)
        EXPECT_EQ(outside::exception_code_name(outside::exception_code_for_signal(sig, code)), name)
            << sig << "/" << code;
    EXPECT_EQ(outside::crash_name(SIGSEGV), "Access Violation");
}

// A fatal fault writes its note and ends the program; it is never resumed.
TEST(CrashNoteDeathTest, AccessViolationIsNotedAndEndsTheProgram) {
    // Forked, not re-run: the child must note into this process's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString note = outside::user_data_folder() + QStringLiteral("/Pelorin_crash.txt");
    // With any old note gone, the one read below can only come from the child.
    QFile::remove(note);
    // The block runs in the forked child, so the handlers are not installed in the test process.
    // The last argument is matched against the child's stderr; if raise returned, the block would
    // run to its end and the check would fail.
    EXPECT_DEATH(
        {
            outside::install_crash_handlers();
            std::raise(SIGSEGV);
            std::fprintf(stderr, "resumed\n");
        },
        "fatal fault: Access Violation");
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Pelorin ended after a fatal fault: Access Violation"));
}

}  // namespace
