#include "core/IdleHeapTrim.h"
#include "core/OffThread.h"
#include "core/WorkPool.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The process's own resident memory (heaps, stacks: not files), in MB.
double ownResidentMB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "RssAnon:")
            return words[1].toDouble() / 1024.0;
    }
    return -1;
}

// What a user's key looks like to the application's event filters.
void pressAKey()
{
    QObject target;
    QEvent press(QEvent::KeyPress);
    QCoreApplication::sendEvent(&target, &press);
}

// Runs the event loop for `ms`.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(qMin<qint64>(20, ms - t.elapsed() + 1));
}

} // namespace

class IdleHeapTrimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void memoryAWorkerFreedGoesBackOnceQuiet();
    void keysKeepTheTrimWaiting();
    void quietWithNothingDoneTrimsNothing();
};

void IdleHeapTrimTest::initTestCase()
{
    IdleHeapTrim::install();
}

void IdleHeapTrimTest::init()
{
    // Each test starts with nothing due.
    IdleHeapTrim::setTrimForTesting({});
    spin(IdleHeapTrim::quietMs + 300);
}

void IdleHeapTrimTest::memoryAWorkerFreedGoesBackOnceQuiet()
{
#if !defined(__GLIBC__)
    QSKIP("the heaps' free memory is glibc's");
#endif
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator keeps what is freed aside and has no glibc heaps to trim");
#endif
    // A job aside makes 64 MB of small blocks in its thread's heap and frees
    // all but one in 32: what it freed lies between blocks that stay, as a
    // replaced list's strings do, so the heap cannot give it back by itself.
    auto kept = std::make_shared<std::vector<void*>>();
    const auto freeKept = qScopeGuard([kept] {
        for (void* block : *kept)
            std::free(block);
    });
    const double before = ownResidentMB();
    {
        auto job = offThread([kept] {
            constexpr int blocks = 64 * 1024 * 1024 / 1024;
            std::vector<char*> made(blocks);
            for (int i = 0; i < blocks; ++i) {
                made[i] = static_cast<char*>(std::malloc(1000));
                std::memset(made[i], 1, 1000);
            }
            for (int i = 0; i < blocks; ++i) {
                if (i % 32 == 0)
                    kept->push_back(made[i]);
                else
                    std::free(made[i]);
            }
            return 0;
        });
        QCOMPARE(await(std::move(job)), 0);
    }
    const double freed = ownResidentMB();
    QVERIFY2(freed - before > 40,
             qPrintable(u"the job's heap should hold its freed blocks: %1 → %2 MB"_s.arg(before).arg(freed)));
    // Held while keys come.
    for (int i = 0; i < 4; ++i) {
        pressAKey();
        spin(300);
    }
    QVERIFY2(ownResidentMB() - before > 40, "nothing may be trimmed while the user types");
    // Given back once quiet.
    QTRY_VERIFY2_WITH_TIMEOUT(ownResidentMB() - before < 15,
                              qPrintable(u"still %1 MB over the start"_s.arg(ownResidentMB() - before)), 5000);
}

void IdleHeapTrimTest::keysKeepTheTrimWaiting()
{
    int trims = 0;
    IdleHeapTrim::setTrimForTesting([&trims] { ++trims; });
    QElapsedTimer sinceKey;
    // A key every 400 ms for three seconds: no trim meanwhile.
    for (int i = 0; i < 8; ++i) {
        pressAKey();
        sinceKey.start();
        spin(400);
        QCOMPARE(trims, 0);
    }
    // Then one, once 1.5 s passed without one, not before.
    QTRY_COMPARE_WITH_TIMEOUT(trims, 1, 4000);
    QVERIFY2(sinceKey.elapsed() >= 1500, qPrintable(u"trimmed %1 ms after the last key"_s.arg(sinceKey.elapsed())));
    spin(2500);
    QCOMPARE(trims, 1);
}

void IdleHeapTrimTest::quietWithNothingDoneTrimsNothing()
{
    int trims = 0;
    IdleHeapTrim::setTrimForTesting([&trims] { ++trims; });
    spin(3000);
    QCOMPARE(trims, 0);
    // Work that ends on a worker, with no key at all, is enough.
    QSemaphore ran;
    runAside([&ran] { ran.release(); });
    QVERIFY(ran.tryAcquire(1, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(trims, 1, 4000);
}

TESSALY_TEST_MAIN(IdleHeapTrimTest)
#include "IdleHeapTrimTest.moc"
