/*
 * Answers Zoom requests from memory: the OAuth paths go to m_oauth, and a POST to the meetings
 * path becomes a stored Meeting and a reply built from it. handle() routes by path, then asks for
 * an access token that m_oauth issued and that has not expired, then for a POST, before
 * createMeeting() runs. That method checks the fields one after another and stores nothing until
 * they have passed, so the list of meetings holds just the accepted requests. errorFor() gives a
 * bare status the body shape of the endpoint asked.
 */
#include "fakes/FakeZoom.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

// Converts to UTC first, because the "Z" is quoted text in the format and would be written after a
// local time as well.
QString isoUtc(const QDateTime& instant)
{
    return instant.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

// The "timezone" values Zoom's API reference lists; Zoom answers 400 to any
// other name, the zone database's links among them ("Japan", "Etc/UTC").
const QSet<QString>& zoomTimeZones()
{
    // Built once, at the first call. The lookup is exact, so "asia/tokyo" is not found.
    static const QSet<QString> names{
    "Pacific/Midway", "Pacific/Pago_Pago", "Pacific/Honolulu", "America/Anchorage", "America/Juneau",
    "America/Vancouver", "America/Los_Angeles", "America/Tijuana", "America/Edmonton", "America/Denver",
    "America/Phoenix", "America/Mazatlan", "America/Winnipeg", "America/Regina", "America/Chicago",
    "America/Mexico_City", "America/Guatemala", "America/El_Salvador", "America/Managua", "America/Costa_Rica",
    "America/Tegucigalpa", "America/Chihuahua", "America/Montreal", "America/New_York", "America/Indianapolis",
    "America/Panama", "America/Bogota", "America/Lima", "America/Halifax", "America/Puerto_Rico",
    "America/Caracas", "America/Santiago", "America/St_Johns", "America/Montevideo", "America/Araguaina",
    "America/Argentina/Buenos_Aires", "America/Godthab", "America/Sao_Paulo", "Atlantic/Azores",
    "Canada/Atlantic", "Atlantic/Cape_Verde", "UTC", "Etc/Greenwich", "Europe/Belgrade", "CET",
    "Atlantic/Reykjavik", "Europe/Dublin", "Europe/London", "Europe/Lisbon", "Africa/Casablanca",
    "Africa/Nouakchott", "Europe/Oslo", "Europe/Copenhagen", "Europe/Brussels", "Europe/Berlin",
    "Europe/Helsinki", "Europe/Amsterdam", "Europe/Rome", "Europe/Stockholm", "Europe/Vienna",
    "Europe/Luxembourg", "Europe/Paris", "Europe/Zurich", "Europe/Madrid", "Africa/Bangui", "Africa/Algiers",
    "Africa/Tunis", "Africa/Harare", "Africa/Nairobi", "Europe/Warsaw", "Europe/Prague", "Europe/Budapest",
    "Europe/Sofia", "Europe/Istanbul", "Europe/Athens", "Europe/Bucharest", "Asia/Nicosia", "Asia/Beirut",
    "Asia/Damascus", "Asia/Jerusalem", "Asia/Amman", "Africa/Tripoli", "Africa/Cairo", "Africa/Johannesburg",
    "Europe/Moscow", "Asia/Baghdad", "Asia/Kuwait", "Asia/Riyadh", "Asia/Bahrain", "Asia/Qatar", "Asia/Aden",
    "Asia/Tehran", "Africa/Khartoum", "Africa/Djibouti", "Africa/Mogadishu", "Asia/Dubai", "Asia/Muscat",
    "Asia/Baku", "Asia/Kabul", "Asia/Yekaterinburg", "Asia/Tashkent", "Asia/Calcutta", "Asia/Kathmandu",
    "Asia/Novosibirsk", "Asia/Almaty", "Asia/Dacca", "Asia/Krasnoyarsk", "Asia/Dhaka", "Asia/Bangkok",
    "Asia/Saigon", "Asia/Jakarta", "Asia/Irkutsk", "Asia/Shanghai", "Asia/Hong_Kong", "Asia/Taipei",
    "Asia/Kuala_Lumpur", "Asia/Singapore", "Australia/Perth", "Asia/Yakutsk", "Asia/Seoul", "Asia/Tokyo",
    "Australia/Darwin", "Australia/Adelaide", "Asia/Vladivostok", "Pacific/Port_Moresby", "Australia/Brisbane",
    "Australia/Sydney", "Australia/Hobart", "Asia/Magadan", "SST", "Pacific/Noumea", "Asia/Kamchatka",
    "Pacific/Fiji", "Pacific/Auckland", "Asia/Kolkata", "Europe/Kiev", "Pacific/Apia"
    };
    return names;
}

// "yyyy-MM-ddTHH:mm:ss" in `zone`, or with "Z" in UTC; invalid otherwise.
QDateTime readStart(const QString& text, const QString& zone)
{
    // The pattern checks the shape alone: "2026-02-30T10:00:00" passes it, but its date is invalid
    // and so is the QDateTime made from it.
    static const QRegularExpression shape(u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z?)$"_s);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A "Z" overrides the zone: "2026-03-05T01:00:00Z" sent with "Asia/Tokyo" means 01:00 UTC, not
    // 01:00 in Tokyo.
    if (!m.captured(7).isEmpty())
        return QDateTime(date, time, QTimeZone::utc());
    // A name missing from the system's zone data gives an invalid result, which createMeeting()
    // reports as a wrong start_time.
    const QTimeZone tz(zone.toLatin1());
    return tz.isValid() ? QDateTime(date, time, tz) : QDateTime();
}

} // namespace

FakeZoom::FakeZoom(QObject* parent)
    : FakeHttpServer(parent)
{
}

QList<QPair<QByteArray, QByteArray>> FakeZoom::environment() const
{
    // Both addresses lead to the same port; the API one already carries the "/v2" that
    // MeetingsPath begins with.
    return {{"TESSALY_ZOOM_URL", oauthUrl().toEncoded()}, {"TESSALY_ZOOM_API_URL", apiUrl().toEncoded()}};
}

FakeResponse FakeZoom::apiError(int status, int code, const QString& message)
{
    // `status` is the HTTP status and `code` the number in the body; they may differ, as with 401
    // and 124 for a bad token.
    return FakeResponse::json(status, QJsonObject{{u"code"_s, code}, {u"message"_s, message}});
}

FakeResponse FakeZoom::handle(const FakeRequest& request)
{
    // The OAuth paths come before the token check, since a client without a token has to reach
    // them to get one.
    if (request.path == AuthorizePath)
        return m_oauth.authorize(request);
    if (request.path == TokenPath)
        return m_oauth.token(request);
    if (request.path != MeetingsPath)
        return apiError(404, 404, u"Not Found"_s);

    // Another scheme, or no header, leaves the token empty. An empty token is not among those
    // issued, so it gets the same 401 as an unknown or expired one.
    const QByteArray authorization = request.header("Authorization");
    const QString token = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    if (!m_oauth.isAccessTokenValid(token))
        return apiError(401, 124, u"Invalid access token."_s);
    // Tested after the token, so a GET without a valid token is answered with 401, not 405.
    if (request.method != "POST")
        return apiError(405, 405, u"Method not allowed."_s);
    return createMeeting(request);
}

FakeResponse FakeZoom::createMeeting(const FakeRequest& request)
{
    // Compares the beginning only, so that a parameter such as "; charset=utf-8" may follow.
    if (!request.header("Content-Type").startsWith("application/json"))
        return apiError(400, 300, u"Request Body should be a valid JSON object."_s);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    // An array is valid JSON too, but the fields below need an object.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return apiError(400, 300, u"Request Body should be a valid JSON object."_s);
    const QJsonObject body = doc.object();

    const QJsonValue topic = body.value(u"topic"_s);
    const QJsonValue type = body.value(u"type"_s);
    const QJsonValue startTime = body.value(u"start_time"_s);
    const QJsonValue timezone = body.value(u"timezone"_s);
    const QJsonValue duration = body.value(u"duration"_s);
    // The length counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two of the 200. An empty topic passes.
    if (!topic.isString() || topic.toString().size() > 200)
        return apiError(400, 300, u"Invalid field: topic"_s);
    if (!type.isDouble() || type.toDouble() != 2)
        return apiError(400, 300, u"Invalid field: type"_s);
    // Needed even when start_time ends in "Z", and checked before readStart(), which uses the
    // name.
    if (!timezone.isString() || !zoomTimeZones().contains(timezone.toString()))
        return apiError(400, 300, u"Invalid field: timezone"_s);
    // A missing or non-string start_time becomes an invalid QDateTime, so one test covers it and
    // unreadable text alike.
    const QDateTime start = startTime.isString() ? readStart(startTime.toString(), timezone.toString()) : QDateTime();
    if (!start.isValid())
        return apiError(400, 300, u"Invalid field: start_time"_s);
    // JSON numbers are doubles; comparing with the floor refuses 30.5 but takes 30.0. Zero is
    // accepted.
    if (!duration.isDouble() || duration.toDouble() != std::floor(duration.toDouble()) || duration.toDouble() < 0)
        return apiError(400, 300, u"Invalid field: duration"_s);

    // No check follows, so an id is used up only by a meeting that is kept: the first is
    // 84512345678, the next 84512345679.
    Meeting meeting;
    meeting.id = m_nextID++;
    meeting.topic = topic.toString();
    meeting.startTime = startTime.toString();
    meeting.timezone = timezone.toString();
    meeting.start = start.toUTC();
    meeting.duration = duration.toInt();
    // Derived from the id, so that tests get the same values on each run: 84512345678 gives the
    // passcode "Zq5678", and its remainder by 97, which is 63, ends the pwd value of the join
    // link.
    meeting.password = m_passcodes ? u"Zq"_s + QString::number(meeting.id % 10000) : QString();
    meeting.joinUrl = u"https://us05web.zoom.us/j/"_s + QString::number(meeting.id)
        + (m_passcodes ? u"?pwd=bWVldGluZw."_s + QString::number(meeting.id % 97) : QString());
    meeting.request = body;
    m_meetings.append(meeting);

    const QString now = isoUtc(QDateTime::currentDateTimeUtc());
    // The id needs 64 bits, yet is small enough for a JSON number to hold exactly. start_time goes
    // back as a UTC instant, while Meeting keeps the text sent: 10:00 in "Asia/Tokyo" is answered
    // as 01:00 with "Z".
    QJsonObject reply{
        {u"uuid"_s, u"dGVzdC11dWlkLQ"_s + QString::number(meeting.id % 1000) + u"=="_s},
        {u"id"_s, meeting.id},
        {u"host_id"_s, u"KdYKjnimT4KPd8FFgQt9FQ"_s},
        {u"host_email"_s, u"me@example.com"_s},
        {u"topic"_s, meeting.topic},
        {u"type"_s, 2},
        {u"status"_s, u"waiting"_s},
        {u"start_time"_s, isoUtc(meeting.start)},
        {u"duration"_s, meeting.duration},
        {u"timezone"_s, meeting.timezone},
        {u"created_at"_s, now},
        {u"start_url"_s, u"https://us05web.zoom.us/s/"_s + QString::number(meeting.id) + u"?zak=eyJ0eXAiOiJKV1QifQ"_s},
        {u"join_url"_s, meeting.joinUrl},
        {u"settings"_s, QJsonObject{{u"host_video"_s, false},
                                    {u"participant_video"_s, false},
                                    {u"join_before_host"_s, false},
                                    {u"mute_upon_entry"_s, false},
                                    {u"waiting_room"_s, true},
                                    {u"approval_type"_s, 2},
                                    {u"audio"_s, u"voip"_s},
                                    {u"auto_recording"_s, u"none"_s},
                                    {u"alternative_hosts"_s, QString()},
                                    {u"global_dial_in_countries"_s, QJsonArray{u"JP"_s}}}},
        {u"pre_schedule"_s, false},
    };
    // With passcodes off these keys are absent, not empty. encrypted_password is built like the
    // pwd value in join_url, and the two must stay equal.
    if (m_passcodes) {
        reply.insert(u"password"_s, meeting.password);
        reply.insert(u"h323_password"_s, u"123456"_s);
        reply.insert(u"pstn_password"_s, u"123456"_s);
        reply.insert(u"encrypted_password"_s, u"bWVldGluZw."_s + QString::number(meeting.id % 97));
    }
    return FakeResponse::json(201, reply);
}

FakeResponse FakeZoom::errorFor(int status, const FakeRequest& request)
{
    // The path picks the shape: the token endpoint has "reason" and "error", the meetings API
    // "code" and "message".
    if (request.path == TokenPath) {
        if (status == 400)
            return FakeZoomOAuth::tokenError(status, u"invalid_request"_s, u"Invalid Token!"_s);
        if (status == 401)
            return FakeZoomOAuth::tokenError(status, u"invalid_client"_s, u"Invalid client_id or client_secret"_s);
        return FakeZoomOAuth::tokenError(status, u"server_error"_s, u"Internal Error"_s);
    }
    if (request.path == MeetingsPath) {
        // The same code and message as handle() gives for a bad token, so a client sees no
        // difference between the two.
        if (status == 401)
            return apiError(status, 124, u"Invalid access token."_s);
        if (status == 429)
            return apiError(status, 429, u"You have exceeded the daily rate limit of (100) for Create a meeting API requests for the user."_s);
        // Other statuses serve as their own code: 500 gives code 500 with its reason phrase.
        return apiError(status, status, QString::fromLatin1(reasonPhrase(status)));
    }
    // What remains, the consent page among it, gets an HTML page, as a browser would show it.
    return FakeResponse::html(status, QString::fromLatin1(reasonPhrase(status)));
}

} // namespace tessaly::test
