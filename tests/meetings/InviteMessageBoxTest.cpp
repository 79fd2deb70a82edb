// The invitation box of the event detail: the rendered template in its
// editor, the reset and re-render rules, the mail to the other guests (the
// mailto URL as the mail program gets it) and the copy with its notice.

#include "design/PlainToolTip.h"
#include "design/WrapLabel.h"
#include "google/CalendarEvent.h"
#include "meetings/views/InviteMessageBox.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

QDateTime tokyoAt(int hour, int minute)
{
    // Stored as UTC, so 9:05 in Tokyo is held as 00:05. The expected messages read 9:05 again,
    // which means the rendering has to convert to local time and not print the stored hours.
    return QDateTime(QDate(2026, 12, 9), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Asia/Tokyo"))).toUTC();
}

// The address doubles as the name, so help texts that list guests can be written down with
// addresses alone.
EventAttendee invitee(const QString& email, bool self = false)
{
    EventAttendee a;
    a.email = email;
    a.name = email;
    a.isSelf = self;
    return a;
}

const QString zoomURL = u"https://us05web.zoom.us/j/84512345678?pwd=abc"_s;

// Wednesday 2026-12-09, 9:05 to 10:00, with a Zoom meeting, the user and
// two guests.
CalendarEvent meetingEvent()
{
    CalendarEvent e;
    e.id = u"me@example.com/ev1"_s;
    e.title = u"週次定例"_s;
    e.start = tokyoAt(9, 5);
    e.end = tokyoAt(10, 0);
    e.meetingURL = QUrl(zoomURL);
    // The place repeats the meeting's link, and the notes hold it a third time together with the
    // ID and passcode lines that the message quotes.
    e.location = zoomURL;
    e.notes = u"Zoom ミーティングに参加\n"_s + zoomURL + u"\nミーティング ID：845 1234 5678\nパスコード：Zq5678"_s;
    e.attendees = {invitee(u"me@example.com"_s, true), invitee(u"a@example.com"_s), invitee(u"b@example.com"_s)};
    return e;
}

// Written out in full rather than built from the event, so a change to the link, times or codes in
// meetingEvent() has to be repeated here.
const QString rendered = u"お世話になっております。\n「週次定例」のオンラインミーティングのご案内です。\n\n"
                         u"日時：2026年12月9日(水) 9:05〜10:00\n"
                         u"参加URL：https://us05web.zoom.us/j/84512345678?pwd=abc\n"
                         u"ミーティングID：845 1234 5678\n"
                         u"パスコード：Zq5678\n\n"
                         u"当日はこちらからご参加ください。よろしくお願いいたします。"_s;

// A mailto URL read as a mail program reads it: the addresses cut at ",",
// the query at "&", each item at its first "=", then percent-decoded.
struct Mail {
    QStringList to;
    QString subject;
    QString body;
};

// Expects a URL that starts with "mailto:" and has a query. Both cuts come before the decoding, so
// an escaped comma or "&" stays part of its address or text.
Mail read(const QUrl& url)
{
    Mail out;
    const QByteArray encoded = url.toEncoded();
    const QByteArray rest = encoded.mid(QByteArray("mailto:").size());
    const qsizetype question = rest.indexOf('?');
    for (const QByteArray& address : rest.left(question).split(','))
        out.to << QString::fromUtf8(QByteArray::fromPercentEncoding(address));
    for (const QByteArray& item : rest.mid(question + 1).split('&')) {
        const qsizetype eq = item.indexOf('=');
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1)));
        // Items are matched by name, so their order does not matter here, and one with another
        // name is passed over.
        if (item.left(eq) == "subject")
            out.subject = value;
        else if (item.left(eq) == "body")
            out.body = value;
    }
    return out;
}

} // namespace

class InviteMessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. storedTemplateIsUsed() leaves its template in the store, and without
    // this the tests after it would render that one and not the built-in text.
    void init() { UserDefaults::standard().remove(u"inviteTemplate"_s); }

    void showsTheRenderedTemplate();
    void storedTemplateIsUsed();
    void resetPutsTheTemplateBack();
    void newMeetingLinkRendersAgain();
    void untouchedTextFollowsTheEvent();
    void mailButtonOnlyWithOtherGuests_data();
    void mailButtonOnlyWithOtherGuests();
    void mailKeepsEverythingWhole_data();
    void mailKeepsEverythingWhole();
    void copyPutsTheTextOnTheClipboard();
};

void InviteMessageBoxTest::showsTheRenderedTemplate()
{
    InviteMessageBox box(meetingEvent());
    box.show();
    QCOMPARE(box.heading()->text(), u"参加者に送るメッセージ"_s);
    QCOMPARE(box.editor()->toPlainText(), rendered);
    // A lower bound and not an exact height, as the real one may vary with font and style.
    QVERIFY(box.editor()->height() >= 120);
    QCOMPARE(box.copyButton()->text(), u"コピー"_s);
    QCOMPARE(box.mailButton()->text(), u"メールを作る"_s);
    QCOMPARE(box.resetButton()->text(), u"テンプレートに戻す"_s);
}

void InviteMessageBoxTest::storedTemplateIsUsed()
{
    // Stored before the box is built, so that its first rendering already finds it.
    UserDefaults::standard().setValue(u"inviteTemplate"_s, u"{題名}\n{URL}\n{パスコード}\nでは"_s);
    CalendarEvent e = meetingEvent();
    // These notes hold no passcode, so the passcode line drops out whole and the four lines of the
    // template give three. The link still appears because it comes from the meeting URL, not from
    // the notes.
    e.notes = u"メモ"_s;
    InviteMessageBox box(e);
    QCOMPARE(box.text(), u"週次定例\n"_s + zoomURL + u"\nでは"_s);
}

void InviteMessageBoxTest::resetPutsTheTemplateBack()
{
    InviteMessageBox box(meetingEvent());
    box.show();
    // Replacing the text through the editor stands in for typing: the box has to take it as the
    // user's own words.
    box.editor()->setPlainText(u"自分で書いた文"_s);
    QCOMPARE(box.text(), u"自分で書いた文"_s);
    QTest::mouseClick(box.resetButton(), Qt::LeftButton);
    // The reset gives the message for the event, not an empty editor or the raw template with its
    // placeholders.
    QCOMPARE(box.text(), rendered);
}

void InviteMessageBoxTest::newMeetingLinkRendersAgain()
{
    // The box is built from this event and later handed changed copies through setEvent(). What
    // decides over typed text is whether the meeting link differs, not whether anything in the
    // event does.
    CalendarEvent e = meetingEvent();
    InviteMessageBox box(e);
    box.show();
    box.editor()->setPlainText(u"書きかけ"_s);

    // The same link (a newer version of the event): the edits stay.
    e.title = u"週次定例（改）"_s;
    box.setEvent(e);
    QCOMPARE(box.text(), u"書きかけ"_s);

    // A new meeting: the edits give way to the new message.
    const QString newURL = u"https://us05web.zoom.us/j/99988887777?pwd=new"_s;
    // Only the link and the notes change; the place still holds the old link. The new ID and
    // passcode must therefore come from the lines that belong to the new one.
    e.meetingURL = QUrl(newURL);
    e.notes = u"Zoom ミーティングに参加\n"_s + newURL + u"\nミーティング ID：999 8888 7777\nパスコード：pass1"_s;
    box.setEvent(e);
    QVERIFY(box.text().contains(u"参加URL："_s + newURL + u"\n"_s));
    QVERIFY(box.text().contains(u"ミーティングID：999 8888 7777\n"_s));
    QVERIFY(box.text().contains(u"パスコード：pass1\n"_s));
    // The new title arrived with the earlier update, while the edits were being kept. It shows up
    // now because the whole message is rendered from the current event.
    QVERIFY(box.text().startsWith(u"お世話になっております。\n「週次定例（改）」"_s));
}

void InviteMessageBoxTest::untouchedTextFollowsTheEvent()
{
    CalendarEvent e = meetingEvent();
    InviteMessageBox box(e);
    box.show();
    QCOMPARE(box.text(), rendered);

    // Moved an hour later and renamed elsewhere: the text nobody touched
    // is the invitation for the event as it is now.
    e.title = u"週次定例（改）"_s;
    // Both ends move by 3600 seconds, from 9:05–10:00 to 10:05–11:00, and the link stays the same.
    // Here it is the untouched text that permits the new rendering.
    e.start = e.start.addSecs(3600);
    e.end = e.end.addSecs(3600);
    box.setEvent(e);
    QVERIFY(box.text() != rendered);
    QVERIFY(box.text().startsWith(u"お世話になっております。\n「週次定例（改）」"_s));
    QVERIFY(box.text().contains(u"日時：2026年12月9日(水) 10:05〜11:00\n"_s));

    // Once the user writes in it, a newer version leaves the text alone.
    box.editor()->setPlainText(u"書きかけ"_s);
    // The same kind of change as before, an hour's shift with the same link; the only difference
    // is that the text has been edited.
    e.start = e.start.addSecs(3600);
    e.end = e.end.addSecs(3600);
    box.setEvent(e);
    QCOMPARE(box.text(), u"書きかけ"_s);
}

void InviteMessageBoxTest::mailButtonOnlyWithOtherGuests_data()
{
    QTest::addColumn<QList<EventAttendee>>("attendees");
    // An empty help text doubles as the expectation that the button is hidden.
    QTest::addColumn<QString>("help");
    QTest::newRow("no guests") << QList<EventAttendee>{} << QString();
    QTest::newRow("only the user") << QList<EventAttendee>{invitee(u"me@example.com"_s, true)} << QString();
    QTest::newRow("two others") << QList<EventAttendee>{invitee(u"me@example.com"_s, true), invitee(u"a@example.com"_s),
                                                        invitee(u"b@example.com"_s)}
                                << u"参加者（a@example.com、b@example.com）あてのメールを作ります。送るのはメールのアプリで"_s;
}

void InviteMessageBoxTest::mailButtonOnlyWithOtherGuests()
{
    QFETCH(QList<EventAttendee>, attendees);
    QFETCH(QString, help);
    CalendarEvent e = meetingEvent();
    e.attendees = attendees;
    InviteMessageBox box(e);
    box.show();
    // isVisible() is true only when the parents are shown as well, so without show() on the box
    // the row with two guests would fail.
    QCOMPARE(box.mailButton()->isVisible(), !help.isEmpty());
    // The tooltip is set through PlainToolTip, so the expected text takes the same way before the
    // two are compared.
    if (!help.isEmpty())
        QCOMPARE(box.mailButton()->toolTip(), PlainToolTip::of(help));
}

void InviteMessageBoxTest::mailKeepsEverythingWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("typed");
    QTest::newRow("spaces and ampersand") << u"R&D 定例"_s << u"a@example.com"_s << u"a=1&b=2"_s;
    QTest::newRow("plus") << u"A+B"_s << u"ann+news@example.com"_s << u"1+1=2"_s;
    QTest::newRow("hash and question mark") << u"#3 どう?"_s << u"q?x#y@example.com"_s << u"#tag ?"_s;
    // The quoted comma belongs to the first address; the test adds a second guest, so a separating
    // comma stands beside it.
    QTest::newRow("comma") << u"東京, 大阪"_s << u"\"a,b\"@example.com"_s << u"1,2"_s;
}

void InviteMessageBoxTest::mailKeepsEverythingWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, typed);
    // Has to be in place before the click, as the mail button opens its URL at once.
    OpenedUrls opened;
    CalendarEvent e = meetingEvent();
    e.title = title;
    e.attendees = {invitee(u"me@example.com"_s, true), invitee(address), invitee(u"c@example.com"_s)};
    InviteMessageBox box(e);
    box.show();
    box.editor()->setPlainText(typed + u"\n二行目"_s);
    // The title comes from the event and the body from the editor, so this click shows that the
    // mail carries the text as edited and not a fresh rendering.
    QTest::mouseClick(box.mailButton(), Qt::LeftButton);

    // Exactly one URL: both guests share a single mail.
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(opened.urls[0].scheme(), u"mailto"_s);
    const Mail mail = read(opened.urls[0]);
    // The user's own address, first in the attendee list, is missing here on purpose.
    QCOMPARE(mail.to, (QStringList{address, u"c@example.com"_s}));
    QCOMPARE(mail.subject, u"【ご案内】"_s + title);
    // Line breaks travel as CR LF, as mail has them.
    QCOMPARE(mail.body, typed + u"\r\n二行目"_s);
}

void InviteMessageBoxTest::copyPutsTheTextOnTheClipboard()
{
    InviteMessageBox box(meetingEvent());
    box.show();
    // "&" and "<b>" would be altered if the text passed through HTML on its way to the clipboard.
    box.editor()->setPlainText(u"コピーする文 & <b>"_s);
    QTest::mouseClick(box.copyButton(), Qt::LeftButton);
    QCOMPARE(Pasteboard::text(), u"コピーする文 & <b>"_s);
    QCOMPARE(box.copyButton()->text(), u"コピーしました"_s);
    // Together with the timed check below this frames the change: the notice must still stand
    // after 1.5 seconds and be gone within another 1.5, so by about 3 seconds after the click.
    QTest::qWait(1500);
    QCOMPARE(box.copyButton()->text(), u"コピーしました"_s);
    // Two seconds after the copy the button reads "コピー" again.
    QTRY_COMPARE_WITH_TIMEOUT(box.copyButton()->text(), u"コピー"_s, 1500);
}

TESSALY_TEST_MAIN(InviteMessageBoxTest)
#include "InviteMessageBoxTest.moc"
