// What the fake GitHub answers beside the data: nodes the token may not see
// and the rate limits, with GitHub's headers and bodies.
#include "fakes/FakeGitHub.h"

#include "fakes/FakeGraphQL.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegraphql;

namespace {

// Serves as the advertised limit and as the ceiling of the used count, so used and remaining add
// up to it in each reply and remaining does not go below zero.
constexpr int PointsPerHour = 5000;

// Sets the element that `path` names from step `from` on to null. False,
// and `value` unchanged, when the path does not reach an element that is
// not null yet.
bool nullAt(QJsonValue& value, const QJsonArray& path, qsizetype from)
{
    if (from >= path.size())
        return false;
    // A string step selects an object's key and a numeric step an array's index. A step of the
    // wrong kind for the value it meets falls through to the final return false.
    const QJsonValue step = path.at(from);
    const bool last = from + 1 == path.size();
    if (step.isString() && value.isObject()) {
        // toObject() returns a copy, so a change deep inside has to be written back on each level
        // on the way out of the recursion. `value` is assigned only after the deeper steps
        // succeeded, which is why a failed path leaves it untouched.
        QJsonObject object = value.toObject();
        const QString key = step.toString();
        QJsonValue child = object.value(key);
        if (child.isUndefined() || child.isNull() || (!last && !nullAt(child, path, from + 1)))
            return false;
        object.insert(key, last ? QJsonValue() : child);
        value = object;
        return true;
    }
    if (step.isDouble() && value.isArray()) {
        QJsonArray array = value.toArray();
        // A number that is not whole, such as 1.5, yields the default of -1 and is rejected by the
        // range check.
        const qsizetype index = step.toInteger(-1);
        if (index < 0 || index >= array.size())
            return false;
        QJsonValue child = array.at(index);
        if (child.isNull() || (!last && !nullAt(child, path, from + 1)))
            return false;
        array.replace(index, last ? QJsonValue() : child);
        value = array;
        return true;
    }
    return false;
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Applies the paths in m_forbidden to a finished envelope. Each path works once: it is removed
// when it hits a node and otherwise waits for a later reply that contains it.
void FakeGitHub::applyForbidden(QJsonObject& envelope)
{
    if (m_forbidden.isEmpty())
        return;
    QJsonValue data = envelope.value("data"_L1);
    QJsonArray errors = envelope.value("errors"_L1).toArray();
    // Order matters between nested paths: once a parent has been nulled, a path to its child no
    // longer reaches anything and stays in the list.
    for (auto it = m_forbidden.begin(); it != m_forbidden.end();) {
        if (nullAt(data, *it, 0)) {
            errors.append(forbidden(*it));
            it = m_forbidden.erase(it);
        } else {
            ++it;
        }
    }
    // The list starts with the envelope's own errors, so it is empty only if there were none and
    // no path applied either.
    if (errors.isEmpty())
        return;
    // For an envelope without data, `data` is undefined here, and inserting an undefined value
    // into a QJsonObject removes the key, so none is added.
    envelope.insert("data"_L1, data);
    envelope.insert("errors"_L1, errors);
}

// Builds the complete refusal for one kind of limit without touching m_pointsUsed. A primary
// GraphQL limit comes as status 200 with an error in the body, so the status alone does not reveal
// it; the other three use 403 or 429.
RawReply FakeGitHub::rateLimitReply(RateLimit limit, const QDateTime& resetAt, int retryAfter) const
{
    const QString requestID = u" If you reach out to GitHub Support for help, please include the request ID "
                              "C0DE:1F2E:3D4C:5B6A:7988A7B6."_s;
    const QString secondary = u"You have exceeded a secondary rate limit. Please wait a few minutes before you try "
                              "again."_s + requestID;
    const bool graphQL = limit == RateLimit::GraphQLPrimary || limit == RateLimit::GraphQLSecondary;
    const bool primary = limit == RateLimit::GraphQLPrimary || limit == RateLimit::RestPrimary;
    RawReply reply;
    switch (limit) {
    case RateLimit::GraphQLPrimary:
        reply = RawReply::json(200, compactJson({{"errors"_L1, QJsonArray{QJsonObject{
            {"type"_L1, u"RATE_LIMITED"_s},
            {"code"_L1, u"graphql_rate_limit"_s},
            {"message"_L1, u"API rate limit already exceeded for user ID 4242."_s},
        }}}}));
        break;
    case RateLimit::GraphQLSecondary:
        reply = RawReply::json(403, compactJson({
            {"documentation_url"_L1,
             u"https://docs.github.com/graphql/overview/rate-limits-and-query-limits-for-the-graphql-api#secondary-rate-limits"_s},
            {"message"_L1, secondary},
        }));
        break;
    case RateLimit::RestPrimary:
        reply = RawReply::json(403, compactJson({
            {"message"_L1, u"API rate limit exceeded for user ID 4242."_s + requestID},
            {"documentation_url"_L1, u"https://docs.github.com/rest/overview/rate-limits-for-the-rest-api"_s},
        }));
        break;
    case RateLimit::RestSecondary:
        reply = RawReply::json(429, compactJson({
            {"message"_L1, secondary},
            {"documentation_url"_L1,
             u"https://docs.github.com/rest/overview/rate-limits-for-the-rest-api#about-secondary-rate-limits"_s},
        }));
        break;
    }
    // Only secondary limits say how long to wait. After a primary limit the client has to work it
    // out from x-ratelimit-reset.
    if (!primary)
        reply.headers.append({"retry-after", QByteArray::number(retryAfter)});
    // A primary limit shows 5000 used and 0 remaining. A secondary one shows 1234 used and 3766
    // remaining, so the remaining count does not give it away.
    const int used = primary ? PointsPerHour : 1234;
    reply.headers.append({"x-ratelimit-limit", QByteArray::number(PointsPerHour)});
    reply.headers.append({"x-ratelimit-remaining", QByteArray::number(PointsPerHour - used)});
    reply.headers.append({"x-ratelimit-used", QByteArray::number(used)});
    reply.headers.append({"x-ratelimit-reset", QByteArray::number(resetAt.toSecsSinceEpoch())});
    reply.headers.append({"x-ratelimit-resource", graphQL ? "graphql"_ba : "core"_ba});
    return reply;
}

// Counts a request and reports the new total. A reply that already carries a limit header, such as
// one from rateLimitReply, keeps its own figures and uses up no point.
void FakeGitHub::addRateHeaders(RawReply& reply, bool graphQL)
{
    for (const auto& header : std::as_const(reply.headers)) {
        if (header.first.compare("x-ratelimit-limit", Qt::CaseInsensitive) == 0)
            return;
    }
    // One counter serves both resources, and it stops at the limit: from the 5000th request on,
    // remaining is reported as 0.
    m_pointsUsed = std::min(m_pointsUsed + 1, PointsPerHour);
    reply.headers.append({"x-ratelimit-limit", QByteArray::number(PointsPerHour)});
    reply.headers.append({"x-ratelimit-remaining", QByteArray::number(PointsPerHour - m_pointsUsed)});
    reply.headers.append({"x-ratelimit-used", QByteArray::number(m_pointsUsed)});
    // The reset time is always an hour after `now`, so it moves along whenever `now` does.
    reply.headers.append({"x-ratelimit-reset", QByteArray::number(now.addSecs(3600).toSecsSinceEpoch())});
    reply.headers.append({"x-ratelimit-resource", graphQL ? "graphql"_ba : "core"_ba});
}

} // namespace tessaly::test
