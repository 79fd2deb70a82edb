// GitHubModel: closing an issue with its memo, posted once.
#include "github/GitHubModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

QCoro::Task<> GitHubModel::close(GitHubIssue issue, QString comment)
{
    SharedTask<void> run;
    if (const auto running = m_closes.constFind(issue.id); running != m_closes.cend()) {
        // Under way already: a second memo and a second close would reach
        // everyone watching the issue.
        run = running->task;
    } else {
        const CancelFlag session = m_session;
        const GitHubAPI api = signedInAPI(session);
        const quint64 number = ++m_closeRuns;
        // In the list before the work starts, so that its end (however
        // early) finds it.
        m_closes.insert(issue.id, CloseRun{comment, number, {}});
        run = SharedTask<void>(closeNow(api, session, issue, comment, number));
        if (const auto it = m_closes.find(issue.id); it != m_closes.end() && it->number == number) {
            it->task = run;
            Q_EMIT closingChanged(issue.id);
        }
    }
    co_await run.result();
}

PostedMemos& GitHubModel::postedMemos()
{
    if (!m_postedMemos)
        m_postedMemos.emplace(PostedMemos::defaultPath());
    return *m_postedMemos;
}

std::optional<QString> GitHubModel::closing(const QString& issueID) const
{
    if (const auto it = m_closes.constFind(issueID); it != m_closes.cend())
        return it->memo;
    return std::nullopt;
}

void GitHubModel::endClose(const QString& issueID, quint64 number)
{
    const auto it = m_closes.find(issueID);
    if (it == m_closes.end() || it->number != number)
        return;
    m_closes.erase(it);
    Q_EMIT closingChanged(issueID);
}

QCoro::Task<bool> GitHubModel::memoOnIssue(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString account,
                                          QString memo)
{
    QPointer<GitHubModel> self(this);
    const std::optional<PostedMemos::Record> record = postedMemos().find(issue.id, account);
    if (!record)
        co_return false;
    const GitHubAPI::LatestComments latest
        = co_await api.latestComments(issue.id, record->at.addSecs(-clockSlackSeconds));
    stillCurrent(self, session);
    co_return memoAmong(latest, *record, memo);
}

bool GitHubModel::memoAmong(const GitHubAPI::LatestComments& latest, const PostedMemos::Record& record,
                            const QString& memo)
{
    // Reopened since the memo went out: that close is over, and this is a
    // new one.
    if (latest.lastReopened && *latest.lastReopened > record.at.addSecs(clockSlackSeconds))
        return false;
    // The same memo as GitHub keeps it (it may differ in its line ends and
    // in blanks around it), from this user, since the record was written.
    const auto kept = [](QString text) { return text.replace(u"\r\n"_s, u"\n"_s).trimmed(); };
    const QString wanted = kept(memo);
    const QDateTime since = record.at.addSecs(-clockSlackSeconds);
    return std::any_of(latest.comments.cbegin(), latest.comments.cend(), [&](const auto& comment) {
        return comment.byViewer && comment.createdAt >= since && kept(comment.body) == wanted;
    });
}

QCoro::Task<> GitHubModel::closeNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString comment,
                                    quint64 number)
{
    QPointer<GitHubModel> self(this);
    // The account the memo's record belongs to.
    QString account;
    std::optional<QDateTime> closedAt;
    try {
        if (!comment.trimmed().isEmpty()) {
            account = m_login.value_or(QString());
            if (account.isEmpty()) {
                account = co_await api.viewerLogin();
                stillCurrent(self, session);
            }
            // A memo sent before whose answer was lost (a gateway's 502, a
            // connection closed, an answer too late, the program ended) may
            // be on the issue: GitHub is asked before it goes out again.
            const bool onIssue = co_await memoOnIssue(api, session, issue, account, comment);
            if (!onIssue) {
                // Noted before it goes out: its answer may never come.
                postedMemos().sending(issue.id, account, comment, m_clock.now());
                co_await api.addComment(issue.id, comment);
                if (self)
                    self->postedMemos().answered(issue.id, account);
                stillCurrent(self, session);
            }
        }
        closedAt = co_await api.closeIssue(issue.id);
        stillCurrent(self, session);
    } catch (...) {
        if (self)
            self->endClose(issue.id, number);
        throw;
    }
    const qsizetype i = indexOfIssue(issue.id);
    GitHubIssue closed = i >= 0 ? m_issues[i] : issue;
    closed.closed = true;
    m_closedIssues.insert(issue.id, closed);
    m_landed.closed(issue.id, closedAt);
    // Gone from every list at once, unless a copy GitHub stamped later than
    // the close stands there (a sync brought a reopening meanwhile).
    if (i >= 0 && !LandedEdits::newer(m_issues[i].updatedAt, closedAt)) {
        QList<GitHubIssue> rest = m_issues;
        rest.removeAt(i);
        setIssues(std::move(rest));
        countClosed(closed);
    }
    changeMilestoneIssue(issue.id, [&](GitHubIssue& it) {
        if (LandedEdits::newer(it.updatedAt, closedAt))
            return false;
        it.closed = true;
        return true;
    });
    saveCache();
    if (!account.isEmpty())
        forgetMemoOnceCached(issue.id, account);
    endClose(issue.id, number);
}

void GitHubModel::countClosed(const GitHubIssue& issue)
{
    // The open issues GitHub counted with the repositories (the sidebar's
    // numbers, and whether a repository is active) and with the milestones.
    QList<RepoSummary> repos = m_repos;
    bool counted = false;
    for (RepoSummary& repo : repos) {
        if (repo.nameWithOwner == issue.repo && repo.issues.totalCount > 0) {
            --repo.issues.totalCount;
            counted = true;
        }
    }
    if (counted)
        setRepos(std::move(repos));
    if (!issue.milestone)
        return;
    for (qsizetype m = 0; m < m_milestones.size(); ++m) {
        const GitHubMilestone& milestone = m_milestones[m];
        if (milestone.repo == issue.repo && milestone.title == *issue.milestone && milestone.openIssues > 0)
            changeMilestone(m, [](GitHubMilestone& it) { --it.openIssues; });
    }
}

void GitHubModel::forgetMemoOnceCached(const QString& issueID, const QString& account)
{
    // No cache file to start from: nothing can show the issue open again
    // but GitHub, and the record only ever leads to a look at the issue.
    if (!m_saved)
        return;
    m_memoForgets.append({issueID, account, m_saves});
    forgetCachedMemos();
}

void GitHubModel::forgetCachedMemos()
{
    m_cacheWritten = std::max(m_cacheWritten, m_cacheWrites.load());
    for (qsizetype i = 0; i < m_memoForgets.size();) {
        const MemoForget& forget = m_memoForgets[i];
        if (forget.write > m_cacheWritten) {
            ++i;
            continue;
        }
        postedMemos().remove(forget.issueID, forget.account);
        m_memoForgets.removeAt(i);
    }
}

} // namespace tessaly
