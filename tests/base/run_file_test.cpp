// Run files are shell scripts here: their name, their text, and a write that
// leaves an older file untouched when it fails.
#include "base/run_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_env.h"

TEST(RunFile, AShellScriptWrittenWholeOrNotAtAll) {
    EXPECT_EQ(base::run_file_name("tmd_run"), "tmd_run.sh");
    EXPECT_EQ(base::run_file_text({"rhopp < a.dat", "rhopp < b.dat"}),
              "#!/bin/sh\nrhopp < a.dat\nrhopp < b.dat\n");
    EXPECT_EQ(base::run_file_text({}), "#!/bin/sh\n");

    const QString folder = testenv::temp_dir() + "/run_file";
    QDir().mkpath(folder);
    const QString path = folder + "/x_run.sh";
    QString error;
    ASSERT_TRUE(base::write_run_file(path, {"echo one"}, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    // Replaced whole.
    ASSERT_TRUE(base::write_run_file(path, {"echo two"}, error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "#!/bin/sh\necho two\n");
    // A folder that does not exist: false with the reason, nothing made.
    EXPECT_FALSE(base::write_run_file(folder + "/none/x_run.sh", {"echo"}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"x_run.sh"});
}
