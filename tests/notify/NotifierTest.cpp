// The notifier against an in-memory schedule, a manual clock and a fake
// Google: what a rebuild removes and adds, the debounce, and the clicks.

#include "notify/Notifier.h"

#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "notify/NotificationCenter.h"
#include "notify/PendingSet.h"
#include "support/OpenedUrls.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingPresenter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

// Eleven days after the World's event, so nothing made here falls due while the tests move the
// clock by a few seconds. Only the identifier differs from one to the next.
NotificationRequest someday(const QString& id)
{
    NotificationRequest r;
    r.identifier = id;
    r.fireDate = QDate(2026, 12, 20);
    r.fireTime = QTime(9, 0);
    return r;
}

// Keeps the order of the list, so the comparisons below check the order of requests as well as
// their presence.
QStringList requestIds(const QList<NotificationRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests)
        out << r.identifier;
    return out;
}

// Writes to the one shared settings store. A started notifier picks the change up by itself: the
// tests call nothing on it afterwards, they only advance the clock. The value outlives the test,
// which is why init() clears the keys.
void set(const char* key, const QJsonValue& value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

// The bed's world with one event at 10:00 today, a signed-out GitHub, the
// schedule and the notifier on the bed's clock.
struct World {
    ModelTestBed bed;
    RecordingPresenter presenter;
    // Uses the presenter and the bed's clock, so both have to be declared above it: members are
    // built in this order and destroyed in the reverse one.
    NotificationCenter center{presenter, bed.clock};
    std::unique_ptr<GitHubModel> github;
    // Last of the objects that refer to each other, so it is destroyed before the GitHub model,
    // the schedule and the clock it was given.
    std::unique_ptr<Notifier> notifier;
    QString eventId;

    World()
    {
        // The event has to be in the bed before the model is made, because its id is read from the
        // model right afterwards. With no event there, value(0) yields a default one instead of
        // failing.
        bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
        bed.makeModel();
        eventId = bed.model->weekEvents().value(0).id;
        github = std::make_unique<GitHubModel>(bed.clock);
        notifier = std::make_unique<Notifier>(center, bed.clock);
        // Three requests left from before. A rebuild takes away the ones whose identifiers start
        // with "event-" and "due-", which count as the notifier's own, and has to leave "other-1"
        // alone.
        center.add(someday(u"event-old-1-10"_s));
        center.add(someday(u"due-2026-12-20"_s));
        center.add(someday(u"other-1"_s));
    }
    // 10:00 JST on 2026-12-09 is 1796778000 seconds after 1970.
    QString reminder(int minutes) const { return u"event-%1-1796778000-%2"_s.arg(eventId).arg(minutes); }
};

} // namespace

// Qt Test runs each private slot as a test, apart from init() and the slots ending in _data, which
// fill the rows for the slot of the same name.
class NotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test, and before every row of those with data. With the keys gone the
    // defaults hold, which the tests rely on: reminders on, 10 minutes before the event.
    void init()
    {
        for (const char* key : {"notifyEvents", "notifyDues", "notifyMinutesBefore", "notifyDueHour",
                                "notifyDueMinute", "notifyDueDayBefore"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
    }

    void remindersFollowTheModelAndTheSettingsAtOnce()
    {
        World w;
        QVERIFY(!w.eventId.isEmpty());
        w.notifier->start(*w.bed.model, *w.github);
        w.bed.clock.advance(999ms);
        // At 999 ms the three old requests still stand: removing belongs to the delayed rebuild,
        // not to start().
        QCOMPARE(w.center.pending().size(), 3);
        w.bed.clock.advance(1ms);
        // The schedule is not sorted by fire time: "other-1", for the 20th, stands before the new
        // reminder for 09:50 on the 9th.
        QCOMPARE(requestIds(w.center.pending()), (QStringList{u"other-1"_s, w.reminder(10)}));
        QCOMPARE(w.center.pending().last().category, u"event"_s);

        set("notifyMinutesBefore", 30);
        w.bed.clock.advance(1s);
        // The minutes are part of the identifier, so the new reminder does not replace the old one
        // by name. The rebuild has to remove the one ending in -10, or both would be shown.
        QCOMPARE(requestIds(w.center.pending()), (QStringList{u"other-1"_s, w.reminder(30)}));

        // Switched off: gone without a question to the desktop.
        const int questions = w.presenter.questions;
        set("notifyEvents", false);
        set("notifyDues", false);
        w.bed.clock.advance(1s);
        QCOMPARE(requestIds(w.center.pending()), QStringList{u"other-1"_s});
        QCOMPARE(w.presenter.questions, questions);
    }

    void everyRebuildHandsItsRequestsToTheAgent()
    {
        World w;
        // Whatever is read below must come from this test's rebuild, not from a file an earlier
        // test wrote.
        QFile::remove(PendingSet::path());
        w.notifier->start(*w.bed.model, *w.github);
        w.bed.clock.advance(1s);
        std::optional<QList<NotificationRequest>> handed = PendingSet::read(PendingSet::path());
        QVERIFY(handed);
        // The application's own requests only, as the schedule holds them.
        QCOMPARE(requestIds(*handed), QStringList{w.reminder(10)});
        // Compares whole requests, not just identifiers: what went through the file has to equal
        // what the schedule holds.
        QCOMPARE(handed->first(), w.center.pending().last());
        // Shown late only until the event ends (10:30 JST).
        QCOMPARE(handed->first().lateUntil, QDateTime(QDate(2026, 12, 9), QTime(1, 30), Qt::UTC));
        QFileInfo file(PendingSet::path());
        // The mask keeps only the group and other bits, and none of them may be set.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        set("notifyMinutesBefore", 30);
        w.bed.clock.advance(1s);
        QCOMPARE(requestIds(*PendingSet::read(PendingSet::path())), QStringList{w.reminder(30)});
        set("notifyEvents", false);
        set("notifyDues", false);
        w.bed.clock.advance(1s);
        // An empty set is still written, and reads back as an empty list, not as nullopt. Were the
        // file left as it was, the agent would go on with the reminder that has just been switched
        // off.
        QCOMPARE(PendingSet::read(PendingSet::path()), std::optional(QList<NotificationRequest>()));
    }

    // The data folder removed while the application runs: its next rebuild
    // makes the folder again and writes the set into it.
    void dataFolderRemovedIsMadeAgainByTheNextRebuild()
    {
        World w;
        w.notifier->start(*w.bed.model, *w.github);
        w.bed.clock.advance(1s);
        const QString path = PendingSet::path();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        set("notifyMinutesBefore", 30);
        // The changed setting is what brings the rebuild about, one second later.
        w.bed.clock.advance(1s);
        QVERIFY(QFileInfo(path).isFile());
        // Exactly read, write and enter for the owner. The mask also drops the separate flags Qt
        // reports for the current user, which would otherwise make the comparison fail.
        QCOMPARE(QFileInfo(folder).permissions()
                     & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(requestIds(*PendingSet::read(path)), QStringList{w.reminder(30)});
    }

    // An invitation can carry any title: the set written for it is one the
    // agent takes, with its "参加".
    void longestTitleWithAMeetingIsHandedOver()
    {
        ModelTestBed bed;
        // Added as raw calendar JSON, since the event needs a meeting link besides its title.
        bed.google.calendar().addEvent(
            ModelTestBed::Primary,
            {{u"summary"_s, QString(9000, u'招')},
             {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 10))}}},
             {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 10, 30))}}},
             {u"hangoutLink"_s, u"https://meet.example.com/abc-defg-hij"_s}});
        bed.makeModel();
        RecordingPresenter presenter;
        NotificationCenter center(presenter, bed.clock);
        GitHubModel github(bed.clock);
        Notifier notifier(center, bed.clock);
        notifier.start(*bed.model, github);
        bed.clock.advance(1s);
        QString problem;
        const std::optional<QList<NotificationRequest>> handed = PendingSet::read(PendingSet::path(), &problem);
        QVERIFY2(handed, qPrintable(problem));
        QCOMPARE(handed->size(), 1);
        // Cut from 9,000 to the 8,192 characters the reader takes. This character is a single
        // UTF-16 unit, so the cut falls exactly on the limit.
        QCOMPARE(handed->first().title, QString(8192, u'招'));
        QCOMPARE(handed->first().category, u"meeting"_s);
        QCOMPARE(handed->first().userInfo.value(u"url"_s).toString(), u"https://meet.example.com/abc-defg-hij"_s);
    }

    // Reminders the set has no room for (the longest titles of a busy day)
    // are shown by the application itself while it runs, even while the
    // agent shows the others.
    void remindersLeftOutOfTheSetAreShownByTheApplication()
    {
        ModelTestBed bed;
        // Twenty events a quarter of an hour apart: i = 0 starts at 10:00, i = 5 at 11:15, i = 19
        // at 14:45. At three UTF-8 bytes a character the titles alone come to about 480,000 bytes,
        // well over the 256 KiB the file may have.
        for (int i = 0; i < 20; ++i)
            bed.addTimed(ModelTestBed::Primary, QString(8000, u'長') + QString::number(i), at(wednesday, 10 + i / 4, (i % 4) * 15),
                         at(wednesday, 10 + i / 4, (i % 4) * 15 + 10));
        bed.makeModel();
        RecordingPresenter presenter;
        NotificationCenter center(presenter, bed.clock);
        center.setHandedOff(true);
        GitHubModel github(bed.clock);
        Notifier notifier(center, bed.clock);
        notifier.start(*bed.model, github);
        bed.clock.advance(1s);
        const std::optional<QList<NotificationRequest>> handed = PendingSet::read(PendingSet::path());
        QVERIFY(handed);
        const QStringList withAgent = requestIds(*handed);
        QVERIFY(!withAgent.isEmpty());
        QVERIFY(withAgent.size() < 20);
        QStringList all = requestIds(center.pending());
        // The schedule holds all twenty, including those the agent has.
        QCOMPARE(all.size(), 20);
        // After the last event, so every reminder is past due. Setting the time runs no timers;
        // the 30 seconds that follow let the schedule notice the jump.
        bed.clock.setNow(at(wednesday, 16));
        bed.clock.advance(30s);
        for (const QString& id : std::as_const(withAgent))
            all.removeAll(id);
        // Polls with the event loop running, as the showing need not be finished when advance()
        // returns. The order has to match too.
        QTRY_COMPARE_WITH_TIMEOUT(presenter.shown, all, 5000);
    }

    // What a kill between writing and renaming left beside the set is gone
    // once the application starts again.
    void leftoversOfKilledWritesAreRemoved()
    {
        // Named like the set itself plus ".tmp-" and a random-looking ending, and put in place
        // before the World exists.
        const QString leftover = PendingSet::path() + u".tmp-Zz9Yy8"_s;
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\":1,");
        file.close();
        // Building the World is enough for the cleaning; start() is not called.
        World w;
        QVERIFY(!QFile::exists(leftover));
    }

    void deniedRemovesOwnAndAddsNothing()
    {
        World w;
        w.presenter.answer = NotificationPresenter::Authorisation::Denied;
        w.notifier->start(*w.bed.model, *w.github);
        w.bed.clock.advance(1s);
        // The old requests go although the answer is no: removing does not depend on being allowed
        // to show.
        QCOMPARE(requestIds(w.center.pending()), QStringList{u"other-1"_s});
        QCOMPARE(w.presenter.questions, 1);
        // No notification server answers now (that is all "denied" means
        // here): the agent still gets the set, and shows it once one starts.
        QCOMPARE(requestIds(*PendingSet::read(PendingSet::path())), QStringList{w.reminder(10)});
    }

    void tenChangesMakeOneRebuildASecondAfterTheLast()
    {
        World w;
        // Watches from before start(), so that no rebuild can be missed.
        QSignalSpy rebuilt(w.notifier.get(), &Notifier::rebuilt);
        w.notifier->start(*w.bed.model, *w.github);
        w.notifier->start(*w.bed.model, *w.github); // ignored while the model lives
        for (int i = 0; i < 10; ++i) {
            w.notifier->schedule();
            w.bed.clock.advance(50ms);
        }
        // The last schedule() was 50 ms ago, so this makes 999 ms since then, though 1,449 ms have
        // passed since the first. Each call has to start the second anew.
        w.bed.clock.advance(949ms);
        QCOMPARE(rebuilt.count(), 0);
        w.bed.clock.advance(1ms);
        QCOMPARE(rebuilt.count(), 1);
        w.bed.clock.advance(5s);
        QCOMPARE(rebuilt.count(), 1);
        // One subscription to the settings, not two.
        set("notifyDueHour", 8);
        w.bed.clock.advance(1s);
        QCOMPARE(rebuilt.count(), 2);
    }

    void overtakenRebuildAddsNothing()
    {
        World w;
        // The presenter keeps its answers back until release(), which leaves a rebuild waiting
        // between its removing and its adding.
        w.presenter.hold = true;
        w.notifier->start(*w.bed.model, *w.github);
        w.bed.clock.advance(1s); // the first rebuild waits for its answer
        QCOMPARE(w.presenter.questions, 1);
        set("notifyEvents", false);
        w.bed.clock.advance(1s); // the second one removes and ends
        QCOMPARE(requestIds(w.center.pending()), QStringList{u"other-1"_s});
        w.presenter.release();
        // Lets the event loop run, so that a wrongly continued rebuild would have had its chance
        // to add before the check.
        QTest::qWait(10);
        QCOMPARE(requestIds(w.center.pending()), QStringList{u"other-1"_s});

        // Two that both wait: what the later one sees is what stays.
        set("notifyEvents", true);
        w.bed.clock.advance(1s);
        set("notifyMinutesBefore", 30);
        w.bed.clock.advance(1s);
        // One question from the first rebuild, none from the one with events switched off, one
        // from each of the last two.
        QCOMPARE(w.presenter.questions, 3);
        w.presenter.release();
        QTest::qWait(10);
        // Both waiting rebuilds are answered, but the earlier one, begun with 10 minutes, must not
        // add its reminder beside the later one's.
        QCOMPARE(requestIds(w.center.pending()), (QStringList{u"other-1"_s, w.reminder(30)}));
    }

    // The reminder of an event with a meeting: its "参加" opens that very
    // meeting, whatever the link holds percent-encoded.
    void joinOpensTheMeetingOfTheReminder_data()
    {
        // The links hold %20 in a query and in a path, and Japanese as percent-encoded UTF-8:
        // places where decoding and encoding again could change the address.
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << u"https://meet.example.com/abc-defg-hij"_s;
        QTest::newRow("encoded blank in the query") << u"https://zoom.example/j/1?pwd=a%20b"_s;
        QTest::newRow("encoded blank in the path") << u"https://meet.example.com/room%20one"_s;
        QTest::newRow("encoded Japanese") << u"https://meet.example.com/%E4%BC%9A%E8%AD%B0"_s;
    }
    void joinOpensTheMeetingOfTheReminder()
    {
        QFETCH(QString, link);
        ModelTestBed bed;
        bed.google.calendar().addEvent(
            ModelTestBed::Primary,
            {{u"summary"_s, u"定例"_s},
             {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 10))}}},
             {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 10, 30))}}},
             {u"hangoutLink"_s, link}});
        bed.makeModel();
        RecordingPresenter presenter;
        NotificationCenter center(presenter, bed.clock);
        GitHubModel github(bed.clock);
        Notifier notifier(center, bed.clock);
        notifier.start(*bed.model, github);
        bed.clock.advance(1s);
        const QList<NotificationRequest> pending = center.pending();
        const auto meeting = std::find_if(pending.begin(), pending.end(), [](const NotificationRequest& r) {
            return r.category == u"meeting"_s;
        });
        // The iterator is dereferenced below, so the test has to stop here if no request has the
        // category.
        QVERIFY(meeting != pending.end());

        OpenedUrls urls;
        RecordingDesktop desktop;
        desktop.handler = true;
        // Clicks with the very userInfo the rebuild stored, so both ways are covered: the link
        // into the request and out of it again.
        presenter.click(u"join"_s, meeting->userInfo);
        QCOMPARE(urls.urls.size(), 1);
        // FullyEncoded keeps the percent sequences. The default form decodes most of them and
        // would not equal the link as given.
        QCOMPARE(urls.urls.value(0).toString(QUrl::FullyEncoded), link);
    }

    void respond_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("handOff");
        const QString url = u"https://zoom.example/j/1"_s;
        // Times are seconds since 1970 as numbers: 1796778000 is 01:00 UTC, and 1,800 more makes
        // 01:30, as in the hand-off link below.
        const QVariantMap full{{u"url"_s, url}, {u"title"_s, u"定例"_s}, {u"start"_s, 1796778000.0},
                               {u"end"_s, 1796779800.0}};
        const QString nurrel = u"open nurrel://prepare?title=%E5%AE%9A%E4%BE%8B"
                               u"&start=2026-12-09T01:00:00Z&end=2026-12-09T01:30:00Z"_s;
        QTest::newRow("join") << u"join"_s << full << QStringList{url} << QStringList{nurrel};
        // Without a start the meeting still opens, but there is nothing to hand off.
        QVariantMap noStart = full;
        noStart.remove(u"start"_s);
        QTest::newRow("join without start") << u"join"_s << noStart << QStringList{url} << QStringList{};
        // A missing title does not stop the hand-off: the link carries "会議" in its place,
        // percent-encoded.
        QVariantMap noTitle = full;
        noTitle.remove(u"title"_s);
        QTest::newRow("join without title")
            << u"join"_s << noTitle << QStringList{url}
            << QStringList{u"open nurrel://prepare?title=%E4%BC%9A%E8%AD%B0"
                           u"&start=2026-12-09T01:00:00Z&end=2026-12-09T01:30:00Z"_s};
        // The right number but as text counts as no start at all; it is not converted.
        QVariantMap textStart = full;
        textStart[u"start"_s] = u"1796778000"_s;
        QTest::newRow("start as text") << u"join"_s << textStart << QStringList{url} << QStringList{};
        // Only the "join" action opens the meeting; a click on the notification itself opens
        // nothing, even with complete information.
        QTest::newRow("default action") << u"default"_s << full << QStringList{} << QStringList{};
        // Other schemes, and an https address without a host. Title and times stay valid, so it is
        // the address alone that stops both the opening and the hand-off.
        for (const QString& bad : {u"file:///etc/passwd"_s, u"javascript:alert(1)"_s,
                                   u"nurrel://prepare?title=x"_s, u"mailto:a@example.com"_s, u"https://"_s}) {
            QVariantMap info = full;
            info[u"url"_s] = bad;
            QTest::newRow(qPrintable(u"refused "_s + bad)) << u"join"_s << info << QStringList{} << QStringList{};
        }
        // A QVariant holding a QUrl would convert to text readily, so this row holds only if the
        // type of the value is checked first.
        QVariantMap urlObject = full;
        urlObject[u"url"_s] = QUrl(url);
        QTest::newRow("url not text") << u"join"_s << urlObject << QStringList{} << QStringList{};
    }
    void respond()
    {
        QFETCH(QString, action);
        QFETCH(QVariantMap, info);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, handOff);
        ManualClock clock;
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        // Never started: the clicks are handled from construction on, without a model.
        Notifier notifier(center, clock);
        OpenedUrls urls;
        RecordingDesktop desktop;
        desktop.handler = true;
        presenter.click(action, info);
        QStringList got;
        for (const QUrl& u : urls.urls)
            got << u.toString();
        QCOMPARE(got, opened);
        // The question whether a handler exists is not part of the rows, so it is taken out,
        // however often it was asked, before the calls are compared.
        desktop.calls.removeAll(u"handler? nurrel"_s);
        QCOMPARE(desktop.calls, handOff);
    }
};

TESSALY_TEST_MAIN(NotifierTest)
#include "NotifierTest.moc"
