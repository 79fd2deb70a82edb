// The swap script run for real by /bin/sh on temporary trees: it waits for
// the process, swaps the folders, removes the backup and the stage folder,
// restores the old folder when the new one is missing, copes with spaces
// and a stale backup, and starts the application again only when asked and
// within 300 seconds. The clock the script reads is a stand-in `date` that
// answers from a list.

#include "support/Await.h"
#include "support/TestHome.h"
#include "update/SwapScript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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

private:
    // A tree: "version" holds `version`; its executable notes where it was
    // started from in <dir>/reopened.
    void makeTree(const QString& folder, const QByteArray& version);
    void setDates(const QByteArray& lines);
    bool waitForScript(const SwapScript& script) const;
    qint64 endedPid();

    QByteArray m_path;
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
    makeTree(m_old, "old");
    makeTree(m_stage + u"/tessaly"_s, "new");
    m_install = {m_sleeper->processId(), m_old, m_stage + u"/tessaly"_s, m_stage, false, u"tessaly"_s};
    return !QTest::currentTestFailed();
}

void SwapScriptTest::makeTree(const QString& folder, const QByteArray& version)
{
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + u"/version"_s, version);
    writeFile(folder + u"/tessaly"_s,
              "#!/bin/sh\nprintf '%s' \"$0\" > \"" + QFile::encodeName(m_dir->filePath(u"reopened"_s)) + "\"\n",
              0755);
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
    QProcess p;
    p.start(u"/bin/true"_s, {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

void SwapScriptTest::scriptText()
{
    const QStringList lines = SwapScript::text().split(u'\n');
    QVERIFY(!SwapScript::text().endsWith(u'\n'));
    QVERIFY(lines.contains(u"# 開き直すのは、すぐ終了したときだけ（あとで自分で終了したときは開かない）。"_s));
    QVERIFY(lines.contains(uR"(while kill -0 "$PID" 2>/dev/null; do sleep 0.5; done)"_s));
    QVERIFY(lines.contains(uR"(BACKUP="$OLD.morvik-old")"_s));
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
    QTest::newRow("paths with spaces") << u"My Apps/Tessaly App"_s << false << false << false
                                       << QByteArray("1000\n1001\n") << QByteArray("new") << false;
    QTest::newRow("stale backup") << u"lib/tessaly"_s << true << false << false << QByteArray("1000\n1001\n")
                                  << QByteArray("new") << false;
    QTest::newRow("new tree missing") << u"lib/tessaly"_s << false << true << false << QByteArray("1000\n1001\n")
                                      << QByteArray("old") << false;
    QTest::newRow("restart within 299 s") << u"My Apps/Tessaly App"_s << false << false << true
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
    makeTree(old, "old");
    QVERIFY(QDir().mkpath(stage));
    if (!newMissing)
        makeTree(fresh, "new");
    if (staleBackup) {
        makeTree(old + u".morvik-old"_s, "stale");
        QVERIFY(QDir().mkpath(old + u".morvik-old/deep/er"_s));
    }
    setDates(dates);

    SwapScript script;
    QVERIFY(script.start(u"tessaly"_s, {endedPid(), old, fresh, stage, reopen, u"tessaly"_s}));
    QVERIFY(QFileInfo(script.folder()).isDir());
    QCOMPARE(QFile::permissions(script.folder()) & 0x0077, QFileDevice::Permissions());
    QVERIFY(waitForScript(script));

    QCOMPARE(readFile(old + u"/version"_s), version);
    QVERIFY(!QFileInfo::exists(old + u".morvik-old"_s));
    QVERIFY(!QFileInfo::exists(stage));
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

TESSALY_TEST_MAIN(SwapScriptTest)
#include "SwapScriptTest.moc"
