// One copy per data folder: the lock in $XDG_DATA_HOME/Tessaly, its file,
// and that programs started by its holder do not keep it. (The real
// program started twice without a session bus, and after a killed copy, is
// SingleInstanceTest's.)

#include "platform/DataFolderLock.h"

#include "platform/AppPaths.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace tessaly;
using namespace Qt::StringLiterals;

class DataFolderLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondHolderOfTheSameFolderIsRefused();
    void otherFolderIsNotLocked();
    void programStartedByTheHolderDoesNotKeepIt();
    void messageNamesTheFolderAndTheHolder();
    void lockIsTakenAgainWhereTheFolderIsMadeAgain_data();
    void lockIsTakenAgainWhereTheFolderIsMadeAgain();
};

void DataFolderLockTest::secondHolderOfTheSameFolderIsRefused()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Tessaly"_s;
    DataFolderLock first;
    QCOMPARE(first.take(), DataFolderLock::Result::Taken);
    QCOMPARE(QFileInfo(first.path()).absolutePath(), folder);
    QCOMPARE(QFileInfo(first.path()).fileName(), u"tessaly.lock"_s);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(!(QFileInfo(folder).permissions() & others));
    QVERIFY(!(QFileInfo(first.path()).permissions() & others));

    DataFolderLock second;
    QCOMPARE(second.take(), DataFolderLock::Result::HeldElsewhere);
    QCOMPARE(second.holder(), qint64(::getpid()));

    first.release();
    QCOMPARE(second.take(), DataFolderLock::Result::Taken);
    // The file stays for the next copy.
    QVERIFY(QFile::exists(first.path()));
}

void DataFolderLockTest::otherFolderIsNotLocked()
{
    QTemporaryDir elsewhere;
    DataFolderLock mine;
    QCOMPARE(mine.take(), DataFolderLock::Result::Taken);
    DataFolderLock other(elsewhere.filePath(u"Tessaly"_s));
    QCOMPARE(other.take(), DataFolderLock::Result::Taken);
}

void DataFolderLockTest::programStartedByTheHolderDoesNotKeepIt()
{
    // The application starts the reminder agent, which outlives it: were
    // the lock's descriptor inherited, the agent would hold the lock and
    // no later start would run.
    auto holder = std::make_unique<DataFolderLock>();
    QCOMPARE(holder->take(), DataFolderLock::Result::Taken);
    QProcess child;
    child.start(u"sleep"_s, {u"30"_s});
    QVERIFY(child.waitForStarted());
    holder.reset();

    DataFolderLock next;
    QCOMPARE(next.take(), DataFolderLock::Result::Taken);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    child.waitForFinished();
}

void DataFolderLockTest::messageNamesTheFolderAndTheHolder()
{
    const QString text = DataFolderLock::heldMessage(u"/home/u/.local/share/Tessaly"_s, 4242);
    QVERIFY(text.startsWith(u"TESSALY はすでに起動していて"_s));
    QVERIFY(text.contains(u"/home/u/.local/share/Tessaly"_s));
    QVERIFY(text.contains(u"4242"_s));
    QVERIFY(!DataFolderLock::heldMessage(u"/d"_s, std::nullopt).contains(u"プロセス"_s));
}

void DataFolderLockTest::lockIsTakenAgainWhereTheFolderIsMadeAgain_data()
{
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("its files removed") << false;
    QTest::newRow("its files removed, then the folder") << true;
}

// The user clears the data folder while the application runs: the next
// write makes it again, and the running copy holds the lock there before
// anything else is written, so a copy started later is still refused.
void DataFolderLockTest::lockIsTakenAgainWhereTheFolderIsMadeAgain()
{
    QFETCH(bool, folderToo);
    DataFolderLock running;
    QCOMPARE(running.take(), DataFolderLock::Result::Taken);
    const QString folder = QFileInfo(running.path()).absolutePath();
    QVERIFY(QFile::exists(running.path()));
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QVERIFY(QFile::remove(folder + u"/"_s + name));
    if (folderToo)
        QVERIFY(QDir().rmdir(folder));

    // A writer of the running copy (the pending reminders, the cache).
    QTest::ignoreMessage(QtInfoMsg, qPrintable(u"tessaly: the lock of the data folder was removed; taken again in "_s
                                               + folder));
    QVERIFY(AppPaths::writeAtomically(AppPaths::supportFolder() + u"/reminders-pending.json"_s, "{}"));
    QVERIFY(QFile::exists(running.path()));
    DataFolderLock later;
    QCOMPARE(later.take(), DataFolderLock::Result::HeldElsewhere);
    QCOMPARE(later.holder(), qint64(::getpid()));
    // Let go as before: the next copy runs.
    running.release();
    QCOMPARE(later.take(), DataFolderLock::Result::Taken);
}

TESSALY_TEST_MAIN(DataFolderLockTest)
#include "DataFolderLockTest.moc"
