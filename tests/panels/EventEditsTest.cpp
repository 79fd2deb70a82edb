// What the inline event editor sends, as a pure function of the event and
// the editor's copies: one table of the send rules, the Zoom address taken
// from the notes, and when reminders are offered.

#include "google/RawEvent.h"
#include "panels/EventEdits.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH move table values through QVariant, which needs a metatype for each
// column type. The macro specialises a Qt template, so these declarations stay outside the unnamed
// namespace.
Q_DECLARE_METATYPE(tessaly::CalendarEvent)
Q_DECLARE_METATYPE(tessaly::EventEdits::Field)
using CopiesChange = std::function<void(EventCopies&)>;
// With this, a table row can hold a lambda that plays the user's typing; sendRules applies it to
// fresh copies.
Q_DECLARE_METATYPE(CopiesChange)

namespace {

// A day and time in December 2026, in local time. The events below convert the result to UTC,
// while the copies in the tables are given local times, so the comparisons also cover that
// difference.
QDateTime editAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// The plain starting event: 9 December, 13:00 to 14:30 local. Location, notes, reminders and
// meeting URL keep their defaults, and many rows depend on that: a place typed where none was, or
// notes filling an empty place.
CalendarEvent editTimed()
{
    CalendarEvent e;
    e.id = u"me/ev1"_s;
    e.calendarID = u"me"_s;
    e.title = u"設計レビュー"_s;
    e.start = editAt(9, 13).toUTC();
    e.end = editAt(9, 14, 30).toUTC();
    e.calendarName = u"自分"_s;
    return e;
}

CalendarEvent allDay()
{
    // The 3rd and the 4th; Google stores the 5th as the end.
    CalendarEvent e = editTimed();
    e.isAllDay = true;
    // A valid date with a null QTime gives midnight, so these are local midnights turned into UTC.
    // In Asia/Tokyo the start is 15:00 UTC on the 2nd, and code that reads the date without
    // converting back would be a day early.
    e.start = QDateTime(QDate(2026, 12, 3), QTime()).toUTC();
    e.end = QDateTime(QDate(2026, 12, 5), QTime()).toUTC();
    return e;
}

// An event with something in the optional fields. The two overrides use different methods on
// purpose: the editor's copy carries only the popup minutes, so the email entry shows whether
// other methods survive an edit.
CalendarEvent full()
{
    CalendarEvent e = editTimed();
    e.location = u"本社 3F"_s;
    e.notes = u"資料を読んでおく"_s;
    e.reminders.useDefault = false;
    e.reminders.overrides = {{u"email"_s, 60}, {u"popup"_s, 10}};
    return e;
}

// Here the stored title is the placeholder constant, not an empty string. The editor's copy must
// turn it into an empty title.
CalendarEvent untitled()
{
    CalendarEvent e = editTimed();
    e.title = CalendarEvent::untitled;
    return e;
}

// Malformed JSON yields a null document and thus an empty object, so a typing mistake in an
// expected body shows up as a mismatch against a non-empty result.
QJsonObject jsonObject(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

QString zone()
{
    return u"Asia/Tokyo"_s;
}

// Expected form of a timed start or end. The date key is an explicit null, not left out, and since
// sendRules compares the whole body, dropping it would fail the row.
QJsonObject dateTime(const QDateTime& local)
{
    return {{u"dateTime"_s, RawEvent::iso(local)},
            {u"timeZone"_s, zone()},
            {u"date"_s, QJsonValue(QJsonValue::Null)}};
}

// The all-day counterpart of dateTime: a bare day, with dateTime set to an explicit null and no
// time zone.
QJsonObject date(const char* day)
{
    return {{u"date"_s, QString::fromLatin1(day)}, {u"dateTime"_s, QJsonValue(QJsonValue::Null)}};
}

// Listed by hand, so a field added to the enum must be added here too, or nothingOnOpen will not
// cover it.
const QList<EventEdits::Field> allFields{EventEdits::Field::Title, EventEdits::Field::Location,
                                         EventEdits::Field::Time, EventEdits::Field::Reminders,
                                         EventEdits::Field::Notes};

} // namespace

// Qt Test pairs each _data slot with the slot of the same name and runs the latter once per row.
// copiesOfAnEvent has no table and runs once.
class EventEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesOfAnEvent();
    void nothingOnOpen_data();
    void nothingOnOpen();
    void sendRules_data();
    void sendRules();
    void zoomLink_data();
    void zoomLink();
    void offersReminders_data();
    void offersReminders();
    void meetingHeading_data();
    void meetingHeading();
};

void EventEditsTest::copiesOfAnEvent()
{
    const EventCopies copies = EventCopies::of(full());
    QCOMPARE(copies.title, u"設計レビュー"_s);
    QCOMPARE(copies.location, u"本社 3F"_s);
    QCOMPARE(copies.notes, u"資料を読んでおく"_s);
    // Of the two overrides, email at 60 and popup at 10, only the popup one reaches the copy.
    QCOMPARE(copies.reminderMinutes, std::optional<QList<int>>(QList<int>{10}));
    QCOMPARE(EventCopies::of(untitled()).title, QString());
    // nullopt means the usual reminders apply. It differs from an empty list, which means no
    // reminders at all; sendRules_data has a row for each.
    QCOMPARE(EventCopies::of(editTimed()).reminderMinutes, std::nullopt);
    // The all-day end is the last day, the 4th.
    const EventCopies day = EventCopies::of(allDay());
    QVERIFY(day.isAllDay);
    QCOMPARE(day.end.toLocalTime().date(), QDate(2026, 12, 4));
    // baselineEnd must agree with a freshly made end copy: the last day for an all-day event, the
    // stored end as it is for a timed one. If the two drifted apart, an untouched end could look
    // edited.
    QCOMPARE(EventEdits::baselineEnd(allDay()), day.end);
    QCOMPARE(EventEdits::baselineEnd(editTimed()), editTimed().end);
}

void EventEditsTest::nothingOnOpen_data()
{
    QTest::addColumn<CalendarEvent>("event");
    QTest::newRow("timed, bare") << editTimed();
    QTest::newRow("place, notes, own reminders") << full();
    QTest::newRow("untitled") << untitled();
    QTest::newRow("all-day, the 3rd to the 4th") << allDay();
}

// Opening the editor without typing must send nothing for any field. The untitled and all-day rows
// matter most, because their copies differ from the stored values: an empty title against the
// placeholder, the 4th against the 5th.
void EventEditsTest::nothingOnOpen()
{
    QFETCH(CalendarEvent, event);
    const EventCopies copies = EventCopies::of(event);
    for (EventEdits::Field field : allFields)
        QVERIFY2(!EventEdits::edit(field, event, copies), qPrintable(QString::number(int(field))));
}

// Each row starts from fresh copies of the event, applies the change, then asks about one field.
// Where sends is false, body and important are only fillers, as sendRules returns before reading
// them.
void EventEditsTest::sendRules_data()
{
    QTest::addColumn<CalendarEvent>("event");
    QTest::addColumn<CopiesChange>("change");
    QTest::addColumn<EventEdits::Field>("field");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("important");

    using F = EventEdits::Field;
    QTest::newRow("title typed") << editTimed() << CopiesChange([](EventCopies& c) { c.title = u"新しい題"_s; })
                                 << F::Title << true << jsonObject(R"({"summary":"新しい題"})") << true;
    QTest::newRow("title emptied, sent as empty text")
        << editTimed() << CopiesChange([](EventCopies& c) { c.title.clear(); }) << F::Title << true
        << jsonObject(R"({"summary":""})") << true;
    QTest::newRow("title with blanks, sent untrimmed")
        << editTimed() << CopiesChange([](EventCopies& c) { c.title = u" 題 "_s; }) << F::Title << true
        << jsonObject(R"({"summary":" 題 "})") << true;
    // The placeholder counts as an empty title, so leaving the box empty is no edit.
    QTest::newRow("untitled left empty") << untitled() << CopiesChange([](EventCopies&) {}) << F::Title << false
                                         << QJsonObject() << false;
    QTest::newRow("untitled gets a title")
        << untitled() << CopiesChange([](EventCopies& c) { c.title = u"題"_s; }) << F::Title << true
        << jsonObject(R"({"summary":"題"})") << true;
    // The decision compares values and does not remember that something was typed, so returning to
    // the old text sends nothing.
    QTest::newRow("title typed and typed back")
        << editTimed() << CopiesChange([](EventCopies& c) { c.title = u"x"_s; c.title = u"設計レビュー"_s; }) << F::Title
        << false << QJsonObject() << false;
    QTest::newRow("place emptied") << full() << CopiesChange([](EventCopies& c) { c.location.clear(); })
                                   << F::Location << true << jsonObject(R"({"location":""})") << true;
    QTest::newRow("place typed where none was")
        << editTimed() << CopiesChange([](EventCopies& c) { c.location = u"渋谷"_s; }) << F::Location << true
        << jsonObject(R"({"location":"渋谷"})") << true;

    // The popup entry goes from 10 to 30 while the email entry at 60 is sent along unchanged. The
    // body holds the complete override list, so leaving email out would not match.
    QTest::newRow("reminders: one lead time, other methods kept, never important")
        << full() << CopiesChange([](EventCopies& c) { c.reminderMinutes = QList<int>{30}; }) << F::Reminders << true
        << jsonObject(R"({"reminders":{"useDefault":false,"overrides":[{"method":"email","minutes":60},)"
                R"({"method":"popup","minutes":30}]}})")
        << false;
    QTest::newRow("reminders: none at all")
        << editTimed() << CopiesChange([](EventCopies& c) { c.reminderMinutes = QList<int>{}; }) << F::Reminders << true
        << jsonObject(R"({"reminders":{"useDefault":false,"overrides":[]}})") << false;
    // Going back to nullopt sends useDefault true with overrides as null, which drops both of the
    // event's own entries.
    QTest::newRow("reminders: the usual ones again")
        << full() << CopiesChange([](EventCopies& c) { c.reminderMinutes.reset(); }) << F::Reminders << true
        << jsonObject(R"({"reminders":{"useDefault":true,"overrides":null}})") << false;
    QTest::newRow("reminders: the usual ones on an event that has them")
        << editTimed() << CopiesChange([](EventCopies& c) { c.reminderMinutes.reset(); }) << F::Reminders << false
        << QJsonObject() << false;

    QTest::newRow("notes, never important") << full() << CopiesChange([](EventCopies& c) { c.notes = u"持ち物"_s; })
                                            << F::Notes << true << jsonObject(R"({"description":"持ち物"})") << false;
    // Text stands before the address and a line break after it, so the expected location also
    // proves that the address is cut out exactly, ending at pwd=ab.
    const QString zoomNotes = u"参加はこちら https://us02web.zoom.us/j/812?pwd=ab\n以上"_s;
    QTest::newRow("notes with a Zoom address fill the empty place")
        << editTimed() << CopiesChange([=](EventCopies& c) { c.notes = zoomNotes; }) << F::Notes << true
        << QJsonObject{{u"description"_s, zoomNotes}, {u"location"_s, u"https://us02web.zoom.us/j/812?pwd=ab"_s}}
        << false;
    QTest::newRow("notes with a Zoom address, place not empty")
        << full() << CopiesChange([=](EventCopies& c) { c.notes = zoomNotes; }) << F::Notes << true
        << QJsonObject{{u"description"_s, zoomNotes}} << false;
    // The place is empty here, yet the address must not be copied into it, because the event
    // already has a meeting URL.
    CalendarEvent withMeeting = editTimed();
    withMeeting.meetingURL = QUrl(u"https://meet.google.com/abc-defg-hij"_s);
    QTest::newRow("notes with a Zoom address, event has a meeting")
        << withMeeting << CopiesChange([=](EventCopies& c) { c.notes = zoomNotes; }) << F::Notes << true
        << QJsonObject{{u"description"_s, zoomNotes}} << false;
    // The stored event still has a place, but its copy was cleared in the same session. The copy
    // decides, so the address is filled in.
    QTest::newRow("notes: the place copy counts, not the event's")
        << full() << CopiesChange([=](EventCopies& c) { c.notes = zoomNotes; c.location.clear(); }) << F::Notes
        << true
        << QJsonObject{{u"description"_s, zoomNotes}, {u"location"_s, u"https://us02web.zoom.us/j/812?pwd=ab"_s}}
        << false;

    QTest::newRow("time: start and end moved, only those two sent")
        << full() << CopiesChange([](EventCopies& c) { c.start = editAt(9, 15); c.end = editAt(9, 16); }) << F::Time << true
        << QJsonObject{{u"start"_s, dateTime(editAt(9, 15))}, {u"end"_s, dateTime(editAt(9, 16))}} << true;
    // The copy ends up as local 13:00 and the event holds the same moment in UTC. They compare
    // equal as instants, so nothing is sent.
    QTest::newRow("time: moved and moved back")
        << editTimed() << CopiesChange([](EventCopies& c) { c.start = editAt(9, 15); c.start = editAt(9, 13); }) << F::Time
        << false << QJsonObject() << false;
    QTest::newRow("time: all-day end stays the last day") << allDay() << CopiesChange([](EventCopies&) {})
                                                          << F::Time << false << QJsonObject() << false;
    // The copy's end is the last day, the 5th, and the body carries the day after it, the 6th.
    // That is the reverse of the step taken when the copies are made.
    QTest::newRow("time: all-day one day longer")
        << allDay() << CopiesChange([](EventCopies& c) { c.end = QDateTime(QDate(2026, 12, 5), QTime()); })
        << F::Time << true << QJsonObject{{u"start"_s, date("2026-12-03")}, {u"end"_s, date("2026-12-06")}} << true;
    // The event runs from 13:00 to 14:30 on the 9th, so its last day is the 9th and the end sent
    // is the 10th. Clock times are dropped.
    QTest::newRow("time: switched to all day")
        << editTimed() << CopiesChange([](EventCopies& c) { c.isAllDay = true; }) << F::Time << true
        << QJsonObject{{u"start"_s, date("2026-12-09")}, {u"end"_s, date("2026-12-10")}} << true;
}

void EventEditsTest::sendRules()
{
    QFETCH(CalendarEvent, event);
    QFETCH(CopiesChange, change);
    QFETCH(EventEdits::Field, field);
    QFETCH(bool, sends);
    QFETCH(QJsonObject, body);
    QFETCH(bool, important);

    EventCopies copies = EventCopies::of(event);
    change(copies);
    const auto edit = EventEdits::edit(field, event, copies);
    QCOMPARE(edit.has_value(), sends);
    // unchanged must be the exact opposite of edit having a value, in every row, so callers can
    // use either one.
    QCOMPARE(EventEdits::unchanged(field, event, copies), !sends);
    if (!edit)
        return;
    // Compared as compact text so that a failure prints the JSON. QJsonObject keeps its keys
    // sorted, so the order in which a row lists them does not matter.
    QCOMPARE(QJsonDocument(edit->body).toJson(QJsonDocument::Compact),
             QJsonDocument(body).toJson(QJsonDocument::Compact));
    QCOMPARE(edit->important, important);
}

void EventEditsTest::zoomLink_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("link"); // empty: none
    QTest::newRow("up to the line break") << u"https://us02web.zoom.us/j/1?pwd=x\nID: 1"_s
                                          << u"https://us02web.zoom.us/j/1?pwd=x"_s;
    QTest::newRow("first of two") << u"a https://zoom.us/j/1 b https://zoom.us/j/2"_s << u"https://zoom.us/j/1"_s;
    QTest::newRow("up to a quote or a bracket") << u"<a href=\"https://acme.zoom.us/j/9\">"_s
                                                << u"https://acme.zoom.us/j/9"_s;
    // The separator is U+3000, common in Japanese text, so stopping only at ASCII blanks would
    // swallow the word after it.
    QTest::newRow("up to an ideographic space") << u"https://zoom.us/j/5　会議"_s << u"https://zoom.us/j/5"_s;
    QTest::newRow("http is not enough") << u"http://zoom.us/j/1"_s << QString();
    QTest::newRow("no path") << u"https://zoom.us"_s << QString();
    QTest::newRow("another host") << u"https://meet.google.com/abc"_s << QString();
    // The host must be zoom.us itself or end in it after a dot; a plain suffix test would accept
    // this one.
    QTest::newRow("a host that only ends in zoom.us") << u"https://evilzoom.us/j/1"_s << QString();
    QTest::newRow("nothing") << QString() << QString();
}

void EventEditsTest::zoomLink()
{
    QFETCH(QString, notes);
    QFETCH(QString, link);
    QCOMPARE(EventEdits::zoomLink(notes).value_or(QString()), link);
}

void EventEditsTest::offersReminders_data()
{
    QTest::addColumn<CalendarEvent>("event");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("offered");
    CalendarEvent almostADay = editTimed();
    // The limit is strict: 86,340 seconds still offers reminders, 86,400 does not.
    almostADay.end = almostADay.start.addSecs(23 * 3600 + 59 * 60);
    CalendarEvent aDay = editTimed();
    aDay.end = aDay.start.addSecs(24 * 3600);
    QTest::newRow("23 hours 59 minutes") << almostADay << false << true;
    QTest::newRow("exactly 24 hours") << aDay << false << false;
    QTest::newRow("all-day event") << allDay() << false << false;
    // The event lasts only 90 minutes, so it is the switch alone that withholds the reminders.
    QTest::newRow("all-day switch on") << editTimed() << true << false;
    QTest::newRow("all-day event, switch off") << allDay() << false << false;
}

void EventEditsTest::offersReminders()
{
    QFETCH(CalendarEvent, event);
    QFETCH(bool, switchOn);
    QFETCH(bool, offered);
    QCOMPARE(EventEdits::offersReminders(event, switchOn), offered);
}

void EventEditsTest::meetingHeading_data()
{
    QTest::addColumn<QString>("url"); // empty: no meeting URL
    QTest::addColumn<QString>("heading");
    QTest::newRow("no meeting") << QString() << u"Zoom"_s;
    // Host names ignore case, so capitals must not hide the match.
    QTest::newRow("Zoom sub-domain, capitals") << u"https://US02WEB.Zoom.us/j/1"_s << u"Zoom"_s;
    QTest::newRow("Meet") << u"https://meet.google.com/abc"_s << u"会議"_s;
    // Only the host counts. Searching the whole address for zoom.us would give the wrong heading
    // here.
    QTest::newRow("zoom only in the path") << u"https://example.com/zoom.us/j/1"_s << u"会議"_s;
    QTest::newRow("a host that only ends in zoom.us") << u"https://evilzoom.us/j/1"_s << u"会議"_s;
}

void EventEditsTest::meetingHeading()
{
    QFETCH(QString, url);
    QFETCH(QString, heading);
    CalendarEvent event = editTimed();
    // With an empty url column, meetingURL stays unset instead of holding an empty QUrl, which
    // would be a different state.
    if (!url.isEmpty())
        event.meetingURL = QUrl(url);
    QCOMPARE(EventEdits::meetingHeading(event), heading);
}

TESSALY_TEST_MAIN(EventEditsTest)
#include "EventEditsTest.moc"
