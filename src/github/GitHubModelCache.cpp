// GitHubModel: the cache file of the last complete sync.
#include "github/GitHubModel.h"

#include "core/Json.h"
#include "core/WorkPool.h"
#include "github/StoredForm.h"
#include "platform/AppPaths.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPromise>
#include <QQueue>
#include <QSet>
#include <QWaitCondition>

#include <atomic>

#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// A cache of 10,000 issues is a few megabytes; a file far larger than that
// is not ours, and reading it would only cost memory.
constexpr qint64 maxCacheBytes = 64 * 1024 * 1024;

// An unchanged cache is still rewritten when its base is this old, so that
// a restart can go on incrementally from a recent sync.
constexpr qint64 refreshBaseAfterSeconds = 3600;

// The cache file's reads and writes, off the GUI thread (a few megabytes
// encoded and flushed to the disk would hold the window up for a frame or
// ten), one after the other in the order they were asked for: the file ends
// with the last write, and a read at start comes after the writes asked for
// before it. Signing out removes the file under the same lock as the writes
// and makes the writes still to come write nothing, so none brings it back.
class CacheFile {
public:
    // Runs `job` on a worker thread once the jobs posted before have ended.
    void post(std::function<void()> job)
    {
        QMutexLocker lock(&m_queue);
        m_jobs.enqueue(std::move(job));
        if (m_running)
            return;
        m_running = true;
        runAside([this] { drain(); });
    }

    // Waits until every job posted so far has ended.
    void wait()
    {
        QMutexLocker lock(&m_queue);
        while (m_running)
            m_idle.wait(&m_queue);
    }

    QMutex file; // held while the file is written or removed
    // Sign-outs so far: changed under `file`, read without it (a save asked
    // for on the GUI thread does not wait for a write on its way).
    std::atomic<quint64> removals = 0;

private:
    void drain()
    {
        QMutexLocker lock(&m_queue);
        while (!m_jobs.isEmpty()) {
            const std::function<void()> job = m_jobs.dequeue();
            lock.unlock();
            job();
            lock.relock();
        }
        m_running = false;
        m_idle.wakeAll();
    }

    QMutex m_queue;
    QWaitCondition m_idle;
    QQueue<std::function<void()>> m_jobs;
    bool m_running = false;
};

CacheFile& cacheFile()
{
    static CacheFile file;
    return file;
}

// Each id once, the first occurrence kept: a file edited by hand or a listing
// paged while issues changed could repeat one.
template <typename T>
QList<T> firstOfEachId(QList<T> list)
{
    QSet<QString> seen;
    seen.reserve(list.size());
    list.removeIf([&](const T& item) {
        if (seen.contains(item.id))
            return true;
        seen.insert(item.id);
        return false;
    });
    return list;
}
} // namespace

QList<GitHubIssue> GitHubModel::firstOfEach(QList<GitHubIssue> issues)
{
    return firstOfEachId(std::move(issues));
}

QList<GitHubMilestone> GitHubModel::firstOfEach(QList<GitHubMilestone> milestones)
{
    return firstOfEachId(std::move(milestones));
}

QString GitHubModel::cachePath()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/github-issues.json"_s;
}

void GitHubModel::waitForCacheWrites()
{
    cacheFile().wait();
}

void GitHubModel::removeCacheFile()
{
    CacheFile& cache = cacheFile();
    QMutexLocker lock(&cache.file);
    ++cache.removals;
    QFile::remove(cachePath());
}

std::optional<GitHubModel::Cache> GitHubModel::readCache(const QByteArray& bytes)
{
    try {
        // Ten thousand issues are a document of several times the file's
        // size: the issues and milestones are read one at a time, the rest
        // (a few fields) as one small object.
        QJsonObject rest;
        std::optional<QByteArrayView> issuesText;
        std::optional<QByteArrayView> milestonesText;
        for (const json::RawMember& member : json::objectMembers(bytes)) {
            if (member.key == "issues"_L1)
                issuesText = member.value;
            else if (member.key == "milestones"_L1)
                milestonesText = member.value;
            else
                rest.insert(member.key, json::parseValue(member.value, member.key));
        }
        // A file of an older version has no milestones: it is not used.
        if (!milestonesText || milestonesText->trimmed() == "null")
            return std::nullopt;
        const JsonObject o(rest);
        Cache cache;
        cache.login = o.optString("login"_L1);
        cache.syncedAt = StoredForm::instant(o, "syncedAt"_L1);
        const QJsonArray repos = o.array("syncedRepos"_L1);
        cache.syncedRepos.reserve(repos.size());
        for (qsizetype i = 0; i < repos.size(); ++i)
            cache.syncedRepos.append(json::toString(repos.at(i), u"syncedRepos[%1]"_s.arg(i)));
        if (!issuesText)
            throw JsonError(u"issues"_s, u"missing"_s);
        // Names, days and lists of names that thousands of issues repeat
        // are held once.
        QSet<QString> names;
        const auto shared = [&names](QString& name) {
            if (const auto found = names.constFind(name); found != names.constEnd())
                name = *found;
            else
                names.insert(name);
        };
        QSet<QStringList> lists;
        const auto sharedList = [&](std::optional<QStringList>& list) {
            if (!list)
                return;
            if (const auto found = lists.constFind(*list); found != lists.constEnd()) {
                *list = *found;
                return;
            }
            for (QString& name : *list)
                shared(name);
            lists.insert(*list);
        };
        const QList<QByteArrayView> issues = json::arrayElements(*issuesText);
        cache.issues.reserve(issues.size());
        for (qsizetype i = 0; i < issues.size(); ++i) {
            GitHubIssue issue = GitHubIssue::fromJson(json::parseObject(issues.at(i), u"issues[%1]"_s.arg(i)));
            shared(issue.repo);
            if (issue.milestone)
                shared(*issue.milestone);
            if (issue.due)
                shared(*issue.due);
            sharedList(issue.labels);
            sharedList(issue.projects);
            cache.issues.append(std::move(issue));
        }
        const QList<QByteArrayView> milestones = json::arrayElements(*milestonesText);
        cache.milestones.reserve(milestones.size());
        for (qsizetype i = 0; i < milestones.size(); ++i) {
            GitHubMilestone milestone
                = GitHubMilestone::fromJson(json::parseObject(milestones.at(i), u"milestones[%1]"_s.arg(i)));
            shared(milestone.repo);
            cache.milestones.append(std::move(milestone));
        }
        cache.issues = firstOfEach(std::move(cache.issues));
        cache.milestones = firstOfEach(std::move(cache.milestones));
        return cache;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

QByteArray GitHubModel::encodeCache(const Cache& cache)
{
    // The issues and milestones an element at a time: ten thousand issues
    // as one document would be a tree several times the text's size.
    QByteArray out;
    out += '{';
    const auto list = [&out](QByteArrayView key, const auto& items) {
        out += '"';
        out += key;
        out += "\":[";
        bool first = true;
        for (const auto& item : items) {
            if (!std::exchange(first, false))
                out += ',';
            out += QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact);
        }
        out += "],";
    };
    list("issues", cache.issues);
    list("milestones", cache.milestones);
    QJsonObject rest{
        {"syncedAt"_L1, StoredForm::seconds(cache.syncedAt)},
        {"syncedRepos"_L1, QJsonArray::fromStringList(cache.syncedRepos)},
    };
    if (cache.login)
        rest.insert("login"_L1, *cache.login);
    // The other members, after the lists: the small object without its "{".
    out += QJsonDocument(rest).toJson(QJsonDocument::Compact).sliced(1);
    return out;
}

std::optional<GitHubModel::Cache> GitHubModel::readCacheFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > maxCacheBytes)
        return std::nullopt;
    // One byte past the size just read, to see a file that grew meanwhile:
    // a buffer of the largest size allowed would be reserved on every start.
    const qint64 size = file.size();
    const QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size) // grown since the size was read
        return std::nullopt;
    return readCache(bytes);
}

void GitHubModel::holdCacheRead()
{
    if (m_phase != Phase::Ready || !m_loading || m_cacheRelease)
        return;
    m_cacheRelease = std::make_shared<QPromise<void>>();
    m_cacheRelease->start();
}

void GitHubModel::releaseCacheRead()
{
    if (!m_cacheRelease)
        return;
    m_cacheRelease->finish();
    m_cacheRelease.reset();
}

QCoro::Task<> GitHubModel::start(CancelFlag session)
{
    QPointer<GitHubModel> self(this);
    // Never show the file from inside the constructor, even when a small
    // file is read at once: the views connect to the model after making
    // it, so the contents come in a later turn of the loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || session.isCancelled())
        co_return;
    if (m_cacheRelease) {
        QFuture<void> released = m_cacheRelease->future();
        co_await released;
        if (!self || session.isCancelled())
            co_return;
    }
    // A large cache takes a while to read and decode: on a worker thread,
    // so that the window stays responsive meanwhile.
    // The due list and the search texts are made there too: with a large
    // cache they are no small job.
    using Read = std::optional<std::pair<Cache, IssueMemos>>;
    auto promise = std::make_shared<QPromise<Read>>();
    QFuture<Read> reading = promise->future();
    promise->start();
    // After the writes asked for before (of a model of this process that
    // went before this one).
    cacheFile().post([promise, path = cachePath()] {
        try {
            Read read;
            if (std::optional<Cache> cache = readCacheFile(path)) {
                IssueMemos memos = computeIssueMemos(cache->issues, cache->milestones);
                read.emplace(std::move(*cache), std::move(memos));
            }
            promise->addResult(std::move(read));
        } catch (...) {
            promise->addResult(Read()); // out of memory: no cache, nothing else lost
        }
        promise->finish();
    });
    Read read = co_await reading;
    // Ended by disconnect(), connect() or the model's end: the file's
    // contents belong to a session that is over.
    if (!self || session.isCancelled())
        co_return;
    // A sync of this session that ended meanwhile (reload() called while the
    // file was read) brought newer data than the file's.
    if (read && !m_syncedAt)
        publishCache(std::move(read->first), std::move(read->second));
    if (!syncToken()) {
        setLoading(false);
        co_return;
    }
    co_await reload();
}

void GitHubModel::publishCache(Cache cache, IssueMemos memos)
{
    // Every field first, then the signals: a view that asks for the due
    // list on the first signal finds it made.
    m_login = cache.login;
    m_syncedAt = cache.syncedAt;
    m_syncedRepos = cache.syncedRepos;
    m_issues = cache.issues;
    m_milestones = cache.milestones;
    m_duesCache = std::move(memos.dues);
    ++m_listChanges;
    m_searchCache = SearchMemo{std::move(memos.search), m_listChanges};
    m_saved = std::move(cache);
    Q_EMIT loginChanged();
    Q_EMIT issuesChanged();
    Q_EMIT milestonesChanged();
}

void GitHubModel::saveCache()
{
    if (!m_syncedAt)
        return;
    Cache cache{m_login, *m_syncedAt, m_syncedRepos, m_issues, m_milestones};
    if (m_saved && m_saved->login == cache.login && m_saved->syncedRepos == cache.syncedRepos
        && m_saved->issues == cache.issues && m_saved->milestones == cache.milestones
        && m_saved->syncedAt.secsTo(cache.syncedAt) < refreshBaseAfterSeconds) {
        return;
    }
    const QString path = cachePath();
    if (path.isEmpty())
        return;
    m_saved = cache;
    const quint64 number = ++m_saves;
    CacheFile& file = cacheFile();
    const quint64 removals = file.removals;
    // The model waits for its writes when it goes, so it is there to be told.
    file.post([self = this, number, cache = std::move(cache), path, removals] {
        bool written = false;
        try {
            const QByteArray bytes = encodeCache(cache);
            CacheFile& file = cacheFile();
            QMutexLocker lock(&file.file);
            // Signed out since: the file stays gone.
            written = file.removals == removals && AppPaths::writeAtomically(path, bytes);
        } catch (...) {
            // Out of memory: the file stays as it was.
        }
        // A write that failed leaves the file as it was: the next save
        // writes again.
        if (!written)
            QMetaObject::invokeMethod(self, [self, number] {
                if (number == self->m_saves)
                    self->m_saved.reset();
            }, Qt::QueuedConnection);
        else {
            // Writes end in the order asked for.
            self->m_cacheWrites.store(number);
            QMetaObject::invokeMethod(self, [self] { self->forgetCachedMemos(); }, Qt::QueuedConnection);
        }
    });
}

} // namespace tessaly
