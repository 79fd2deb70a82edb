#include "meetings/ZoomAPI.h"

#include "core/AnswerDecoder.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/Utf8.h"
#include "google/RawEvent.h"
#include "meetings/ZoomAuth.h"
#include "meetings/ZoomError.h"
#include "meetings/ZoomTimeZones.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qint64 MaxApiReplyBytes = 4 * 1024 * 1024;
constexpr qsizetype MaxLinkLength = 2048;
constexpr qsizetype MaxPasswordLength = 256;

} // namespace

QJsonObject ZoomAPI::requestBody(const QString& topic, const QDateTime& start, int minutes)
{
    // The wall-clock time in the zone named beside it, under the name Zoom
    // lists for the system's zone (Zoom refuses the links "Japan" and
    // "Etc/UTC"). A system zone that is no IANA name, or one Zoom does not
    // list, is sent as UTC, and the time with it.
    const QString system = RawEvent::timeZoneName();
    QString zone = ZoomTimeZones::forZone(system);
    const bool local = !zone.isEmpty() && system == QString::fromLatin1(QTimeZone::systemTimeZoneId());
    if (zone.isEmpty())
        zone = u"UTC"_s;
    const QDateTime wall = local ? start.toLocalTime() : start.toUTC();
    const QDate d = wall.date();
    const QTime t = wall.time();
    const QString startTime = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(),
                                                t.hour(), t.minute(), t.second());
    return QJsonObject{
        {u"topic"_s, topic.isEmpty() ? u"ミーティング"_s : topic},
        {u"type"_s, 2},
        {u"start_time"_s, startTime},
        {u"timezone"_s, zone},
        {u"duration"_s, std::max(minutes, MinimumMinutes)},
    };
}

ZoomMeeting ZoomAPI::decodeMeeting(const QByteArray& body)
{
    const JsonObject json = JsonObject::parse(body);
    ZoomMeeting meeting;
    meeting.id = json.integer("id"_L1);
    meeting.join_url = json.string("join_url"_L1);
    meeting.password = json.optString("password"_L1);
    // The link goes into the event and is opened from there.
    const QUrl link(meeting.join_url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (meeting.join_url.size() > MaxLinkLength || !link.isValid() || link.host().isEmpty()
        || (scheme != "https"_L1 && scheme != "http"_L1))
        throw JsonError(u"join_url"_s, u"not a web address"_s);
    if (meeting.id <= 0)
        throw JsonError(u"id"_s, u"not a meeting number"_s);
    if (meeting.password && meeting.password->size() > MaxPasswordLength)
        throw JsonError(u"password"_s, u"too long"_s);
    return meeting;
}

QCoro::Task<ZoomMeeting> ZoomAPI::createMeeting(QPointer<ZoomAuth> auth, QString topic, QDateTime start,
                                                int minutes, CancelFlag cancel)
{
    if (!auth)
        throw Cancelled();
    const QString token = co_await auth->validAccessToken();
    cancel.check();

    QNetworkRequest request(endpoints::join(endpoints::zoomApi(), u"users/me/meetings"_s));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    // The bearer token goes to Zoom's API host only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpOptions options;
    options.maxBody = MaxApiReplyBytes;
    options.service = u"Zoom"_s;
    // Sent once: a second request would make a second meeting.
    options.unknownOutcome = u"ミーティングが作られたかもしれません。二つ目を作らないよう、Zoom のミーティング一覧で"
                             "確かめてから、もう一度試してください。"_s;
    const QByteArray body = QJsonDocument(requestBody(topic, start, minutes)).toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await httpSend(request, "POST"_ba, body, cancel, options);
    cancel.check();

    if (response.status == 200 || response.status == 201)
        co_return co_await answer::decode(response, &ZoomAPI::decodeMeeting);
    if (response.status == 401)
        throw ZoomError::notSignedIn();
    throw ZoomError::http(response.status, strictUtf8(response.body).value_or(QString()), response.url);
}

} // namespace tessaly
