// A meeting reminder as the desktop's notification daemon shows it. Run it
// under Xvfb inside a D-Bus session where a notification daemon that draws
// buttons (xfce4-notifyd) owns org.freedesktop.Notifications; it shows the
// reminder, waits for it to be drawn and saves the top right of the screen.

#include "ShotApp.h"

#include "notify/FreedesktopNotifications.h"
#include "notify/ReminderStage.h"
#include "support/Await.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // The reminder goes to the session's daemon, not to a test's own bus.
    qputenv("TESSALY_PRIVATE_BUS", "1");
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"notification.png"_s;

    tessaly::CalendarEvent event;
    event.id = u"me@example.com/weekly"_s;
    event.title = u"週次定例"_s;
    event.start = QDateTime(QDate(2026, 12, 9), QTime(10, 0)).toUTC();
    event.end = event.start.addSecs(30 * 60);
    event.location = u"第一会議室"_s;
    event.meetingURL = QUrl(u"https://zoom.example/j/81234567890"_s);
    event.reminders.useDefault = false;
    event.reminders.overrides = {{u"popup"_s, 15}};
    const QDateTime now(QDate(2026, 12, 9), QTime(9, 40));
    const auto requests = tessaly::ReminderStage::requests(now, {event}, {}, {}, 10);
    if (requests.isEmpty())
        return 1;

    tessaly::FreedesktopNotifications client(QDBusConnection::sessionBus());
    if (tessaly::test::await(client.authorisation()) != tessaly::NotificationPresenter::Authorisation::Authorised)
        return 1;
    tessaly::test::await(client.present(requests.first()));
    QTest::qWait(2000);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, area.width() - 520, 0, 520, 220);
    return shot.save(path) ? 0 : 1;
}
