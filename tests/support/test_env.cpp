/*
 * Gives a test process throwaway folders and the file helpers that work in them. Two temporary
 * folders are made on first use and removed at exit: one for the paths handed over in environment
 * variables, one for the work folder. Tests in one process share that work folder, so a unique or
 * freshly emptied name keeps their files apart.
 */
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace testenv {

void use_own_user_folders() {
    static QTemporaryDir home;
    const QString base = home.path();
    QDir().mkpath(base + "/user");
    QDir().mkpath(base + "/program");
    qputenv("PELORIN_USER_FOLDER", (base + "/user").toLocal8Bit());
    qputenv("PELORIN_SETTINGS_FILE", (base + "/settings.ini").toLocal8Bit());
    // A program folder set from outside is kept; the other variables are overwritten.
    if (qgetenv("PELORIN_PROGRAM_FOLDER").isEmpty())
        qputenv("PELORIN_PROGRAM_FOLDER", (base + "/program").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (base + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + "/data").toLocal8Bit());
}

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // WriteOnly alone truncates, so a file already there is emptied.
    f.open(QIODevice::WriteOnly);
}

namespace {
QTemporaryDir& process_dir() {
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

QString temp_dir() {
    const QString d = process_dir().path() + QStringLiteral("/work");
    QDir().mkpath(d);
    return d;
}

QString data_path(const QString& relative) {
    return QStringLiteral(PELORIN_TEST_DATA) + '/' + relative;
}

QString copy_fixture(const QString& relative, const QString& new_name) {
    const QString src = data_path(relative);
    const QString dst =
        temp_dir() + '/' + (new_name.isEmpty() ? QFileInfo(src).fileName() : new_name);
    // QFile::copy never overwrites, so an earlier copy must go first.
    QFile::remove(dst);
    QFile::copy(src, dst);
    // The copy takes over the fixture's permissions, and a read-only one could not be changed by
    // the test.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return dst;
}

QString copy_fixture_folder(const QString& relative, const QString& name,
                            const QStringList& leave_out, const QStringList& patterns) {
    // An absolute name passes through filePath unchanged, and that folder is then the one deleted.
    const QString dir = QDir(temp_dir()).filePath(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QDir source(data_path(relative));
    for (const QString& file : source.entryList(patterns, QDir::Files, QDir::Name)) {
        if (leave_out.contains(file)) continue;
        QFile::copy(source.filePath(file), dir + '/' + file);
        QFile::setPermissions(dir + '/' + file, QFile::ReadOwner | QFile::WriteOwner);
    }
    return dir;
}

QString fresh_folder() {
    const QString f = temp_dir() + '/' + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(f);
    return f;
}

QString fresh_folder(const QString& name) {
    const QString f = temp_dir() + '/' + name;
    QDir(f).removeRecursively();
    QDir().mkpath(f);
    return f;
}

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT leaves only this function; the caller runs on unless it checks for the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

QStringList folder_entries(const QString& folder) {
    // System brings in broken links, which the other filters leave out.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace testenv
