// GitHubModel: edits that go through the store.
#include "github/GitHubModel.h"

#include "core/IsoDate.h"
#include "core/JsonBudget.h"
#include "github/DueMarker.h"
#include "github/GitHubError.h"
#include "platform/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tessaly {

// Reads the token from the keychain anew and throws notSignedIn when there is none. The coroutines
// here call it before their first co_await, so a missing sign-in fails before a request is sent or
// a write queued.
GitHubAPI GitHubModel::signedInAPI(const CancelFlag& session) const
{
    const std::optional<QString> token = m_auth ? Keychain::read(GitHubAuth::tokenAccount) : std::nullopt;
    if (!token)
        throw GitHubError::notSignedIn();
    return GitHubAPI(*token, GitHubAPI::Options{&m_clock, session});
}

std::optional<GitHubIssue> GitHubModel::issue(const QString& id) const
{
    if (const qsizetype i = indexOfIssue(id); i >= 0)
        return m_issues[i];
    if (const auto closed = m_closedIssues.constFind(id); closed != m_closedIssues.cend())
        return *closed;
    return std::nullopt;
}

// Gives -1 for an unknown id. The index holds only until the list changes, so the writes below
// look it up after their last co_await.
qsizetype GitHubModel::indexOfIssue(const QString& id) const
{
    for (qsizetype i = 0; i < m_issues.size(); ++i) {
        if (m_issues[i].id == id)
            return i;
    }
    return -1;
}

QCoro::Task<IssueDetailData> GitHubModel::detail(GitHubIssue issue)
{
    // The model may go away while the request is out: self and the session taken here let
    // stillCurrent notice it before the answer is handed on.
    QPointer<GitHubModel> self(this);
    const CancelFlag session = m_session;
    const GitHubAPI api = signedInAPI(session);
    IssueDetailData data = co_await api.issueDetail(issue.id);
    stillCurrent(self, session);
    co_return data;
}

// Queues a body write behind the last one for the same issue; other issues are not held up. Both
// kinds of write read the body and then replace it whole, so two interleaved on one issue could
// lose a change.
SharedTask<void> GitHubModel::inTurn(const QString& issueID, std::function<QCoro::Task<>()> write)
{
    const quint64 number = ++m_bodyWriteRuns;
    const SharedTask<void> before = m_bodyWrites.value(issueID).task;
    // In line before it starts, so that its end (however early) finds it.
    m_bodyWrites.insert(issueID, BodyWrite{number, {}});
    const SharedTask<void> mine(after(before, std::move(write), this, m_session, issueID, number));
    // The coroutine starts at once and may already have finished, its entry erased by done.
    // Storing the task only under a matching number avoids reviving that entry or overwriting a
    // later run's.
    if (const auto it = m_bodyWrites.find(issueID); it != m_bodyWrites.end() && it->number == number)
        it->task = mine;
    return mine;
}

// Waits for the run before, performs its own write, and clears its entry whether that succeeds or
// throws. Parameters are taken by value because the frame outlives the call in inTurn.
QCoro::Task<> GitHubModel::after(SharedTask<void> before, std::function<QCoro::Task<>()> write,
                                 QPointer<GitHubModel> self, CancelFlag session, QString issueID, quint64 number)
{
    // The last in line leaves nothing behind.
    const auto done = [&] {
        if (!self)
            return;
        // When run 5 ends while run 6 waits, the entry carries 6 and stays, so a further write
        // still queues behind 6.
        if (const auto it = self->m_bodyWrites.find(issueID); it != self->m_bodyWrites.end() && it->number == number)
            self->m_bodyWrites.erase(it);
    };
    try {
        if (before.isRunning()) {
            try {
                co_await before.result();
            } catch (...) {
                // Its failure is its own caller's.
            }
            // The wait may have outlasted the model or the session, and write holds the model's
            // raw pointer.
            stillCurrent(self, session);
        }
        co_await write();
    } catch (...) {
        done();
        throw;
    }
    done();
}

QCoro::Task<> GitHubModel::setDue(GitHubIssue issue, std::optional<QDateTime> date)
{
    const CancelFlag session = m_session;
    const GitHubAPI api = signedInAPI(session);
    std::optional<QString> day;
    // Formatted before the write is queued, so an invalid date throws without taking a turn or
    // sending a request.
    if (date) {
        day = DueMarker::formatter().format(*date);
        // An invalid date would write a broken marker.
        if (day->isEmpty())
            throw std::invalid_argument("setDue: not a valid date");
    }
    const SharedTask<void> turn
        = inTurn(issue.id, [this, api, session, issue, day] { return setDueNow(api, session, issue, day); });
    // The write's own failure surfaces here; after keeps it from the next in line.
    co_await turn.result();
}

// Changes only the due marker. The body is fetched anew inside the turn, since an earlier write in
// line may just have replaced it.
QCoro::Task<> GitHubModel::setDueNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, std::optional<QString> day)
{
    QPointer<GitHubModel> self(this);
    const QString body = co_await api.issueBody(issue.id);
    stillCurrent(self, session);
    const QDateTime updatedAt = co_await api.updateIssueBody(issue.id, DueMarker::write(body, day));
    stillCurrent(self, session);
    // Noted for a running sync, whose fetched list may predate this write and would otherwise
    // bring back the old date.
    m_landed.issueWritten(issue.id, day, updatedAt);
    // A copy GitHub stamped later than the write (a sync brought someone
    // else's change meanwhile) stands: the answer came late.
    if (const qsizetype i = indexOfIssue(issue.id); i >= 0 && !LandedEdits::newer(m_issues[i].updatedAt, updatedAt)) {
        changeIssue(i, [&](GitHubIssue& it) { it.due = day; });
        changeIssue(i, [&](GitHubIssue& it) { it.updatedAt = updatedAt; });
    }
    // The lists kept per milestone hold their own copies of the issue, so each is judged by its
    // own stamp; the result tells whether it was altered.
    changeMilestoneIssue(issue.id, [&](GitHubIssue& it) {
        if (LandedEdits::newer(it.updatedAt, updatedAt))
            return false;
        it.due = day;
        it.updatedAt = updatedAt;
        return true;
    });
    saveCache();
}

QCoro::Task<> GitHubModel::setBody(GitHubIssue issue, QString text, QString original)
{
    const CancelFlag session = m_session;
    const GitHubAPI api = signedInAPI(session);
    const SharedTask<void> turn = inTurn(
        issue.id, [this, api, session, issue, text, original] { return setBodyNow(api, session, issue, text, original); });
    co_await turn.result();
}

// Refuses to overwrite a body that changed since the editor took it. With "a\r\nb" plus a marker
// on GitHub and "a\nb" as original, both reduce to "a\nb" and the write goes ahead; a line added
// elsewhere throws changedElsewhere.
QCoro::Task<> GitHubModel::setBodyNow(GitHubAPI api, CancelFlag session, GitHubIssue issue, QString text,
                                      QString original)
{
    QPointer<GitHubModel> self(this);
    // The body as the editor shows it: line feeds only, no marker.
    const auto shown = [](QString body) { return DueMarker::write(body.replace(u"\r\n"_s, u"\n"_s), std::nullopt); };
    const QString fresh = co_await api.issueBody(issue.id);
    stillCurrent(self, session);
    // The base is brought to the same form, so a caller that passes the
    // body as fetched is not refused for its carriage returns.
    if (shown(fresh) != shown(original))
        throw GitHubError::changedElsewhere();
    // The date comes from the body just fetched, so one set while the text was being edited
    // survives the save.
    const std::optional<QString> day = DueMarker::read(fresh);
    const QDateTime updatedAt = co_await api.updateIssueBody(issue.id, DueMarker::write(text, day));
    stillCurrent(self, session);
    // No due value is passed: the marker was carried over, so a replay must leave the date alone.
    m_landed.issueWritten(issue.id, std::nullopt, updatedAt);
    if (const qsizetype i = indexOfIssue(issue.id); i >= 0 && !LandedEdits::newer(m_issues[i].updatedAt, updatedAt))
        changeIssue(i, [&](GitHubIssue& it) { it.updatedAt = updatedAt; });
    saveCache();
}

QCoro::Task<> GitHubModel::updateMilestone(GitHubMilestone milestone, std::optional<QString> title, DueChange due)
{
    QPointer<GitHubModel> self(this);
    const CancelFlag session = m_session;
    const GitHubAPI api = signedInAPI(session);
    if (!milestone.number)
        throw GitHubError::graphQL(u"マイルストーンの番号が分かりません。読み直してからもう一度試してください。"_s);

    QJsonObject json;
    if (title)
        json.insert("title"_L1, *title);
    std::optional<QDateTime> dueOn = milestone.dueOn;
    // Two layers: due unset leaves due_on out of the request, due set but empty sends null to
    // remove the date, and due holding a date sends that day.
    if (due) {
        if (*due) {
            // Noon UTC keeps the chosen day the same day in every zone.
            const QString day = DueMarker::formatter().format(**due);
            if (day.isEmpty())
                throw std::invalid_argument("updateMilestone: not a valid date");
            const QString text = day + u"T12:00:00Z"_s;
            json.insert("due_on"_L1, text);
            dueOn = IsoDate::parse(text);
        } else {
            json.insert("due_on"_L1, QJsonValue(QJsonValue::Null));
            dueOn.reset();
        }
    }
    const QByteArray answer = co_await api.rest(
        "PATCH"_ba, u"repos/"_s + milestone.repo + u"/milestones/"_s + QString::number(*milestone.number), json);
    stillCurrent(self, session);
    // GitHub's stamp of the change, when its answer tells it.
    const std::optional<QDateTime> updatedAt = milestoneUpdatedAt(answer);

    qsizetype found = -1;
    for (qsizetype i = 0; i < m_milestones.size() && found < 0; ++i) {
        if (m_milestones[i].id == milestone.id)
            found = i;
    }
    // Must precede changeMilestone: the edit's old title is taken from the entry as it still
    // stands, and a replay finds the issues by that title.
    m_landed.milestoneUpdated(found >= 0 ? m_milestones[found] : milestone, title,
                              due ? std::optional(dueOn) : std::nullopt, updatedAt);
    // A copy GitHub stamped later than the change (a sync brought someone
    // else's change meanwhile) stands: the answer came late.
    if (found >= 0 && !LandedEdits::newer(m_milestones[found].updatedAt, updatedAt)) {
        const GitHubMilestone old = m_milestones[found];
        changeMilestone(found, [&](GitHubMilestone& it) {
            if (title)
                it.title = *title;
            it.dueOn = dueOn;
            if (updatedAt)
                it.updatedAt = updatedAt;
        });
        if (title) {
            // The issues of that repository that carry the old title.
            const qsizetype count = m_issues.size();
            for (qsizetype i = 0; i < count; ++i) {
                const GitHubIssue& issue = m_issues[i];
                if (issue.repo == old.repo && issue.milestone && *issue.milestone == old.title)
                    changeIssue(i, [&](GitHubIssue& it) { it.milestone = *title; });
            }
        }
    }
    saveCache();
}

// A missing or non-text updated_at gives nothing, and the caller then leaves the stored stamp as
// it is.
std::optional<QDateTime> GitHubModel::milestoneUpdatedAt(const QByteArray& answer)
{
    const QJsonValue stamp = json::document(answer).object().value("updated_at"_L1);
    return stamp.isString() ? IsoDate::parse(stamp.toString()) : std::nullopt;
}

QCoro::Task<QList<GitHubIssue>> GitHubModel::issues(GitHubMilestone milestone)
{
    QPointer<GitHubModel> self(this);
    const CancelFlag session = m_session;
    const GitHubAPI api = signedInAPI(session);
    QList<GitHubIssue> list = co_await api.milestoneIssues(milestone.id);
    stillCurrent(self, session);
    m_milestoneIssues.insert(milestone.id, list);
    co_return list;
}

// Nothing means no list is held for the milestone; a fetched list without issues comes back as an
// empty list.
std::optional<QList<GitHubIssue>> GitHubModel::cachedIssues(const GitHubMilestone& milestone) const
{
    const auto it = m_milestoneIssues.constFind(milestone.id);
    if (it == m_milestoneIssues.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tessaly
