// The desktop opener runs xdg-open and reports its failure to the caller:
// xdg-open on a desktop with no browser starts, then exits non-zero.

#include "platform/UrlOpener.h"
#include "support/Await.h"
#include "support/StandInXdgOpen.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class UrlOpenerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exitStatusReachesTheCaller_data();
    void exitStatusReachesTheCaller();
    void withoutXdgOpenNothingIsHandedOver();
    void refusedSchemesNeverReachTheOpener();
};

void UrlOpenerTest::exitStatusReachesTheCaller_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fails");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("no method available") << 3 << true;
    QTest::newRow("failed") << 4 << true;
}

void UrlOpenerTest::exitStatusReachesTheCaller()
{
    QFETCH(int, status);
    QFETCH(bool, fails);
    StandInXdgOpen xdgOpen(status);
    // The query has an encoded space and an ampersand, so the comparison below shows that the URL
    // arrives whole and still encoded.
    const QUrl url(u"https://accounts.example.com/o/oauth2/auth?state=a%20b&x=1"_s);
    int failures = 0;
    QVERIFY(UrlOpener::open(url, [&] { ++failures; }));
    // The failure comes later, never from inside open().
    QCOMPARE(failures, 0);
    QVERIFY(waitUntil([&] { return xdgOpen.opened().size() == 1; }));
    QCOMPARE(xdgOpen.opened().value(0), url);
    if (fails)
        QVERIFY(waitUntil([&] { return failures == 1; }));
    // Leaves time for a callback that should not come: any at all after status 0, a second one
    // after 3 or 4.
    QTest::qWait(200);
    QCOMPARE(failures, fails ? 1 : 0);
}

void UrlOpenerTest::withoutXdgOpenNothingIsHandedOver()
{
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    int failures = 0;
    const bool opened = UrlOpener::open(QUrl(u"https://example.com/"_s), [&] { ++failures; });
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // later tests with the empty PATH.
    qputenv("PATH", oldPath);
    QVERIFY(!opened);
    QTest::qWait(50);
    QCOMPARE(failures, 0);
}

void UrlOpenerTest::refusedSchemesNeverReachTheOpener()
{
    StandInXdgOpen xdgOpen(0);
    QVERIFY(!UrlOpener::open(QUrl(u"file:///etc/passwd"_s)));
    QVERIFY(!UrlOpener::open(QUrl(u"https:///no-host"_s)));
    QTest::qWait(100);
    QVERIFY(xdgOpen.opened().isEmpty());
}

TESSALY_TEST_MAIN(UrlOpenerTest)
#include "UrlOpenerTest.moc"
