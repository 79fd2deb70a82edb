// The invitation message: the template in use, the values of its
// placeholders for an event, and the rendering with dropped lines.

#include "google/CalendarEvent.h"
#include "meetings/InviteTemplate.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QTimeZone>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;


namespace {

QDateTime tokyoOn(int day, int hour, int minute)
{
    // Held as UTC: 9:05 on the 9th is 00:05 that day, while 0:30 on the 10th is 15:30 on the 9th.
    // The expected texts show Tokyo's date and hour, so the conversion back is under test too.
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Asia/Tokyo"))).toUTC();
}

// A timed event on Wednesday 2026-12-09 from 9:05 to 10:00 with a meeting.
CalendarEvent templateEvent()
{
    CalendarEvent e;
    e.id = u"me@example.com/ev1"_s;
    e.title = u"週次定例"_s;
    e.start = tokyoOn(9, 9, 5);
    e.end = tokyoOn(9, 10, 0);
    e.meetingURL = QUrl(u"https://us05web.zoom.us/j/84512345678?pwd=abc"_s);
    // The link stands in the place, in the notes and as the meeting URL. Tests that take one of
    // them away can tell which source a value comes from.
    e.location = u"https://us05web.zoom.us/j/84512345678?pwd=abc"_s;
    e.notes = u"Zoom ミーティングに参加\nhttps://us05web.zoom.us/j/84512345678?pwd=abc\n"
              u"ミーティング ID：845 1234 5678\nパスコード：Zq5678"_s;
    return e;
}

} // namespace

class InviteTemplateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void templateInUse_data();
    void templateInUse();
    void when_data();
    void when();
    void meetingIDAndPasscode_data();
    void meetingIDAndPasscode();
    void idAndPasscodeOfTheShownMeeting_data();
    void idAndPasscodeOfTheShownMeeting();
    void renderTheDefault_data();
    void renderTheDefault();
    void render_data();
    void render();
};

void InviteTemplateTest::templateInUse_data()
{
    // The optional separates a missing key from a stored blank text. Both must lead to the
    // built-in template, but by different conditions.
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("nothing stored") << std::optional<QString>() << true;
    QTest::newRow("blank") << std::optional<QString>(u" \n\t\n"_s) << true;
    // One line with a placeholder counts as the user's own template, and its surrounding blank
    // lines have to come back untrimmed.
    QTest::newRow("own, with blank lines around") << std::optional<QString>(u"\n\n{題名}\n\n"_s) << false;
}

void InviteTemplateTest::templateInUse()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, builtIn);
    UserDefaults& defaults = UserDefaults::standard();
    // Each row puts the key into a known state, since the store keeps its contents from one row to
    // the next.
    if (stored)
        defaults.setValue(u"inviteTemplate"_s, *stored);
    else
        defaults.remove(u"inviteTemplate"_s);
    const QString used = InviteTemplate::current(defaults);
    if (builtIn) {
        // Nine lines, 316 bytes of UTF-8, no line break at the end.
        QCOMPARE(used.split(u'\n').size(), 9);
        // The line count misses a changed word and the prefix check covers only the beginning; the
        // byte count also notices a change of length further down.
        QCOMPARE(used.toUtf8().size(), 316);
        QVERIFY(used.startsWith(u"お世話になっております。\n「{題名}」のオンラインミーティングのご案内です。\n\n日時：{日時}\n"_s));
    } else {
        QCOMPARE(used, *stored);
    }
    // Keeps this row's template from reaching the tests that follow.
    defaults.remove(u"inviteTemplate"_s);
}

void InviteTemplateTest::when_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("text");
    // Hours have no leading zero, minutes do: 9:05, not 09:05 or 9:5.
    QTest::newRow("timed") << tokyoOn(9, 9, 5) << tokyoOn(9, 10, 0) << false << u"2026年12月9日(水) 9:05〜10:00"_s;
    // The end is 0:30 on the 10th, yet only its time is printed, after the date of the start.
    QTest::newRow("past midnight: the end's day is not shown")
        << tokyoOn(9, 23, 30) << tokyoOn(10, 0, 30) << false << u"2026年12月9日(水) 23:30〜0:30"_s;
    // The end is midnight of the following day, exclusive, so this is one day and its text has
    // neither times nor a second date.
    QTest::newRow("all day") << tokyoOn(12, 0, 0) << tokyoOn(13, 0, 0) << true << u"2026年12月12日(土)"_s;
}

void InviteTemplateTest::when()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, text);
    CalendarEvent e;
    e.start = start;
    e.end = end;
    e.isAllDay = allDay;
    QCOMPARE(InviteTemplate::when(e), text);
}

void InviteTemplateTest::meetingIDAndPasscode_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("passcode");
    // The notes are optional; value() relies on templateEvent() having set them.
    QTest::newRow("meeting text in the notes") << QString() << templateEvent().notes.value() << u"845 1234 5678"_s
                                               << u"Zq5678"_s;
    // The label counts with or without the space before "ID", and with a full-width or an ASCII
    // colon.
    QTest::newRow("no space, ASCII colon") << QString() << u"ミーティングID:123456789\nパスコード:abc"_s
                                           << u"123456789"_s << u"abc"_s;
    // Spaces inside the number stay, those around it go: " 987 654 3210 " becomes "987 654 3210".
    QTest::newRow("digits on the next line") << QString() << u"ミーティング ID：\n 987 654 3210 \n"_s
                                             << u"987 654 3210"_s << QString();
    // Leading spaces are skipped and the value ends at the next one, so "secret  rest" gives
    // "secret".
    QTest::newRow("passcode takes the first word") << QString() << u"パスコード：   secret  rest"_s << QString()
                                                   << u"secret"_s;
    // Both values share one line. The ID has to stop before the passcode label, without the space
    // between them.
    QTest::newRow("in the place") << u"会議室 ミーティング ID：111 222 333 パスコード：p1"_s << QString()
                                  << u"111 222 333"_s << u"p1"_s;
    // The place is read before the notes, so its 111 wins over 222.
    QTest::newRow("first of two") << u"ミーティング ID：111"_s << u"ミーティング ID：222"_s << u"111"_s << QString();
    QTest::newRow("nothing") << u"本社 5F"_s << u"持ち物：資料"_s << QString() << QString();
}

void InviteTemplateTest::meetingIDAndPasscode()
{
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(QString, id);
    QFETCH(QString, passcode);
    CalendarEvent e;
    // The fields are optional and stay unset for an empty column, so these rows cover a missing
    // text. No meeting URL is set either, which leaves no link by which to choose among the lines.
    if (!location.isEmpty())
        e.location = location;
    if (!notes.isEmpty())
        e.notes = notes;
    QCOMPARE(InviteTemplate::meetingID(e), id);
    QCOMPARE(InviteTemplate::passcode(e), passcode);
}

void InviteTemplateTest::idAndPasscodeOfTheShownMeeting_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("passcode");

    // The digits in each Zoom path are those of its ID line without the spaces, 84512345679 and
    // 845 1234 5679, so a line can be matched to its link. The two meetings differ in ID and
    // passcode, which makes a mix-up show.
    const QString oldZoom = u"https://us05web.zoom.us/j/84512345679?pwd=old"_s;
    const QString newZoom = u"https://us05web.zoom.us/j/84512345681?pwd=new"_s;
    const QString oldLines = u"ミーティング ID：845 1234 5679\nパスコード：Zq5679"_s;
    const QString newText = u"Zoom ミーティングに参加\n"_s + newZoom
        + u"\nミーティング ID：845 1234 5681\nパスコード：Zq5681"_s;
    // Taking the first match would give 845 1234 5679: the older meeting comes first in the notes,
    // and its link is in the place as well. Only the lines that go with the shown link may be
    // used.
    QTest::newRow("an older meeting's lines before the shown one")
        << newZoom << u"https://meet.example.com/xyz"_s
        << u"議題\n\nhttps://meet.example.com/xyz\n"_s + oldLines + u"\n\n"_s + newText << u"845 1234 5681"_s
        << u"Zq5681"_s;
    // The link is found in the place first, where no lines follow it; the search has to go on to
    // its second appearance in the notes.
    QTest::newRow("the link in the place and in the notes")
        << newZoom << newZoom << u"議題\n\n"_s + newText << u"845 1234 5681"_s << u"Zq5681"_s;
    // The dial-in line ends with the same eleven digits, but the ID must come from the labelled
    // line, with its spaces.
    QTest::newRow("Zoom's own invitation pasted")
        << newZoom << QString()
        << u"Zoom ミーティングに参加する\n"_s + newZoom + u"\n\nミーティングID: 845 1234 5681\nパスコード: 550011\n"
                                                          u"ワンタップモバイル機器\n+81524564439,,84512345681#"_s
        << u"845 1234 5681"_s << u"550011"_s;
    // The lines stand right after the link, but 845 1234 5679 does not agree with the 84512345681
    // in it. Then the passcode is refused along with the ID.
    QTest::newRow("a Zoom link followed by another meeting's lines")
        << newZoom << QString() << newZoom + u"\n"_s + oldLines << QString() << QString();
    // Here nearness would mislead: the right lines stand before the link and after an older
    // meeting's. The matching digits settle it.
    QTest::newRow("the meeting's own ID before its link")
        << newZoom << QString()
        << oldLines + u"\n\nミーティング ID：845 1234 5681\nパスコード：Zq5681\n"_s + newZoom << u"845 1234 5681"_s
        << u"Zq5681"_s;
    // The shown link does not occur in the notes at all, and the lines there belong to another
    // meeting, so both values stay empty.
    QTest::newRow("a link without lines of its own")
        << u"https://meet.google.com/abc-defg-hij"_s << QString() << oldZoom + u"\n"_s + oldLines << QString()
        << QString();
    // This link has no number to compare, so position decides: the lines that follow it are its
    // own, and those after the next link are not.
    QTest::newRow("a link with lines, not Zoom")
        << u"https://meet.example.com/xyz"_s << QString()
        << u"https://meet.example.com/xyz\nミーティング ID：123 456 789\nパスコード：abc\n\n"_s + newText
        << u"123 456 789"_s << u"abc"_s;
}

void InviteTemplateTest::idAndPasscodeOfTheShownMeeting()
{
    QFETCH(QString, url);
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(QString, id);
    QFETCH(QString, passcode);
    // The link, place and notes are all replaced below; the template event only supplies the title
    // and times.
    CalendarEvent e = templateEvent();
    e.meetingURL = QUrl(url);
    // An empty column means that the event has no place, as opposed to a place with empty text.
    e.location = location.isEmpty() ? std::nullopt : std::optional<QString>(location);
    e.notes = notes;
    QCOMPARE(InviteTemplate::meetingID(e), id);
    QCOMPARE(InviteTemplate::passcode(e), passcode);
    // The invitation pairs the link with that meeting's lines, or none.
    const QString message = InviteTemplate::render(e, u"{URL}\n{ミーティングID}\n{パスコード}"_s);
    // The URL line is there in every row, while a line whose value is empty disappears without
    // leaving a blank one. With neither ID nor passcode the message is the bare link, with no line
    // break after it.
    QStringList expected{url};
    if (!id.isEmpty())
        expected.append(id);
    if (!passcode.isEmpty())
        expected.append(passcode);
    QCOMPARE(message, expected.join(u'\n'));
}

void InviteTemplateTest::renderTheDefault_data()
{
    QTest::addColumn<bool>("url");
    QTest::addColumn<bool>("passcode");
    QTest::addColumn<QString>("message");
    // Each piece brings its own line break, so leaving one out removes exactly one line. The tail
    // opens with a break, which makes the blank line before the closing sentence.
    const QString head = u"お世話になっております。\n「週次定例」のオンラインミーティングのご案内です。\n\n"
                         u"日時：2026年12月9日(水) 9:05〜10:00\n"_s;
    const QString url = u"参加URL：https://us05web.zoom.us/j/84512345678?pwd=abc\n"_s;
    const QString id = u"ミーティングID：845 1234 5678\n"_s;
    const QString pass = u"パスコード：Zq5678\n"_s;
    const QString tail = u"\n当日はこちらからご参加ください。よろしくお願いいたします。"_s;
    QTest::newRow("everything") << true << true << head + url + id + pass + tail;
    // ID and passcode are still expected: with no link shown there is nothing for the lines in the
    // notes to contradict.
    QTest::newRow("no meeting link") << false << true << head + id + pass + tail;
    QTest::newRow("no passcode") << true << false << head + url + id + tail;
    QTest::newRow("neither: seven lines") << false << false << head + id + tail;
}

void InviteTemplateTest::renderTheDefault()
{
    QFETCH(bool, url);
    QFETCH(bool, passcode);
    QFETCH(QString, message);
    CalendarEvent e = templateEvent();
    if (!url) {
        // The place and the notes still contain the link, so the missing URL line shows that {URL}
        // is filled from the meeting URL alone.
        e.meetingURL.reset();
    }
    // Cuts at the line break before the passcode. It is the last line of the notes, so link and ID
    // remain.
    if (!passcode)
        e.notes = e.notes->left(e.notes->indexOf(u"\nパスコード"_s));
    const QString rendered = InviteTemplate::render(e, InviteTemplate::defaultText());
    QCOMPARE(rendered, message);
    // Nine lines less the URL and the passcode; the two blank lines of the template are counted
    // and have to survive.
    if (!url && !passcode)
        QCOMPARE(rendered.split(u'\n').size(), 7);
}

void InviteTemplateTest::render_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("message");
    // One empty value is enough to drop the line, even though the title beside it has one. Its
    // line break goes too, so the result does not begin with a blank line.
    QTest::newRow("two placeholders, one empty: the line goes")
        << u"定例"_s << u"{題名} {パスコード}\n残る"_s << u"残る"_s;
    QTest::newRow("a placeholder twice") << u"定例"_s << u"{題名}/{題名}"_s << u"定例/定例"_s;
    // An unknown name is ordinary text and not an empty value, so it neither vanishes nor takes
    // its line along, and {URL} next to it is still filled.
    QTest::newRow("misspelt placeholder stays") << u"定例"_s << u"{題目} {URL}"_s
                                                << u"{題目} https://us05web.zoom.us/j/1"_s;
    // Lines are divided at the line feed only. The CR stays at the end of its line, and the blank
    // line and the final break come through unchanged.
    QTest::newRow("empty lines and CR are kept") << u"定例"_s << u"a\r\n\n{題名}\r\n"_s << u"a\r\n\n定例\r\n"_s;
    // Inserted values are not searched again. Replacing one placeholder after another over the
    // whole text would fill the title's {URL} and then drop the line for its empty passcode.
    QTest::newRow("a title that reads like a placeholder stays so")
        << u"{URL} と {パスコード}"_s << u"{題名}"_s << u"{URL} と {パスコード}"_s;
    // When nothing is left the result is an empty text, without a stray line break.
    QTest::newRow("only dropped lines") << u"定例"_s << u"{ミーティングID}"_s << QString();
}

void InviteTemplateTest::render()
{
    QFETCH(QString, title);
    QFETCH(QString, templateText);
    QFETCH(QString, message);
    CalendarEvent e;
    e.title = title;
    e.start = tokyoOn(9, 9, 5);
    e.end = tokyoOn(9, 10, 0);
    // Neither place nor notes are set, so {ミーティングID} and {パスコード} are empty in these rows, which is
    // what the dropped lines depend on.
    e.meetingURL = QUrl(u"https://us05web.zoom.us/j/1"_s);
    QCOMPARE(InviteTemplate::render(e, templateText), message);
}

TESSALY_TEST_MAIN(InviteTemplateTest)
#include "InviteTemplateTest.moc"
