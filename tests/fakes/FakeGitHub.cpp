/*
 * Plays GitHub for tests from data held in memory: tests fill the lists through the add functions,
 * and each request passes through handle(), which answers from a script or a handler chosen by
 * path, applies at most one queued alteration and logs the request. The handlers read and edit the
 * same lists the tests see, and ids and edit times come from shared counters, so the order of
 * calls decides them. The device flow also remembers when the code was handed out and last polled,
 * in order to enforce the polling interval.
 */
#include "fakes/FakeGitHub.h"

#include "core/IsoDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RawReply jsonReply(int status, const QJsonObject& object)
{
    return RawReply::json(status, compact(object));
}

// Builds an id from a prefix and a counter written in hex: encodeId("I_", 1) gives "I_kwDO5A01".
// Issues, milestones and comments draw on the one counter m_nextId, so no two of them share an id
// even without the prefix.
QString encodeId(const char* prefix, int n)
{
    return QString::fromLatin1(prefix) + u"kwDO"_s + QString::number(0x5A00 + n, 16).toUpper();
}
} // namespace

FakeGitHub::FakeGitHub(QObject* parent)
    : QObject(parent)
    , m_server([this](const RawRequest& request) { return handle(request); })
{
}

bool FakeGitHub::listen(quint16 port)
{
    return m_server.listen(port);
}

void FakeGitHub::useForApp() const
{
    const QByteArray base = url().toString().toUtf8();
    qputenv("TESSALY_GITHUB_URL", base);
    qputenv("TESSALY_GITHUB_API_URL", base);
}

// Data -----------------------------------------------------------------------

FakeGitHub::Repo& FakeGitHub::addRepo(const QString& nameWithOwner, std::optional<QDateTime> pushedAt)
{
    // The returned reference points into the list, so the next append may leave it dangling; set
    // further fields such as `archived` before adding another repository.
    m_repos.append(Repo{nameWithOwner, std::move(pushedAt), false});
    return m_repos.last();
}

FakeGitHub::Issue& FakeGitHub::addIssue(const QString& repo, const QString& title, const QString& body)
{
    Issue issue;
    issue.id = encodeId("I_", m_nextId++);
    issue.repo = repo;
    issue.number = 1;
    // Takes the highest number in this repository plus one, so issues 1 and 4 are followed by 5,
    // and other repositories do not count. Milestones are numbered apart from issues, by the same
    // rule.
    for (const Issue& other : m_issues) {
        if (other.repo == repo)
            issue.number = std::max(issue.number, other.number + 1);
    }
    issue.title = title;
    issue.body = body;
    issue.updatedAt = stamp();
    m_issues.append(issue);
    return m_issues.last();
}

FakeGitHub::Milestone& FakeGitHub::addMilestone(const QString& repo, const QString& title,
                                                std::optional<QDateTime> dueOn)
{
    Milestone m;
    m.id = encodeId("MI_", m_nextId++);
    m.repo = repo;
    m.number = 1;
    for (const Milestone& other : m_milestones) {
        if (other.repo == repo)
            m.number = std::max(m.number, other.number + 1);
    }
    m.title = title;
    m.dueOn = std::move(dueOn);
    m.updatedAt = stamp();
    m_milestones.append(m);
    return m_milestones.last();
}

FakeGitHub::Comment& FakeGitHub::addComment(const QString& issueId, const QString& body,
                                            std::optional<QString> author)
{
    // The issue must exist already. The reference returned at the end points into that issue's own
    // comment list, so another comment on it or another issue may invalidate it.
    Issue* target = issue(issueId);
    Q_ASSERT(target);
    target->comments.append(Comment{encodeId("IC_", m_nextId++), body, stamp(), std::move(author)});
    return target->comments.last();
}

// Finds by id and gives null when there is none. The pointer reaches into m_issues, so edits
// through it change what later answers show, and it must not be kept across addIssue().
FakeGitHub::Issue* FakeGitHub::issue(const QString& id)
{
    auto it = std::find_if(m_issues.begin(), m_issues.end(), [&](const Issue& i) { return i.id == id; });
    return it == m_issues.end() ? nullptr : &*it;
}

void FakeGitHub::reopen(const QString& issueId)
{
    Issue* target = issue(issueId);
    Q_ASSERT(target);
    target->closed = false;
    // One stamp serves both fields, so the reopening and the issue's last update carry the same
    // instant.
    target->updatedAt = stamp();
    target->reopenedAt.append(target->updatedAt);
}

FakeGitHub::Issue* FakeGitHub::issue(const QString& repo, int number)
{
    auto it = std::find_if(m_issues.begin(), m_issues.end(),
                           [&](const Issue& i) { return i.repo == repo && i.number == number; });
    return it == m_issues.end() ? nullptr : &*it;
}

FakeGitHub::Milestone* FakeGitHub::milestone(const QString& id)
{
    auto it = std::find_if(m_milestones.begin(), m_milestones.end(), [&](const Milestone& m) { return m.id == id; });
    return it == m_milestones.end() ? nullptr : &*it;
}

FakeGitHub::Milestone* FakeGitHub::milestone(const QString& repo, int number)
{
    auto it = std::find_if(m_milestones.begin(), m_milestones.end(),
                           [&](const Milestone& m) { return m.repo == repo && m.number == number; });
    return it == m_milestones.end() ? nullptr : &*it;
}

// Ignores case, while issuesOf() and the lookups by number compare exactly. Pass on the spelling
// stored in the Repo that was found, not the one the request used.
const FakeGitHub::Repo* FakeGitHub::repo(const QString& nameWithOwner) const
{
    for (const Repo& r : m_repos) {
        if (r.nameWithOwner.compare(nameWithOwner, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

QList<const FakeGitHub::Issue*> FakeGitHub::issuesOf(const QString& repo) const
{
    QList<const Issue*> out;
    for (const Issue& i : m_issues) {
        if (i.repo == repo)
            out.append(&i);
    }
    return out;
}

// Moves `now` on before returning it, so successive edits get distinct, rising times: with `now`
// at 00:00:00 the first edit is stamped 00:00:01. A test that sets `now` back gives up that order.
QDateTime FakeGitHub::stamp()
{
    now = now.addSecs(1);
    return now;
}

void FakeGitHub::queueTokenAnswer(TokenAnswer answer, std::optional<int> interval)
{
    m_tokenAnswers.append({answer, interval});
}

void FakeGitHub::scriptNext(const QString& path, RawReply reply)
{
    m_scripted[path].append(std::move(reply));
}

void FakeGitHub::alterNext(Pick which, std::function<void(RawReply&)> alter)
{
    m_alterations.append({std::move(which), std::move(alter)});
}

// Including "(input:" in the match keeps "addComment" from also picking a longer field that merely
// begins with it. The field is captured by value because the pick is called long after this
// function returns.
FakeGitHub::Pick FakeGitHub::mutation(const QString& field)
{
    return [field](const Logged& logged) {
        return logged.query.startsWith(u"mutation"_s) && logged.query.contains(field + u"(input:"_s);
    };
}

FakeGitHub::Pick FakeGitHub::path(const QString& path)
{
    return [path](const Logged& logged) { return logged.path == path; };
}

// Returns copies, so the result stays usable after clearLog() or further requests. An empty path
// selects the whole log, in the order the requests were handled.
QList<FakeGitHub::Logged> FakeGitHub::requests(const QString& path) const
{
    if (path.isEmpty())
        return m_log;
    QList<Logged> out;
    for (const Logged& l : m_log) {
        if (l.path == path)
            out.append(l);
    }
    return out;
}

// Requests -------------------------------------------------------------------

RawReply FakeGitHub::handle(const RawRequest& request)
{
    Logged logged;
    logged.request = request;
    logged.path = request.path();
    RawReply reply;
    auto scripted = m_scripted.find(logged.path);
    // A path whose scripts are used up keeps an empty queue in the hash, so finding the key is not
    // enough to call takeFirst().
    const bool standIn = scripted != m_scripted.end() && !scripted->isEmpty();
    if (standIn) {
        // A scripted answer stands in for GitHub: nothing changes here.
        reply = scripted->takeFirst();
        // The handlers are skipped here, so the GraphQL parts are read for the log. A body that is
        // not a JSON object yields an empty query and empty variables rather than a failure.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        logged.query = body.value("query"_L1).toString();
        logged.variables = body.value("variables"_L1).toObject();
    } else if (logged.path == "/graphql"_L1 && request.method == "POST") {
        reply = graphQLReply(logged);
    } else if (logged.path == "/login/device/code"_L1 && request.method == "POST") {
        reply = deviceCodeReply(logged);
    } else if (logged.path == "/login/oauth/access_token"_L1 && request.method == "POST") {
        reply = tokenReply(logged);
    } else if (logged.path.startsWith("/repos/"_L1)) {
        reply = restReply(logged);
    } else {
        reply = jsonReply(404, {{"message"_L1, u"Not Found"_s}});
    }
    // GitHub has done its part; the answer may still be lost on its way.
    for (qsizetype i = 0; i < m_alterations.size() && !standIn; ++i) {
        // Picks run after the handler, so they can look at what it stored in `logged`. The first
        // match wins and later ones wait for another request; a scripted answer uses up none of
        // them.
        if (m_alterations[i].first(logged)) {
            // Taken out of the list before it runs, so it applies once and may itself queue
            // another alteration without disturbing this loop.
            const auto alter = m_alterations.takeAt(i).second;
            alter(reply);
            break;
        }
    }
    if (logged.form.isEmpty())
        readForm(logged);
    // Comes after the alterations, so that a reply put in place of the original also passes
    // through here.
    if (logged.path == "/graphql"_L1 || logged.path.startsWith("/repos/"_L1))
        addRateHeaders(reply, logged.path == "/graphql"_L1);
    m_log.append(logged);
    // The longer delay wins and the two are not added: a reply scripted with 200 ms stays at 200
    // when `delayMs` is 50.
    if (delayMs > 0)
        reply.delayMs = std::max(reply.delayMs, delayMs);
    if (!logged.asks.isEmpty()) {
        // A batch document containing "milestones(first:" counts as the milestone listing, any
        // other as the issue listing. Scripted answers do not get here, because their branch fills
        // no `asks`.
        const Listing listing
            = logged.query.contains(u"milestones(first:"_s) ? Listing::Milestones : Listing::Issues;
        reply.kept = m_heldListings.contains(listing);
    }
    return reply;
}

// Does nothing when the form has been read already, so handle() can call it again for requests
// whose handler did not. The content type must match exactly; with a charset parameter appended,
// the form stays empty.
void FakeGitHub::readForm(Logged& logged)
{
    if (!logged.form.isEmpty() || logged.request.header("Content-Type") != "application/x-www-form-urlencoded")
        return;
    // "+" is a blank in forms; QUrlQuery would keep it.
    const QUrlQuery form(QString::fromUtf8(QByteArray(logged.request.body).replace('+', "%20")));
    // Decoding comes after the split into pairs, so an encoded "&" or "=" stays inside its value,
    // and "a+b%2Bc" becomes "a b+c". When a key is repeated, the last value is kept.
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded))
        logged.form.insert(key, value);
}

// Compares the whole header with the current `token`, so changing that member makes requests with
// the former token fail from then on.
bool FakeGitHub::bearerOk(const RawRequest& request) const
{
    return request.header("Authorization") == "Bearer " + token.toUtf8();
}

qint64 FakeGitHub::microseconds() const
{
    using namespace std::chrono;
    // Rounding instead of cutting off keeps a clock value a hair under 5 s from counting as
    // 4,999,999 µs, which would make a punctual poll look early. Only differences between readings
    // mean anything, so switch clocks before the code is requested, not between polls.
    if (m_clock)
        return std::llround(m_clock->monotonic() * 1e6);
    return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
}

RawReply FakeGitHub::oauthReply(const Logged& logged, int status, const QJsonObject& fields)
{
    if (logged.request.header("Accept").contains("application/json"))
        return jsonReply(status, fields);
    // GitHub's default: the same fields as a form, in key order.
    QByteArray body;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!body.isEmpty())
            body += '&';
        // The numbers sent here are whole, so 900 becomes "900"; toString() on a JSON number would
        // give an empty string.
        const QString value = it.value().isString() ? it.value().toString() : QString::number(it.value().toInteger());
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(value);
    }
    RawReply reply = RawReply::json(status, body);
    reply.contentType = "application/x-www-form-urlencoded; charset=utf-8";
    return reply;
}

RawReply FakeGitHub::deviceCodeReply(Logged& logged)
{
    readForm(logged);
    if (logged.form.value(u"client_id"_s).isEmpty())
        return jsonReply(404, {{"error"_L1, u"Not Found"_s}});
    // A new code starts its own polling.
    m_interval.reset();
    // Handing out the code counts as a poll, so the first real poll has to wait too: with an
    // interval of 5, one after 4.9 s is early and one after exactly 5 s is not. Approval, denial
    // and queued answers carry over to the new code.
    m_lastPollAt = microseconds();
    return oauthReply(logged, 200, {
        {"device_code"_L1, deviceCode},
        {"user_code"_L1, userCode},
        {"verification_uri"_L1, url().toString() + u"/login/device"_s},
        {"expires_in"_L1, expiresIn},
        {"interval"_L1, interval},
    });
}

// Refusals are sent with status 200 and an "error" field, so a client has to read the body to tell
// them from a token. The grant type and device code are checked before the timing, so a request
// refused for either does not count as a poll.
RawReply FakeGitHub::tokenReply(Logged& logged)
{
    readForm(logged);
    const auto error = [&](const QString& code, const QString& description) {
        return oauthReply(logged, 200, {{"error"_L1, code}, {"error_description"_L1, description},
                                        {"error_uri"_L1, u"https://docs.github.com/developers/apps/authorizing-oauth-apps"_s}});
    };
    if (logged.form.value(u"grant_type"_s) != "urn:ietf:params:oauth:grant-type:device_code"_L1)
        return error(u"unsupported_grant_type"_s, u"The grant type is not supported."_s);
    if (logged.form.value(u"device_code"_s) != deviceCode)
        return error(u"incorrect_device_code"_s, u"The device_code provided is not valid."_s);

    const auto slowDown = [&](std::optional<int> newInterval, bool sendInterval) {
        // Without a given interval each slow_down adds to the one in force: 5 becomes 10, then 15.
        // The raised value lasts until a new device code is requested.
        m_interval = newInterval.value_or(currentInterval() + 5);
        QJsonObject body{{"error"_L1, u"slow_down"_s},
                         {"error_description"_L1, u"Too many requests have been made in the same timeframe."_s},
                         {"error_uri"_L1, u"https://docs.github.com/developers/apps/authorizing-oauth-apps"_s}};
        if (sendInterval)
            body.insert("interval"_L1, *m_interval);
        return oauthReply(logged, 200, body);
    };
    // GitHub holds the client to the interval: a poll that comes too soon
    // only raises it.
    const qint64 now = microseconds();
    // Without an earlier code request or poll there is nothing to measure from, so the poll is not
    // early. The factor is 64-bit because an int product would overflow from 2,148 s on.
    const bool early = m_lastPollAt && now - *m_lastPollAt < currentInterval() * qint64(1'000'000);
    // Early polls are recorded as well, so each one starts the wait afresh. They return before the
    // queue is touched, leaving queued answers for the next punctual poll.
    m_lastPollAt = now;
    if (early) {
        ++m_earlyPolls;
        return slowDown(std::nullopt, true);
    }

    TokenAnswer answer = m_approved ? TokenAnswer::Granted : m_denied ? TokenAnswer::Denied : TokenAnswer::Pending;
    std::optional<int> newInterval;
    // A queued answer outranks approval: with Pending queued and approve() called, the first
    // punctual poll gets Pending and the second gets the token.
    if (!m_tokenAnswers.isEmpty())
        std::tie(answer, newInterval) = m_tokenAnswers.takeFirst();
    switch (answer) {
    case TokenAnswer::Pending:
        return error(u"authorization_pending"_s, u"The authorization request is still pending."_s);
    case TokenAnswer::SlowDown:
        // A queued SlowDown with 12 sets the interval to 12 and says so; one without a value
        // raises it by 5 but leaves the number out of the answer.
        return slowDown(newInterval, newInterval.has_value());
    case TokenAnswer::Expired:
        return error(u"expired_token"_s, u"The device code has expired."_s);
    case TokenAnswer::Denied:
        return error(u"access_denied"_s, u"The authorization request was denied."_s);
    case TokenAnswer::Granted:
        break;
    }
    return oauthReply(logged, 200, {{"access_token"_L1, token}, {"token_type"_L1, u"bearer"_s},
                                    {"scope"_L1, u"repo,read:org,project"_s}});
}

// Checks run from the token to the path, the milestone, the body and the fields, and the first
// failure decides the status: a bad token gets 401 even on a path that does not exist.
RawReply FakeGitHub::restReply(Logged& logged)
{
    static const QRegularExpression path(u"^/repos/([^/]+)/([^/]+)/milestones/(\\d+)$"_s);
    const QString docs = u"https://docs.github.com/rest/issues/milestones#update-a-milestone"_s;
    if (!bearerOk(logged.request))
        return jsonReply(401, {{"message"_L1, u"Bad credentials"_s}, {"documentation_url"_L1, u"https://docs.github.com/rest"_s}});
    const auto match = path.match(logged.path);
    if (logged.request.method != "PATCH" || !match.hasMatch())
        return jsonReply(404, {{"message"_L1, u"Not Found"_s}, {"documentation_url"_L1, docs}});
    // A number too large for an int converts to 0, which addMilestone() does not assign, so it
    // ends in the 404 below.
    Milestone* m = milestone(match.captured(1) + u'/' + match.captured(2), match.captured(3).toInt());
    if (!m)
        return jsonReply(404, {{"message"_L1, u"Not Found"_s}, {"documentation_url"_L1, docs}});

    const QJsonDocument doc = QJsonDocument::fromJson(logged.request.body);
    if (!doc.isObject())
        return jsonReply(400, {{"message"_L1, u"Problems parsing JSON"_s}, {"documentation_url"_L1, docs}});
    logged.json = doc.object();
    const auto invalid = [&](const QString& field) {
        return jsonReply(422, {{"message"_L1, u"Validation Failed"_s},
                               {"errors"_L1, QJsonArray{QJsonObject{{"resource"_L1, u"Milestone"_s},
                                                                   {"code"_L1, u"invalid"_s},
                                                                   {"field"_L1, field}}}},
                               {"documentation_url"_L1, docs}});
    };
    // New values are collected here and stored only once both fields have passed. With {"title":
    // "v2", "due_on": 5} the answer is 422 for due_on and the old title stays.
    std::optional<QString> title;
    // The outer optional says whether due_on was sent, the inner one what it holds: absent leaves
    // the date alone, null clears it, a date replaces it.
    std::optional<std::optional<QDateTime>> dueOn;
    if (logged.json.contains("title"_L1)) {
        const QJsonValue v = logged.json.value("title"_L1);
        if (!v.isString() || v.toString().trimmed().isEmpty())
            return invalid(u"title"_s);
        title = v.toString();
    }
    if (logged.json.contains("due_on"_L1)) {
        const QJsonValue v = logged.json.value("due_on"_L1);
        if (v.isNull()) {
            // Has to be emplace(): assigning std::nullopt would empty the outer optional, and a
            // request to clear the date would be taken for one that did not mention it.
            dueOn.emplace(std::nullopt);
        } else {
            const auto parsed = v.isString() ? IsoDate::parse(v.toString()) : std::nullopt;
            if (!parsed)
                return invalid(u"due_on"_s);
            dueOn.emplace(parsed);
        }
    }
    if (title)
        m->title = *title;
    if (dueOn)
        m->dueOn = *dueOn;
    // Stamped even when the object names neither field, so an empty update still moves updated_at
    // on.
    m->updatedAt = stamp();
    return jsonReply(200, {
        {"updated_at"_L1, IsoDate::format(m->updatedAt)},
        {"node_id"_L1, m->id},
        {"number"_L1, m->number},
        {"title"_L1, m->title},
        {"state"_L1, m->closed ? u"closed"_s : u"open"_s},
        {"due_on"_L1, m->dueOn ? QJsonValue(IsoDate::format(*m->dueOn)) : QJsonValue()},
        {"html_url"_L1, url().toString() + u'/' + m->repo + u"/milestone/"_s + QString::number(m->number)},
    });
}

} // namespace tessaly::test
