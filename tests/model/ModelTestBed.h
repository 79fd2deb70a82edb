#pragma once

// A world for calendar model tests: a fake Google on 127.0.0.1 with three
// calendars, the client configuration, a stored refresh token, and a manual
// clock at Wednesday 2026-12-09 09:00 in the pinned zone (Asia/Tokyo unless
// the test pins another). Header-only: shared by the tests of tests/model/.

#include "fakes/FakeBrowser.h"
#include "fakes/FakeGoogle.h"
#include "google/GoogleAuth.h"
#include "google/RawEvent.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/ManualClock.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tessaly::test {

using namespace Qt::StringLiterals;

// The day of the bed's clock, and the first day of its week (Sunday first).
inline const QDate wednesday(2026, 12, 9);

class ModelTestBed {
public:
    // Calendars: the primary one and a team calendar are shown by default,
    // the third is not (Google does not mark it selected).
    static inline const QString Primary = QStringLiteral("me@example.com");
    static inline const QString Team = QStringLiteral("team@group.calendar.google.com");
    static inline const QString Holidays = QStringLiteral("ja.japanese#holiday@group.v.calendar.google.com");

    enum class Start { SignedIn, SignedOut, NotConfigured };

    explicit ModelTestBed(Start start = Start::SignedIn, QDateTime now = QDateTime(wednesday, QTime(9, 0)))
        : clock(now)
    {
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        for (const char* key : {CalendarModel::WeekStartKey, CalendarModel::VisibilityKey})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        m_listening = google.listen();
        google.exportEnvironment();
        google.calendar().addCalendar({{u"id"_s, Primary}, {u"primary"_s, true}, {u"summary"_s, u"自分"_s}});
        google.calendar().addCalendar({{u"id"_s, Team}, {u"summary"_s, u"チーム"_s}, {u"selected"_s, true},
                                       {u"accessRole"_s, u"writer"_s}});
        google.calendar().addCalendar({{u"id"_s, Holidays}, {u"summary"_s, u"日本の祝日"_s},
                                       {u"accessRole"_s, u"reader"_s}});
        if (start == Start::NotConfigured) {
            AppInfo::setForTesting({});
        } else {
            // A build configured for both services (GitHub has no built-in id).
            AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, google.oauth().clientID()},
                                    {u"TessalyGoogleClientSecret"_s, google.oauth().clientSecret()},
                                    {u"TessalyGitHubClientID"_s, u"Ov23liTessalyTests01"_s}});
        }
        if (start == Start::SignedIn) {
            refreshToken = google.oauth().issueRefreshToken();
            Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), refreshToken);
        }
    }

    ~ModelTestBed()
    {
        // The model goes first: it aborts what it still has in flight.
        model.reset();
        // Its cancelled work resumes through queued calls: let it unwind, so
        // no coroutine is left suspended (and leaked) when the test ends.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        AppInfo::setForTesting({});
    }

    bool listening() const { return m_listening; }

    // Makes the model; when it starts a load, waits until that load and the
    // work it leaves running are over.
    CalendarModel& makeModel()
    {
        model = std::make_unique<CalendarModel>(clock);
        if (model->phase() == CalendarModel::Phase::Ready) {
            QSignalSpy loading(model.get(), &CalendarModel::loadingChanged);
            waitUntil([&] { return loading.count() >= 2 && !model->loading(); });
            settle();
        }
        return *model;
    }

    // Lets the event loop run until the fake has seen no new request for two
    // moments in a row and no week load is running: detached work (writes,
    // upcoming lists, prefetches) is over by then, also on a busy machine
    // where a detached request can take longer than one moment to go out.
    void settle()
    {
        for (int quiet = 0; quiet < 2;) {
            const qsizetype before = google.requests().size();
            QTest::qWait(60);
            if (google.requests().size() == before && !(model && model->loading()))
                ++quiet;
            else
                quiet = 0;
        }
    }

    // Connects again through the browser (after a disconnect) and waits
    // for the first load.
    void reconnect(FakeBrowser& browser)
    {
        const qsizetype opened = browser.opened().size();
        model->connect();
        QVERIFY(browser.waitForOpened(int(opened) + 1));
        test::await(browser.approve());
        QVERIFY(waitUntil([&] { return model->phase() == CalendarModel::Phase::Ready; }));
        settle();
    }

    // Reloads and waits for what the reload leaves running.
    void reload(bool refreshCalendars = false, bool force = false)
    {
        test::await(model->reload(refreshCalendars, force));
        settle();
    }

    QJsonObject addTimed(const QString& calendarId, const QString& title, const QDateTime& start,
                         const QDateTime& end)
    {
        return google.calendar().addEvent(calendarId, {{u"summary"_s, title},
                                                       {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(start)}}},
                                                       {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(end)}}}});
    }

    // A timed event with a Google Meet link.
    QJsonObject addMeeting(const QString& calendarId, const QString& title, const QDateTime& start, const QDateTime& end)
    {
        return google.calendar().addEvent(calendarId, {{u"summary"_s, title},
                                                       {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(start)}}},
                                                       {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(end)}}},
                                                       {u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s}});
    }

    QJsonObject addAllDay(const QString& calendarId, const QString& title, const QDate& first, const QDate& next)
    {
        return google.calendar().addEvent(calendarId,
                                          {{u"summary"_s, title},
                                           {u"start"_s, QJsonObject{{u"date"_s, first.toString(Qt::ISODate)}}},
                                           {u"end"_s, QJsonObject{{u"date"_s, next.toString(Qt::ISODate)}}}});
    }

    static QString eventsPath(const QString& calendarId)
    {
        return u"/calendar/v3/calendars/"_s + calendarId + u"/events"_s;
    }
    static QString calendarListPath() { return u"/calendar/v3/users/me/calendarList"_s; }

    // Events list requests (of every calendar), optionally only those whose
    // range begins at `from`.
    QList<FakeRequest> eventRequests(const std::optional<QDateTime>& from = std::nullopt) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& r : google.requests()) {
            if (r.method != "GET" || !r.path.endsWith(u"/events"_s))
                continue;
            if (from && r.queryValue(u"timeMin"_s) != RawEvent::iso(*from))
                continue;
            out.append(r);
        }
        return out;
    }
    int calendarListRequests() const { return google.count(calendarListPath()); }

    static QStringList titles(const QList<CalendarEvent>& events)
    {
        QStringList out;
        for (const CalendarEvent& e : events)
            out.append(e.title);
        return out;
    }

    ManualClock clock;
    FakeGoogle google;
    QString refreshToken;
    std::unique_ptr<CalendarModel> model;

private:
    bool m_listening = false;
};

inline QDate thisSunday()
{
    return wednesday.addDays(-3);
}

inline QDateTime at(const QDate& day, int hour = 0, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

} // namespace tessaly::test

Q_DECLARE_METATYPE(tessaly::test::ModelTestBed::Start)
