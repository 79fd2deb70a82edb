/*
 * Exchanges the application folder for the staged one from a shell script that outlives the
 * application. start() writes the script into a fresh temporary folder and launches it detached;
 * the script waits for the given process to end, calls the swap tool, may open the application
 * again and deletes its own folder. requestReopen() reaches the waiting script through a file in
 * that folder. leftovers() recognises abandoned folders by the names start() gives them, so both
 * must change together.
 */
#include "update/SwapScript.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tessaly {

QString SwapScript::text()
{
    // The nine arguments arrive in the order start() passes them. The swap tool's exit status is
    // not looked at, so $OLD is opened again whether or not the exchange worked. A reopen
    // requested at second 1000 still opens it at 1299, but not at 1300, where the difference is no
    // longer below 300.
    return QStringList{
        uR"(PID=$1; OLD="$2"; NEW="$3"; STAGE="$4"; REOPEN=$5; EXE="$6"; SWAP="$7"; APP="$8"; OUTCOME="$9"; HERE=$(dirname "$0"))"_s,
        u"START=$(date +%s)"_s,
        uR"(while kill -0 "$PID" 2>/dev/null; do sleep 0.5; done)"_s,
        uR"(if [ -f "$HERE/reopen" ]; then ASKED=$(cat "$HERE/reopen"); case "$ASKED" in ''|*[!0-9]*) ;; *) REOPEN=1; START=$ASKED;; esac; fi)"_s,
        u"# 古い版と新しい版は一度に入れ替わる（どこで止まっても、どちらかが必ず残る）。"_s,
        uR"("$SWAP" "$OLD" "$NEW" "$STAGE" "$APP" "$OUTCOME")"_s,
        u"# 開き直すのは、すぐ終了したときだけ（あとで自分で終了したときは開かない）。"_s,
        uR"(if [ "$REOPEN" = 1 ] && [ $(( $(date +%s) - START )) -lt 300 ]; then "$OLD/$EXE" </dev/null >/dev/null 2>&1 & fi)"_s,
        uR"(rm -rf "$HERE")"_s,
    }
        .join(u'\n');
}

bool SwapScript::start(const QString& appID, const Arguments& arguments)
{
    if (started())
        return false;
    // mkdtemp makes the folder 0700 under a name nobody can foresee.
    QByteArray pattern = QDir::temp().filePath(u"morvik-install-XXXXXX"_s).toLocal8Bit();
    if (!mkdtemp(pattern.data()))
        return false;
    // mkdtemp has replaced the X's in place, so the pattern now holds the real name.
    const QString folder = QString::fromLocal8Bit(pattern);
    const QString script = folder + u"/morvik-install-"_s + appID + u".sh"_s;
    const auto giveUp = [&folder] {
        QDir(folder).removeRecursively();
        return false;
    };
    if (!AppPaths::writeAtomically(script, text().toUtf8()))
        return giveUp();
    // The first argument after the command becomes $0, so the script's path lands there and the
    // process id in $1. Paths are passed as separate arguments, so spaces and quotes in them need
    // no escaping.
    const QString command
        = uR"(nohup /bin/sh "$0" "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9" </dev/null >/dev/null 2>&1 &)"_s;
    const QStringList shellArguments{u"-c"_s,
                                     command,
                                     script,
                                     QString::number(arguments.pid),
                                     arguments.old,
                                     arguments.staged,
                                     arguments.stage,
                                     arguments.reopen ? u"1"_s : u"0"_s,
                                     arguments.executable,
                                     arguments.swapTool,
                                     arguments.name,
                                     arguments.outcome};
    if (!QProcess::startDetached(u"/bin/sh"_s, shellArguments))
        return giveUp();
    m_folder = folder;
    return true;
}

namespace {
// Whether a process runs the script `script` ("sh <script> …"), or is
// about to: the commands that start it ("sh -c <command> <script>",
// "nohup sh <script>") name it further along.
bool scriptRunning(const QByteArray& script)
{
    QDirIterator it(u"/proc"_s, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool isPid = false;
        QFileInfo(dir).fileName().toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(dir + u"/cmdline"_s);
        // NUL bytes separate the arguments; the program itself is skipped, and one of the others
        // must equal the path exactly.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.read(64 * 1024).split('\0').mid(1).contains(script))
            return true;
    }
    return false;
}
} // namespace

QStringList SwapScript::leftovers(const QString& appID, bool* running)
{
    *running = false;
    QStringList found;
    if (appID.isEmpty())
        return found;
    const QDir temp = QDir::temp();
    const QString scriptName = u"morvik-install-"_s + appID + u".sh"_s;
    for (const QString& name : temp.entryList({u"morvik-install-??????"_s}, QDir::Dirs | QDir::Hidden | QDir::System)) {
        const QString folder = temp.filePath(name);
        // Only this user's own folders, made by a script of this
        // application (the tool family's other applications have theirs).
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const QString script = folder + u'/' + scriptName;
        if (::lstat(QFile::encodeName(script).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A folder whose script still runs stays off the list: the script looks there for the
        // reopen file and removes the folder itself.
        if (scriptRunning(QFile::encodeName(script)))
            *running = true;
        else
            found.append(folder);
    }
    return found;
}

bool SwapScript::requestReopen(qint64 nowSecsSinceEpoch)
{
    if (!started())
        return false;
    // Digits only, since the script ignores a file that holds anything else.
    return AppPaths::writeAtomically(m_folder + u"/reopen"_s, QByteArray::number(nowSecsSinceEpoch));
}

} // namespace tessaly
