#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::AppPaths {

namespace {
// A write goes to "<name>.tmp-XXXXXX" beside the file first.
constexpr QLatin1StringView temporaryInfix(".tmp-");
constexpr qsizetype temporaryRandom = 6;

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Makes a rename in `folder` last across a power failure; a failure here
// loses nothing that is not already written.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

QString supportFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Tessaly");
    return ensurePrivateFolder(folder) ? folder : QString();
}

namespace {
std::atomic<FolderHook> folderHook{nullptr};
} // namespace

void setFolderHook(FolderHook hook)
{
    folderHook.store(hook);
}

bool ensurePrivateFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    if (const FolderHook hook = folderHook.load())
        hook(folder);
    return true;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, Lasting lasting)
{
    // QSaveFile would follow a symbolic link at `path` and replace (and
    // chmod) the file it points to. Here the new file is renamed over the
    // name itself: a link there is replaced, its target left alone.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + QByteArray(temporaryInfix.data(), temporaryInfix.size())
        + QByteArray(temporaryRandom, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return false;
    // Held until the file is in place: removeLeftovers() passes over a file
    // that is still being written.
    ::flock(fd, LOCK_EX);
    const bool durable = lasting == Lasting::PowerFailure;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    ::close(fd);
    if (ok && durable)
        syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    return ok;
}

OwnFile readOwnFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* problem)
{
    bytes.clear();
    const auto refuse = [&](const char* why) {
        if (problem)
            *problem = QString::fromLatin1(why);
        return OwnFile::Refused;
    };
    const QByteArray name = QFile::encodeName(path);
    // No link followed; non-blocking, so a pipe put there cannot hold the
    // reader up.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return OwnFile::Missing;
        return refuse(errno == ELOOP ? "a symbolic link" : "cannot be opened");
    }
    struct stat st;
    OwnFile result = OwnFile::Read;
    if (::fstat(fd, &st) != 0)
        result = refuse("cannot be read");
    else if (!S_ISREG(st.st_mode))
        result = refuse("not a regular file");
    else if (st.st_uid != ::geteuid())
        result = refuse("owned by another user");
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        result = refuse("writable by others");
    if (result == OwnFile::Read) {
        bytes.resize(qsizetype(maxBytes + 1));
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = refuse("cannot be read");
                break;
            }
            if (n == 0)
                break;
            filled += n;
        }
        bytes.resize(result == OwnFile::Read ? filled : 0);
    }
    ::close(fd);
    return result;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + temporaryInfix;
    const QDir folder(info.absolutePath());
    const QStringList names = folder.entryList({prefix + QStringLiteral("*")},
                                               QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.size() != prefix.size() + temporaryRandom)
            continue;
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        struct stat st;
        if (::lstat(file.constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            // A write of another running instance still holds its lock.
            const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(file.constData());
            ::close(fd);
        } else if (S_ISLNK(st.st_mode)) {
            ::unlink(file.constData());
        }
    }
}

} // namespace tessaly::AppPaths
