// The fake Google's error bodies: Google's envelope with the domain,
// reason and status word Google gives each failure.
#include "fakes/FakeGoogleCalendar.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

// A code without a case, such as 410 or 502, gives an empty word, and error() then leaves "status"
// out of the body.
QString statusWord(int code)
{
    switch (code) {
    case 400: return u"INVALID_ARGUMENT"_s;
    case 401: return u"UNAUTHENTICATED"_s;
    case 403: return u"PERMISSION_DENIED"_s;
    case 404: return u"NOT_FOUND"_s;
    case 409: return u"ALREADY_EXISTS"_s;
    case 412: return u"FAILED_PRECONDITION"_s;
    case 429: return u"RESOURCE_EXHAUSTED"_s;
    case 500: return u"INTERNAL"_s;
    case 503: return u"UNAVAILABLE"_s;
    default: return {};
    }
}

} // namespace

QString FakeGoogleCalendar::domainOf(const QString& reason)
{
    static const QStringList usageLimits{u"rateLimitExceeded"_s, u"userRateLimitExceeded"_s, u"quotaExceeded"_s,
                                         u"dailyLimitExceeded"_s, u"accessNotConfigured"_s};
    static const QStringList calendar{u"timeRangeEmpty"_s, u"requiredAccessLevel"_s, u"forbiddenForNonOrganizer"_s,
                                      u"cannotChangeOrganizer"_s};
    // Reasons in neither list fall through to "global", so a new reason needs an entry only if its
    // domain differs.
    if (usageLimits.contains(reason))
        return u"usageLimits"_s;
    if (calendar.contains(reason))
        return u"calendar"_s;
    return u"global"_s;
}

FakeResponse FakeGoogleCalendar::error(int code, const QString& message, const QString& reason, const QString& status)
{
    // The same code is used for the HTTP status and the body, and the message appears twice: at
    // the top and in the single "errors" entry. errorFor() relies on that entry being there.
    QJsonObject error{
        {u"code"_s, code},
        {u"message"_s, message},
        {u"errors"_s, QJsonArray{QJsonObject{{u"domain"_s, domainOf(reason)}, {u"reason"_s, reason}, {u"message"_s, message}}}},
    };
    if (!status.isEmpty())
        error.insert(u"status"_s, status);
    return FakeResponse::json(code, QJsonObject{{u"error"_s, error}});
}

// A given reason decides the body before the status does, but the status word still follows the
// code: rateLimitExceeded reads PERMISSION_DENIED with 403 and RESOURCE_EXHAUSTED with 429.
FakeResponse FakeGoogleCalendar::errorFor(int code, const QString& reason)
{
    // Google's bodies for the reasons a client meets, as its guide to the
    // Calendar API's errors shows them.
    if (reason == "rateLimitExceeded"_L1)
        return error(code, u"Rate Limit Exceeded"_s, reason, statusWord(code));
    if (reason == "userRateLimitExceeded"_L1)
        return error(code, u"User Rate Limit Exceeded"_s, reason, statusWord(code));
    if (reason == "quotaExceeded"_L1)
        return error(code, u"Calendar usage limits exceeded."_s, reason, statusWord(code));
    if (reason == "insufficientPermissions"_L1) {
        FakeResponse r = error(code, u"Request had insufficient authentication scopes."_s, reason, statusWord(code));
        // Here the inner message differs from the outer one, which error() cannot express. The
        // body is parsed again and edited; since toObject() returns copies, each level must be put
        // back into its parent, from `first` up to `body`.
        QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QJsonObject e = body.value("error"_L1).toObject();
        QJsonObject first = e.value("errors"_L1).toArray().first().toObject();
        first.insert(u"message"_s, u"Insufficient Permission"_s);
        e.insert(u"errors"_s, QJsonArray{first});
        e.insert(u"details"_s, QJsonArray{QJsonObject{
            {u"@type"_s, u"type.googleapis.com/google.rpc.ErrorInfo"_s},
            {u"reason"_s, u"ACCESS_TOKEN_SCOPE_INSUFFICIENT"_s},
            {u"domain"_s, u"googleapis.com"_s},
            {u"metadata"_s, QJsonObject{{u"service"_s, u"calendar-json.googleapis.com"_s},
                                        {u"method"_s, u"calendar.v3.Events.List"_s}}},
        }});
        body.insert(u"error"_s, e);
        return FakeResponse::json(code, body);
    }
    // Has to follow the named reasons, or it would replace their messages with the plain HTTP
    // phrase.
    if (!reason.isEmpty())
        return error(code, QString::fromLatin1(reasonPhrase(code)), reason, statusWord(code));
    switch (code) {
    case 401:
        return error(401, u"Request had invalid authentication credentials."_s, u"authError"_s, statusWord(401));
    case 403:
        return error(403, u"Forbidden"_s, u"forbidden"_s, statusWord(403));
    case 404:
        // No status word is passed for 404, although statusWord() has one, so this body equals the
        // one notFound() builds in FakeGoogleCalendar.cpp.
        return error(404, u"Not Found"_s, u"notFound"_s);
    case 410:
        return error(410, u"Resource has been deleted"_s, u"deleted"_s);
    case 429:
        // Calls itself once with a reason, which the first test above catches.
        return errorFor(429, u"rateLimitExceeded"_s);
    default:
        break;
    }
    // Server errors share one reason; 500 and 503 also carry a status word, 502 does not.
    if (code >= 500)
        return error(code, u"Backend Error"_s, u"backendError"_s, statusWord(code));
    // What is left, such as 400, 409 or 412, shares the reason badRequest but keeps its own status
    // word and HTTP phrase.
    return error(code, QString::fromLatin1(reasonPhrase(code)), u"badRequest"_s, statusWord(code));
}

} // namespace tessaly::test
