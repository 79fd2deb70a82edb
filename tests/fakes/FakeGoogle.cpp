/*
 * Routes each request by its path. Three exact paths go to m_oauth, and paths under calendar/v3 go
 * to m_calendar once m_oauth has accepted the Bearer token; other paths get a 404. The two error
 * overrides turn a bare status into a body in the form that the endpoint at that path uses.
 */
#include "fakes/FakeGoogle.h"

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

bool isApiPath(const FakeRequest& request)
{
    // Segments are compared whole, so "/calendar/v3" alone counts as the API and "/calendar/v30"
    // does not.
    return request.segments.size() >= 2 && request.segments[0] == "calendar"_L1 && request.segments[1] == "v3"_L1;
}

} // namespace

FakeGoogle::FakeGoogle(QObject* parent)
    : FakeHttpServer(parent)
{
}

QList<QPair<QByteArray, QByteArray>> FakeGoogle::environment() const
{
    return {
        {"TESSALY_GOOGLE_AUTH_URL", authUrl().toEncoded()},
        {"TESSALY_GOOGLE_TOKEN_URL", tokenUrl().toEncoded()},
        {"TESSALY_GOOGLE_API_URL", apiUrl().toEncoded()},
    };
}

FakeResponse FakeGoogle::handle(const FakeRequest& request)
{
    if (request.path == "/o/oauth2/v2/auth"_L1)
        return m_oauth.authorize(request);
    if (request.path == "/token"_L1)
        return m_oauth.token(request);
    if (request.path == "/revoke"_L1)
        return m_oauth.revoke(request);
    if (!isApiPath(request))
        return FakeGoogleCalendar::error(404, u"Not Found"_s, u"notFound"_s);

    const QByteArray authorization = request.header("Authorization");
    // mid(7) drops the seven characters of "Bearer "; a missing header or another scheme leaves
    // the token empty.
    const QString token = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    if (!m_oauth.isAccessTokenValid(token)) {
        FakeResponse r = FakeGoogleCalendar::errorFor(401);
        r.headers.append({"WWW-Authenticate"_ba, R"(Bearer realm="https://accounts.google.com/", error="invalid_token")"_ba});
        return r;
    }
    // The calendar sees the route without its first two segments: {"calendars", id, "events"} for
    // an event list.
    return m_calendar.handle(request, request.segments.mid(2));
}

FakeResponse FakeGoogle::errorForReason(int status, const QString& reason, const FakeRequest& request)
{
    if (isApiPath(request))
        return FakeGoogleCalendar::errorFor(status, reason);
    return errorFor(status, request);
}

FakeResponse FakeGoogle::errorFor(int status, const FakeRequest& request)
{
    if (isApiPath(request))
        return FakeGoogleCalendar::errorFor(status);
    // Here 400 and 401 have their own OAuth codes; other statuses, 403 and 503 alike, become
    // internal_failure.
    if (request.path == "/token"_L1 || request.path == "/revoke"_L1) {
        if (status == 400)
            return FakeGoogleOAuth::tokenError(status, u"invalid_grant"_s, u"Bad Request"_s);
        if (status == 401)
            return FakeGoogleOAuth::tokenError(status, u"unauthorized_client"_s, u"Unauthorized"_s);
        return FakeGoogleOAuth::tokenError(status, u"internal_failure"_s, u"Backend Error"_s);
    }
    return FakeResponse::html(status, QString::fromLatin1(reasonPhrase(status)));
}

} // namespace tessaly::test
