#include "tests/fault/tmpfs_mount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

TmpfsMount::TmpfsMount(const QString& folder, const QString& options)
    : folder_(folder)
{
    if (!QDir().mkpath(folder)) {
        error_ = "cannot create " + folder;
        return;
    }
    const QByteArray target = QFile::encodeName(folder);
    mounted_ = ::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.toLatin1().constData()) == 0;
    if (!mounted_)
        error_ = QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    if (!mounted_)
        return;
    const QByteArray target = QFile::encodeName(folder_);
    // A file still open somewhere would keep the mount busy: detach it then, so that the
    // temporary folder above it can still be removed.
    if (::umount(target.constData()) != 0)
        ::umount2(target.constData(), MNT_DETACH);
}
