#include "platform/DataFolderLock.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

// The locks this process holds, for the writers' hook (which may run in
// any thread).
QMutex heldMutex;
QList<DataFolderLock*>& held()
{
    static QList<DataFolderLock*> locks;
    return locks;
}

std::optional<qint64> readHolder(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

} // namespace

DataFolderLock::DataFolderLock(QString folder)
    : m_folder(std::move(folder))
{
}

DataFolderLock::~DataFolderLock()
{
    release();
}

QString DataFolderLock::path() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(FileName));
}

DataFolderLock::Result DataFolderLock::take()
{
    if (m_fd >= 0)
        return Result::Taken;
    m_holder.reset();
    if (m_folder.isEmpty())
        m_folder = AppPaths::supportFolder();
    if (m_folder.isEmpty() || !AppPaths::ensurePrivateFolder(m_folder))
        return Result::Unavailable;
    Result result = Result::Unavailable;
    const int fd = openLocked(result);
    if (fd < 0)
        return result;
    const QMutexLocker locker(&heldMutex);
    m_fd = fd;
    held().append(this);
    AppPaths::setFolderHook(&DataFolderLock::folderEnsured);
    return Result::Taken;
}

int DataFolderLock::openLocked(Result& result)
{
    result = Result::Unavailable;
    const QByteArray file = QFile::encodeName(path());
    // Close-on-exec: a program started from here must not keep the lock
    // after this copy ends. No following a link planted in its place.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool isHeld = errno == EWOULDBLOCK;
        if (isHeld) {
            m_holder = readHolder(fd);
            result = Result::HeldElsewhere;
        }
        ::close(fd);
        return -1;
    }
    // The holder's id, for the message of a later copy. The lock is what
    // counts; the text only tells.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    result = Result::Taken;
    return fd;
}

void DataFolderLock::release()
{
    const QMutexLocker locker(&heldMutex);
    if (m_fd < 0)
        return;
    held().removeAll(this);
    // The file stays: removing it would let a third copy lock a new file
    // while a second still waits on the old one.
    ::close(m_fd);
    m_fd = -1;
}

void DataFolderLock::folderEnsured(const QString& folder)
{
    const QMutexLocker locker(&heldMutex);
    const QString cleaned = QDir::cleanPath(folder);
    for (DataFolderLock* lock : std::as_const(held()))
        if (QDir::cleanPath(lock->m_folder) == cleaned)
            lock->renewHeld();
}

void DataFolderLock::renewHeld()
{
    if (m_fd < 0)
        return;
    struct stat locked {};
    struct stat there {};
    if (::fstat(m_fd, &locked) == 0 && ::stat(QFile::encodeName(path()).constData(), &there) == 0
        && locked.st_dev == there.st_dev && locked.st_ino == there.st_ino)
        return;
    Result result = Result::Unavailable;
    const int fd = openLocked(result);
    if (result == Result::Taken) {
        ::close(m_fd);
        m_fd = fd;
        m_renewFailed = false;
        qInfo("tessaly: the lock of the data folder was removed; taken again in %s", qPrintable(m_folder));
        return;
    }
    // Tried again at every write; told once until it is taken.
    if (std::exchange(m_renewFailed, true))
        return;
    if (result == Result::HeldElsewhere)
        qWarning("tessaly: the lock of the data folder was removed, and another copy of TESSALY (process %lld) "
                 "took it in %s; both use the folder now",
                 m_holder.value_or(0), qPrintable(m_folder));
    else
        qWarning("tessaly: the lock of the data folder was removed and cannot be taken again in %s",
                 qPrintable(m_folder));
}

QString DataFolderLock::heldMessage(const QString& folder, std::optional<qint64> holder)
{
    QString text = QStringLiteral("TESSALY はすでに起動していて、同じデータフォルダ（%1）を使っています").arg(folder);
    if (holder)
        text += QStringLiteral("（プロセス %1）").arg(*holder);
    return text
        + QStringLiteral("。2つ目は起動しません。先に起動した TESSALY を使うか、終了してからもう一度開いてください。");
}

} // namespace tessaly
