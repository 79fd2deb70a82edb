// What the application writes as the pending set is what the reminder agent
// reads: the set the stages make from the longest and strangest events is
// cut to what the reader takes (no text over 8,192 characters, no file over
// 256 KiB), never into a wrong link, keeping the requests that fire first.

#include "notify/PendingSet.h"

#include "github/Deadline.h"
#include "notify/DigestStage.h"
#include "notify/ReminderStage.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;

namespace {

// What the reader takes, from the issue that set them.
constexpr qsizetype MostCharacters = 8192;
constexpr qint64 MostBytes = 256 * 1024;

const QDateTime writtenAt(QDate(2026, 12, 9), QTime(9, 0));

CalendarEvent eventAt(const QString& id, int minutesFromNow, const QString& title)
{
    CalendarEvent event;
    event.id = u"me@example.com/"_s + id;
    event.calendarID = u"me@example.com"_s;
    event.title = title;
    event.start = writtenAt.addSecs(qint64(minutesFromNow) * 60);
    event.end = event.start.addSecs(1800);
    event.reminders.useDefault = false;
    event.reminders.overrides.append({u"popup"_s, 5});
    return event;
}

QList<NotificationRequest> remindersOf(const QList<CalendarEvent>& events)
{
    return ReminderStage::requests(writtenAt, events, {}, {}, 10);
}

// `count` repeats of a Japanese phrase.
QString japanese(int count)
{
    return u"四半期の振り返りと来期の計画"_s.repeated(count);
}

QStringList idsOf(const QList<NotificationRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests)
        out << r.identifier;
    return out;
}

bool isWholeText(const QString& text)
{
    return text.size() <= MostCharacters && text.isValidUtf16();
}

} // namespace

Q_DECLARE_METATYPE(QList<tessaly::NotificationRequest>)

class PendingSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySetWrittenIsTaken_data()
    {
        QTest::addColumn<QList<NotificationRequest>>("requests");
        // Requests that cannot be written at all (their identifier is longer
        // than any text the reader takes).
        QTest::addColumn<QStringList>("left");

        CalendarEvent invitation = eventAt(u"invite"_s, 30, QString(9000, u'招'));
        invitation.meetingURL = QUrl(u"https://zoom.example/j/1"_s);
        QTest::newRow("9,000-character title with a meeting") << remindersOf({invitation}) << QStringList{};

        QList<CalendarEvent> many;
        for (int i = 0; i < 50; ++i) {
            CalendarEvent event = eventAt(u"e%1"_s.arg(i), 20 + i, japanese(250));
            event.meetingURL = QUrl(u"https://zoom.example/j/%1"_s.arg(i));
            many << event;
        }
        QList<NotificationRequest> withDigests = remindersOf(many);
        QList<Deadline> dues;
        for (int d = 0; d < 7; ++d) {
            GitHubIssue issue;
            issue.id = u"I%1"_s.arg(d);
            issue.repo = u"acme/widgets"_s;
            issue.number = d + 1;
            issue.title = japanese(300);
            issue.due = writtenAt.date().addDays(d).toString(u"yyyy-MM-dd"_s);
            dues << Deadline(issue);
        }
        withDigests += DigestStage::requests(writtenAt.addSecs(-3600), dues, 9, 30, false);
        QVERIFY(withDigests.size() > 40);
        QTest::newRow("fifty events with long Japanese titles, and digests") << withDigests << QStringList{};

        CalendarEvent longUrl = eventAt(u"url"_s, 30, u"定例"_s);
        longUrl.meetingURL = QUrl(u"https://zoom.example/j/1?pwd="_s + QString(9000, u'a'));
        QTest::newRow("meeting URL over the limit") << remindersOf({longUrl}) << QStringList{};

        CalendarEvent place = eventAt(u"place"_s, 30, u"定例"_s);
        place.location = QString(9000, u'室');
        QTest::newRow("place over the limit") << remindersOf({place}) << QStringList{};

        // Cut at the limit, the last character would be half of a pair.
        QTest::newRow("title of characters beyond the basic plane")
            << remindersOf({eventAt(u"emoji"_s, 30, u"a"_s + u"😀"_s.repeated(5000))}) << QStringList{};

        const CalendarEvent longId = eventAt(QString(9000, u'x'), 30, u"長い識別子"_s);
        QList<NotificationRequest> ids = remindersOf({longId, eventAt(u"plain"_s, 40, u"定例"_s)});
        QTest::newRow("event id over the limit") << ids << QStringList{ids.first().identifier};
    }
    void everySetWrittenIsTaken()
    {
        QFETCH(QList<NotificationRequest>, requests);
        QFETCH(QStringList, left);
        const QString path = PendingSet::path();
        QVERIFY(PendingSet::write(path, requests));
        QVERIFY(QFileInfo(path).size() <= MostBytes);
        QString problem;
        const std::optional<QList<NotificationRequest>> read = PendingSet::read(path, &problem);
        QVERIFY2(read, qPrintable(problem));

        // The earliest that fit, in the order they fire.
        QList<NotificationRequest> byFire = requests;
        byFire.removeIf([&](const NotificationRequest& r) { return left.contains(r.identifier); });
        std::stable_sort(byFire.begin(), byFire.end(), [](const auto& a, const auto& b) { return a.fireAt() < b.fireAt(); });
        QVERIFY(!read->isEmpty());
        QStringList readIds = idsOf(*read);
        std::sort(readIds.begin(), readIds.end());
        QStringList earliest = idsOf(byFire.mid(0, read->size()));
        std::sort(earliest.begin(), earliest.end());
        QCOMPARE(readIds, earliest);

        for (const NotificationRequest& got : *read) {
            const auto original = std::find_if(requests.begin(), requests.end(), [&](const auto& r) {
                return r.identifier == got.identifier;
            });
            QVERIFY(original != requests.end());
            // Texts whole or cut, never broken.
            QVERIFY(isWholeText(got.title));
            QVERIFY(original->title.startsWith(got.title));
            // Cut no shorter than needed (one less when a pair straddles the limit).
            QVERIFY(got.title.size() >= std::min(original->title.size(), MostCharacters - 1));
            QVERIFY(isWholeText(got.body));
            QVERIFY(original->body.startsWith(got.body));
            QCOMPARE(got.fireAt(), original->fireAt());
            QCOMPARE(got.lateUntil, original->lateUntil);
            // A meeting's link whole, or no link and no "参加" at all.
            const QString url = original->userInfo.value(u"url"_s).toString();
            if (original->category == u"meeting"_s && url.size() <= MostCharacters) {
                QCOMPARE(got.category, u"meeting"_s);
                QCOMPARE(got.userInfo.value(u"url"_s).toString(), url);
                QVERIFY(isWholeText(got.userInfo.value(u"title"_s).toString()));
                QCOMPARE(got.userInfo.value(u"start"_s), original->userInfo.value(u"start"_s));
            } else if (original->category == u"meeting"_s) {
                QCOMPARE(got.category, u"event"_s);
                QVERIFY(got.userInfo.isEmpty());
            } else {
                QCOMPARE(got.category, original->category);
                QCOMPARE(got.userInfo, original->userInfo);
            }
        }
    }

    // More reminders than the agent remembers as shown: the 500 that fire
    // first, the others logged with their count.
    void setOverTheAgentsCountKeepsTheFirstAndSaysSo()
    {
        QList<CalendarEvent> events;
        for (int i = 0; i < 520; ++i)
            events << eventAt(u"e%1"_s.arg(i), 600 - i, u"定例 %1"_s.arg(i));
        const QList<NotificationRequest> requests = ReminderStage::requests(writtenAt, events, {}, {}, 10, std::nullopt);
        QCOMPARE(requests.size(), 520);
        const QString path = PendingSet::path();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^tessaly: 20 of 520 reminders left out of "_s
                                                           + QRegularExpression::escape(path) + u" .*"_s));
        QVERIFY(PendingSet::write(path, requests));
        PendingSet::LeftOut leftOut;
        const std::optional<QList<NotificationRequest>> read = PendingSet::read(path, nullptr, nullptr, &leftOut);
        QVERIFY(read);
        QCOMPARE(idsOf(*read), idsOf(requests.mid(0, 500)));
        // The set notes how many it has no room for, and from when on.
        QCOMPARE(leftOut.count, 20);
        QCOMPARE(leftOut.from, requests.at(500).fireAt());
        // An earlier time carried over from a set before it comes first.
        const QDateTime before = requests.first().fireAt().addSecs(-3600);
        PendingSet::Written written;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^tessaly: 20 of 520 reminders left out of .*"_s));
        QVERIFY(PendingSet::write(path, requests, &written, before));
        QCOMPARE(written.left, 20);
        QVERIFY(PendingSet::read(path, nullptr, nullptr, &leftOut));
        QCOMPARE(leftOut, (PendingSet::LeftOut{20, before}));
        // All in it: nothing noted.
        QVERIFY(PendingSet::write(path, requests.mid(0, 10)));
        QVERIFY(PendingSet::read(path, nullptr, nullptr, &leftOut));
        QCOMPARE(leftOut, PendingSet::LeftOut());
    }

    // The set whole when it fits: nothing is dropped or cut for nothing.
    void ordinarySetIsWrittenWhole()
    {
        CalendarEvent meeting = eventAt(u"m"_s, 30, u"定例"_s);
        meeting.meetingURL = QUrl(u"https://zoom.example/j/1"_s);
        const QList<NotificationRequest> requests = remindersOf({meeting, eventAt(u"e"_s, 60, u"1on1"_s)});
        QVERIFY(PendingSet::write(PendingSet::path(), requests));
        QCOMPARE(PendingSet::read(PendingSet::path()), std::optional(requests));
    }
};

TESSALY_TEST_MAIN(PendingSetTest)
#include "PendingSetTest.moc"
