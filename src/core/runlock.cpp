/*
 * Holds a non-blocking flock through one file descriptor; the lock lives as long as the
 * descriptor, so `unlock` and the destructor end it by closing.
 */
#include "core/runlock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TRunLock::~TRunLock()
{
    unlock();
}

QString TRunLock::lockPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("gmr.lock"));
}

bool TRunLock::tryLock(const QString &programDir, Mode mode)
{
    // Any held lock is dropped first, so moving from shared to exclusive is two steps, not one
    // atomic step.
    unlock();
    const QByteArray path = QFile::encodeName(lockPath(programDir));
    // Mode 0666, narrowed by the umask, lets other users open the same file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // flock locks also reach other computers on the shared folders gmr runs from (NFS, SMB mounts).
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void TRunLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
