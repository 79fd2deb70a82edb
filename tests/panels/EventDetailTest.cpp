// The inline event editor against the fake Google: what each edit sends (or
// asks about), the time's pause on the manual clock, when losing the focus
// commits, newer versions of the event, read-only calendars, the guests and
// the reminder picker's place.

#include "model/WriteHelpers.h"
#include "panels/EventDetail.h"
#include "panels/GuestList.h"
#include "panels/MeetingSection.h"
#include "panels/TitleField.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/ReminderPicker.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests look the event up by this title, so after a rename they have to ask for the new one.
const QString title = u"設計レビュー"_s;

// A timed event from 13:00 to 14:30 today in the team calendar (writable),
// with a guest when asked for; the editor opened on it.
struct EventWorld {
    // Declared before the editor, so it is destroyed after it: the editor holds a reference to the
    // model made from this bed.
    ModelTestBed bed;
    CalendarModel* model = nullptr;
    std::unique_ptr<EventDetail> detail;
    CalendarEvent opened; // the event as the editor was opened on it

    enum class Kind { Timed, AllDay };

    // The order matters. The event is added before the model is made, and the recorded requests
    // are cleared once the model exists, so loading does not count as an edit. Clearing comes
    // before the editor is built, so a write caused by merely opening it would still be seen.
    explicit EventWorld(bool guests = false, Kind kind = Kind::Timed)
    {
        QJsonObject more;
        // Only the attendee list is taken from the helper's object. It reaches the timed event
        // alone; the all-day branch does not use it.
        if (guests)
            more.insert(u"attendees"_s, attendees(true).value(u"attendees"_s));
        if (kind == Kind::Timed)
            addEvent(bed, ModelTestBed::Team, title, at(wednesday, 13), at(wednesday, 14, 30), more);
        else
            bed.addAllDay(ModelTestBed::Team, title, wednesday, wednesday.addDays(2));
        model = &bed.makeModel();
        bed.google.clearRequests();
        // Kept unchanged for the whole test, because sent() uses it to find the edits belonging to
        // this event, even after the title or time has changed.
        opened = event();
        detail = std::make_unique<EventDetail>(*model, opened);
        detail->resize(320, 800);
    }
    ~EventWorld()
    {
        // A time change still waiting for its pause runs out before the
        // model goes.
        detail.reset();
        // 1000 ms is longer than the 800 ms pause, so a time change picked just before the end of
        // a test still runs out here.
        bed.clock.advance(1000ms);
        bed.settle();
    }
    CalendarEvent event() const { return shown(*model, title); }
    // Hands the editor the model's newest version of its event, as the
    // detail panel does.
    void follow()
    {
        // Matched by id and not by title, since the title may be the very thing that was edited.
        // When the week no longer holds the event, the editor keeps the version it has.
        for (const CalendarEvent& e : model->weekEvents())
            if (e.id == detail->event().id)
                detail->setEvent(e);
    }
    // The bodies of the edits that went out, oldest first.
    QStringList sent() { return bodies(patches(bed, opened)); }
    // Waits until `count` edits went out and what they leave running is over.
    void waitForSent(qsizetype count)
    {
        // With a count of 0 the condition holds at once, and settling alone gives an unwanted edit
        // the chance to appear. More edits than asked for also end the wait, so callers still
        // compare the exact list or size afterwards.
        waitUntil([&] { return sent().size() >= count; });
        bed.settle();
    }

    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared with
    // literals: "end" comes before "start" however the body was built.
    static QStringList bodies(const QList<QJsonObject>& list)
    {
        QStringList out;
        for (const QJsonObject& o : list)
            out.append(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return out;
    }
};

// Delivers the event straight to the field, which need not have the focus. This lets a test choose
// the reason, on which committing depends, without moving the real focus.
void leave(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &out);
}

// Text as an input method commits it (Japanese is typed that way).
void type(QWidget* field, const QString& text)
{
    commitText(field, text);
}

// Backspace empties the field first, so an empty text leaves it empty. Nothing is committed yet:
// the caller still has to press Return or leave the field.
void retype(TitleField* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    type(field, text);
}

// The text must match exactly; null when no entry has it.
QAction* menuEntry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The same form as the bodies of sent edits, so a question waiting for an answer can be compared
// with the same literals.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

using Action = std::function<void(EventWorld&)>;
// Makes the function type known to Qt's meta-type system, through which the data table stores its
// values. Each row can then carry its own steps.
Q_DECLARE_METATYPE(Action)

class EventDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendRules_data();
    void sendRules();
    void timeWaitsForItsPause();
    void timeChangedAndBackSendsNothing();
    void pendingTimeGoesOutAfterTheEditorWent();
    void allDayEventOpenedAndClosedSendsNothing();
    void focusLossCommitsOnlyWhenTheUserLeaves_data();
    void focusLossCommitsOnlyWhenTheUserLeaves();
    void popupOverAFocusedFieldCommitsNothing();
    void undoneChangeIsNotSentAgain();
    void newerVersionSparesUnsentChanges();
    void newerVersionMovesTheTimeWhenNothingWaits();
    void focusedUntouchedFieldShowsTheNewValue();
    void readOnlyCalendar();
    void guestRows();
    void reminderPickerPlace();
    void deleteAsksTheWindow();
};

// Each row says what the steps send and what they leave as a question. With guests, a new title,
// place or time is held back as the pending edit and nothing goes out. Reminders and notes go out
// at once even with guests. Changes that end where they began do neither.
void EventDetailTest::sendRules_data()
{
    QTest::addColumn<bool>("guests");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("asked"); // the pending edit's body; empty: no question

    const Action nothing = [](EventWorld&) {};
    const Action closeEditor = [](EventWorld& w) { w.detail.reset(); };
    // An emptied title is a change like any other: it goes out as an empty summary.
    const Action emptyTitle = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        retype(d.titleField(), QString());
        QTest::keyClick(d.titleField(), Qt::Key_Return);
    };
    const Action newTitle = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        retype(d.titleField(), u"設計レビュー2"_s);
        leave(d.titleField());
    };
    // The text passes through a different value but equals the original again when the field is
    // left, so there is nothing to commit.
    const Action titleBack = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        QTest::keyClicks(d.titleField(), u"x"_s);
        QTest::keyClick(d.titleField(), Qt::Key_Backspace);
        leave(d.titleField());
    };
    const Action place = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        type(d.locationField(), u"渋谷"_s);
        QTest::keyClick(d.locationField(), Qt::Key_Return);
    };
    // Only the start is picked. The end moves along to keep the 90 minutes, from 14:30 to 16:30.
    // The clock then advances by exactly the pause, since the time is not committed by leaving a
    // field.
    const Action laterStart = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        Q_EMIT d.whenPicker()->startTimeChip()->picked(at(wednesday, 15));
        w.bed.clock.advance(800ms);
    };
    // No clock step and no focus change: choosing an entry commits by itself.
    const Action reminder = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        menuEntry(d.reminderPicker()->menu(), u"30分前"_s)->trigger();
    };
    // Notes have several lines, so leaving the field is what commits them here, not Return.
    const Action notes = [](EventWorld& w) {
        EventDetail& d = *w.detail;
        d.notesField()->setPlainText(u"資料を読む"_s);
        leave(d.notesField());
    };

    // 15:00 and 16:30 in Tokyo are 06:00 and 07:30 UTC. Both ends travel together although only
    // the start was picked, each with a null date, which in a patch clears an all-day value.
    const QString start15 = u"{\"end\":{\"date\":null,\"dateTime\":\"2026-12-09T07:30:00Z\",\"timeZone\":\"Asia/Tokyo\"},"
                            "\"start\":{\"date\":null,\"dateTime\":\"2026-12-09T06:00:00Z\",\"timeZone\":\"Asia/Tokyo\"}}"_s;
    const QString reminders = u"{\"reminders\":{\"overrides\":[{\"method\":\"popup\",\"minutes\":30}],\"useDefault\":false}}"_s;

    QTest::newRow("opened and left alone") << false << nothing << QStringList() << QString();
    QTest::newRow("opened and closed") << true << closeEditor << QStringList() << QString();
    QTest::newRow("title emptied, Return") << false << emptyTitle << QStringList{u"{\"summary\":\"\"}"_s} << QString();
    QTest::newRow("title typed and typed back") << false << titleBack << QStringList() << QString();
    QTest::newRow("title, guests: asked") << true << newTitle << QStringList()
                                          << u"{\"summary\":\"設計レビュー2\"}"_s;
    QTest::newRow("place") << false << place << QStringList{u"{\"location\":\"渋谷\"}"_s} << QString();
    QTest::newRow("place, guests: asked") << true << place << QStringList() << u"{\"location\":\"渋谷\"}"_s;
    QTest::newRow("time") << false << laterStart << QStringList{start15} << QString();
    QTest::newRow("time, guests: asked") << true << laterStart << QStringList() << start15;
    QTest::newRow("reminders, guests: sent, nobody told") << true << reminder << QStringList{reminders} << QString();
    QTest::newRow("notes, guests: sent, nobody told")
        << true << notes << QStringList{u"{\"description\":\"資料を読む\"}"_s} << QString();
}

void EventDetailTest::sendRules()
{
    QFETCH(bool, guests);
    QFETCH(Action, action);
    QFETCH(QStringList, sent);
    QFETCH(QString, asked);

    EventWorld w(guests);
    w.detail->show();
    // The steps may destroy the editor, so everything below asks only the bed and the model.
    action(w);
    w.waitForSent(sent.size());

    QCOMPARE(w.sent(), sent);
    // No pending edit becomes an empty string, which matches the rows that expect no question.
    QCOMPARE(w.model->pendingEdit() ? compact(w.model->pendingEdit()->body) : QString(), asked);
    // What went out never told the guests.
    for (const QString& s : sendUpdates(w.bed))
        QCOMPARE(s, u"PATCH none"_s);
}

void EventDetailTest::timeWaitsForItsPause()
{
    EventWorld w;
    WhenPicker* when = w.detail->whenPicker();
    Q_EMIT when->startTimeChip()->picked(at(wednesday, 15));
    // 500 ms is inside the first pause. The second pick starts the pause afresh, so 799 ms later,
    // 1299 ms after the first pick, still nothing may have gone out.
    w.bed.clock.advance(500ms);
    Q_EMIT when->endTimeChip()->picked(at(wednesday, 17));
    w.bed.clock.advance(799ms);
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
    QVERIFY(w.detail->timePending());

    // The last millisecond completes 800 ms since the second pick. Both picks leave as one edit,
    // with the start at 15:00 and the end at 17:00, or 06:00 and 08:00 UTC.
    w.bed.clock.advance(1ms);
    w.waitForSent(1);
    const QList<QJsonObject> bodies = patches(w.bed, w.opened);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first().keys(), (QStringList{u"end"_s, u"start"_s}));
    QCOMPARE(bodies.first()[u"start"_s][u"dateTime"_s].toString(), u"2026-12-09T06:00:00Z"_s);
    QCOMPARE(bodies.first()[u"end"_s][u"dateTime"_s].toString(), u"2026-12-09T08:00:00Z"_s);
    QVERIFY(!w.detail->timePending());
}

void EventDetailTest::timeChangedAndBackSendsNothing()
{
    EventWorld w;
    Q_EMIT w.detail->whenPicker()->startTimeChip()->picked(at(wednesday, 15));
    w.bed.clock.advance(300ms);
    // Going back to 13:00 also brings the end back to 14:30, so both ends equal the event again by
    // the time the pause runs out.
    Q_EMIT w.detail->whenPicker()->startTimeChip()->picked(at(wednesday, 13));
    // The all-day switch on and off again counts the same.
    w.detail->allDaySwitch()->setChecked(true);
    w.detail->allDaySwitch()->setChecked(false);
    // Well past the pause, so an edit still waiting would have gone out by now.
    w.bed.clock.advance(2000ms);
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
    QVERIFY(!w.model->pendingEdit());
}

void EventDetailTest::pendingTimeGoesOutAfterTheEditorWent()
{
    EventWorld w;
    Q_EMIT w.detail->whenPicker()->startTimeChip()->picked(at(wednesday, 16));
    // The editor goes while the time is still waiting. The change must outlive it and go out
    // exactly once.
    w.detail.reset();
    w.bed.clock.advance(800ms);
    w.waitForSent(1);
    QCOMPARE(patches(w.bed, w.opened).size(), 1);
    QCOMPARE(w.event().start, at(wednesday, 16).toUTC());
}

void EventDetailTest::allDayEventOpenedAndClosedSendsNothing()
{
    // Wednesday and Thursday; Google stores Friday as the end.
    EventWorld w(false, EventWorld::Kind::AllDay);
    w.detail->show();
    QVERIFY(w.detail->allDaySwitch()->isChecked());
    // The editor works with the last day included, Thursday, while the stored end is the day after
    // it. Confusing the two would make the event look changed and send an edit, either while it is
    // open or on closing.
    QCOMPARE(w.detail->copies().end.toLocalTime().date(), wednesday.addDays(1));
    QCOMPARE(w.detail->whenPicker()->end().date(), wednesday.addDays(1));
    QVERIFY(!w.detail->reminderPicker()->isVisible());
    // The clock runs past the pause twice, once with the editor open and once after it is gone, to
    // catch an edit from either.
    w.bed.clock.advance(2000ms);
    w.detail.reset();
    w.bed.clock.advance(2000ms);
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
    QVERIFY(!w.model->pendingEdit());
}

// Tab and a click elsewhere mean the user moved on. A deactivated window or an opened popup takes
// the focus only for a while, so the text must stay uncommitted. The reason is stored as an int
// and cast back in the test.
void EventDetailTest::focusLossCommitsOnlyWhenTheUserLeaves_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("commits");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("click elsewhere") << int(Qt::MouseFocusReason) << true;
    QTest::newRow("window deactivated") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("popup opened") << int(Qt::PopupFocusReason) << false;
}

void EventDetailTest::focusLossCommitsOnlyWhenTheUserLeaves()
{
    QFETCH(int, reason);
    QFETCH(bool, commits);

    EventWorld w;
    retype(w.detail->titleField(), u"題A"_s);
    leave(w.detail->titleField(), Qt::FocusReason(reason));
    type(w.detail->locationField(), u"場B"_s);
    leave(w.detail->locationField(), Qt::FocusReason(reason));
    w.detail->notesField()->setPlainText(u"メモC"_s);
    leave(w.detail->notesField(), Qt::FocusReason(reason));
    // Three fields make three separate edits when the reason commits. Otherwise this waits for
    // none and only lets things settle.
    w.waitForSent(commits ? 3 : 0);
    const QStringList committed{u"{\"summary\":\"題A\"}"_s, u"{\"location\":\"場B\"}"_s,
                                u"{\"description\":\"メモC\"}"_s};
    QCOMPARE(w.sent().size(), commits ? 3 : 0);

    // Whatever was kept goes out when the editor goes.
    w.follow();
    // In the committing rows the editor has just been given its own saved values, so closing adds
    // nothing. In the other rows the newer version must not have wiped the typed text, which goes
    // out now.
    w.detail.reset();
    // The count is a total, not three more: either way the event ends with three edits. They are
    // sorted below because their order on closing does not matter.
    w.waitForSent(3);
    QStringList all = w.sent();
    all.sort();
    QStringList expected = committed;
    expected.sort();
    QCOMPARE(all, expected);
}

void EventDetailTest::popupOverAFocusedFieldCommitsNothing()
{
    EventWorld w;
    w.detail->show();
    // This test needs real focus, since here the focus loss comes from Qt opening a popup and not
    // from a hand-made event.
    w.detail->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.detail.get()));
    w.detail->titleField()->setFocus(Qt::MouseFocusReason);
    QVERIFY(w.detail->titleField()->hasFocus());
    retype(w.detail->titleField(), u"まだ途中"_s);

    QMenu menu;
    menu.addAction(u"項目"_s);
    // popup() returns at once, whereas exec() would block the test until the menu closed.
    menu.popup(w.detail->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
    menu.close();
    // The typed text is still held by the editor, though it was not sent.
    QCOMPARE(w.detail->copies().title, u"まだ途中"_s);
}

void EventDetailTest::undoneChangeIsNotSentAgain()
{
    EventWorld w;
    retype(w.detail->titleField(), u"新しい題"_s);
    QTest::keyClick(w.detail->titleField(), Qt::Key_Return);
    w.waitForSent(1);
    // The saved rename becomes the editor's new starting point. Without this the editor would
    // still compare its text with the old title.
    const CalendarEvent renamed = shown(*w.model, u"新しい題"_s);
    w.detail->setEvent(renamed);

    // Undoing is itself a write that puts the old title back, so it has to be finished before the
    // event can be found under that title.
    await(w.model->undo());
    w.bed.settle();
    const CalendarEvent back = shown(*w.model, title);
    w.detail->setEvent(back);
    QCOMPARE(w.detail->titleField()->text(), title);

    // Leaving the editor sends nothing: the undone title stays undone.
    w.detail.reset();
    w.bed.settle();
    // The first edit is the rename, the second the undo. A third one would mean that closing the
    // editor had sent the undone title again.
    QCOMPARE(EventWorld::bodies(patches(w.bed, back)),
             (QStringList{u"{\"summary\":\"新しい題\"}"_s, u"{\"summary\":\"設計レビュー\"}"_s}));
    QCOMPARE(shown(*w.model, title).title, title);
}

void EventDetailTest::newerVersionSparesUnsentChanges()
{
    EventWorld w;
    const CalendarEvent older = w.event();
    retype(w.detail->titleField(), u"打ち込み中"_s);
    // The clock does not advance in this test, so the picked time is still waiting when the newer
    // version arrives.
    Q_EMIT w.detail->whenPicker()->startTimeChip()->picked(at(wednesday, 15));

    // Differs from the editor's version in every value checked below, so each one shows whether it
    // was kept or replaced. The start, for example, must stay at the picked 15:00 and not jump to
    // 10:00.
    CalendarEvent newer = older;
    newer.title = u"ほかで直した題"_s;
    newer.location = u"会議室B"_s;
    newer.notes = u"ほかで足したメモ"_s;
    newer.start = at(wednesday, 10).toUTC();
    newer.end = at(wednesday, 11).toUTC();
    newer.reminders.useDefault = false;
    newer.reminders.overrides = {{u"popup"_s, 5}};
    w.detail->setEvent(newer);

    // Typed and pending values stay; untouched fields follow.
    QCOMPARE(w.detail->copies().title, u"打ち込み中"_s);
    QCOMPARE(w.detail->titleField()->text(), u"打ち込み中"_s);
    QCOMPARE(w.detail->copies().start, at(wednesday, 15));
    QCOMPARE(w.detail->locationField()->text(), u"会議室B"_s);
    QCOMPARE(w.detail->notesField()->toPlainText(), u"ほかで足したメモ"_s);
    QCOMPARE(w.detail->reminderPicker()->title(), u"5分前"_s);
    QCOMPARE(w.detail->copies().reminderMinutes, std::optional<QList<int>>(QList<int>{5}));

}

void EventDetailTest::newerVersionMovesTheTimeWhenNothingWaits()
{
    EventWorld w;
    CalendarEvent newer = w.event();
    newer.start = at(wednesday, 10).toUTC();
    newer.end = at(wednesday, 11).toUTC();
    w.detail->setEvent(newer);
    QCOMPARE(w.detail->copies().start, newer.start);
    QCOMPARE(w.detail->copies().end, newer.end);
    QCOMPARE(w.detail->whenPicker()->start(), newer.start);
    QCOMPARE(w.detail->whenPicker()->end(), newer.end);
    // Taking over a newer time must not count as a pick, or the editor would send the received
    // values straight back once the pause ran out.
    w.bed.clock.advance(2000ms);
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
}

void EventDetailTest::focusedUntouchedFieldShowsTheNewValue()
{
    EventWorld w;
    w.detail->show();
    w.detail->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.detail.get()));
    w.detail->locationField()->setFocus(Qt::MouseFocusReason);
    QVERIFY(w.detail->locationField()->hasFocus());

    CalendarEvent newer = w.event();
    newer.location = u"会議室B"_s;
    w.detail->setEvent(newer);
    // The field nobody typed into shows the new value at once, focus or not...
    QCOMPARE(w.detail->locationField()->text(), u"会議室B"_s);
    QCOMPARE(w.detail->copies().location, u"会議室B"_s);
    QVERIFY(w.detail->locationField()->hasFocus());
    // ... and leaving it unchanged sends nothing.
    w.detail->titleField()->setFocus(Qt::TabFocusReason);
    // Moving the real focus made the place field lose it, which would commit a change. The new
    // value has to count as the starting point, or it would be sent as if it had been typed.
    w.bed.settle();
    QCOMPARE(w.sent(), QStringList());
    QCOMPARE(w.detail->locationField()->text(), u"会議室B"_s);
}

void EventDetailTest::readOnlyCalendar()
{
    EventWorld w;
    // A changed copy given to a second editor; the model's own event stays as it was.
    CalendarEvent event = w.event();
    event.calendarID = ModelTestBed::Holidays; // a reader's calendar
    // Without a link the section would have room to offer one, so the hidden buttons below follow
    // from the calendar being read-only.
    event.meetingURL.reset();
    EventDetail detail(*w.model, event);
    detail.show();
    QVERIFY(!detail.canWrite());
    QVERIFY(!detail.allDaySwitch()->isEnabled());
    QVERIFY(!detail.whenPicker()->isEnabled());
    QVERIFY(!detail.locationField()->isEnabled());
    QVERIFY(!detail.notesField()->isEnabled());
    // The title alone stays enabled, so refusing the change cannot rest on the field being
    // disabled.
    QVERIFY(detail.titleField()->isEnabled());
    QVERIFY(!detail.hintShown());
    QVERIFY(!detail.deleteButton()->isVisible());
    QCOMPARE(detail.meetingSection()->heading(), u"Zoom"_s);
    QVERIFY(!detail.meetingSection()->addZoomButton()->isVisible());
    QVERIFY(!detail.meetingSection()->otherURLButton()->isVisible());

    // The title can be typed in; nothing is sent.
    retype(detail.titleField(), u"直したい"_s);
    QTest::keyClick(detail.titleField(), Qt::Key_Return);
    w.bed.settle();
    // Counts all writes and not only patches of the opened event, because this editor's event
    // names another calendar.
    QCOMPARE(w.bed.google.calendar().writes().size(), 0);
}

void EventDetailTest::guestRows()
{
    EventWorld w;
    CalendarEvent event = w.event();
    // One guest for each answer, so that each symbol is checked once. The first has both flags set
    // and must show both marks after the name. The list exists only in this copy.
    event.attendees = {{u"自分"_s, u"me@example.com"_s, u"accepted"_s, true, true},
                       {u"佐藤"_s, u"sato@example.com"_s, u"declined"_s, false, false},
                       {u"鈴木"_s, u"suzuki@example.com"_s, u"tentative"_s, false, false},
                       {u"田中"_s, u"tanaka@example.com"_s, u"needsAction"_s, false, false}};
    EventDetail detail(*w.model, event);
    detail.show();
    GuestList* guests = detail.guestList();
    QVERIFY(guests->isVisible());
    QCOMPARE(guests->heading(), u"参加者（4）"_s);
    QCOMPARE(guests->rowCount(), 4);
    QCOMPARE(guests->rowName(0), u"自分（主催）（自分）"_s);
    QCOMPARE(guests->rowTooltip(1), u"sato@example.com"_s);
    // In order: accepted, declined, tentative and not yet answered.
    QCOMPARE((QStringList{guests->rowSymbol(0), guests->rowSymbol(1), guests->rowSymbol(2), guests->rowSymbol(3)}),
             (QStringList{u"checkmark.circle.fill"_s, u"xmark.circle"_s, u"questionmark.circle"_s, u"circle"_s}));

    // Without guests, no list.
    w.detail->show();
    QVERIFY(!w.detail->guestList()->isVisible());
}

void EventDetailTest::reminderPickerPlace()
{
    EventWorld w;
    // A child widget counts as visible only once its window is shown, so without this the checks
    // for a hidden picker would prove nothing.
    w.detail->show();
    QVERIFY(w.detail->reminderPicker()->isVisible());
    w.detail->allDaySwitch()->setChecked(true);
    QVERIFY(!w.detail->reminderPicker()->isVisible());
    w.detail->allDaySwitch()->setChecked(false);
    QVERIFY(w.detail->reminderPicker()->isVisible());

    CalendarEvent day = w.event();
    // 86400 seconds make the event run from 13:00 to 13:00 the next day. It is still timed, yet a
    // full day is long enough to hide the picker just as the all-day switch does.
    day.end = day.start.addSecs(86400);
    EventDetail longer(*w.model, day);
    longer.show();
    QVERIFY(!longer.reminderPicker()->isVisible());
}

void EventDetailTest::deleteAsksTheWindow()
{
    EventWorld w;
    w.detail->show();
    QVERIFY(w.detail->deleteButton()->isVisible());
    QTest::mouseClick(w.detail->deleteButton(), Qt::LeftButton);
    // The click only leaves the event with the model as a question to confirm. Nothing may be
    // written before it is answered.
    QVERIFY(w.model->confirmDelete());
    QCOMPARE(w.model->confirmDelete()->id, w.event().id);
    QCOMPARE(w.bed.google.calendar().writes().size(), 0);
}

TESSALY_TEST_MAIN(EventDetailTest)
#include "EventDetailTest.moc"
