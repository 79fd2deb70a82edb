// The swap script run for real by /bin/sh, with the real swap program, on
// temporary trees: it waits for the process, exchanges the folders, removes
// the stage folder with the old one inside, keeps the old folder when the new
// one is missing, copes with spaces and a stale backup, and starts the
// application again only when asked and within 300 seconds. Killed at any
// step, or run twice at once, it always leaves a whole application at the
// installed path. A swap that leaves the new folder out (a read-only
// installed tree, a lock file that is a link, a folder or another user's)
// records why for the next start; one that swaps removes an earlier record.
// The clock the script reads is a stand-in `date` that answers from a list.

#include "support/Await.h"
#include "support/TestHome.h"
#include "update/ActAsUser.h"
#include "update/SwapProcesses.h"
#include "update/swap/SwapOutcome.h"
#include "update/SwapScript.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

QString swapTool()
{
    return QCoreApplication::applicationDirPath() + u"/tessaly-swap"_s;
}

} // namespace

class SwapScriptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void scriptText();
    void swap_data();
    void swap();
    void waitsForTheProcessToEnd();
    void laterRestartRequestIsHonoured_data();
    void laterRestartRequestIsHonoured();
    void oneScriptOnly();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void twoSwapsAtOnce_data();
    void twoSwapsAtOnce();
    void swapThatFailsRecordsWhy_data();
    void swapThatFailsRecordsWhy();

private:
    // A tree: "version" holds `version`, Info.json the identifier and
    // `build`; its executable notes where it was started from in
    // <dir>/reopened.
    void makeTree(const QString& folder, const QByteArray& version, qint64 build);
    // Whether `folder` is a whole tree of makeTree(); its version then.
    QByteArray wholeTree(const QString& folder) const;
    void setDates(const QByteArray& lines);
    bool waitForScript(const SwapScript& script) const;
    qint64 endedPid();

    QByteArray m_path;
    std::optional<QByteArray> m_tmpdir;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The application still running (a sleeping process), its installed
    // tree and the staged release of build 11 beside it, with the arguments
    // that swap the one for the other.
    bool startRunningInstall();

    QString m_old;
    QString m_stage;
    SwapScript::Arguments m_install;
    std::unique_ptr<QProcess> m_sleeper;
};

void SwapScriptTest::initTestCase()
{
    m_path = qgetenv("PATH");
    if (qEnvironmentVariableIsSet("TMPDIR"))
        m_tmpdir = qgetenv("TMPDIR");
}

void SwapScriptTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString bin = m_dir->filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"tmp"_s)));
    // Each call of `date` answers the first line left in "dates".
    writeFile(bin + u"/date"_s,
              "#!/bin/sh\nf=\"" + QFile::encodeName(m_dir->filePath(u"dates"_s))
                  + "\"\nhead -n 1 \"$f\"\ntail -n +2 \"$f\" > \"$f.next\"\nmv \"$f.next\" \"$f\"\n",
              0755);
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath(u"tmp"_s)));
}

void SwapScriptTest::cleanup()
{
    if (m_sleeper) {
        m_sleeper->kill();
        m_sleeper->waitForFinished();
        m_sleeper.reset();
    }
    qputenv("PATH", m_path);
    // The next test's folder goes where this one's did, not into this one's.
    if (m_tmpdir)
        qputenv("TMPDIR", *m_tmpdir);
    else
        qunsetenv("TMPDIR");
    m_dir.reset();
}

bool SwapScriptTest::startRunningInstall()
{
    m_sleeper = std::make_unique<QProcess>();
    m_sleeper->start(u"/bin/sleep"_s, {u"60"_s});
    if (!m_sleeper->waitForStarted())
        return false;
    m_old = m_dir->filePath(u"lib/tessaly"_s);
    m_stage = m_dir->filePath(u"lib/.morvik-update-tessaly-11"_s);
    makeTree(m_old, "old", 10);
    makeTree(m_stage + u"/tessaly"_s, "new", 11);
    m_install = {m_sleeper->processId(), m_old, m_stage + u"/tessaly"_s, m_stage, false, u"tessaly"_s, swapTool(),
                 u"tessaly"_s};
    return !QTest::currentTestFailed();
}

void SwapScriptTest::makeTree(const QString& folder, const QByteArray& version, qint64 build)
{
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + u"/version"_s, version);
    writeFile(folder + u"/Info.json"_s,
              R"({"CFBundleIdentifier": "app.tessaly.Tessaly", "CFBundleShortVersionString": ")" + version
                  + R"(", "CFBundleVersion": )" + QByteArray::number(build) + "}");
    writeFile(folder + u"/tessaly"_s,
              "#!/bin/sh\nprintf '%s' \"$0\" > \"" + QFile::encodeName(m_dir->filePath(u"reopened"_s)) + "\"\n",
              0755);
}

QByteArray SwapScriptTest::wholeTree(const QString& folder) const
{
    if (!QFileInfo(folder + u"/tessaly"_s).isExecutable() || !QFileInfo(folder + u"/Info.json"_s).isFile())
        return "(broken)";
    return readFile(folder + u"/version"_s);
}

void SwapScriptTest::setDates(const QByteArray& lines)
{
    writeFile(m_dir->filePath(u"dates"_s), lines);
}

bool SwapScriptTest::waitForScript(const SwapScript& script) const
{
    // The script removes its own folder as its last step.
    return waitUntil([&] { return !QFileInfo::exists(script.folder()); }, 15s);
}

qint64 SwapScriptTest::endedPid()
{
    // An ended process's own id may be handed out again at any time; the
    // kernel hands out only ids below pid_max.
    const qint64 max = readFile(u"/proc/sys/kernel/pid_max"_s).trimmed().toLongLong();
    return max > 0 ? max : 4194304;
}

void SwapScriptTest::scriptText()
{
    const QStringList lines = SwapScript::text().split(u'\n');
    QVERIFY(!SwapScript::text().endsWith(u'\n'));
    QVERIFY(lines.contains(u"# 開き直すのは、すぐ終了したときだけ（あとで自分で終了したときは開かない）。"_s));
    QVERIFY(lines.contains(uR"(while kill -0 "$PID" 2>/dev/null; do sleep 0.5; done)"_s));
    // One exchange by the swap program; no step of the script moves a
    // folder itself.
    QVERIFY(lines.contains(uR"("$SWAP" "$OLD" "$NEW" "$STAGE" "$APP" "$OUTCOME")"_s));
    for (const QString& line : lines)
        QVERIFY2(!line.contains(u"mv "_s), qPrintable(line));
}

void SwapScriptTest::swap_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("staleBackup");
    QTest::addColumn<bool>("newMissing");
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<QByteArray>("dates");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("swap") << u"lib/tessaly"_s << false << false << false << QByteArray("1000\n1001\n")
                          << QByteArray("new") << false;
    QTest::newRow("paths with spaces") << u"My Apps/Tessaly App/tessaly"_s << false << false << false
                                       << QByteArray("1000\n1001\n") << QByteArray("new") << false;
    QTest::newRow("stale backup") << u"lib/tessaly"_s << true << false << false << QByteArray("1000\n1001\n")
                                  << QByteArray("new") << false;
    QTest::newRow("new tree missing") << u"lib/tessaly"_s << false << true << false << QByteArray("1000\n1001\n")
                                      << QByteArray("old") << false;
    QTest::newRow("restart within 299 s") << u"My Apps/Tessaly App/tessaly"_s << false << false << true
                                          << QByteArray("1000\n1299\n") << QByteArray("new") << true;
    QTest::newRow("restart after 300 s") << u"lib/tessaly"_s << false << false << true
                                         << QByteArray("1000\n1300\n") << QByteArray("new") << false;
    QTest::newRow("no restart asked") << u"lib/tessaly"_s << false << false << false << QByteArray("1000\n1000\n")
                                      << QByteArray("new") << false;
    QTest::newRow("restart with the new tree missing") << u"lib/tessaly"_s << false << true << true
                                                       << QByteArray("1000\n1001\n") << QByteArray("old") << true;
}

void SwapScriptTest::swap()
{
    QFETCH(QString, place);
    QFETCH(bool, staleBackup);
    QFETCH(bool, newMissing);
    QFETCH(bool, reopen);
    QFETCH(QByteArray, dates);
    QFETCH(QByteArray, version);
    QFETCH(bool, reopened);
    const QString old = m_dir->filePath(place);
    const QString stage = QFileInfo(old).absolutePath() + u"/.morvik-update-tessaly-11"_s;
    const QString fresh = stage + u"/tessaly"_s;
    makeTree(old, "old", 10);
    QVERIFY(QDir().mkpath(stage));
    if (!newMissing)
        makeTree(fresh, "new", 11);
    if (staleBackup) {
        makeTree(old + u".morvik-old"_s, "stale", 9);
        QVERIFY(QDir().mkpath(old + u".morvik-old/deep/er"_s));
    }
    setDates(dates);
    // What an earlier swap that failed recorded.
    const QString record = m_dir->filePath(u"update-swap.json"_s);
    SwapFailure earlier;
    earlier.path = old;
    earlier.error = EACCES;
    earlier.build = 11;
    QVERIFY(SwapOutcome::write(record, earlier));

    SwapScript script;
    QVERIFY(script.start(u"tessaly"_s,
                         {endedPid(), old, fresh, stage, reopen, u"tessaly"_s, swapTool(), u"tessaly"_s, record}));
    QVERIFY(QFileInfo(script.folder()).isDir());
    QCOMPARE(QFile::permissions(script.folder()) & 0x0077, QFileDevice::Permissions());
    QVERIFY(waitForScript(script));

    QCOMPARE(wholeTree(old), version);
    QVERIFY(!QFileInfo::exists(old + u".morvik-old"_s));
    QVERIFY(!QFileInfo::exists(stage));
    // A swap that put the new folder in removes the record of the failure
    // before it; one that found no new folder says so.
    const std::optional<SwapFailure> recorded = SwapOutcome::read(record);
    if (version == "new") {
        QVERIFY(!QFileInfo::exists(record));
    } else {
        QVERIFY(recorded);
        QCOMPARE(recorded->step, SwapFailure::Step::Shape);
        QCOMPARE(recorded->path, fresh);
    }
    const QString marker = m_dir->filePath(u"reopened"_s);
    if (reopened) {
        // The file appears before the started program has written to it.
        QVERIFY(waitUntil([&] { return QString::fromLocal8Bit(readFile(marker)) == old + u"/tessaly"_s; }));
    } else {
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(marker));
    }
}

void SwapScriptTest::waitsForTheProcessToEnd()
{
    QVERIFY(startRunningInstall());
    const QString& old = m_old;
    setDates("1000\n1001\n");
    SwapScript script;
    QVERIFY(script.start(u"tessaly"_s, m_install));
    QTest::qWait(1200);
    QCOMPARE(readFile(old + u"/version"_s), QByteArray("old"));
    QVERIFY(QFileInfo::exists(script.folder()));
    m_sleeper->kill();
    m_sleeper->waitForFinished();
    QVERIFY(waitForScript(script));
    QCOMPARE(readFile(old + u"/version"_s), QByteArray("new"));
}

void SwapScriptTest::laterRestartRequestIsHonoured_data()
{
    QTest::addColumn<QByteArray>("dates");
    QTest::addColumn<bool>("reopened");
    // The request comes at 2000; the process ends later.
    QTest::newRow("quit 299 s after the request") << QByteArray("1000\n2299\n") << true;
    QTest::newRow("quit 300 s after the request") << QByteArray("1000\n2300\n") << false;
}

void SwapScriptTest::laterRestartRequestIsHonoured()
{
    QFETCH(QByteArray, dates);
    QFETCH(bool, reopened);
    QVERIFY(startRunningInstall());
    const QString& old = m_old;
    setDates(dates);
    SwapScript script;
    QVERIFY(!script.requestReopen(2000));
    QVERIFY(script.start(u"tessaly"_s, m_install));
    QVERIFY(script.requestReopen(2000));
    m_sleeper->kill();
    m_sleeper->waitForFinished();
    QVERIFY(waitForScript(script));
    QCOMPARE(readFile(old + u"/version"_s), QByteArray("new"));
    const QString marker = m_dir->filePath(u"reopened"_s);
    if (reopened) {
        QVERIFY(waitUntil([&] { return QFileInfo::exists(marker); }));
    } else {
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(marker));
    }
}

void SwapScriptTest::oneScriptOnly()
{
    QVERIFY(startRunningInstall());
    const QString& old = m_old;
    setDates("1000\n1001\n");
    SwapScript script;
    const SwapScript::Arguments& arguments = m_install;
    QVERIFY(script.start(u"tessaly"_s, arguments));
    QVERIFY(!script.start(u"tessaly"_s, arguments));
    QCOMPARE(QDir(m_dir->filePath(u"tmp"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QVERIFY(QFileInfo(script.folder() + u"/morvik-install-tessaly.sh"_s).isFile());
    m_sleeper->kill();
    m_sleeper->waitForFinished();
    QVERIFY(waitForScript(script));
    QCOMPARE(readFile(old + u"/version"_s), QByteArray("new"));
}

void SwapScriptTest::killedAtEachStep_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::newRow("waiting for the application") << QByteArray();
    QTest::newRow("holding the lock") << QByteArray("locked");
    QTest::newRow("just exchanged") << QByteArray("exchanged");
    QTest::newRow("removing the old folder") << QByteArray("removing");
}

void SwapScriptTest::killedAtEachStep()
{
    QFETCH(QByteArray, step);
    const QString old = m_dir->filePath(u"lib/tessaly"_s);
    const QString stage = m_dir->filePath(u"lib/.morvik-update-tessaly-11-a1b2c3"_s);
    makeTree(old, "old", 10);
    makeTree(stage + u"/tessaly"_s, "new", 11);
    // Enough in the old tree for its removal to take several steps.
    for (int i = 0; i < 20; ++i)
        writeFile(old + u"/file"_s + QString::number(i), "x");
    setDates("1000\n1001\n");
    if (step.isEmpty()) {
        // The application still runs; the waiting script is killed.
        m_sleeper = std::make_unique<QProcess>();
        m_sleeper->start(u"/bin/sleep"_s, {u"60"_s});
        QVERIFY(m_sleeper->waitForStarted());
        SwapScript script;
        QVERIFY(script.start(u"tessaly"_s, {m_sleeper->processId(), old, stage + u"/tessaly"_s, stage, false,
                                            u"tessaly"_s, swapTool(), u"tessaly"_s}));
        // It reads the clock as it starts, before it waits.
        QVERIFY(waitUntil([&] { return readFile(m_dir->filePath(u"dates"_s)) == "1001\n"; }));
        const QString file = script.folder() + u"/morvik-install-tessaly.sh"_s;
        QVERIFY(!shellsRunning(file).isEmpty());
        // Kill it, and any subshell it forked meanwhile, until none is left.
        QVERIFY(waitUntil([&] {
            const QList<qint64> shells = shellsRunning(file);
            for (const qint64 pid : shells)
                ::kill(pid_t(pid), SIGKILL);
            return shells.isEmpty();
        }));
        // The application ends: nothing is left to swap anything in.
        m_sleeper->kill();
        m_sleeper->waitForFinished();
        QTest::qWait(1200);
        QCOMPARE(wholeTree(old), QByteArray("old"));
    } else {
        qputenv("TESSALY_SWAP_STOP_AT", step);
        SwapScript script;
        QVERIFY(script.start(u"tessaly"_s,
                             {endedPid(), old, stage + u"/tessaly"_s, stage, false, u"tessaly"_s, swapTool(), u"tessaly"_s}));
        qint64 pid = 0;
        QVERIFY(waitUntil([&] { return (pid = stoppedSwap(old)) != 0; }));
        qunsetenv("TESSALY_SWAP_STOP_AT");
        // Kill the script that runs the swap program, and then the program,
        // as a shutdown or a crash would: the script first, so that it does
        // not go on to its next step when the program ends.
        const qint64 shell = processState(pid).second;
        if (shell > 1)
            ::kill(pid_t(shell), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(waitUntil([&] { return processState(pid).first == '?' || processState(pid).first == 'Z'; }));
        const QByteArray version = wholeTree(old);
        QVERIFY2(version == "old" || version == "new", version.constData());
        if (step != "locked")
            QCOMPARE(version, QByteArray("new"));
    }
    QVERIFY(!QFileInfo::exists(old + u".morvik-old"_s));

    // A later release still swaps in over what the kill left.
    const QString next = m_dir->filePath(u"lib/.morvik-update-tessaly-12-d4e5f6"_s);
    makeTree(next + u"/tessaly"_s, "newer", 12);
    if (m_sleeper) {
        m_sleeper->kill();
        m_sleeper->waitForFinished();
    }
    setDates("2000\n2001\n");
    SwapScript again;
    QVERIFY(again.start(u"tessaly"_s,
                        {endedPid(), old, next + u"/tessaly"_s, next, false, u"tessaly"_s, swapTool(), u"tessaly"_s}));
    QVERIFY(waitForScript(again));
    QCOMPARE(wholeTree(old), QByteArray("newer"));
    QVERIFY(!QFileInfo::exists(next));
}

void SwapScriptTest::twoSwapsAtOnce_data()
{
    QTest::addColumn<bool>("sameStage");
    QTest::newRow("the same staged release twice") << true;
    QTest::newRow("two staged releases") << false;
}

void SwapScriptTest::twoSwapsAtOnce()
{
    QFETCH(bool, sameStage);
    const QString old = m_dir->filePath(u"lib/tessaly"_s);
    for (int trial = 0; trial < 20; ++trial) {
        QDir(m_dir->filePath(u"lib"_s)).removeRecursively();
        makeTree(old, "old", 10);
        const QString first = m_dir->filePath(u"lib/.morvik-update-tessaly-11-aaaaaa"_s);
        const QString second = sameStage ? first : m_dir->filePath(u"lib/.morvik-update-tessaly-12-bbbbbb"_s);
        makeTree(first + u"/tessaly"_s, "new 11", 11);
        if (!sameStage)
            makeTree(second + u"/tessaly"_s, "new 12", 12);
        setDates("1000\n1000\n1000\n1000\n");
        const qint64 ended = endedPid();
        SwapScript a;
        SwapScript b;
        QVERIFY(a.start(u"tessaly"_s,
                        {ended, old, first + u"/tessaly"_s, first, false, u"tessaly"_s, swapTool(), u"tessaly"_s}));
        QVERIFY(b.start(u"tessaly"_s,
                        {ended, old, second + u"/tessaly"_s, second, false, u"tessaly"_s, swapTool(), u"tessaly"_s}));
        QVERIFY(waitForScript(a));
        QVERIFY(waitForScript(b));
        const QByteArray version = wholeTree(old);
        QVERIFY2(version == (sameStage ? "new 11" : "new 12"), qPrintable(u"trial %1: %2"_s.arg(trial).arg(QString::fromUtf8(version))));
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
        QVERIFY(!QFileInfo::exists(old + u".morvik-old"_s));
    }
}

void SwapScriptTest::swapThatFailsRecordsWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("found");
    QTest::addColumn<bool>("anotherUser");
    const int lock = int(SwapFailure::Step::Lock);
    QTest::newRow("read-only installed tree") << u"readOnly"_s << int(SwapFailure::Step::Exchange) << EACCES
                                              << int(SwapFailure::Found::Unknown) << false;
    // open() with O_NOFOLLOW refuses a link with ELOOP, and a folder opened
    // for writing gives EISDIR.
    QTest::newRow("lock file is a link") << u"lockLink"_s << lock << ELOOP << int(SwapFailure::Found::Link) << false;
    QTest::newRow("lock file is a folder") << u"lockFolder"_s << lock << EISDIR << int(SwapFailure::Found::Folder)
                                           << false;
    QTest::newRow("lock file of another user") << u"lockOtherUser"_s << lock << EACCES << int(SwapFailure::Found::File)
                                               << true;
    // What a user who is not root can make of the row above: a lock file
    // that the user may not open.
    QTest::newRow("lock file the user may not open") << u"lockNoAccess"_s << lock << EACCES
                                                     << int(SwapFailure::Found::File) << false;
}

void SwapScriptTest::swapThatFailsRecordsWhy()
{
    QFETCH(QString, fault);
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(int, found);
    QFETCH(bool, anotherUser);
    if (anotherUser && !runningAsRoot())
        QSKIP("Only root can give the lock file to another user");
    const bool bitsMatter = fault == "readOnly"_L1 || fault == "lockOtherUser"_L1 || fault == "lockNoAccess"_L1;
    if (bitsMatter && !actAsUser())
        QSKIP("Permission bits cannot be made to apply to this process");
    const QString old = m_dir->filePath(u"lib/tessaly"_s);
    const QString stage = m_dir->filePath(u"lib/.morvik-update-tessaly-11-a1b2c3"_s);
    const QString lockFile = m_dir->filePath(u"lib/.tessaly.morvik-lock"_s);
    makeTree(old, "old", 10);
    makeTree(stage + u"/tessaly"_s, "new", 11);
    const auto chmodTree = [](const QString& folder, const char* mode) {
        return QProcess::execute(u"/bin/chmod"_s, {u"-R"_s, QString::fromLatin1(mode), folder});
    };
    if (fault == "readOnly"_L1)
        QCOMPARE(chmodTree(old, "a-w"), 0);
    if (fault == "lockLink"_L1) {
        writeFile(m_dir->filePath(u"elsewhere"_s), "");
        QVERIFY(QFile::link(m_dir->filePath(u"elsewhere"_s), lockFile));
    }
    if (fault == "lockFolder"_L1)
        QVERIFY(QDir().mkpath(lockFile));
    if (fault == "lockOtherUser"_L1) {
        writeFile(lockFile, "", 0600);
        QCOMPARE(::chown(QFile::encodeName(lockFile).constData(), 65534, 65534), 0);
    }
    if (fault == "lockNoAccess"_L1)
        writeFile(lockFile, "", 0);
    const auto undo = qScopeGuard([&] {
        chmodTree(old, "u+w");
        QFile::remove(lockFile);
        QDir(lockFile).removeRecursively();
    });
    setDates("1000\n1001\n");

    const QString record = m_dir->filePath(u"update-swap.json"_s);
    SwapScript script;
    QVERIFY(script.start(u"tessaly"_s, {endedPid(), old, stage + u"/tessaly"_s, stage, false, u"tessaly"_s, swapTool(),
                                        u"tessaly"_s, record}));
    QVERIFY(waitForScript(script));

    // The old application stays, whole.
    QCOMPARE(wholeTree(old), QByteArray("old"));
    const std::optional<SwapFailure> recorded = SwapOutcome::read(record);
    QVERIFY(recorded);
    QCOMPARE(int(recorded->step), step);
    QCOMPARE(recorded->path, step == int(SwapFailure::Step::Lock) ? lockFile : old);
    QCOMPARE(recorded->error, error);
    QCOMPARE(int(recorded->found), found);
    QCOMPARE(recorded->owner, anotherUser ? std::optional<uint>(65534) : std::optional<uint>());
    QCOMPARE(recorded->build, std::optional<qint64>(11));
    QCOMPARE(recorded->version, u"new"_s);
    QVERIFY(!recorded->told);
    // Only the user can read it.
    QCOMPARE(QFile::permissions(record) & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
}

TESSALY_TEST_MAIN(SwapScriptTest)
#include "SwapScriptTest.moc"
