// GitHubModel: published state, sign-in and sign-out.
#include "github/GitHubModel.h"

#include "core/Detach.h"
#include "github/GitHubError.h"
#include "platform/AppActivation.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"

#include <QUrl>

namespace tessaly {

GitHubModel::GitHubModel(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_auth(GitHubAuth::create(clock))
{
    if (!m_auth) {
        m_phase = Phase::NotConfigured;
        return;
    }
    m_phase = Keychain::read(GitHubAuth::tokenAccount) ? Phase::Ready : Phase::SignedOut;
    // What a write of the memo records killed half-way left beside them.
    if (const QString memos = PostedMemos::defaultPath(); !memos.isEmpty())
        AppPaths::removeLeftovers(memos);
    if (m_phase == Phase::Ready) {
        AppPaths::removeLeftovers(cachePath());
        // The cache file is read first, then the sync runs: loading all along.
        m_loading = true;
        detach(start(m_session));
    }
}

GitHubModel::~GitHubModel()
{
    // Whatever still runs ends with Cancelled at its next await and finds
    // the model gone.
    m_connecting.cancel();
    m_session.cancel();
    // What it asked to be written is in the file when it is gone, and the
    // records of the memos whose closes that holds go.
    waitForCacheWrites();
    forgetCachedMemos();
}

// Published fields --------------------------------------------------------

void GitHubModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void GitHubModel::setLogin(std::optional<QString> login)
{
    m_login = std::move(login);
    Q_EMIT loginChanged();
}

void GitHubModel::setDeviceCode(std::optional<GitHubDeviceCode> code)
{
    m_deviceCode = std::move(code);
    setVerificationPageFailed(false);
    Q_EMIT deviceCodeChanged();
}

void GitHubModel::setVerificationPageFailed(bool failed)
{
    if (m_verificationPageFailed == failed)
        return;
    m_verificationPageFailed = failed;
    Q_EMIT verificationPageFailedChanged();
}

void GitHubModel::setRepos(QList<RepoSummary> repos)
{
    m_repos = std::move(repos);
    Q_EMIT reposChanged();
}

void GitHubModel::setIssues(QList<GitHubIssue> issues)
{
    setIssues(std::move(issues), std::nullopt);
}

void GitHubModel::setIssues(QList<GitHubIssue> issues, std::optional<IssueMemos> memos)
{
    m_issues = std::move(issues);
    ++m_listChanges;
    m_duesCache.reset();
    m_searchCache.reset();
    if (memos) {
        m_duesCache = std::move(memos->dues);
        m_searchCache = SearchMemo{std::move(memos->search), m_listChanges};
    }
    Q_EMIT issuesChanged();
}

void GitHubModel::setMilestones(QList<GitHubMilestone> milestones)
{
    setMilestones(std::move(milestones), std::nullopt);
}

void GitHubModel::setMilestones(QList<GitHubMilestone> milestones, std::optional<DueMemo> dues)
{
    m_milestones = std::move(milestones);
    m_duesCache = std::move(dues);
    // The issues' search texts stay theirs.
    const bool searchKept = searchTextsCurrent();
    ++m_listChanges;
    if (searchKept)
        m_searchCache->change = m_listChanges;
    Q_EMIT milestonesChanged();
}

void GitHubModel::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void GitHubModel::setNeedsReconnect(bool needsReconnect)
{
    m_needsReconnect = needsReconnect;
    Q_EMIT needsReconnectChanged();
}

void GitHubModel::setProblem(std::optional<Problem> problem)
{
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void GitHubModel::setEditing(std::optional<DueEditing> editing)
{
    m_editing = std::move(editing);
    Q_EMIT editingChanged();
}

// Sessions ------------------------------------------------------------------

void GitHubModel::newSession()
{
    m_session.cancel();
    m_session = CancelFlag();
    m_closedIssues.clear();
    // A close of the old session ends with Cancelled; nothing is under way
    // for the new one.
    const QStringList closing = m_closes.keys();
    m_closes.clear();
    m_bodyWrites.clear();
    for (const QString& id : closing)
        Q_EMIT closingChanged(id);
    // A cancelled sync publishes nothing, so it cannot end the loading
    // state itself.
    if (m_loading)
        setLoading(false);
}

void GitHubModel::stillCurrent(const QPointer<GitHubModel>& self, const CancelFlag& session)
{
    if (!self || session.isCancelled())
        throw Cancelled();
}

// Sign-in -------------------------------------------------------------------

void GitHubModel::connect()
{
    if (!m_auth) {
        setProblem(problemFrom(std::make_exception_ptr(GitHubError::notConfigured())));
        return;
    }
    setProblem(std::nullopt);
    // A second connect replaces the first: the phase to go back to is the
    // one before the first.
    if (!m_signingIn)
        m_phaseBeforeSignIn = m_phase;
    m_connecting.cancel();
    m_connecting = CancelFlag();
    newSession();
    m_signingIn = true;
    setPhase(Phase::WaitingForCode);
    detach(signIn(m_connecting, m_session));
}

void GitHubModel::cancelConnect()
{
    m_connecting.cancel();
}

bool GitHubModel::isCurrentSignIn(const CancelFlag& flag, const CancelFlag& session) const
{
    return !session.isCancelled() && m_connecting == flag;
}

QCoro::Task<> GitHubModel::signIn(CancelFlag flag, CancelFlag session)
{
    QPointer<GitHubModel> self(this);
    const GitHubAuth auth = *m_auth;
    std::optional<Problem> failure;
    try {
        const GitHubDeviceCode code = co_await auth.requestCode(flag);
        stillCurrent(self, session);
        flag.check();
        setDeviceCode(code);
        copyCode();
        co_await auth.waitForToken(code, flag);
        stillCurrent(self, session);
        flag.check();
    } catch (const Cancelled&) {
        // Cancelled by cancelConnect() (the phase goes back), or by a newer
        // connect, a disconnect or the model's end (nothing is touched).
        if (self && self->isCurrentSignIn(flag, session)) {
            std::optional<Problem> problem;
            if (self->m_needsReconnect)
                problem = problemFrom(std::make_exception_ptr(GitHubError::unauthorized({})));
            self->endSignIn(self->m_phaseBeforeSignIn, problem);
        }
        co_return;
    } catch (...) {
        if (self && self->isCurrentSignIn(flag, session))
            self->endSignIn(self->m_phaseBeforeSignIn, problemFrom(std::current_exception()));
        co_return;
    }
    m_signingIn = false;
    setDeviceCode(std::nullopt);
    setNeedsReconnect(false);
    setPhase(Phase::Ready);
    AppActivation::bringToFront();
    co_await reload();
}

void GitHubModel::endSignIn(Phase before, const std::optional<Problem>& problem)
{
    m_signingIn = false;
    setDeviceCode(std::nullopt);
    setPhase(before == Phase::Ready ? Phase::Ready : Phase::SignedOut);
    if (problem)
        setProblem(problem);
}

void GitHubModel::disconnect()
{
    // A sign-in or sync still running would bring the old account back.
    m_connecting.cancel();
    newSession();
    if (m_signingIn) {
        m_signingIn = false;
        setDeviceCode(std::nullopt);
    }
    if (m_auth)
        Keychain::remove(GitHubAuth::tokenAccount);
    setNeedsReconnect(false);
    setLogin(std::nullopt);
    setRepos({});
    setIssues({});
    setMilestones({});
    m_syncedAt.reset();
    removeCacheFile();
    m_saved.reset();
    setPhase(Phase::SignedOut);
}

void GitHubModel::copyCode()
{
    if (m_deviceCode)
        Pasteboard::setText(m_deviceCode->user_code);
}

void GitHubModel::openVerificationPage()
{
    if (!m_deviceCode)
        return;
    const QUrl url(m_deviceCode->verification_uri, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return;
    // Only a failure for the code still shown counts.
    const auto failed = [self = QPointer<GitHubModel>(this), code = *m_deviceCode] {
        if (self && self->m_deviceCode == code)
            self->setVerificationPageFailed(true);
    };
    if (!UrlOpener::open(url, failed))
        failed();
}

} // namespace tessaly
