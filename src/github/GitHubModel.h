#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/Problem.h"
#include "core/SharedTask.h"
#include "github/Deadline.h"
#include "github/DueEditing.h"
#include "github/GitHubAPI.h"
#include "github/GitHubAuth.h"
#include "github/GitHubDeviceCode.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/IssueDetailData.h"
#include "github/IssueSearch.h"
#include "github/LandedEdits.h"
#include "github/PostedMemos.h"
#include "github/RepoSummary.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

// The GitHub store: the one object through which the application sees
// GitHub. It holds the sign-in phase, the signed-in login, the user's
// repositories, the open issues and milestones of the active repositories,
// the last failure and the due-date editor's item, and publishes each of
// them with a change signal (emitted on every assignment). It signs in by
// the device flow, keeps a cache file of the last complete sync
// ("github-issues.json" in the application's folder) and shows it at start.
//
// The token is read from the keyring for every piece of work and never kept.
//
// Work belongs to a session: connect() and disconnect() start a new one, and
// whatever an earlier session still has running (a sync, a sign-in, an
// edit) is cancelled and publishes nothing, writes nothing.
//
// Everything runs on the GUI thread.
class GitHubModel : public QObject {
    Q_OBJECT
public:
    // A project of the sidebar and the number of issues in it.
    struct Project {
        QString title;
        qint64 count = 0;
        bool operator==(const Project&) const = default;
    };

    enum class Phase {
        NotConfigured,  // no GitHub client id: GitHub features are off
        SignedOut,      // no token in the keyring
        WaitingForCode, // a device code is out; the user is to enter it
        Ready,          // a token is stored; syncs may run
    };
    Q_ENUM(Phase)

    // Decides the phase from the configuration and the keyring; when ready,
    // reads the cache file on a worker thread, shows it once it is decoded,
    // then syncs (not awaited; loading() is true from the start).
    explicit GitHubModel(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~GitHubModel() override;

    // Holds the reading of the cache file until releaseCacheRead(): the
    // application holds it until its window has its first frame, so that
    // decoding a large cache does not slow the building and first paint of
    // the window. Called right after the model is made, before the event
    // loop turns; does nothing when there is no cache to read.
    void holdCacheRead();
    void releaseCacheRead();

    // The clock the model reads today from.
    const Clock& clock() const { return m_clock; }

    // The cache file; its folder is created (0700) on the way.
    static QString cachePath();
    // The cache file is encoded and written on a worker thread, a write at a
    // time in the order asked for; this waits until those asked for so far
    // have ended. (The application's end waits for them too.)
    static void waitForCacheWrites();

    // Published state ---------------------------------------------------
    Phase phase() const { return m_phase; }
    // The signed-in user's login, from the last sync or the cache file.
    std::optional<QString> login() const { return m_login; }
    // Set while a sign-in waits for the user to enter the code.
    std::optional<GitHubDeviceCode> deviceCode() const { return m_deviceCode; }
    // Whether the browser could not be given the verification page of the
    // shown device code (the opener reported failure); false again with
    // every new device code.
    bool verificationPageFailed() const { return m_verificationPageFailed; }
    // The user's repositories, in GitHub's order.
    const QList<RepoSummary>& repos() const { return m_repos; }
    // The open issues of the active repositories; each id occurs once.
    const QList<GitHubIssue>& issues() const { return m_issues; }
    // The store's copy of the issue with this id: the open one in issues(),
    // else one closed through close() in this session (closed true); none
    // when the store holds neither. Views that show an issue follow it here.
    std::optional<GitHubIssue> issue(const QString& id) const;
    // The lower-cased texts the issue search looks in, beside issues(),
    // index for index: made with each list a sync or the cache file brings,
    // off the GUI thread, else when first asked for.
    const IssueSearchTexts& searchTexts() const;
    // The open milestones of the active repositories.
    const QList<GitHubMilestone>& milestones() const { return m_milestones; }
    // True while a sync runs.
    bool loading() const { return m_loading; }
    // GitHub refused the token: no sync runs until the user signs in again.
    bool needsReconnect() const { return m_needsReconnect; }
    // The last failure, for the banner; the banner's close sets it to none.
    std::optional<Problem> problem() const { return m_problem; }
    void setProblem(std::optional<Problem> problem);
    // The due-date editor sheet's item; the views set and clear it.
    std::optional<DueEditing> editing() const { return m_editing; }
    void setEditing(std::optional<DueEditing> editing);

    // Sign-in -----------------------------------------------------------
    // Starts the device-flow sign-in and returns at once. Without a client
    // id it only reports the not-configured problem. A sign-in already
    // running is cancelled.
    void connect();
    // Cancels the running sign-in; the phase returns to what it was.
    void cancelConnect();
    // Signs out: forgets the token, everything synced and the cache file,
    // and cancels whatever is still running.
    void disconnect();
    // Puts the shown user code on the clipboard.
    void copyCode();
    // Opens the shown verification page in the browser; when the browser
    // cannot be given it, verificationPageFailed() turns true.
    void openVerificationPage();

    // Sync ----------------------------------------------------------------
    // Brings login, repositories, issues and milestones up to date: all open
    // issues when it has to, else only what changed since the last complete
    // sync (within a day, for the same active repositories), merged into the
    // list. An edit that ends while a sync is on its way is not undone by
    // what the sync brings (read before it ended): a closed issue stays
    // closed, an issue keeps what the edit wrote unless GitHub stamped its
    // copy later, a milestone its new title and due date. Writes the cache
    // file after a complete sync. Never fails: a failure ends in problem(),
    // and a refused token sets needsReconnect(). Does nothing without a
    // client, a token, or while needsReconnect().
    QCoro::Task<> reload();

    // Due items ----------------------------------------------------------
    // Every open issue with a due day and open milestone with a due date,
    // by day, then by label followed by title (issues before milestones
    // when both are equal). Computed once after each change of the lists.
    QList<Deadline> dues() const;
    // The items due on the local day of `on`, in dues() order.
    QList<Deadline> dues(const QDateTime& on) const;
    // The items whose day lies before today's local day, in dues() order.
    QList<Deadline> overdue() const;
    // The repositories with an open issue or an open milestone, as GitHub
    // counted them with the repository list.
    QList<RepoSummary> activeRepos() const;
    // The projects of the issues with their issue counts, by title.
    QList<Project> projects() const;

    // Edits -------------------------------------------------------------
    // Each reads the token afresh (GitHubError::notSignedIn without a client
    // or a token, before anything is sent), sends the change, and only once
    // GitHub has accepted it brings the lists in line and writes the cache
    // file; an answer that comes after a sync brought a copy GitHub stamped
    // later than the change leaves that copy as it is. GitHub's and the transport's failures reach the caller
    // unchanged; they never set problem(). An edit still running when the
    // session ends (disconnect, connect) ends with Cancelled and changes
    // nothing here.
    //
    // The writes of one issue's body (setDue, setBody) take turns: each
    // starts once the one before it has ended, so that it reads what that
    // one wrote and neither is lost.

    // The issue's body with its first comments; changes nothing.
    QCoro::Task<IssueDetailData> detail(GitHubIssue issue);
    // Writes the local day of `date` into the issue's body marker, or
    // removes the marker when `date` is none.
    QCoro::Task<> setDue(GitHubIssue issue, std::optional<QDateTime> date);
    // Replaces the issue's text, keeping the due day GitHub has. `original`
    // is the text the editing started from (line feeds, no marker); when the
    // body on GitHub no longer reads the same, fails with
    // GitHubError::changedElsewhere and sends nothing.
    QCoro::Task<> setBody(GitHubIssue issue, QString text, QString original);
    // A milestone's due date: none leaves it, a date sets it (noon UTC of
    // that local day), an empty date removes it.
    using DueChange = std::optional<std::optional<QDateTime>>;
    // Renames the milestone (when `title` is given) and changes its due
    // date; issues of its repository follow the new title.
    QCoro::Task<> updateMilestone(GitHubMilestone milestone, std::optional<QString> title, DueChange due);
    // Closes the issue as completed after posting `comment` (unless blank).
    // The memo is noted in the data folder before it goes out
    // (PostedMemos); a close of an issue with such a note of the signed-in
    // account first reads the issue's latest comments and posts the memo
    // only when the user's same memo is not among those made since the
    // note, so that a memo GitHub took while its answer was lost is posted
    // once, also after a restart. The note goes once the close has
    // succeeded and the cache file holds it. The closed issue leaves the
    // lists and GitHub's counts of open issues at once, unless a copy
    // GitHub stamped later than the close (reopened) stands there.
    //
    // An issue is closed once at a time: while its close is under way
    // (closing()), another close() of it, from whichever view and with
    // whatever memo, sends nothing and waits for that one, ending as it
    // ends (done, or failed with its error).
    QCoro::Task<> close(GitHubIssue issue, QString comment);
    // The memo of the close of this issue under way; none while no close
    // of it runs. Ends with the close, and with the session.
    std::optional<QString> closing(const QString& issueID) const;
    // Every issue of the milestone, open and closed; remembered for
    // cachedIssues(). A close or a due change of one of the remembered
    // issues changes it there too (milestoneIssuesChanged()).
    QCoro::Task<QList<GitHubIssue>> issues(GitHubMilestone milestone);
    // The issues of the milestone as last fetched in this run, if ever.
    std::optional<QList<GitHubIssue>> cachedIssues(const GitHubMilestone& milestone) const;

Q_SIGNALS:
    void phaseChanged();
    void loginChanged();
    void deviceCodeChanged();
    void verificationPageFailedChanged();
    void reposChanged();
    void issuesChanged();
    void milestonesChanged();
    void loadingChanged();
    void needsReconnectChanged();
    void problemChanged();
    void editingChanged();
    // The remembered issues of the milestone with this id changed.
    void milestoneIssuesChanged(const QString& milestoneID);
    // A close of the issue with this id began or ended (closing()).
    void closingChanged(const QString& issueID);

public:
    // What the cache file holds.
    struct Cache {
        std::optional<QString> login;
        QDateTime syncedAt;
        QStringList syncedRepos;
        QList<GitHubIssue> issues;
        QList<GitHubMilestone> milestones;
        bool operator==(const Cache&) const = default;
    };
    // The cache file's text: none when it is not a cache of this version
    // (each id kept once); and the text written for a cache.
    static std::optional<Cache> readCache(const QByteArray& bytes);
    static QByteArray encodeCache(const Cache& cache);

private:

    // Setters of the published fields; each emits its signal.
    void setPhase(Phase phase);
    void setLogin(std::optional<QString> login);
    void setDeviceCode(std::optional<GitHubDeviceCode> code);
    void setVerificationPageFailed(bool failed);
    void setRepos(QList<RepoSummary> repos);
    void setIssues(QList<GitHubIssue> issues);
    void setMilestones(QList<GitHubMilestone> milestones);
    // Changes one element of the lists (a change of the list all the same).
    template <typename F>
    void changeIssue(qsizetype index, F change)
    {
        change(m_issues[index]);
        m_duesCache.reset();
        const bool searchKept = searchTextsCurrent();
        ++m_listChanges;
        if (searchKept) {
            m_searchCache->texts.update(index, m_issues[index]);
            m_searchCache->change = m_listChanges;
        }
        Q_EMIT issuesChanged();
    }
    template <typename F>
    void changeMilestone(qsizetype index, F change)
    {
        change(m_milestones[index]);
        m_duesCache.reset();
        const bool searchKept = searchTextsCurrent();
        ++m_listChanges;
        if (searchKept)
            m_searchCache->change = m_listChanges;
        Q_EMIT milestonesChanged();
    }
    void setLoading(bool loading);
    void setNeedsReconnect(bool needsReconnect);

    // Cancels the running work of the current session and starts a new one.
    void newSession();
    // Throws Cancelled unless the model still exists and `session` is the
    // current one; called after every await.
    static void stillCurrent(const QPointer<GitHubModel>& self, const CancelFlag& session);

    QCoro::Task<> signIn(CancelFlag flag, CancelFlag session);
    // Whether the sign-in with these flags is the one that may publish.
    bool isCurrentSignIn(const CancelFlag& flag, const CancelFlag& session) const;
    void endSignIn(Phase before, const std::optional<Problem>& problem);

    // Each id once, the first occurrence kept.
    static QList<GitHubIssue> firstOfEach(QList<GitHubIssue> issues);
    static QList<GitHubMilestone> firstOfEach(QList<GitHubMilestone> milestones);

    // A client with the stored token; throws GitHubError::notSignedIn.
    GitHubAPI signedInAPI(const CancelFlag& session) const;
    qsizetype indexOfIssue(const QString& id) const;

    // The start of a ready model: the cache file, then a sync.
    QCoro::Task<> start(CancelFlag session);
    // The token a sync would use; none without a client, a token, or while
    // needsReconnect().
    std::optional<QString> syncToken() const;
    // The decoded cache file at `path`; none when it is missing, too large
    // or not ours. Safe on any thread.
    static std::optional<Cache> readCacheFile(const QString& path);
    // Writes the lists to the cache file (unless it holds them already).
    void saveCache();
    // Removes the cache file; writes asked for before write nothing.
    static void removeCacheFile();

    Clock& m_clock;
    std::optional<GitHubAuth> m_auth;

    Phase m_phase = Phase::SignedOut;
    std::optional<QString> m_login;
    std::optional<GitHubDeviceCode> m_deviceCode;
    bool m_verificationPageFailed = false;
    QList<RepoSummary> m_repos;
    QList<GitHubIssue> m_issues;
    QList<GitHubMilestone> m_milestones;
    bool m_loading = false;
    // Set while the cache read is held.
    std::shared_ptr<QPromise<void>> m_cacheRelease;
    bool m_needsReconnect = false;
    std::optional<Problem> m_problem;
    std::optional<DueEditing> m_editing;
    // The memos GitHub took for closes that then failed, read from their
    // file at the first close.
    std::optional<PostedMemos> m_postedMemos;
    PostedMemos& postedMemos();
    // By issue id: the close under way, numbered so that the end of one
    // that a new session has dropped touches no later one.
    struct CloseRun {
        QString memo;
        quint64 number = 0;
        SharedTask<void> task;
    };
    QHash<QString, CloseRun> m_closes;
    quint64 m_closeRuns = 0;
    QCoro::Task<> closeNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString comment, quint64 number);
    void endClose(const QString& issueID, quint64 number);
    // How far the desktop's clock and GitHub's may differ, where a memo's
    // record is compared with GitHub's stamps.
    static constexpr qint64 clockSlackSeconds = 600;
    // Whether the memo sent before from `account` (its record says when)
    // is on the issue; false when there is no record. Asks GitHub.
    QCoro::Task<bool> memoOnIssue(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString account,
                                  QString memo);
    static bool memoAmong(const GitHubAPI::LatestComments& latest, const PostedMemos::Record& record,
                          const QString& memo);
    // A closed issue leaves GitHub's counts of open issues.
    void countClosed(const GitHubIssue& issue);
    // The records of memos whose closes succeeded, each dropped once the
    // cache write that holds the close has ended.
    struct MemoForget {
        QString issueID;
        QString account;
        quint64 write = 0; // the number of that write
    };
    QList<MemoForget> m_memoForgets;
    void forgetMemoOnceCached(const QString& issueID, const QString& account);
    void forgetCachedMemos();
    // The number of the last cache write that ended with the file written,
    // as the writing thread notes it and as the model has seen it.
    std::atomic<quint64> m_cacheWrites{0};
    quint64 m_cacheWritten = 0;
    // GitHub's "updated_at" in the answer to a milestone update.
    static std::optional<QDateTime> milestoneUpdatedAt(const QByteArray& answer);

    // By issue id: the last write of its body, numbered like the closes.
    struct BodyWrite {
        quint64 number = 0;
        SharedTask<void> task;
    };
    QHash<QString, BodyWrite> m_bodyWrites;
    quint64 m_bodyWriteRuns = 0;
    // Starts `write` once the issue's body writes before it have ended.
    SharedTask<void> inTurn(const QString& issueID, std::function<QCoro::Task<>()> write);
    static QCoro::Task<> after(SharedTask<void> before, std::function<QCoro::Task<>()> write,
                               QPointer<GitHubModel> self, CancelFlag session, QString issueID, quint64 number);
    QCoro::Task<> setDueNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, std::optional<QString> day);
    QCoro::Task<> setBodyNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString text, QString original);
    // By issue id: the issues closed through close() in this session, as
    // they were when closed (closed true).
    QHash<QString, GitHubIssue> m_closedIssues;

    // The memo of dues() with each item's day; dropped whenever the issues
    // or milestones change.
    struct DueMemo {
        QList<Deadline> items;
        QStringList days;
    };
    const DueMemo& dueMemo() const;
    // The memo for these lists; safe on any thread.
    static DueMemo computeDues(const QList<GitHubIssue>& issues, const QList<GitHubMilestone>& milestones);
    mutable std::optional<DueMemo> m_duesCache;
    // computeDues() on a worker thread.
    static QCoro::Task<DueMemo> computeDuesAside(QList<GitHubIssue> issues, QList<GitHubMilestone> milestones);
    // What a new issue list brings: its due memo and its search texts.
    struct IssueMemos {
        DueMemo dues;
        IssueSearchTexts search;
    };
    static IssueMemos computeIssueMemos(const QList<GitHubIssue>& issues, const QList<GitHubMilestone>& milestones);
    // computeIssueMemos() on a worker thread.
    static QCoro::Task<IssueMemos> computeIssueMemosAside(QList<GitHubIssue> issues,
                                                         QList<GitHubMilestone> milestones);
    // The search texts of the issue list, and the change of the lists
    // (m_listChanges) they are for.
    struct SearchMemo {
        IssueSearchTexts texts;
        quint64 change = 0;
    };
    mutable std::optional<SearchMemo> m_searchCache;
    bool searchTextsCurrent() const { return m_searchCache && m_searchCache->change == m_listChanges; }
    // Publishes new lists with their memos, made aside (none: made when
    // asked).
    void setIssues(QList<GitHubIssue> issues, std::optional<IssueMemos> memos);
    void setMilestones(QList<GitHubMilestone> milestones, std::optional<DueMemo> dues);
    // Counts the changes of the issue and milestone lists: a memo made
    // aside is only for the lists it was made from.
    quint64 m_listChanges = 0;
    // Shows a cache file read at start, with the memos made beside it.
    void publishCache(Cache cache, IssueMemos memos);

    // The edits that ended while a sync was on its way, which the sync
    // applies again to the lists it fetched before they ended.
    LandedEdits m_landed;

    // The incremental base: when the last complete sync started fetching
    // issues, and the sorted active repositories it fetched.
    std::optional<QDateTime> m_syncedAt;
    QStringList m_syncedRepos;

    // Cancelled when the session ends.
    CancelFlag m_session;
    // The running sign-in's flag, and the phase before it began.
    CancelFlag m_connecting;
    bool m_signingIn = false;
    Phase m_phaseBeforeSignIn = Phase::SignedOut;

    // The issues of each milestone (by id) as last fetched; memory only.
    QHash<QString, QList<GitHubIssue>> m_milestoneIssues;
    // Changes the issue with this id in every remembered milestone list
    // that holds it (`change` says whether it did), and says so for each
    // list it changed.
    template <typename F>
    void changeMilestoneIssue(const QString& issueID, F change)
    {
        QStringList changed;
        for (auto it = m_milestoneIssues.begin(); it != m_milestoneIssues.end(); ++it) {
            for (GitHubIssue& issue : *it) {
                if (issue.id == issueID && change(issue))
                    changed.append(it.key());
            }
        }
        for (const QString& id : changed)
            Q_EMIT milestoneIssuesChanged(id);
    }

    // What the cache file holds now, or will once the write on its way has
    // ended, so that a sync that found nothing new leaves the file alone;
    // none after that write failed.
    std::optional<Cache> m_saved;
    // Numbers the writes: only the failure of the last one asked for counts.
    quint64 m_saves = 0;
};

} // namespace tessaly
