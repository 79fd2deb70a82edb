// Loads that overlap writes: a week, today's list, the upcoming list or a
// neighbouring week read from Google while a create, edit, delete, move or
// undo goes out must not put back on screen, or into the week cache, what
// Google held before the write.
//
// The fake Google holds the load's answers back: each answer is made when
// the request comes in (from what Google holds then) and goes out only when
// the test lets it, after the write, as from a slow network. The writes are
// answered at once.

#include "core/Detach.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

enum class Write { Create, Edit, Delete, Undo, MoveInItsPause, MoveAskedAbout, MoveSent };

// "title HH:mm" of each event, in the list's order.
QStringList times(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events)
        out.append(e.title + u' ' + e.start.toLocalTime().toString(u"HH:mm"_s));
    return out;
}

// Today: "会議" at 10:00 in the primary calendar (with `extra` on top) and
// "残す" at 13:00 in the team calendar.
void addTwoEvents(ModelTestBed& bed, const QJsonObject& extra = {})
{
    addEvent(bed, ModelTestBed::Primary, u"会議"_s, at(wednesday, 10), at(wednesday, 11), extra);
    bed.addTimed(ModelTestBed::Team, u"残す"_s, at(wednesday, 13), at(wednesday, 14));
}

// Starts `load` with Google's answers held back, and returns once `arrived`
// says its requests are in; what is asked after that is answered at once.
// The answers to what `first` waits for come back before that: the load's
// later steps are the slow ones then.
void startSlowLoad(ModelTestBed& bed, QCoro::Task<> load, const std::function<bool()>& arrived,
                   const std::function<bool()>& first = {})
{
    bed.google.clearRequests();
    bed.google.holdAnswers(true);
    detach(std::move(load));
    if (first) {
        QVERIFY(waitUntil(first));
        bed.google.releaseAnswers();
    }
    QVERIFY(waitUntil(arrived));
    bed.google.holdAnswers(false);
}

// The held answers come back; waits for what follows them.
void answerLate(ModelTestBed& bed)
{
    bed.google.releaseAnswers();
    bed.settle();
}

} // namespace

Q_DECLARE_METATYPE(Write)

class LoadsAcrossWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weekLoadAcrossAWrite_data();
    void weekLoadAcrossAWrite();
    void prefetchAndUpcomingAcrossADeletion();
    void todayAcrossADeletion();
    void loadEndingWhileAMoveIsSent();
};

void LoadsAcrossWritesTest::weekLoadAcrossAWrite_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("create") << Write::Create << QStringList{u"会議 10:00"_s, u"新しい予定 11:00"_s, u"残す 13:00"_s};
    QTest::newRow("edit") << Write::Edit << QStringList{u"打ち合わせ 10:00"_s, u"残す 13:00"_s};
    QTest::newRow("delete") << Write::Delete << QStringList{u"残す 13:00"_s};
    QTest::newRow("undo of an edit") << Write::Undo << QStringList{u"会議 10:00"_s, u"残す 13:00"_s};
    QTest::newRow("move answered in its pause") << Write::MoveInItsPause
                                                << QStringList{u"会議 12:00"_s, u"残す 13:00"_s};
    QTest::newRow("move answered while asking") << Write::MoveAskedAbout
                                                << QStringList{u"会議 12:00"_s, u"残す 13:00"_s};
    QTest::newRow("move answered after its send") << Write::MoveSent
                                                  << QStringList{u"会議 12:00"_s, u"残す 13:00"_s};
}

void LoadsAcrossWritesTest::weekLoadAcrossAWrite()
{
    QFETCH(Write, write);
    QFETCH(QStringList, expected);
    ModelTestBed bed;
    addTwoEvents(bed, attendees(write == Write::MoveAskedAbout));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent meeting = shown(model, u"会議"_s);
    if (write == Write::Undo) {
        test::await(model.sendEdit(meeting, {{u"summary"_s, u"打ち合わせ"_s}}, false));
        bed.settle();
        QCOMPARE(times(model.weekEvents()), (QStringList{u"打ち合わせ 10:00"_s, u"残す 13:00"_s}));
    }

    // A reload whose week requests are at Google when the write goes out.
    startSlowLoad(bed, model.reload(false, true), [&] { return bed.eventRequests(at(thisSunday())).size() == 2; });
    switch (write) {
    case Write::Create: {
        EventDraft draft;
        draft.calendarID = ModelTestBed::Primary;
        draft.title = u"新しい予定"_s;
        draft.start = at(wednesday, 11).toUTC();
        draft.end = at(wednesday, 12).toUTC();
        test::await(model.save(draft));
        break;
    }
    case Write::Edit:
        test::await(model.sendEdit(meeting, {{u"summary"_s, u"打ち合わせ"_s}}, false));
        break;
    case Write::Delete:
        test::await(model.deleteEvent(meeting, false));
        break;
    case Write::Undo:
        test::await(model.undo());
        break;
    case Write::MoveInItsPause:
        // The load's answer comes while the move waits out its pause.
        model.move(meeting, at(wednesday, 12));
        answerLate(bed);
        QCOMPARE(times(model.weekEvents()), expected);
        bed.clock.advance(CalendarModel::MoveDebounce);
        break;
    case Write::MoveAskedAbout:
        model.move(meeting, at(wednesday, 12));
        bed.clock.advance(CalendarModel::MoveDebounce);
        QVERIFY(model.askNotify());
        answerLate(bed);
        QCOMPARE(times(model.weekEvents()), expected);
        test::await(model.send(*model.askNotify(), false));
        break;
    case Write::MoveSent:
        model.move(meeting, at(wednesday, 12));
        bed.clock.advance(CalendarModel::MoveDebounce);
        QVERIFY(waitUntil([&] { return model.changeNotice().has_value(); }));
        break;
    }
    answerLate(bed);
    QCOMPARE(bed.google.heldAnswers(), 0);

    QVERIFY(!model.problem());
    QCOMPARE(times(model.weekEvents()), expected);
    QCOMPARE(times(model.todayEvents()), expected);
    // The week cache holds what Google holds now: back from another week
    // within the minute, the week comes from it.
    model.move(1);
    bed.settle();
    bed.google.clearRequests();
    model.move(-1);
    bed.settle();
    QVERIFY(bed.eventRequests(at(thisSunday())).isEmpty());
    QCOMPARE(times(model.weekEvents()), expected);
}

void LoadsAcrossWritesTest::prefetchAndUpcomingAcrossADeletion()
{
    ModelTestBed bed;
    const QDate monday = thisSunday().addDays(8);
    bed.addTimed(ModelTestBed::Primary, u"来週の会議"_s, at(monday, 10), at(monday, 11));
    bed.addTimed(ModelTestBed::Primary, u"来週の残す"_s, at(monday, 13), at(monday, 14));
    // One calendar shown: the held reads leave the client connections free
    // for the deletion (it opens at most six to one host).
    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::VisibilityKey),
                                      QJsonObject{{ModelTestBed::Team, false}});
    CalendarModel& model = bed.makeModel();
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), (QStringList{u"来週の会議"_s, u"来週の残す"_s}));
    const CalendarEvent doomed = model.upcomingEvents().first();

    // A forced reload: the week, then the coming days and the weeks around,
    // slow; the deletion goes out while these are at Google.
    const QDateTime nextWeek = at(thisSunday().addDays(7));
    startSlowLoad(
        bed, model.reload(false, true),
        [&] { return bed.eventRequests(nextWeek).size() == 1 && bed.eventRequests(bed.clock.now()).size() == 1; },
        [&] { return bed.eventRequests(at(thisSunday())).size() == 1; });
    test::await(model.deleteEvent(doomed, false));
    answerLate(bed);

    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), QStringList{u"来週の残す"_s});
    bed.google.clearRequests();
    model.move(1);
    bed.settle();
    QVERIFY(bed.eventRequests(nextWeek).isEmpty()); // from the cache
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"来週の残す"_s});
}

void LoadsAcrossWritesTest::todayAcrossADeletion()
{
    ModelTestBed bed;
    addTwoEvents(bed);
    CalendarModel& model = bed.makeModel();
    const CalendarEvent doomed = shown(model, u"会議"_s);
    // Next week is shown: today's list is asked of Google on its own.
    model.move(1);
    bed.settle();
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), (QStringList{u"会議"_s, u"残す"_s}));

    const QDateTime today = at(wednesday);
    startSlowLoad(
        bed, model.reload(false, true), [&] { return bed.eventRequests(today).size() == 2; },
        [&] { return bed.eventRequests(at(thisSunday().addDays(7))).size() == 2; });
    test::await(model.deleteEvent(doomed, false));
    answerLate(bed);
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"残す"_s});
}

void LoadsAcrossWritesTest::loadEndingWhileAMoveIsSent()
{
    ModelTestBed bed;
    addTwoEvents(bed);
    CalendarModel& model = bed.makeModel();
    const CalendarEvent meeting = shown(model, u"会議"_s);

    // The move is slow at Google; a quick load reads the event where it
    // still stands there. The grid keeps showing the move under way.
    bed.google.script(eventPath(meeting), {.method = "PATCH", .hold = true});
    model.move(meeting, at(wednesday, 12));
    bed.clock.advance(CalendarModel::MoveDebounce);
    QVERIFY(waitUntil([&] { return bed.google.count(eventPath(meeting), "PATCH") == 1; }));
    test::await(model.reload(false, true));
    bed.settle();
    const QStringList expected{u"会議 12:00"_s, u"残す 13:00"_s};
    QCOMPARE(times(model.weekEvents()), expected);
    QCOMPARE(times(model.todayEvents()), expected);
    QCOMPARE(times(model.upcomingEvents()), expected);
    QVERIFY(model.undoStack().isEmpty());
    answerLate(bed);
    QVERIFY(!model.problem());
    QCOMPARE(model.undoStack().size(), 1);
    QCOMPARE(times(model.weekEvents()), expected);
    QCOMPARE(times(model.todayEvents()), expected);
}

TESSALY_TEST_MAIN(LoadsAcrossWritesTest)
#include "LoadsAcrossWritesTest.moc"
