#pragma once

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeZoomOAuth.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace tessaly::test {

// Zoom on 127.0.0.1: OAuth ("/oauth/authorize", "/oauth/token") and the
// meetings API ("/v2/users/me/meetings"), on one port. API requests need a
// valid Bearer access token from oauth(); a created meeting is answered with
// 201 and the meeting object as Zoom's API reference shows it.
//
//   FakeZoom zoom;
//   zoom.listen();
//   zoom.exportEnvironment();                   // TESSALY_ZOOM_URL, TESSALY_ZOOM_API_URL
//   zoom.script(FakeZoom::MeetingsPath, {.status = 500});
class FakeZoom : public FakeHttpServer {
    Q_OBJECT
public:
    static inline const QString AuthorizePath = QStringLiteral("/oauth/authorize");
    static inline const QString TokenPath = QStringLiteral("/oauth/token");
    static inline const QString MeetingsPath = QStringLiteral("/v2/users/me/meetings");

    // One meeting as created.
    struct Meeting {
        qint64 id = 0;
        QString topic;
        QString startTime;   // as sent: local wall-clock time
        QString timezone;    // as sent
        QDateTime start;     // the instant that names, in UTC
        int duration = 0;
        QString joinUrl;
        QString password;    // empty when passcodes are off
        QJsonObject request; // the body as sent
    };

    explicit FakeZoom(QObject* parent = nullptr);

    FakeZoomOAuth& oauth() { return m_oauth; }
    const QList<Meeting>& meetings() const { return m_meetings; }
    // Whether new meetings get a passcode (Zoom's default); without one the
    // reply has no "password".
    void setPasscodes(bool on) { m_passcodes = on; }

    QString name() const override { return QStringLiteral("zoom"); }
    QList<QPair<QByteArray, QByteArray>> environment() const override;
    QUrl oauthUrl() const { return url(); }
    QUrl apiUrl() const { return url(QStringLiteral("/v2")); }

    // The meetings API's error body: {"code": …, "message": …}.
    static FakeResponse apiError(int status, int code, const QString& message);

protected:
    FakeResponse handle(const FakeRequest& request) override;
    FakeResponse errorFor(int status, const FakeRequest& request) override;

private:
    FakeResponse createMeeting(const FakeRequest& request);

    FakeZoomOAuth m_oauth;
    QList<Meeting> m_meetings;
    bool m_passcodes = true;
    qint64 m_nextID = 84512345678;
};

} // namespace tessaly::test
