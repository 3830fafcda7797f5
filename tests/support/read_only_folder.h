// Makes a folder read-only for this test for the helper's lifetime, also
// when the tests run as the super-user (who would write into any folder):
// the folder loses its write permissions and, for the super-user, this
// thread sets aside its right to override them. Both come back at the end.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdio>

namespace testenv {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(folder) {
        permissions_ = QFile::permissions(folder_);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (::geteuid() == 0 && ::syscall(SYS_capget, &header_, saved_) == 0) {
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
        }
        // Whether a file can still be made there.
        const QString probe = folder_ + QStringLiteral("/.probe");
        QFile f(probe);
        effective_ = !f.open(QIODevice::WriteOnly);
        if (!effective_) {
            f.close();
            f.remove();
        }
    }
    ~ReadOnlyFolder() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
        QFile::setPermissions(folder_, permissions_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when writes into the folder now fail.
    bool effective() const { return effective_; }

  private:
    QString folder_;
    QFile::Permissions permissions_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
    bool effective_ = false;
};

}  // namespace testenv
