#include "platform/DataFolderLock.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessaly {

namespace {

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
    const QByteArray file = QFile::encodeName(path());
    // Close-on-exec: a program started from here must not keep the lock
    // after this copy ends. No following a link planted in its place.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held)
            m_holder = readHolder(fd);
        ::close(fd);
        return held ? Result::HeldElsewhere : Result::Unavailable;
    }
    // The holder's id, for the message of a later copy. The lock is what
    // counts; the text only tells.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    m_fd = fd;
    return Result::Taken;
}

void DataFolderLock::release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a third copy lock a new file
    // while a second still waits on the old one.
    ::close(m_fd);
    m_fd = -1;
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
