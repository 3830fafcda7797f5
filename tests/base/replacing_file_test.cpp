// The replacing writer: a write that fails (here past a file-size limit, as
// on a full disk) leaves the earlier file byte for byte and no temporary
// file, and says why in the system's words; so does a failure that only the
// flush, the close or the rename reports, also within a group of files;
// new files take the umask; a name that is a symbolic link is refused.
#include "base/replacing_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/output_file.h"
#include "child_process.h"
#include "test_env.h"
#include "write_faults.h"

namespace {

using testenv::file_bytes;
using testenv::folder_entries;
using testenv::fresh_folder;
using testenv::write_file;

using base::WriteResult;

std::filesystem::path native(const QString& path) { return base::native_path(path); }

// What a child reports of a write: the reason, and errno as the writer left it.
std::string outcome(const WriteResult& r) {
    return r ? std::string("written") : r.reason() + " | errno " + std::strerror(errno);
}

TEST(ReplacingFile, AWriteThatFailsKeepsTheEarlierFilesAndSaysWhy) {
    const std::string big(4096, 'x');
    const std::string too_large = std::strerror(EFBIG);
    struct Case {
        const char* what;
        std::function<std::string(const QString& folder)> write;
    } const cases[] = {
        {"one file",
         [&](const QString& folder) {
             return outcome(base::replace_file(native(folder + "/a.txt"), big));
         }},
        {"a file written in pieces",
         [&](const QString& folder) {
             base::ReplacingFile file(native(folder + "/a.txt"));
             for (int k = 0; k < 8 && file.write(std::string(600, 'p')); ++k) {
             }
             file.commit();
             return outcome(file.result());
         }},
        {"files that belong together, the second too large",
         [&](const QString& folder) {
             const base::FileBytes files[] = {{native(folder + "/a.txt"), "small"},
                                              {native(folder + "/b.txt"), big},
                                              {native(folder + "/c.txt"), "small"}};
             std::size_t failed = 9;
             const WriteResult r = base::replace_files(files, failed);
             return outcome(r) + " | failed " + std::to_string(failed);
         }},
    };
    for (const Case& c : cases) {
        const QString folder = fresh_folder();
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            write_file(folder + '/' + name, "earlier\n");
        const std::string said =
            testenv::in_child({.file_size = 1024}, [&] { return c.write(folder); });
        EXPECT_EQ(said.substr(0, said.find(" | failed")), too_large + " | errno " + too_large)
            << c.what;
        if (said.find(" | failed") != std::string::npos) {
            EXPECT_EQ(said.substr(said.find(" | failed")), " | failed 1") << c.what;
        }
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            EXPECT_EQ(file_bytes(folder + '/' + name), "earlier\n") << c.what << ' ' << name;
        EXPECT_EQ(folder_entries(folder), (QStringList{"a.txt", "b.txt", "c.txt"})) << c.what;
    }

    // Without the limit the same writes go through whole.
    const QString folder = fresh_folder();
    write_file(folder + "/a.txt", "earlier\n");
    ASSERT_TRUE(base::replace_file(native(folder + "/a.txt"), big));
    EXPECT_EQ(file_bytes(folder + "/a.txt"), QByteArray::fromStdString(big));
    EXPECT_EQ(folder_entries(folder), QStringList{"a.txt"});

    // A folder that does not exist and a folder in the place of the file.
    QDir().mkpath(folder + "/d.txt");
    const WriteResult missing = base::replace_file(native(folder + "/none/a.txt"), "x");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(base::replace_file(native(folder + "/d.txt"), "x").error, EISDIR);
    EXPECT_EQ(folder_entries(folder), (QStringList{"a.txt", "d.txt"}));
}

// A write error that only the flush or the close reports (a network or
// quota file system, delayed allocation) fails the write as any other: the
// earlier file stays byte for byte, and no temporary file is left. In a
// group, a rename that fails puts the files renamed before it back: the
// earlier one where there was one, none where there was none.
TEST(ReplacingFile, AFailedFlushCloseOrRenameKeepsTheEarlierFiles) {
    using testenv::WriteStep;
    struct Case {
        const char* what;
        WriteStep step;
        int nth;
        bool group;
        std::size_t failed;
    } const cases[] = {
        {"one file, its flush", WriteStep::sync, 1, false, 0},
        {"one file, its close", WriteStep::close, 1, false, 0},
        {"one file, its rename", WriteStep::rename, 1, false, 0},
        {"a group, the flush of the third", WriteStep::sync, 3, true, 2},
        {"a group, the close of the second", WriteStep::close, 2, true, 1},
        {"a group, the rename of the second", WriteStep::rename, 2, true, 1},
        {"a group, the rename of the third", WriteStep::rename, 3, true, 2},
    };
    const std::string io_error = std::strerror(EIO);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a.txt and c.txt are earlier files, b.txt is new.
        const QString folder = fresh_folder();
        write_file(folder + "/a.txt", "earlier a\n");
        write_file(folder + "/c.txt", "earlier c\n");
        const base::FileBytes files[] = {{native(folder + "/a.txt"), "new a\n"},
                                         {native(folder + "/b.txt"), "new b\n"},
                                         {native(folder + "/c.txt"), "new c\n"}};
        std::size_t failed = 9;
        WriteResult r;
        {
            testenv::FailingWriteStep fault(c.step, c.nth);
            r = c.group ? base::replace_files(files, failed)
                        : base::replace_file(files[0].path, files[0].bytes);
            EXPECT_TRUE(fault.met());
        }
        EXPECT_FALSE(r);
        EXPECT_EQ(r.reason(), io_error);
        if (c.group) {
            EXPECT_EQ(failed, c.failed);
        }
        EXPECT_EQ(file_bytes(folder + "/a.txt"), "earlier a\n");
        EXPECT_EQ(file_bytes(folder + "/c.txt"), "earlier c\n");
        EXPECT_EQ(folder_entries(folder), (QStringList{"a.txt", "c.txt"}));
    }

    // With nothing failing the group goes through whole, leaving nothing
    // beside its files.
    const QString folder = fresh_folder();
    write_file(folder + "/a.txt", "earlier a\n");
    const base::FileBytes files[] = {{native(folder + "/a.txt"), "new a\n"},
                                     {native(folder + "/b.txt"), "new b\n"}};
    std::size_t failed = 9;
    ASSERT_TRUE(base::replace_files(files, failed));
    EXPECT_EQ(file_bytes(folder + "/a.txt"), "new a\n");
    EXPECT_EQ(file_bytes(folder + "/b.txt"), "new b\n");
    EXPECT_EQ(folder_entries(folder), (QStringList{"a.txt", "b.txt"}));
}

TEST(ReplacingFile, NewFilesTakeTheUmask) {
    struct Case {
        mode_t umask;
        mode_t plain, runnable;
    } const cases[] = {{022, 0644, 0755}, {077, 0600, 0700}, {002, 0664, 0775}};
    for (const Case& c : cases) {
        const QString folder = fresh_folder();
        // An earlier file of mode 0600 takes the umask's mode too.
        write_file(folder + "/earlier.txt", "earlier");
        QFile::setPermissions(folder + "/earlier.txt", QFile::ReadOwner | QFile::WriteOwner);
        const std::string said = testenv::in_child({.umask = c.umask}, [&] {
            return outcome(base::replace_file(native(folder + "/new.txt"), "new")) +
                   outcome(base::replace_file(native(folder + "/earlier.txt"), "new")) +
                   outcome(base::replace_file(native(folder + "/run.sh"), "#!/bin/sh\n",
                                              {.runnable = true}));
        });
        EXPECT_EQ(said, "writtenwrittenwritten");
        EXPECT_EQ(testenv::file_mode(folder + "/new.txt"), c.plain) << std::oct << c.umask;
        EXPECT_EQ(testenv::file_mode(folder + "/earlier.txt"), c.plain) << std::oct << c.umask;
        EXPECT_EQ(testenv::file_mode(folder + "/run.sh"), c.runnable) << std::oct << c.umask;
    }
}

TEST(ReplacingFile, ANameThatIsASymbolicLinkIsRefused) {
    const QString elsewhere = fresh_folder();
    const QString folder = fresh_folder();
    write_file(elsewhere + "/victim.avg", "victim\n");
    write_file(folder + "/neighbour.avg", "neighbour\n");
    struct Case {
        const char* what;
        QString name, target;
    } const cases[] = {
        {"a link to a file elsewhere", "L200.avg",
         "../" + QFileInfo(elsewhere).fileName() + "/victim.avg"},
        {"a link by its full path", "L300.avg", elsewhere + "/victim.avg"},
        {"a link to a file of the folder", "L400.avg", "neighbour.avg"},
        {"a link to nothing", "L500.avg", elsewhere + "/none.avg"},
        {"a link to a folder", "L600.avg", elsewhere},
    };
    for (const Case& c : cases) {
        const QString path = folder + '/' + c.name;
        ASSERT_TRUE(QFile::link(c.target, path)) << c.what;
        const WriteResult r = base::replace_file(native(path), "new bytes");
        EXPECT_TRUE(r.link) << c.what;
        EXPECT_EQ(r.error, ELOOP) << c.what;
        EXPECT_EQ(r.reason(), "the name is a symbolic link, which is not written through");
        EXPECT_EQ(QFileInfo(path).symLinkTarget(),
                  QDir::cleanPath(QFileInfo(QDir(folder), c.target).absoluteFilePath()))
            << c.what;
    }
    EXPECT_EQ(file_bytes(elsewhere + "/victim.avg"), "victim\n");
    EXPECT_EQ(file_bytes(folder + "/neighbour.avg"), "neighbour\n");
    EXPECT_EQ(folder_entries(elsewhere), QStringList{"victim.avg"});
    EXPECT_EQ(folder_entries(folder), (QStringList{"L200.avg", "L300.avg", "L400.avg", "L500.avg",
                                                   "L600.avg", "neighbour.avg"}));

    // The program's own files may follow a link the user made: the file it
    // names is replaced beside itself, the link stays.
    const QString own = fresh_folder();
    ASSERT_TRUE(QFile::link(elsewhere + "/victim.avg", own + "/Pelorin.prf"));
    ASSERT_TRUE(
        base::replace_file(native(own + "/Pelorin.prf"), "followed", {.follow_link = true}));
    EXPECT_EQ(file_bytes(elsewhere + "/victim.avg"), "followed");
    EXPECT_TRUE(QFileInfo(own + "/Pelorin.prf").isSymLink());
    EXPECT_EQ(folder_entries(elsewhere), QStringList{"victim.avg"});
    EXPECT_EQ(folder_entries(own), QStringList{"Pelorin.prf"});
}

}  // namespace
