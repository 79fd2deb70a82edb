#pragma once

#include "fakes/FakeGoogleCalendar.h"
#include "fakes/FakeGoogleOAuth.h"
#include "fakes/FakeHttpServer.h"

namespace tessaly::test {

// Google on 127.0.0.1: the OAuth consent page ("/o/oauth2/v2/auth"), token
// and revocation ("/token", "/revoke") and the Calendar API
// ("/calendar/v3/..."), all on one port. Calendar requests need a valid
// Bearer access token from oauth().
//
//   FakeGoogle google;
//   google.listen();
//   google.exportEnvironment();          // TESSALY_GOOGLE_*_URL
//   google.calendar().addCalendar({{"id", "me@example.com"}, {"primary", true}});
//   google.script("/token", {.status = 500});
//   google.script("/calendar/v3/calendars/me@example.com/events",
//                 {.status = 403, .reason = "quotaExceeded"});
class FakeGoogle : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeGoogle(QObject* parent = nullptr);

    FakeGoogleOAuth& oauth() { return m_oauth; }
    FakeGoogleCalendar& calendar() { return m_calendar; }

    QString name() const override { return QStringLiteral("google"); }
    QList<QPair<QByteArray, QByteArray>> environment() const override;
    // The base URLs the environment names.
    QUrl authUrl() const { return url(); }
    QUrl tokenUrl() const { return url(); }
    QUrl apiUrl() const { return url(QStringLiteral("/calendar/v3")); }

protected:
    FakeResponse handle(const FakeRequest& request) override;
    FakeResponse errorFor(int status, const FakeRequest& request) override;
    FakeResponse errorForReason(int status, const QString& reason, const FakeRequest& request) override;

private:
    FakeGoogleOAuth m_oauth;
    FakeGoogleCalendar m_calendar;
};

} // namespace tessaly::test
