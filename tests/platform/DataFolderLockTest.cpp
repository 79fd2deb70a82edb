// One copy per data folder: the lock in $XDG_DATA_HOME/Tessaly, its file,
// and that programs started by its holder do not keep it. (The real
// program started twice without a session bus, and after a killed copy, is
// SingleInstanceTest's.)

#include "platform/DataFolderLock.h"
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

TESSALY_TEST_MAIN(DataFolderLockTest)
#include "DataFolderLockTest.moc"
