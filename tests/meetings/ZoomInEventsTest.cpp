// The calendar model with the real Zoom model, against the fake Google and
// the fake Zoom: a meeting made for an event ends up in the event at Google.

#include "fakes/FakeBrowser.h"
#include "fakes/FakeZoom.h"
#include "meetings/ZoomError.h"
#include "meetings/ZoomModel.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The fake Zoom beside the bed's fake Google, with the Zoom client id added
// to the bed's configuration.
struct ZoomBeside {
    FakeZoom zoom;
    FakeBrowser browser;

    // Has to run after the test bed exists, since it extends the bed's configuration, and before
    // the ZoomModel is created. A failed QVERIFY returns only from this constructor, not from the
    // test.
    explicit ZoomBeside(bool signedIn)
    {
        QVERIFY(zoom.listen());
        zoom.exportEnvironment();
        // Starts from the current entries, so that setting the new object does not lose the ones
        // the bed has put there.
        QJsonObject info = AppInfo::all();
        info.insert(u"TessalyZoomClientID"_s, zoom.oauth().clientID());
        AppInfo::setForTesting(info);
        // The token comes from the fake itself, so the model can get an access token without the
        // browser.
        if (signedIn)
            Keychain::write(u"zoom-refresh-token"_s, zoom.oauth().issueRefreshToken());
    }
};

} // namespace

// Each test builds the same chain: the bed with the fake Google, the fake Zoom beside it, then a
// ZoomModel that is handed to the calendar model with setZoom(). The calendar model asks Zoom for
// a meeting and writes its link and text into the event. After bed.settle() the tests read the
// event back from the fake Google instead of trusting the local copy.
class ZoomInEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addZoomPutsTheMeetingIntoTheEvent_data();
    void addZoomPutsTheMeetingIntoTheEvent();
    void newEventWithAMeeting();
    void meetingTextInHtmlNotesIsEscaped();
    void lostZoomSignInWritesNothing();
};

void ZoomInEventsTest::addZoomPutsTheMeetingIntoTheEvent_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed in to Zoom") << true;
    // No token is stored, so addZoom() has to complete a sign-in before it can make the meeting.
    QTest::newRow("signed in through the browser on the way") << false;
}

void ZoomInEventsTest::addZoomPutsTheMeetingIntoTheEvent()
{
    QFETCH(bool, signedIn);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"description"_s, u"議題：予算"_s}});
    CalendarModel& model = bed.makeModel();
    ZoomBeside side(signedIn);
    ZoomModel zoom(bed.clock, 0);
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    // The event is selected so that the end of the test can check that the selection shows the new
    // link too.
    model.setSelected(Selected(event));

    auto task = model.addZoom(event);
    if (!signedIn) {
        // The task is held up here until the browser returns; awaiting it first would never get
        // past this point.
        QVERIFY(side.browser.waitForOpened());
        QCOMPARE(zoom.phase(), ZoomModel::Phase::SigningIn);
        test::await(side.browser.approve());
    }
    test::await(std::move(task));
    bed.settle();

    // Exactly one meeting, also when a sign-in came in between.
    QCOMPARE(side.zoom.meetings().size(), 1);
    const FakeZoom::Meeting made = side.zoom.meetings().first();
    QCOMPARE(made.topic, u"定例"_s);
    // From 10:00 to 11:00 is 60 minutes.
    QCOMPARE(made.duration, 60);
    QCOMPARE(made.start, at(wednesday, 10).toUTC());

    const QJsonObject atGoogle = stored(bed, event);
    // The event had no location, so the join link goes there.
    QCOMPARE(atGoogle.value(u"location"_s).toString(), made.joinUrl);
    // The existing notes stay in front, separated from the meeting text by an empty line.
    QCOMPARE(atGoogle.value(u"description"_s).toString(),
             u"議題：予算\n\nZoom ミーティングに参加\n"_s + made.joinUrl + u"\nミーティング ID："_s
                 + ZoomMeeting::spaced(made.id) + u"\nパスコード："_s + made.password);
    QCOMPARE(model.selected()->event()->meetingURL, QUrl(made.joinUrl));
    QCOMPARE(zoom.phase(), ZoomModel::Phase::Ready);
}

void ZoomInEventsTest::newEventWithAMeeting()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    ZoomBeside side(true);
    // Without a passcode the meeting text has to end after the meeting ID.
    side.zoom.setPasscodes(false);
    ZoomModel zoom(bed.clock, 0);
    model.setZoom(&zoom);
    model.newEvent(at(wednesday, 15), at(wednesday, 15, 10));
    // newEvent() only opens a draft. The title and the wish for a meeting are set on a copy, which
    // save() then takes.
    EventDraft draft = *model.draft();
    draft.title = u"顧客打ち合わせ"_s;
    draft.addZoom = true;
    test::await(model.save(draft));
    bed.settle();

    // value(0) gives a default meeting when none was made, so the comparison fails instead of
    // reading past the end of an empty list.
    const FakeZoom::Meeting made = side.zoom.meetings().value(0);
    // The event runs from 15:00 to 15:10, but the meeting is booked for 15 minutes and not for 10.
    QCOMPARE(made.duration, 15);
    const QList<QJsonObject> events = bed.google.calendar().events(ModelTestBed::Primary);
    const auto it = std::find_if(events.cbegin(), events.cend(), [](const QJsonObject& e) {
        return e.value(u"summary"_s).toString() == u"顧客打ち合わせ"_s;
    });
    QVERIFY(it != events.cend());
    QCOMPARE(it->value(u"location"_s).toString(), made.joinUrl);
    // There were no notes, so the text starts right away, without the empty line used after
    // existing notes.
    QCOMPARE(it->value(u"description"_s).toString(), u"Zoom ミーティングに参加\n"_s + made.joinUrl
                                                          + u"\nミーティング ID："_s + ZoomMeeting::spaced(made.id));
    QCOMPARE(shown(model, u"顧客打ち合わせ"_s).meetingURL, QUrl(made.joinUrl));
}

void ZoomInEventsTest::meetingTextInHtmlNotesIsEscaped()
{
    ModelTestBed bed;
    // The tag makes these notes HTML, and the location is already taken; both change how the
    // meeting is written.
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"description"_s, u"<b>memo</b>"_s}, {u"location"_s, u"本社"_s}});
    CalendarModel& model = bed.makeModel();
    ZoomBeside side(true);
    // Zoom's link and passcode hold characters that mean something in HTML.
    side.zoom.script(FakeZoom::MeetingsPath,
                     {.status = 201,
                      .body = R"({"id":85746065432,"join_url":"https://us05web.zoom.us/j/85746065432?pwd=x&uname=a","password":"a<b&c"})"_ba});
    ZoomModel zoom(bed.clock, 0);
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    test::await(model.addZoom(event));
    bed.settle();
    // The user's own markup stays as it is, line breaks become <br>, and only the inserted text is
    // escaped: & turns into &amp; and < into &lt;.
    QCOMPARE(stored(bed, event).value(u"description"_s).toString(),
             u"<b>memo</b><br><br>Zoom ミーティングに参加<br>"
             u"https://us05web.zoom.us/j/85746065432?pwd=x&amp;uname=a<br>"
             u"ミーティング ID：857 4606 5432<br>パスコード：a&lt;b&amp;c"_s);
    // A location that is already filled in is kept; the link then stands only in the notes.
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"本社"_s);
}

void ZoomInEventsTest::lostZoomSignInWritesNothing()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    ZoomBeside side(true);
    // Only the meetings endpoint refuses. The stored refresh token is one that the fake has
    // issued.
    side.zoom.script(FakeZoom::MeetingsPath, {.status = 401});
    ZoomModel zoom(bed.clock, 0);
    model.setZoom(&zoom);
    const CalendarEvent event = shown(model, u"定例"_s);
    // Drops the requests made while loading, so that patches() sees only what addZoom() causes.
    bed.google.clearRequests();
    const auto error = test::awaitError<ZoomError>(model.addZoom(event));
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    bed.settle();
    // The meeting comes first and the event second, so a failure at Zoom leaves the event at
    // Google unchanged.
    QVERIFY(patches(bed, event).isEmpty());
    QCOMPARE(zoom.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!Keychain::read(u"zoom-refresh-token"_s));
    // The Google sign-in is untouched.
    QVERIFY(Keychain::read(u"google-refresh-token"_s));
}

TESSALY_TEST_MAIN(ZoomInEventsTest)
#include "ZoomInEventsTest.moc"
