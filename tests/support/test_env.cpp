#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testenv {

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
    QFile::remove(dst);
    QFile::copy(src, dst);
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return dst;
}

}  // namespace testenv
