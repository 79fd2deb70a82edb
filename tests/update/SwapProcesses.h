#pragma once

// The install script and the swap program as running processes, found
// through /proc, for tests that kill them at a chosen step. Header-only, for
// tests/update/.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <utility>

namespace tessaly::test {

inline QByteArray readProcFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// A process's state letter and parent, from /proc/<pid>/stat.
inline std::pair<char, qint64> processState(qint64 pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || stat.size() < close + 4)
        return {'?', 0};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    const QByteArray state = fields.value(0);
    return {state.isEmpty() ? '?' : state[0], fields.value(1).toLongLong()};
}

// The swap program working on `installed`, once it has stopped itself
// (TESSALY_SWAP_STOP_AT); 0 while there is none.
inline qint64 stoppedSwap(const QString& installed)
{
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool ok = false;
        const qint64 pid = QFileInfo(dir).fileName().toLongLong(&ok);
        if (!ok)
            continue;
        const QList<QByteArray> argv = readProcFile(dir + QStringLiteral("/cmdline")).split('\0');
        if (argv.size() > 2 && argv[0].endsWith("tessaly-swap") && QFile::decodeName(argv[1]) == installed
            && processState(pid).first == 'T')
            return pid;
    }
    return 0;
}

// The shells running the script `script` ("sh <script> <arguments>"): its
// own process and any subshell it has just forked. The commands that start
// it name the script further along ("sh -c <command> <script>", "nohup sh
// <script>") and are not counted: they end on their own, the first while the
// script runs on.
inline QList<qint64> shellsRunning(const QString& script)
{
    QList<qint64> pids;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool ok = false;
        const qint64 pid = QFileInfo(dir).fileName().toLongLong(&ok);
        if (ok && readProcFile(dir + QStringLiteral("/cmdline")).split('\0').value(1) == QFile::encodeName(script))
            pids.append(pid);
    }
    return pids;
}

// Whether the process has ended (gone, or a zombie).
inline bool processEnded(qint64 pid)
{
    const char state = processState(pid).first;
    return state == '?' || state == 'Z';
}

} // namespace tessaly::test
