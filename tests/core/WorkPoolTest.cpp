#include "core/AnswerDecoder.h"
#include "core/OffThread.h"
#include "core/WorkPool.h"
#include "github/GitHubModelHarness.h"
#include "issues/markdown/MarkdownDocument.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Qt's global pool with every one of its threads taken by a job that waits
// for release(), as the raster painter's fill jobs find it when the pool is
// busy: whatever the application hands that pool meanwhile does not run.
class HeldGlobalPool {
public:
    HeldGlobalPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i)
            pool->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(m_count);
    }
    ~HeldGlobalPool()
    {
        m_gate.release(m_count);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int m_count = 0;
    QSemaphore m_started;
    QSemaphore m_gate;
};

#if defined(Q_OS_LINUX)
int niceOfThisThread()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
#endif

// A long issue body: many paragraphs, lists and code.
QString longBody()
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += u"## 見出し %1\n\n段落 **%1** と `code`。\n\n- 項目\n- [link](https://example.com/%1)\n\n"_s.arg(i);
    return text;
}

} // namespace

class WorkPoolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workRunsOnTheApplicationsOwnThreads();
    void workEndsWhileQtsPoolIsBusy_data();
    void workEndsWhileQtsPoolIsBusy();
};

void WorkPoolTest::workRunsOnTheApplicationsOwnThreads()
{
    QThread* const gui = QThread::currentThread();
    struct Seen {
        QThread* thread = nullptr;
        bool inGlobalPool = true;
        bool inOwnPool = false;
        int nice = 0;
    };
    for (int run = 0; run < 8; ++run) {
        const Seen seen = test::await(offThread([] {
            Seen s;
            s.thread = QThread::currentThread();
            s.inGlobalPool = QThreadPool::globalInstance()->contains(s.thread);
            s.inOwnPool = workPool().contains(s.thread);
#if defined(Q_OS_LINUX)
            s.nice = niceOfThisThread();
#endif
            return s;
        }));
        QVERIFY(seen.thread != gui);
        QVERIFY(!seen.inGlobalPool);
        QVERIFY(seen.inOwnPool);
#if defined(Q_OS_LINUX)
        // Nicer than the GUI thread: the window's work goes first.
        QVERIFY2(seen.nice > niceOfThisThread(), qPrintable(u"worker nice %1, GUI thread %2"_s.arg(seen.nice)
                                                                 .arg(niceOfThisThread())));
#endif
    }
    QVERIFY(workPool().maxThreadCount() >= 2);

    // Text laid out aside goes to one thread of the application's own, the
    // same each time (Qt loads the fonts once for each thread that lays out
    // text), as nice as the others.
    QThread* textThread = nullptr;
    for (int run = 0; run < 4; ++run) {
        const Seen seen = test::await(offThread(
            [] {
                Seen s;
                s.thread = QThread::currentThread();
                s.inGlobalPool = QThreadPool::globalInstance()->contains(s.thread);
                s.inOwnPool = textPool().contains(s.thread);
#if defined(Q_OS_LINUX)
                s.nice = niceOfThisThread();
#endif
                return s;
            },
            Lane::Text));
        QVERIFY(seen.thread != gui);
        QVERIFY(!seen.inGlobalPool);
        QVERIFY(seen.inOwnPool);
        if (textThread)
            QCOMPARE(seen.thread, textThread);
        textThread = seen.thread;
#if defined(Q_OS_LINUX)
        QVERIFY(seen.nice > niceOfThisThread());
#endif
    }
}

void WorkPoolTest::workEndsWhileQtsPoolIsBusy_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a job handed aside") << u"job"_s;
    QTest::newRow("a large answer decoded") << u"answer"_s;
    QTest::newRow("a long body read into blocks") << u"body"_s;
    QTest::newRow("a GitHub sync, its cache written and read at the next start") << u"sync"_s;
}

// Every kind of work the application does aside ends while every thread of
// Qt's global pool is taken: it runs on threads of its own, so the
// window's painting never waits behind it for that pool.
void WorkPoolTest::workEndsWhileQtsPoolIsBusy()
{
    QFETCH(QString, path);
    // What each path ended with: checked once Qt's pool is let go, so that
    // a path stuck behind it fails rather than waits for ever.
    QStringList failures;
    const auto check = [&failures](bool ok, const QString& what) {
        if (!ok)
            failures.append(what);
    };
    std::optional<HeldGlobalPool> held(std::in_place);
    std::unique_ptr<GitHubModelHarness> h;
    std::unique_ptr<GitHubModel> first;
    std::unique_ptr<GitHubModel> again;
    try {
        if (path == u"job"_s) {
            check(test::await(offThread([] { return 6 * 7; }), std::chrono::seconds(10)) == 42, u"the job's result"_s);
        } else if (path == u"answer"_s) {
            const QByteArray large = R"({"items":")" + QByteArray(256 * 1024, 'a') + R"("})";
            const qsizetype size = test::await(answer::decode(large, AnswerOrigin{},
                                                              [](const QByteArray& body) {
                                                                  return JsonObject::parse(body).string("items"_L1).size();
                                                              }),
                                               std::chrono::seconds(10));
            check(size == 256 * 1024, u"the decoded answer"_s);
        } else if (path == u"body"_s) {
            const QList<MarkdownDocument::Block> blocks
                = test::await(MarkdownDocument::buildAside(longBody(), u"acme/widgets"_s), std::chrono::seconds(20));
            check(blocks.size() >= 400, u"the body's blocks"_s);
        } else if (path == u"sync"_s) {
            h = std::make_unique<GitHubModelHarness>();
            QVERIFY(h->start());
            FakeGitHub& f = *h->fake;
            f.addRepo(u"acme/widgets"_s, f.now.addDays(-1));
            // Three pages of issues: read and joined aside, the list and its
            // due items made aside, the cache file written aside.
            for (int i = 0; i < 250; ++i)
                f.addIssue(u"acme/widgets"_s, u"Issue %1"_s.arg(i),
                           i % 3 ? QString() : u"<!-- tessaly-due: 2026-12-1%1 -->"_s.arg(i % 10));
            h->signIn();
            first = h->model();
            check(waitUntil([&] { return !first->loading(); }, std::chrono::seconds(20)), u"the sync's end"_s);
            check(first->issues().size() == 250, u"the synced issues"_s);
            check(!first->dues().isEmpty(), u"the due items"_s);
            check(waitUntil([] { return QFile::exists(GitHubModel::cachePath()); }), u"the cache file"_s);
            // The next start reads the file aside, before its sync.
            h->fake->delayMs = 60000;
            again = h->model();
            check(waitUntil([&] { return again->issues().size() == 250; }, std::chrono::seconds(20)),
                  u"the cache read at the next start"_s);
        }
    } catch (const AwaitTimeout&) {
        failures.append(u"the work did not end"_s);
    }
    held.reset();
    again.reset();
    first.reset();
    if (h)
        h->stop();
    QVERIFY2(failures.isEmpty(), qPrintable(u"stuck behind Qt's pool: "_s + failures.join(u", "_s)));
}

TESSALY_TEST_MAIN(WorkPoolTest)
#include "WorkPoolTest.moc"
