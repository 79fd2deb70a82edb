#pragma once

// What the GitHubModel tests share: a fake GitHub, a manual clock that
// starts at the fake's "now" (2026-12-09 09:00 in Tokyo, 00:00 UTC), a fresh
// keyring, no cache file and no records of posted memos.
#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "core/WorkPool.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace tessaly::test {

// Keeps every thread of the application's pool busy until release(), so
// that the cache file writes asked for meanwhile wait: what happens before they run
// is then seen for sure.
class HeldWorkers {
public:
    HeldWorkers()
    {
        QThreadPool* pool = &workPool();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i)
            pool->start([this] {
                m_started.release();
                m_gate.acquire();
                m_done.release();
            });
        m_started.acquire(m_count);
    }
    ~HeldWorkers() { release(); }
    // Lets the workers go, and waits until they have.
    void release()
    {
        m_gate.release(m_count);
        m_done.acquire(m_count);
        m_count = 0;
    }

private:
    int m_count = 0;
    QSemaphore m_started;
    QSemaphore m_gate;
    QSemaphore m_done;
};

class GitHubModelHarness {
public:
    // The OAuth application the tests' builds are configured with.
    static constexpr auto clientID = "Ov23liTessalyTests01";

    std::unique_ptr<FakeGitHub> fake;
    std::unique_ptr<ManualClock> clock;

    bool start()
    {
        fake = std::make_unique<FakeGitHub>();
        if (!fake->listen())
            return false;
        fake->useForApp();
        clock = std::make_unique<ManualClock>(fake->now.toLocalTime());
        fake->useClock(clock.get());
        AppInfo::setForTesting({{QStringLiteral("TessalyGitHubClientID"), QString::fromLatin1(clientID)}});
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        QFile::remove(GitHubModel::cachePath());
        QFile::remove(PostedMemos::defaultPath());
        return true;
    }

    void stop()
    {
        fake.reset();
        clock.reset();
    }

    // The keyring holds the token the fake accepts.
    void signIn() const { Keychain::write(GitHubAuth::tokenAccount, fake->token); }

    std::unique_ptr<GitHubModel> model() const { return std::make_unique<GitHubModel>(*clock); }

    // A ready model whose first sync has ended.
    std::unique_ptr<GitHubModel> syncedModel() const
    {
        signIn();
        auto m = model();
        settle(*m);
        return m;
    }

    // Waits until a ready model has read its cache file and shown what it
    // holds: its first sync then asks GitHub for the viewer.
    bool cacheRead() const
    {
        return waitUntil([&] { return !fake->requests(QStringLiteral("/graphql")).isEmpty(); });
    }

    // Starts a sync of `m` and returns at once; `ended` turns true when the
    // sync has ended.
    static void startSync(GitHubModel& m, bool& ended)
    {
        [](GitHubModel& model, bool& done) -> QCoro::Task<> {
            co_await model.reload();
            done = true;
        }(m, ended);
    }

    // Waits for the syncs of `m` to end, and for the cache file it wrote.
    static bool settle(const GitHubModel& m)
    {
        const bool ended = waitUntil([&] { return !m.loading(); });
        GitHubModel::waitForCacheWrites();
        return ended;
    }

    // Moves both clocks on: the model's and the one the fake stamps edits with.
    void pass(std::chrono::seconds by) const
    {
        clock->advance(by);
        fake->now = fake->now.addSecs(by.count());
    }

    // The cache file once the writes asked for so far have ended.
    static QByteArray cacheBytes()
    {
        GitHubModel::waitForCacheWrites();
        QFile file(GitHubModel::cachePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QJsonObject cacheJson() { return QJsonDocument::fromJson(cacheBytes()).object(); }
    static void writeCache(const QByteArray& bytes)
    {
        GitHubModel::waitForCacheWrites();
        QFile file(GitHubModel::cachePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    static void writeCache(const QJsonObject& object) { writeCache(QJsonDocument(object).toJson()); }

    // The GraphQL requests of the fake's log whose document contains `text`.
    int graphQLCount(const QString& text) const
    {
        int n = 0;
        for (const auto& logged : fake->requests(QStringLiteral("/graphql")))
            n += logged.query.contains(text);
        return n;
    }
};

} // namespace tessaly::test
