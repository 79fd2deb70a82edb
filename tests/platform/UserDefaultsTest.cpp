// The settings file: types kept across a restart, and a file that cannot be
// read kept aside rather than overwritten by the next change.

#include "platform/UserDefaults.h"
#include "support/SlowDisk.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class UserDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void typesSurviveARestart();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void olderBrokenFileIsReplaced();
    void goodFileIsLeftAlone();
    void changeBeyondTheBoundIsRefused();
    void changeSavedSoonIsWrittenAfterTheFrame();
    void changeSavedSoonIsNeverLostOnACleanEnd_data();
    void changeSavedSoonIsNeverLostOnACleanEnd();
    void changeNeverWaitsForTheDisk_data();
    void changeNeverWaitsForTheDisk();

private:
    QString path() const { return m_dir->filePath(u"Tessaly/settings.json"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void UserDefaultsTest::changeNeverWaitsForTheDisk_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("removeLast");
    QTest::newRow("one change") << 1 << false;
    QTest::newRow("a burst of twenty") << 20 << false;
    QTest::newRow("changes, then a removal") << 5 << true;
}

void UserDefaultsTest::changeNeverWaitsForTheDisk()
{
    QFETCH(int, changes);
    QFETCH(bool, removeLast);
    {
        UserDefaults earlier(path());
        earlier.setValue(u"theme"_s, u"dark"_s);
        earlier.setValue(u"gone"_s, true);
    }
    const test::SlowDisk disk(std::chrono::milliseconds(400));

    UserDefaults defaults(path());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < changes; ++i)
        defaults.setValue(u"weekStart"_s, i);
    if (removeLast)
        defaults.remove(u"gone"_s);
    // The changes came back at once, none of them waiting for the disk.
    QVERIFY2(clock.elapsed() < 200, qPrintable(u"the changes took %1 ms"_s.arg(clock.elapsed())));
    QCOMPARE(defaults.integer(u"weekStart"_s), changes - 1);
    QCOMPARE(defaults.contains(u"gone"_s), !removeLast);

    // flush() waits until the file holds the last of them.
    defaults.flush();
    QVERIFY(clock.elapsed() >= 400);
    // The one under way when the others came, and the newest: a change
    // overtaken before its write started is not written on its own.
    QVERIFY2(disk.writes() <= 2, qPrintable(u"%1 writes"_s.arg(disk.writes())));
    UserDefaults restarted(path());
    QCOMPARE(restarted.integer(u"weekStart"_s), changes - 1);
    QCOMPARE(restarted.string(u"theme"_s), std::optional(u"dark"_s));
    QCOMPARE(restarted.contains(u"gone"_s), !removeLast);
}

void UserDefaultsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(u"Tessaly"_s));
}

void UserDefaultsTest::typesSurviveARestart()
{
    {
        UserDefaults defaults(path());
        defaults.setValue(u"weekStart"_s, 2);
        defaults.setValue(u"notifyEvents"_s, true);
        defaults.setValue(u"calendarVisibility"_s, QJsonObject{{u"me@example.com"_s, false}});
    }
    UserDefaults again(path());
    QCOMPARE(again.integer(u"weekStart"_s), std::optional<qint64>(2));
    QCOMPARE(again.boolean(u"notifyEvents"_s), std::optional(true));
    QCOMPARE(again.object(u"calendarVisibility"_s), std::optional(QJsonObject{{u"me@example.com"_s, false}}));
}

void UserDefaultsTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut short") << R"({"weekStart": 2, "notifyEvents": tr)"_ba;
    QTest::newRow("not an object") << R"([{"weekStart": 2}])"_ba;
    QTest::newRow("not JSON") << "\xff\xfe garbage"_ba;
    // Larger than the 4 MiB the settings may take.
    QTest::newRow("oversized")
        << (R"({"weekStart": 2, "notes": ")" + QByteArray(4 * 1024 * 1024, 'x') + R"("})");
}

void UserDefaultsTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(path(), bytes));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"settings\\.json\\.broken"_s));
    UserDefaults defaults(path());
    QVERIFY(!defaults.contains(u"weekStart"_s));
    // The next change writes a new file; the damaged one stays beside it.
    defaults.setValue(u"mainTab"_s, u"github"_s);
    QCOMPARE(fileContents(path() + u".broken"_s), bytes);
    QCOMPARE(UserDefaults(path()).string(u"mainTab"_s), std::optional(u"github"_s));
}

void UserDefaultsTest::olderBrokenFileIsReplaced()
{
    QVERIFY(writeFile(path() + u".broken"_s, "older"));
    QVERIFY(writeFile(path(), "{ newer"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"settings\\.json\\.broken"_s));
    UserDefaults defaults(path());
    QCOMPARE(fileContents(path() + u".broken"_s), "{ newer"_ba);
}

void UserDefaultsTest::goodFileIsLeftAlone()
{
    QVERIFY(writeFile(path(), R"({"weekStart": 1})"));
    UserDefaults defaults(path());
    QCOMPARE(defaults.integer(u"weekStart"_s), std::optional<qint64>(1));
    QVERIFY(!QFile::exists(path() + u".broken"_s));
    // An empty file held no settings: nothing to keep.
    QVERIFY(writeFile(path(), ""));
    defaults.reload();
    QVERIFY(!QFile::exists(path() + u".broken"_s));
}

void UserDefaultsTest::changeBeyondTheBoundIsRefused()
{
    {
        UserDefaults defaults(path());
        defaults.setValue(u"weekStart"_s, 2);
        defaults.setValue(u"notes"_s, QString(1024 * 1024, u'x'));
        // One more text that would take the file past 4 MiB: refused, and
        // everything else stays as it was.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the setting huge was not changed"_s));
        defaults.setValue(u"huge"_s, QString(3 * 1024 * 1024 + 512 * 1024, u'y'));
        QVERIFY(!defaults.contains(u"huge"_s));
        QCOMPARE(defaults.integer(u"weekStart"_s), std::optional<qint64>(2));
        // Later changes are still written.
        defaults.setValue(u"mainTab"_s, u"github"_s);
    }
    QVERIFY(QFileInfo(path()).size() <= 4 * 1024 * 1024);
    UserDefaults again(path());
    QVERIFY(!QFile::exists(path() + u".broken"_s));
    QCOMPARE(again.integer(u"weekStart"_s), std::optional<qint64>(2));
    QCOMPARE(again.string(u"mainTab"_s), std::optional(u"github"_s));
    QCOMPARE(again.string(u"notes"_s)->size(), 1024 * 1024);
    QVERIFY(!again.contains(u"huge"_s));
}

void UserDefaultsTest::changeSavedSoonIsWrittenAfterTheFrame()
{
    UserDefaults defaults(path());
    defaults.setValue(u"weekStart"_s, 1);
    QSignalSpy changed(&defaults, &UserDefaults::changed);
    defaults.setValue(u"mainTab"_s, u"github"_s, UserDefaults::Save::Soon);
    // Readers in the process follow it at once; the disk is not waited for.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(defaults.string(u"mainTab"_s), std::optional(u"github"_s));
    QVERIFY(!fileContents(path()).contains("mainTab"));
    defaults.setValue(u"mainTab"_s, u"calendar"_s, UserDefaults::Save::Soon);

    // A process that died now would find the last tab within a few hundred
    // milliseconds of the first change, without any further event.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(path()).contains("mainTab"), 1000);
    QVERIFY2(sinceFirst.elapsed() <= 400, qPrintable(QString::number(sinceFirst.elapsed())));
    QCOMPARE(UserDefaults(path()).string(u"mainTab"_s), std::optional(u"calendar"_s));
    QCOMPARE(UserDefaults(path()).integer(u"weekStart"_s), std::optional<qint64>(1));
}

void UserDefaultsTest::changeSavedSoonIsNeverLostOnACleanEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("the application quits") << u"quit"_s;
    QTest::newRow("the settings object goes") << u"destroyed"_s;
    QTest::newRow("a later change is saved at once") << u"saved"_s;
}

void UserDefaultsTest::changeSavedSoonIsNeverLostOnACleanEnd()
{
    QFETCH(QString, end);
    auto defaults = std::make_unique<UserDefaults>(path());
    defaults->setValue(u"mainTab"_s, u"github"_s, UserDefaults::Save::Soon);
    if (end == u"quit"_s) {
        // The event loop ends before the interval is over.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        QVERIFY(fileContents(path()).contains("mainTab"));
        QVERIFY(!defaults->hasUnwrittenChanges());
    } else if (end == u"destroyed"_s) {
        defaults.reset();
    } else {
        defaults->setValue(u"weekStart"_s, 2);
        QVERIFY(!defaults->hasUnwrittenChanges());
    }
    // Read without waiting for the interval.
    QCOMPARE(UserDefaults(path()).string(u"mainTab"_s), std::optional(u"github"_s));
}

TESSALY_TEST_MAIN(UserDefaultsTest)
#include "UserDefaultsTest.moc"
