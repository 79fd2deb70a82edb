// Zoom meetings put into events: with a new event, after an edit, added from
// the detail panel, re-issued, and an own meeting link put in place of the
// old one. The meetings side is a test double of the model's MeetingService.

#include "fakes/TestMeetings.h"
#include "meetings/MeetingService.h"
#include "core/Detach.h"
#include "model/WriteRefused.h"
#include "meetings/ZoomError.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// QFETCH(ZoomMeeting, ...) in the reissue test needs the type known to Qt's meta-type system. The
// macro has to stand outside every namespace, hence the full name here, ahead of the namespace
// below.
Q_DECLARE_METATYPE(tessaly::ZoomMeeting)

namespace {

// The number in the path is the meeting ID. The notes below write the same 11122223333 in groups
// as 111 2222 3333, so link and grouped ID have to be changed together.
const QString oldURL = u"https://us02web.zoom.us/j/11122223333?pwd=old"_s;
// Tests that leave TestMeetings' `next` alone expect this link together with ID 99988887777 and
// pass code pass1. The three must stay in step with what that double hands out by default.
const QString newURL = u"https://us02web.zoom.us/j/99988887777?pwd=new"_s;

// The body of the newest event creation sent to the primary calendar. With no POST recorded it is
// an empty object, so a missing insert shows up as a failed comparison instead of a read past the
// end of an empty list.
QJsonObject lastInsert(ModelTestBed& bed)
{
    const auto posts = bed.google.requests(ModelTestBed::eventsPath(ModelTestBed::Primary), "POST");
    return posts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(posts.last().body).object();
}

// Meetings that take a second of the test's clock to come.
class SlowMeetings : public TestMeetings {
public:
    // Only a reference to the clock is kept, so the clock must outlive this object: the test bed
    // that owns it is declared first.
    explicit SlowMeetings(Clock& clock) : m_clock(clock) {}
    // Sleeps on the test's clock, so the meeting comes only when a test advances that clock by a
    // second. The CancelFlag is a fresh one that nobody else holds, so the end of a session cannot
    // cut the sleep short. The base class is called after the sleep, which means a request is
    // recorded only once the meeting is really being made.
    QCoro::Task<ZoomMeeting> createMeeting(QString topic, QDateTime start, QDateTime end) override
    {
        co_await m_clock.sleep(std::chrono::seconds(1), CancelFlag());
        co_return co_await TestMeetings::createMeeting(topic, start, end);
    }

private:
    Clock& m_clock;
};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data adds, so the two
// names and the column names must match. Each test builds its own bed and its own doubles, so no
// test depends on another having run.
class MeetingsInEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newEventWithAMeeting_data();
    void newEventWithAMeeting();
    void newEventWithoutMeetingsModelIsRefused();
    void failedMeetingEndsTheSave();
    void addZoomMergesIntoPlaceAndNotes_data();
    void addZoomMergesIntoPlaceAndNotes();
    void editedEventGetsItsMeetingAfterTheUpdate_data();
    void editedEventGetsItsMeetingAfterTheUpdate();
    void reissueReplacesLinkIdAndPasscode_data();
    void reissueReplacesLinkIdAndPasscode();
    void ownMeetingURL_data();
    void ownMeetingURL();
    void ownURLIsNotWrittenOverAPlaceOfTheUsers();
    void nothingWithoutMeetingsModel();
    void reissueEndingInTheNextSessionWritesNothing();
    void meetingWaitingForAnEditEndsWithTheSession_data();
    void meetingWaitingForAnEditEndsWithTheSession();
};

// Where the meeting goes in a new event: the link fills the place only if the user typed none,
// while the meeting's text goes into the notes in both rows, ahead of typed notes and with a blank
// line between.
void MeetingsInEventsTest::newEventWithAMeeting_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("sentLocation");
    QTest::addColumn<QString>("sentNotes");
    // The expected text comes from ZoomMeeting::text() itself, so these rows check where the text
    // lands and not how it is worded.
    const QString text = ZoomMeeting{99988887777, newURL, u"pass1"_s}.text();
    QTest::newRow("nothing typed") << QString() << QString() << newURL << text;
    QTest::newRow("place and notes typed") << u"本社 5F"_s << u"持ち物：資料"_s << u"本社 5F"_s
                                           << text + u"\n\n持ち物：資料"_s;
}

void MeetingsInEventsTest::newEventWithAMeeting()
{
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(QString, sentLocation);
    QFETCH(QString, sentNotes);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    model.setZoom(&zoom);
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    // A copy of the model's open draft: the changes below reach the model only through save().
    EventDraft draft = *model.draft();
    draft.title = u"顧客打ち合わせ"_s;
    draft.location = location;
    draft.notes = notes;
    draft.addZoom = true;

    test::await(model.save(draft));
    bed.settle();
    // Exactly one meeting is asked for, with the title and times of the draft as saved and not as
    // newEvent() first opened it.
    QCOMPARE(zoom.requests.size(), 1);
    QCOMPARE(zoom.requests[0].topic, u"顧客打ち合わせ"_s);
    QCOMPARE(zoom.requests[0].start, at(wednesday, 15));
    QCOMPARE(zoom.requests[0].end, at(wednesday, 16));
    const QJsonObject sent = lastInsert(bed);
    QCOMPARE(sent.value(u"location"_s).toString(), sentLocation);
    QCOMPARE(sent.value(u"description"_s).toString(), sentNotes);
    // With "本社 5F" typed as the place, the link stands only in the notes, so this row also shows
    // that the link is found there when the event is read back.
    QCOMPARE(shown(model, u"顧客打ち合わせ"_s).meetingURL, QUrl(newURL));
    QCOMPARE(model.changeNotice(), u"「顧客打ち合わせ」を作りました"_s);
}

void MeetingsInEventsTest::newEventWithoutMeetingsModelIsRefused()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    EventDraft draft = *model.draft();
    draft.title = u"顧客打ち合わせ"_s;
    draft.addZoom = true;
    // The first load has already asked Google for events. Clearing the log here lets the check for
    // no requests below speak of the save alone.
    bed.google.clearRequests();

    // The meeting asked for cannot be made: said so, and nothing is written
    // (an event without the meeting would look done).
    const auto error = test::awaitError<ZoomError>(model.save(draft));
    QVERIFY(error);
    QCOMPARE(error->message(),
             u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());
    QVERIFY(!isShown(model, u"顧客打ち合わせ"_s));
    // The draft stays open after the refusal, so what the user typed is not lost.
    QVERIFY(model.draft().has_value());
}

// The meeting is made before the event is sent. When it fails, the save ends there: no event is
// posted, the draft stays open, and the error reaches the caller of save() without also being set
// as the model's problem.
void MeetingsInEventsTest::failedMeetingEndsTheSave()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    zoom.failure = ZoomError::notSignedIn();
    model.setZoom(&zoom);
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    EventDraft draft = *model.draft();
    draft.addZoom = true;

    const auto error = test::awaitError<ZoomError>(model.save(draft));
    QVERIFY(error);
    QCOMPARE(error->message(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
    // Only POSTs are counted, because the log was not cleared and still holds the reads of the
    // first load.
    QCOMPARE(bed.google.count(ModelTestBed::eventsPath(ModelTestBed::Primary), "POST"), 0);
    QVERIFY(model.draft());
    QVERIFY(!model.problem());
}

// `body` is the whole patch expected, so a key left out of it is a claim too: with "本社" as the
// place there is no location key, and the place stays untouched.
void MeetingsInEventsTest::addZoomMergesIntoPlaceAndNotes_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("sendUpdates");
    const QString text = ZoomMeeting{99988887777, newURL, u"pass1"_s}.text();
    // In notes that hold HTML, line breaks have to be tags to show. The expected text is therefore
    // the plain one with each newline turned into <br>, and the blank line before it becomes
    // <br><br>.
    QString html = text;
    html.replace(u"\n"_s, u"<br>"_s);
    QTest::newRow("no notes, no place")
        << QJsonObject() << QJsonObject{{u"location"_s, newURL}, {u"description"_s, text}} << u"none"_s;
    QTest::newRow("plain notes, a place")
        << QJsonObject{{u"description"_s, u"memo"_s}, {u"location"_s, u"本社"_s}}
        << QJsonObject{{u"description"_s, u"memo\n\n"_s + text}} << u"none"_s;
    QTest::newRow("HTML notes")
        << QJsonObject{{u"description"_s, u"<b>memo</b>"_s}}
        << QJsonObject{{u"location"_s, newURL}, {u"description"_s, u"<b>memo</b><br><br>"_s + html}} << u"none"_s;
    // An event with guests. Its place is filled as well, so that the patch carries the description
    // alone and the row differs from the first one in more than who is told.
    QJsonObject guests = attendees(true);
    guests.insert(u"location"_s, u"本社"_s);
    QTest::newRow("guests are told") << guests << QJsonObject{{u"description"_s, text}} << u"all"_s;
}

void MeetingsInEventsTest::addZoomMergesIntoPlaceAndNotes()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QJsonObject, body);
    QFETCH(QString, sendUpdates);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), extra);
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    // Selected beforehand, so that the check after the write can tell whether the selection was
    // brought up to date with the reloaded event.
    model.setSelected(Selected(event));

    test::await(model.addZoom(event));
    bed.settle();
    QCOMPARE(zoom.requests.size(), 1);
    QCOMPARE(zoom.requests[0].topic, u"定例"_s);
    // Comparing the whole list checks two things at once: exactly one patch went out, and it holds
    // these keys and no others.
    QCOMPARE(patches(bed, event), QList<QJsonObject>{body});
    // addZoom() is given no choice about telling guests. The model decides from the event itself:
    // "all" for the one with guests, "none" for the others.
    QCOMPARE(bed.google.calendar().writes().last().sendUpdates, sendUpdates);
    // Selected again as reloaded; no undo step, no notice.
    QCOMPARE(model.selected()->event()->meetingURL, QUrl(newURL));
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());
}

// An edit that stays in the shown week sends two patches, the update and then the meeting. Moved
// by 7 days, the Wednesday event leaves that week, and only the update is sent.
void MeetingsInEventsTest::editedEventGetsItsMeetingAfterTheUpdate_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("patchCount");
    QTest::newRow("still in the week") << 0 << 2;
    QTest::newRow("moved out of the week") << 7 << 1;
}

void MeetingsInEventsTest::editedEventGetsItsMeetingAfterTheUpdate()
{
    QFETCH(int, days);
    QFETCH(int, patchCount);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    EventDraft draft(event);
    draft.addZoom = true;
    draft.start = draft.start.addDays(days);
    draft.end = draft.end.addDays(days);

    test::await(model.save(draft));
    bed.settle();
    const QList<QJsonObject> sent = patches(bed, event);
    QCOMPARE(sent.size(), patchCount);
    // The meeting accounts for every patch after the first: 2 - 1 = 1 meeting for the event still
    // in the week, 1 - 1 = 0 for the one moved out, so no meeting is made that would end up in no
    // event.
    QCOMPARE(zoom.requests.size(), patchCount - 1);
    // One step in both rows: the edit can be undone, and the patch that adds the meeting puts no
    // step of its own on the stack.
    QCOMPARE(model.undoStack().size(), 1);
    if (days == 0) {
        // The update first, then the meeting, into the event as saved.
        QVERIFY(sent[0].contains(u"start"_s));
        // QJsonObject returns its keys sorted, so the expected list has to be in alphabetical
        // order. The second patch must not repeat the title or times the first one already sent.
        QCOMPARE(sent[1].keys(), (QStringList{u"description"_s, u"location"_s}));
        QCOMPARE(model.selected()->event()->meetingURL, QUrl(newURL));
    } else {
        // The moved event is no longer in the week on screen, so it does not stay selected.
        QVERIFY(!model.selected());
    }
}

// Each row gives the place and notes before the reissue, the meeting that comes back, and both
// fields as sent. Link, grouped ID and pass code are replaced where they stand, and the user's own
// lines before and after them must come through unchanged.
void MeetingsInEventsTest::reissueReplacesLinkIdAndPasscode_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<ZoomMeeting>("meeting");
    QTest::addColumn<QString>("sentLocation");
    QTest::addColumn<QString>("sentNotes");

    const ZoomMeeting fresh{99988887777, newURL, u"pass1"_s};
    const QString plain = u"メモ\n\nZoom ミーティングに参加\n"_s + oldURL
        + u"\nミーティング ID：111 2222 3333\nパスコード：old1\n後で"_s;
    QTest::newRow("plain notes") << oldURL << plain << fresh << newURL
                                 << u"メモ\n\nZoom ミーティングに参加\n"_s + newURL
                                        + u"\nミーティング ID：999 8888 7777\nパスコード：pass1\n後で"_s;
    // Without a new pass code the old one's line is emptied but its line break stays:
    // "3333\nパスコード：old1\n後で" becomes "7777\n\n後で". The place was empty here, so the new link is
    // put into it.
    QTest::newRow("no pass code any more")
        << QString() << plain << ZoomMeeting{99988887777, newURL, std::nullopt} << newURL
        << u"メモ\n\nZoom ミーティングに参加\n"_s + newURL + u"\nミーティング ID：999 8888 7777\n\n後で"_s;
    // Characters a pattern replacement would read as references.
    const QString oddURL = u"https://us02web.zoom.us/j/99988887777?pwd=a\\1$0"_s;
    // The literals stand for \1, $0 and \0 in the link and pass code. Taken as references to a
    // match they would be swapped for pieces of the old text, so they must arrive letter for
    // letter. In the place only the link changes, and "会議室 / " before it stays.
    QTest::newRow("backslash and dollar")
        << u"会議室 / "_s + oldURL << plain << ZoomMeeting{99988887777, oddURL, u"p\\0$1&x"_s}
        << u"会議室 / "_s + oddURL
        << u"メモ\n\nZoom ミーティングに参加\n"_s + oddURL
               + u"\nミーティング ID：999 8888 7777\nパスコード：p\\0$1&x\n後で"_s;
    QTest::newRow("HTML notes")
        << u"本社"_s
        << u"<p>メモ</p><br><br>Zoom ミーティングに参加<br>"_s + oldURL
               + u"<br>ミーティング ID：111 2222 3333<br>パスコード：old1<br>よろしく"_s
        << fresh << QString() // a place without the link stays as it is
        << u"<p>メモ</p><br><br>Zoom ミーティングに参加<br>"_s + newURL
               + u"<br>ミーティング ID：999 8888 7777<br>パスコード：pass1<br>よろしく"_s;
    // The new link and pass code from Zoom go into HTML escaped.
    const QString ampURL = u"https://us02web.zoom.us/j/99988887777?pwd=n&uname=x"_s;
    // The same link is written in two ways in one patch: as it is in the place, which is plain
    // text, and with & as &amp; in the notes, which are HTML. The pass code a<b&c likewise becomes
    // a&lt;b&amp;c there.
    QTest::newRow("HTML notes, characters to escape")
        << oldURL
        << u"<p>メモ</p><br>"_s + oldURL + u"<br>ミーティング ID：111 2222 3333<br>パスコード：old1"_s
        << ZoomMeeting{99988887777, ampURL, u"a<b&c"_s} << ampURL
        << u"<p>メモ</p><br>https://us02web.zoom.us/j/99988887777?pwd=n&amp;uname=x"_s
               + u"<br>ミーティング ID：999 8888 7777<br>パスコード：a&lt;b&amp;c"_s;
}

void MeetingsInEventsTest::reissueReplacesLinkIdAndPasscode()
{
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(ZoomMeeting, meeting);
    QFETCH(QString, sentLocation);
    QFETCH(QString, sentNotes);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, location}, {u"description"_s, notes}});
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    // What the double returns for the next meeting, in place of its default one.
    zoom.next = meeting;
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    // The precondition of the test: the old link must be recognised in the event first, from the
    // place or, where that is empty or holds something else, from the notes.
    QCOMPARE(event.meetingURL, QUrl(oldURL));

    test::await(model.reissueZoom(event));
    bed.settle();
    QCOMPARE(zoom.requests.size(), 1);
    const QList<QJsonObject> sent = patches(bed, event);
    // Place and notes travel in one patch, so the event never stands at Google with the new link
    // in one field and the old one in the other.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].value(u"location"_s).toString(), sentLocation);
    QCOMPARE(sent[0].value(u"description"_s).toString(), sentNotes);
    QVERIFY(model.undoStack().isEmpty());
}

// The rule for the place when the event has no meeting link: an empty place, or one that is
// nothing but a URL, takes the new link. A place with other content is refused, which
// ownURLIsNotWrittenOverAPlaceOfTheUsers covers.
void MeetingsInEventsTest::ownMeetingURL_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("no link, no place") << QJsonObject() << QJsonObject{{u"location"_s, newURL}};
    QTest::newRow("no link, a place that is a URL")
        << QJsonObject{{u"location"_s, u"https://meet.example.com/xyz"_s}} << QJsonObject{{u"location"_s, newURL}};
    QTest::newRow("link in the place")
        << QJsonObject{{u"location"_s, u"Zoom: "_s + oldURL}, {u"description"_s, u"memo"_s}}
        << QJsonObject{{u"location"_s, u"Zoom: "_s + newURL}};
    // A pass code line without the heading and ID line is not taken for the old meeting's text, so
    // it stays and only the link is replaced.
    QTest::newRow("link in the notes")
        << QJsonObject{{u"location"_s, u"本社"_s}, {u"description"_s, oldURL + u"\nパスコード：old1"_s}}
        << QJsonObject{{u"description"_s, newURL + u"\nパスコード：old1"_s}};

    // The old meeting's text as written here leaves with it; the user's
    // lines around it stay.
    const QString oldText = u"Zoom ミーティングに参加\n"_s + oldURL + u"\nミーティング ID：111 2222 3333\nパスコード：old1"_s;
    // The four lines of the old text shrink to the new link alone, since a heading, ID and pass
    // code of the old meeting would be wrong beside it. "メモ", the blank line and "後で" keep their
    // places.
    QTest::newRow("the old meeting's text")
        << QJsonObject{{u"location"_s, oldURL}, {u"description"_s, u"メモ\n\n"_s + oldText + u"\n後で"_s}}
        << QJsonObject{{u"location"_s, newURL}, {u"description"_s, u"メモ\n\n"_s + newURL + u"\n後で"_s}};
    // The pass code line is optional when the old text is looked for, and when that text was all
    // the notes held, the link is all that remains.
    QTest::newRow("the old meeting's text without a pass code, alone")
        << QJsonObject{{u"location"_s, u"本社"_s},
                       {u"description"_s, u"Zoom ミーティングに参加\n"_s + oldURL + u"\nミーティング ID：111 2222 3333"_s}}
        << QJsonObject{{u"description"_s, newURL}};
    QString html = oldText;
    html.replace(u"\n"_s, u"<br>"_s);
    QTest::newRow("the old meeting's text in HTML notes")
        << QJsonObject{{u"location"_s, u"本社"_s}, {u"description"_s, u"<b>メモ</b><br><br>"_s + html}}
        << QJsonObject{{u"description"_s, u"<b>メモ</b><br><br>"_s + newURL}};
    // Zoom's own invitation, pasted by the user, is the user's: only the link changes.
    const QString pasted = u"Zoom ミーティングに参加する\n"_s + oldURL + u"\n\nミーティングID: 111 2222 3333\nパスコード: 123456"_s;
    // The heading and the "ミーティングID:" line are spelled differently from the text written by this
    // program, so the block is not recognised as its own and is left standing around the new link.
    QTest::newRow("Zoom's own invitation")
        << QJsonObject{{u"location"_s, u"本社"_s}, {u"description"_s, pasted}}
        << QJsonObject{{u"description"_s, QString(pasted).replace(oldURL, newURL)}};
}

void MeetingsInEventsTest::ownMeetingURL()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QJsonObject, body);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), extra);
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    bed.google.clearRequests();

    // No meetings service is set in this test: the link is supplied by the caller, so replacing it
    // must work without one.
    test::await(model.replaceMeetingURL(event, newURL, std::nullopt));
    bed.settle();
    // Sent, and the week is loaded again.
    QCOMPARE(patches(bed, event), QList<QJsonObject>{body});
    // One reload asks for the week twice, once for each of the bed's two calendars.
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 2);
    QCOMPARE(model.selected()->event()->id, event.id);
}

void MeetingsInEventsTest::ownURLIsNotWrittenOverAPlaceOfTheUsers()
{
    // No meeting link, and a place that holds something else: the URL is
    // not put in, and the user is told why; nothing is sent.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, u"本社 3F"_s}});
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    bed.google.clearRequests();
    // The refusal is thrown to the caller as WriteRefused before any request is made, which the
    // empty log below confirms.
    const auto refused = test::awaitError<WriteRefused>(model.replaceMeetingURL(event, newURL, std::nullopt));
    QVERIFY(refused);
    QCOMPARE(refused->message(), u"場所にほかの内容が入っているため、URL を入れませんでした。"
                                 "場所を空にするか、そこに URL だけを入れてから、もう一度入れてください。"_s);
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"本社 3F"_s);
}

// Three cases on one model, in this order: a service never set, one set and then destroyed, and
// one that fails. In each of them the caller gets a ZoomError and Google is sent nothing.
void MeetingsInEventsTest::nothingWithoutMeetingsModel()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    bed.google.clearRequests();
    // Not done, and said so: the caller shows the problem.
    const QString notConfigured =
        u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s;
    auto added = test::awaitError<ZoomError>(model.addZoom(event));
    QVERIFY(added);
    QCOMPARE(added->message(), notConfigured);
    auto reissued = test::awaitError<ZoomError>(model.reissueZoom(event));
    QVERIFY(reissued);
    QCOMPARE(reissued->message(), notConfigured);
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());

    // A meetings model that goes away is let go of too.
    auto zoom = std::make_unique<TestMeetings>();
    model.setZoom(zoom.get());
    // The model does not own the service it was given and must notice that it is gone, or
    // addZoom() would call into a destroyed object. Tests that declare their double after the bed
    // lean on this too, as the double is then destroyed while the model still exists.
    zoom.reset();
    QVERIFY(test::awaitError<ZoomError>(model.addZoom(event)));
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());

    // A failed meeting is thrown on, and nothing is written.
    TestMeetings failing;
    failing.failure = ZoomError::http(500, u"oops"_s);
    model.setZoom(&failing);
    QVERIFY(test::awaitError<ZoomError>(model.addZoom(event)));
    QVERIFY(test::awaitError<ZoomError>(model.reissueZoom(event)));
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());
}

void MeetingsInEventsTest::reissueEndingInTheNextSessionWritesNothing()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, oldURL}});
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    SlowMeetings zoom(bed.clock);
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);

    // The new meeting comes only after the account was left and joined
    // again: it belongs to the session that asked for it.
    QCoro::Task<> reissue = model.reissueZoom(event);
    // A QCoro task starts running at once, so the reissue is already waiting in SlowMeetings when
    // the account is left. The clock may be advanced only after reconnect(): any earlier, the
    // meeting would not arrive in the next session, which is the case tested here.
    model.disconnect();
    bed.reconnect(browser);
    bed.clock.advance(std::chrono::seconds(1));
    QVERIFY(test::awaitError<Cancelled>(std::move(reissue)));
    bed.settle();
    // The meeting itself was made, as the sleep could not be cancelled. What must not happen is
    // that its link is written into an event of the new session.
    QCOMPARE(zoom.requests.size(), 1);
    QVERIFY(patches(bed, event).isEmpty());
    // The event as read by the new session still carries the old link.
    QCOMPARE(shown(model, u"定例"_s).location.value_or(QString()), oldURL);
}

void MeetingsInEventsTest::meetingWaitingForAnEditEndsWithTheSession_data()
{
    QTest::addColumn<bool>("modelGoes");
    QTest::newRow("signed out") << false;
    QTest::newRow("model gone") << true;
}

// A meeting asked for while an edit of the event is on its way waits for
// it; when the session (or the model) ends meanwhile, nothing is made or
// written.
void MeetingsInEventsTest::meetingWaitingForAnEditEndsWithTheSession()
{
    QFETCH(bool, modelGoes);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"description"_s, u"議題"_s}});
    CalendarModel& model = bed.makeModel();
    TestMeetings zoom;
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);

    // Google receives the edit but its answer is held, which keeps the edit under way until
    // releaseAnswers().
    bed.google.script(eventPath(event), {.method = "PATCH", .hold = true});
    // The edit has to be started before addZoom(), or the meeting would find nothing to wait for.
    // It is detached because awaiting it here would block on the held answer.
    detach(model.sendEdit(event, {{u"description"_s, u"議題 memo"_s}}, false));
    QCoro::Task<> add = model.addZoom(event);
    // Makes sure the edit has reached Google before the session ends. Otherwise it might never be
    // sent, and the single patch expected at the end would be missing.
    QVERIFY(waitUntil([&] { return bed.google.heldAnswers() == 1; }));
    // Once the model is reset, the reference `model` points to nothing, so the lines after this
    // branch use only the bed, the double and the task.
    if (modelGoes)
        bed.model.reset();
    else
        model.disconnect();
    bed.google.releaseAnswers();
    // The held answer is let go first, so the waiting meeting gets its turn and has to see for
    // itself that its session has ended.
    QVERIFY(test::awaitError<Cancelled>(std::move(add)));
    bed.settle();
    QVERIFY(zoom.requests.isEmpty());
    // The one patch is the edit that was already out; the meeting added none.
    QCOMPARE(patches(bed, event).size(), 1);
}

TESSALY_TEST_MAIN(MeetingsInEventsTest)
#include "MeetingsInEventsTest.moc"
