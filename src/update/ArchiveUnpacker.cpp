#include "update/ArchiveUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tessaly::ArchiveUnpacker {

namespace {
const QString unzipTool = u"/usr/bin/unzip"_s;
// Listings and unpacking of one entry end within this time, and unpacking
// the whole archive within the longer one.
constexpr int toolTimeoutMs = 120000;
constexpr qint64 unpackTimeoutMs = 600000;
// An archive that unpacks to more than this is refused before unpacking.
constexpr qint64 maxUnpackedBytes = 2LL * 1024 * 1024 * 1024;
constexpr qsizetype maxEntries = 20000;
// No release needs folders nested deeper than this; a tree far deeper could
// not be removed again.
constexpr qsizetype maxSteps = 64;
// Room left free on the disk besides the unpacked tree.
constexpr qint64 spareBytes = 64LL * 1024 * 1024;

QProcessEnvironment toolEnvironment()
{
    // unzip and zipinfo take options from these variables too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"LC_ALL"_s, u"C"_s);
    return environment;
}

std::optional<QByteArray> run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(unzipTool, arguments);
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\'))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Control characters (C0, DEL, C1), and bytes that are no UTF-8.
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return false;
        // The listing shows a C0 control character as "^" and a letter
        // ("^[" for escape): such a pair is refused as what it stands for.
        if (c == u'^' && i + 1 < name.size() && name[i + 1].unicode() >= '@' && name[i + 1].unicode() <= '_')
            return false;
    }
    const QStringList steps = name.split(u'/');
    if (steps.size() > maxSteps + 1)
        return false;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        if (step == "."_L1 || step == ".."_L1)
            return false;
        // An empty step only as the closing slash of a folder.
        if (step.isEmpty() && i != steps.size() - 1)
            return false;
    }
    return true;
}

struct Entry {
    QString name;
    bool folder = false;
    bool executable = false;
    qint64 size = 0;
};

// The entries of unzip's two listings of an archive, each checked; empty
// when any entry is unsafe or they add up to more than the limit.
std::optional<QList<Entry>> listing(const QByteArray& names, const QByteArray& details)
{
    const QStringList entries = QString::fromUtf8(names).split(u'\n', Qt::SkipEmptyParts);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(details).split(u'\n', Qt::SkipEmptyParts)) {
        // Entry lines start with the mode; the header and the total do not.
        if (QStringLiteral("-dlbcps?").contains(line.front()))
            lines.append(line);
    }
    if (entries.isEmpty() || entries.size() > maxEntries || lines.size() != entries.size())
        return std::nullopt;
    QList<Entry> result;
    qint64 total = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& line = lines[i];
        if (!safeName(entries[i]) || !line.endsWith(u' ' + entries[i]))
            return std::nullopt;
        const QChar kind = line.front();
        if (kind != u'-' && kind != u'd')
            return std::nullopt;
        const QStringList fields = line.simplified().split(u' ');
        bool ok = false;
        const qint64 size = fields.size() > 3 ? fields[3].toLongLong(&ok) : 0;
        // Compared before adding: a stated size near the 64-bit limit must
        // not wrap the total around.
        if (!ok || size < 0 || size > maxUnpackedBytes - total)
            return std::nullopt;
        total += size;
        const QString mode = fields[0];
        const bool folder = kind == u'd' || entries[i].endsWith(u'/');
        result.append({entries[i], folder, mode.size() >= 10 && mode.mid(1, 9).contains(u'x'), size});
    }
    return result;
}

// The archive's entries, each checked; empty when the listing fails or any
// entry is unsafe, or when they add up to more than the limit.
std::optional<QList<Entry>> listing(const QString& zipPath)
{
    // Names one per line, then the long listing: the kind of each entry
    // (the first letter of its mode) and its unpacked size.
    const std::optional<QByteArray> names = run({u"-Z1"_s, zipPath});
    const std::optional<QByteArray> details = run({u"-Zl"_s, zipPath});
    if (!names || !details)
        return std::nullopt;
    return listing(*names, *details);
}

// The entry's name as a pattern for unzip that matches only itself: its
// wildcards, and a leading "-" that would read as an option, escaped.
QString literalPattern(const QString& name)
{
    QString pattern;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || (i == 0 && c == u'-'))
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

// What stopped the unpacking of an entry: the entry itself (or unzip), or
// the disk (errno ENOSPC or EDQUOT).
enum class Stop { None, Refused, Full };

bool isFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool writeAll(int fd, const char* data, qsizetype size, int* error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Makes `path` and the folders above it up to `root` (which exists), never
// through a link.
Stop makeFolders(const QString& root, const QString& path)
{
    if (path == root)
        return Stop::None;
    if (!path.startsWith(root + u'/'))
        return Stop::Refused;
    const Stop above = makeFolders(root, QFileInfo(path).absolutePath());
    if (above != Stop::None)
        return above;
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0755) == 0)
        return Stop::None;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Stop::None;
    return isFull(error) ? Stop::Full : Stop::Refused;
}

// Unpacks one file entry into `path` (created anew, never through a link):
// unzip writes it to a pipe, and this side counts what comes and stops as
// soon as more comes than the entry lists. Done only when exactly the listed
// bytes came and unzip found them sound.
Stop unpackFile(const QString& zipPath, const Entry& entry, const QString& path, const QElapsedTimer& clock)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          entry.executable ? 0755 : 0644);
    if (fd < 0)
        return isFull(errno) ? Stop::Full : Stop::Refused;
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(unzipTool, {u"-p"_s, zipPath, literalPattern(entry.name)});
    if (!process.waitForStarted()) {
        ::close(fd);
        return Stop::Refused;
    }
    qint64 written = 0;
    Stop stop = Stop::None;
    const auto drain = [&] {
        while (stop == Stop::None && process.bytesAvailable() > 0) {
            const QByteArray piece = process.read(256 * 1024);
            written += piece.size();
            int error = 0;
            if (written > entry.size)
                stop = Stop::Refused;
            else if (!writeAll(fd, piece.constData(), piece.size(), &error))
                stop = isFull(error) ? Stop::Full : Stop::Refused;
        }
    };
    while (stop == Stop::None && process.state() != QProcess::NotRunning) {
        if (clock.elapsed() > unpackTimeoutMs) {
            stop = Stop::Refused;
            break;
        }
        process.waitForReadyRead(1000);
        drain();
    }
    if (stop == Stop::None) {
        process.waitForFinished(toolTimeoutMs);
        drain();
    } else {
        process.kill();
        process.waitForFinished(1000);
    }
    // Some file systems report a lack of room only when the file is closed.
    if (::close(fd) != 0 && stop == Stop::None)
        stop = isFull(errno) ? Stop::Full : Stop::Refused;
    if (stop != Stop::None)
        return stop;
    const bool sound = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && written == entry.size;
    return sound ? Stop::None : Stop::Refused;
}

// Which room the disk under `folder` ran out of: room for new files
// (inodes) when none is left, else space.
Unpacked fullFor(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0)
        return Unpacked::NoFileRoom;
    return Unpacked::NoRoom;
}
} // namespace

std::optional<QStringList> safeEntries(const QByteArray& names, const QByteArray& details)
{
    const std::optional<QList<Entry>> entries = listing(names, details);
    if (!entries)
        return std::nullopt;
    QStringList result;
    for (const Entry& entry : *entries)
        result.append(entry.name);
    return result;
}

std::optional<QStringList> safeEntries(const QString& zipPath)
{
    const std::optional<QList<Entry>> entries = listing(zipPath);
    if (!entries)
        return std::nullopt;
    QStringList names;
    for (const Entry& entry : *entries)
        names.append(entry.name);
    return names;
}

Unpacked unpack(const QString& zipPath, const QString& folder)
{
    const std::optional<QList<Entry>> entries = listing(zipPath);
    if (!entries)
        return Unpacked::Refused;
    // Every name once (a folder's closing slash aside): no entry can land on
    // another.
    QSet<QString> seen;
    qint64 listed = 0;
    for (const Entry& entry : *entries) {
        const QString name = entry.folder && entry.name.endsWith(u'/') ? entry.name.chopped(1) : entry.name;
        if (seen.contains(name))
            return Unpacked::Refused;
        seen.insert(name);
        listed += entry.size;
    }
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0
        || qint64(disk.f_bavail) * qint64(disk.f_frsize) < listed + spareBytes)
        return Unpacked::NoRoom;

    // Folders are made here, writable by their owner whatever the archive
    // says, so that the tree can always be swapped and removed; files keep
    // only whether they are executable.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return Unpacked::Refused;
    QElapsedTimer clock;
    clock.start();
    for (const Entry& entry : *entries) {
        const QString path = root + u'/' + (entry.name.endsWith(u'/') ? entry.name.chopped(1) : entry.name);
        Stop stop = makeFolders(root, entry.folder ? path : QFileInfo(path).absolutePath());
        if (stop == Stop::None && !entry.folder)
            stop = unpackFile(zipPath, entry, path, clock);
        if (stop == Stop::Full)
            return fullFor(root);
        if (stop == Stop::Refused)
            return Unpacked::Refused;
    }

    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            return Unpacked::Refused;
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(root + u'/'))
            return Unpacked::Refused;
        QFile::Permissions wanted = QFile::ReadOwner | QFile::WriteOwner;
        if (info.isDir())
            wanted |= QFile::ExeOwner;
        if ((info.permissions() & wanted) != wanted)
            return Unpacked::Refused;
    }
    return Unpacked::Done;
}

} // namespace tessaly::ArchiveUnpacker
