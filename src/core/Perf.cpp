#include "core/Perf.h"

#include "core/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::Perf {

bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("TESSALY_PERF");
    return on;
}

bool bench()
{
    static const bool on = qEnvironmentVariableIsSet("TESSALY_BENCH");
    return on;
}

namespace {
// Set and read on the GUI thread, as every line is written there.
Folder folderSource = nullptr;
} // namespace

void setFolder(Folder folder)
{
    folderSource = folder;
}

QString path()
{
    static QString p;
    if (p.isEmpty() && folderSource) {
        // The folder is made here, once; a failure only loses the lines.
        const QString folder = folderSource();
        p = (folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/Tessaly") : folder) + QStringLiteral("/perf.log");
    }
    return p;
}

double now()
{
    return Clock::system().monotonic();
}

QString line(const QString& isoTime, const QString& label, double milliseconds)
{
    return isoTime + QLatin1Char('\t') + label + QLatin1Char('\t')
        + QString::number(milliseconds, 'f', 1) + QLatin1Char('\n');
}

void log(const QString& label, double since)
{
    if (!enabled())
        return;
    const double ms = (now() - since) * 1000.0;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray bytes = line(stamp, label, ms).toUtf8();
    // Opened and closed for every line; errors lose the line and nothing
    // else. Private like the other files of the folder, and never written
    // through a symbolic link.
    const QString file = path();
    if (file.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    (void)!::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    ::close(fd);
}

void logRender(const QString& label, double since)
{
    if (!enabled())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [label, since] { log(label, since); });
}

} // namespace tessaly::Perf
