#include "update/ArchiveUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace tessaly::ArchiveUnpacker {

namespace {
const QString unzipTool = u"/usr/bin/unzip"_s;
// Listings and unpacking of one archive end within this time.
constexpr int toolTimeoutMs = 120000;
// An archive that unpacks to more than this is refused before unpacking.
constexpr qint64 maxUnpackedBytes = 2LL * 1024 * 1024 * 1024;
constexpr qsizetype maxEntries = 20000;

std::optional<QByteArray> run(const QStringList& arguments)
{
    QProcess process;
    // unzip and zipinfo take options from these variables too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"LC_ALL"_s, u"C"_s);
    process.setProcessEnvironment(environment);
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
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QStringList steps = name.split(u'/');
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
} // namespace

std::optional<QStringList> safeEntries(const QString& zipPath)
{
    // Names one per line, then the long listing: the kind of each entry
    // (the first letter of its mode) and its unpacked size.
    const std::optional<QByteArray> names = run({u"-Z1"_s, zipPath});
    const std::optional<QByteArray> details = run({u"-Zl"_s, zipPath});
    if (!names || !details)
        return std::nullopt;
    return safeEntries(*names, *details);
}

std::optional<QStringList> safeEntries(const QByteArray& names, const QByteArray& details)
{
    QStringList entries = QString::fromUtf8(names).split(u'\n', Qt::SkipEmptyParts);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(details).split(u'\n', Qt::SkipEmptyParts)) {
        // Entry lines start with the mode; the header and the total do not.
        if (QStringLiteral("-dlbcps?").contains(line.front()))
            lines.append(line);
    }
    if (entries.isEmpty() || entries.size() > maxEntries || lines.size() != entries.size())
        return std::nullopt;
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
    }
    return entries;
}

bool unpack(const QString& zipPath, const QString& folder)
{
    if (!safeEntries(zipPath))
        return false;
    // -n: never overwrite, so no entry can replace one unpacked before it.
    if (!run({u"-q"_s, u"-n"_s, zipPath, u"-d"_s, folder}))
        return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            return false;
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(root + u'/'))
            return false;
    }
    return true;
}

} // namespace tessaly::ArchiveUnpacker
