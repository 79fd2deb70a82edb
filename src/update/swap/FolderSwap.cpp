#include "update/swap/FolderSwap.h"

#include "core/JsonBudget.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tessaly::FolderSwap {

namespace {
constexpr qint64 maxInfoBytes = 1024 * 1024;

void stopHereFor(const char* step)
{
    if (qgetenv("TESSALY_SWAP_STOP_AT") == step)
        ::raise(SIGSTOP);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Deeper trees are not removed: each level holds a descriptor open.
constexpr int maxRemovalDepth = 512;

// Empties and removes the entry `name` of the folder `parent` (an open
// descriptor), never following a link. `depth` bounds the recursion.
bool removeAt(int parent, const char* name, int depth)
{
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (depth > maxRemovalDepth)
        return false;
    // A read-only folder cannot be emptied: make it the owner's first. The
    // entry was just seen as a folder, not a link.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* child = entry->d_name;
        if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0)))
            continue;
        if (!removeAt(fd, child, depth + 1))
            ok = false;
        else
            stopHereFor("removing");
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? ok : (ok && errno == ENOENT);
}
} // namespace

std::optional<qint64> buildOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Doubles hold every whole number up to 2^53 exactly; beyond that
        // the number may already be rounded, and far beyond it does not fit
        // in 64 bits at all.
        const double d = value.toDouble();
        constexpr double limit = 9007199254740992.0;
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > limit)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const qsizetype start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i].unicode() < '0' || text[i].unicode() > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<Identity> identityOf(const QString& folder)
{
    const QString path = folder + u"/Info.json"_s;
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxInfoBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return identityOfText(file.read(maxInfoBytes + 1));
}

std::optional<Identity> identityOfText(const QByteArray& bytes)
{
    if (bytes.size() > maxInfoBytes)
        return std::nullopt;
    const QJsonDocument doc = json::document(bytes);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue identifier = doc.object().value(u"CFBundleIdentifier"_s);
    if (!identifier.isString())
        return std::nullopt;
    const QJsonValue version = doc.object().value(u"CFBundleShortVersionString"_s);
    return Identity{identifier.toString(), buildOf(doc.object().value(u"CFBundleVersion"_s)),
                    version.isString() ? version.toString() : QString()};
}

bool hasInstalledShape(const QString& folder, const QString& name, const QString& identifier)
{
    if (name.isEmpty() || QFileInfo(folder).fileName() != name || !isRealFolder(folder))
        return false;
    const std::optional<Identity> identity = identityOf(folder);
    return identity && (identifier.isEmpty() || identity->identifier == identifier);
}

QString lockPath(const QString& installed)
{
    const QFileInfo info(installed);
    return info.absolutePath() + u"/."_s + info.fileName() + u".morvik-lock"_s;
}

Lock::Lock(const QString& installed, bool wait)
{
    const int fd = ::open(encoded(lockPath(installed)).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

SwapFailure lockFailure(const QString& installed, int error)
{
    SwapFailure failure;
    failure.step = SwapFailure::Step::Lock;
    failure.path = lockPath(installed);
    failure.error = error;
    struct stat st {};
    if (::lstat(encoded(failure.path).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            failure.found = SwapFailure::Found::Link;
        else if (S_ISDIR(st.st_mode))
            failure.found = SwapFailure::Found::Folder;
        else
            failure.found = SwapFailure::Found::File;
        if (st.st_uid != ::geteuid())
            failure.owner = uint(st.st_uid);
    }
    return failure;
}

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    const int parent = ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT;
    const bool ok = removeAt(parent, encoded(info.fileName()).constData(), 0);
    ::close(parent);
    return ok;
}

namespace {
// The first of `paths` that this process may not write (the one an
// exchange that was refused could not change); the first path when all
// seem writable.
QString unwritableOf(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (::access(encoded(path).constData(), W_OK) != 0)
            return path;
    }
    return paths.front();
}
} // namespace

Result swap(const QString& installed, const QString& fresh, const QString& stage, const QString& name)
{
    const QFileInfo installedInfo(installed);
    const QFileInfo freshInfo(fresh);
    const QFileInfo stageInfo(stage);
    // What the new folder says of itself, for the user when it stays out.
    const std::optional<Identity> offered = identityOf(fresh);
    const auto failure = [&offered](SwapFailure::Step step, const QString& path, int error) {
        SwapFailure f;
        f.step = step;
        f.path = path;
        f.error = error;
        if (offered) {
            f.build = offered->build;
            f.version = offered->version;
        }
        return f;
    };
    // The stage folder is one of ours beside the installed folder (so the
    // exchange stays within one file system), and the new folder lies
    // directly in it. Nothing else is ever removed.
    if (!stageInfo.fileName().startsWith(u".morvik-update-"_s)
        || stageInfo.absolutePath() != installedInfo.absolutePath()
        || freshInfo.absolutePath() != stageInfo.absoluteFilePath())
        return {Outcome::Refused, stage + u" is not a stage folder beside "_s + installed,
                failure(SwapFailure::Step::Shape, stage, 0)};

    const Lock lock(installed);
    if (!lock.held()) {
        SwapFailure f = lockFailure(installed, lock.error());
        if (offered) {
            f.build = offered->build;
            f.version = offered->version;
        }
        return {Outcome::Failed, u"cannot lock "_s + lockPath(installed) + u": "_s
                                     + QString::fromLocal8Bit(std::strerror(lock.error())),
                f};
    }
    stopHereFor("locked");

    // A stage that cannot be swapped in is of no further use.
    const auto refuse = [&stage](const QString& reason, std::optional<SwapFailure> why) {
        removeTree(stage);
        return Result{Outcome::Refused, reason, std::move(why)};
    };
    const std::optional<Identity> old = identityOf(installed);
    if (!hasInstalledShape(installed, name) || !old)
        return refuse(installed + u" is not an installed application called "_s + name,
                      failure(SwapFailure::Step::Shape, installed, 0));
    if (!isRealFolder(stage) || !hasInstalledShape(fresh, freshInfo.fileName(), old->identifier))
        return refuse(fresh + u" is not the same application"_s, failure(SwapFailure::Step::Shape, fresh, 0));
    // A second run of the same swap would find the old folder in the
    // stage: never trade back. Nothing is missing then.
    const std::optional<Identity> next = identityOf(fresh);
    if (!next || !next->build || !old->build || *next->build <= *old->build)
        return refuse(fresh + u" is not newer than the installed application"_s, std::nullopt);

    removeTree(installed + u".morvik-old"_s);
    if (::renameat2(AT_FDCWD, encoded(fresh).constData(), AT_FDCWD, encoded(installed).constData(),
                    RENAME_EXCHANGE)
        != 0) {
        const int error = errno;
        const QString where = unwritableOf({installed, installedInfo.absolutePath(), fresh, stage});
        return refuse(u"exchange failed: "_s + QString::fromLocal8Bit(std::strerror(error)),
                      failure(SwapFailure::Step::Exchange, where, error));
    }
    // Make the exchange itself durable before the old folder goes.
    const int parent = ::open(encoded(installedInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    stopHereFor("exchanged");
    if (!removeTree(stage))
        return {Outcome::Swapped, u"swapped; the stage folder could not be removed"_s};
    return {Outcome::Swapped, {}};
}

} // namespace tessaly::FolderSwap
