// What leaves the application for other programs: the invitation e-mail
// (a mailto URL for the mail program) and the hand-off of a meeting to
// Nurrel, with its fallbacks when Nurrel does not claim its scheme.

#include "google/CalendarEvent.h"
#include "meetings/InviteMail.h"
#include "meetings/MeetingJoin.h"
#include "support/OpenedUrls.h"
#include "support/RecordingDesktop.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Reads a query or a mailto path part as a mail program or Nurrel would:
// percent-decoding only ("+" stays "+").
QString decoded(const QByteArray& part)
{
    // A "+" left bare would pass through here unchanged, so a round trip alone can't reveal it;
    // the tests look for "+" in the encoded bytes separately.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// The query is kept as a list rather than a map, so the order of the items and any duplicates stay
// visible to the comparisons.
struct Split {
    QStringList to;
    QList<QPair<QString, QString>> items;
};

// "scheme:path?query" cut the way RFC 6068 and URL readers cut it: the path
// at ",", the query at "&", each item at its first "=".
Split split(const QByteArray& encoded, const QByteArray& prefix)
{
    Split out;
    const QByteArray rest = encoded.mid(prefix.size());
    const qsizetype question = rest.indexOf('?');
    const QByteArray path = rest.left(question);
    // Splitting an empty array yields one empty piece, so without this check a URL that has no
    // path would report one blank recipient.
    if (!path.isEmpty()) {
        for (const QByteArray& address : path.split(','))
            out.to.append(decoded(address));
    }
    for (const QByteArray& item : rest.mid(question + 1).split('&')) {
        const qsizetype eq = item.indexOf('=');
        // Only the first "=" divides the item, so a later one would stay in the value.
        // "title=R%26D%3D1" becomes "title" and "R&D=1".
        out.items.append({decoded(item.left(eq)), decoded(item.mid(eq + 1))});
    }
    return out;
}

// Name and address get the same text. With self set, the attendee stands for the user, whom the
// invitation leaves out of its recipients.
EventAttendee guest(const QString& email, bool self = false)
{
    EventAttendee a;
    a.email = email;
    a.name = email;
    a.isSelf = self;
    return a;
}

QDateTime tokyo(int hour)
{
    // The zone is named outright, so the instant does not depend on the machine: hour 10 is 01:00
    // UTC on the same day.
    return QDateTime(QDate(2026, 12, 9), QTime(hour, 0), QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
}

} // namespace

class HandOffTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void mailtoKeepsEverythingWhole_data();
    void mailtoKeepsEverythingWhole();
    void mailtoAsWritten();
    void composeOpensTheMailProgram();
    void othersAndHelp();

    void nurrelUrlKeepsTheTitleWhole_data();
    void nurrelUrlKeepsTheTitleWhole();
    void nurrelUrlAsWritten();
    void handOffFallback_data();
    void handOffFallback();
    void desktopEntryClaimingTheScheme();
};

// Qt Test runs this once ahead of the test functions, also when just one of them is selected, so
// desktopEntryClaimingTheScheme() can count on both files.
void HandOffTest::initTestCase()
{
    // Nurrel installed in this test's home, claiming its scheme (written
    // before GIO first reads the desktop entries).
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/applications"_s;
    QVERIFY(QDir().mkpath(apps));
    QFile entry(apps + u"/nurrel.desktop"_s);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // The command is "true", which ignores its argument and exits, so even a real launch of this
    // entry would show nothing.
    entry.write("[Desktop Entry]\nType=Application\nName=Nurrel\nExec=true %u\n"
                "MimeType=x-scheme-handler/nurrel;\nNoDisplay=true\n");
    entry.close();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(config));
    // The MimeType line above only says that the entry can handle the scheme; this list makes it
    // the default handler.
    QFile mimeapps(config + u"/mimeapps.list"_s);
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    // No explicit close is needed here: the QFile destructor flushes and closes the file when the
    // method returns, before the first test.
    mimeapps.write("[Default Applications]\nx-scheme-handler/nurrel=nurrel.desktop\n");
}

void HandOffTest::mailtoKeepsEverythingWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << u"定例"_s << QStringList{u"a@example.com"_s} << u"本文"_s;
    QTest::newRow("plus") << u"A+B"_s << QStringList{u"ann+news@example.com"_s} << u"1+1=2"_s;
    QTest::newRow("ampersand and equals") << u"R&D = 研究"_s << QStringList{u"r&d@example.com"_s}
                                          << u"a=1&b=2"_s;
    QTest::newRow("hash and question mark") << u"#3 どう?"_s << QStringList{u"q?x#y@example.com"_s}
                                            << u"#tag ?"_s;
    // Two addresses, one of them with a comma of its own: the encoded URL may hold just one bare
    // comma, the separator.
    QTest::newRow("comma") << u"東京, 大阪"_s << QStringList{u"\"a,b\"@example.com"_s, u"c@example.com"_s}
                           << u"1,2"_s;
    QTest::newRow("percent and spaces") << u"100% 達成"_s << QStringList{u"x@example.com"_s} << u"50% off"_s;
}

void HandOffTest::mailtoKeepsEverythingWhole()
{
    QFETCH(QString, title);
    QFETCH(QStringList, addresses);
    QFETCH(QString, body);
    CalendarEvent e;
    e.title = title;
    // The user is on the guest list but not in the address column, so the comparison of recipients
    // also proves that the user is left out.
    e.attendees.append(guest(u"me@example.com"_s, true));
    for (const QString& address : addresses)
        e.attendees.append(guest(address));

    const QUrl url = InviteMail::mailtoUrl(e, body + u"\n二行目"_s);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), u"mailto"_s);
    const QByteArray encoded = url.toEncoded();
    // Nothing a reader would split on or read as a space is left bare.
    const QByteArray afterQuestion = encoded.mid(encoded.indexOf('?') + 1);
    QVERIFY(!encoded.contains('+'));
    QVERIFY(!encoded.contains('#'));
    QCOMPARE(encoded.count('?'), 1);
    // One "&" and two "=" are exactly what subject and body need. In the row with "a=1&b=2" as
    // body, any further one would mean that the typed text had leaked into the query's structure.
    QCOMPARE(afterQuestion.count('&'), 1);
    QCOMPARE(afterQuestion.count('='), 2);
    QCOMPARE(encoded.left(encoded.indexOf('?')).count(','), addresses.size() - 1);

    const Split parts = split(encoded, "mailto:");
    QCOMPARE(parts.to, addresses);
    QCOMPARE(parts.items.size(), 2);
    QCOMPARE(parts.items[0], qMakePair(u"subject"_s, u"【ご案内】"_s + title));
    // Line breaks travel as CR LF.
    QCOMPARE(parts.items[1], qMakePair(u"body"_s, body + u"\r\n二行目"_s));
}

void HandOffTest::mailtoAsWritten()
{
    CalendarEvent e;
    e.title = u"A&B"_s;
    e.attendees = {guest(u"a+b@x.jp"_s), guest(u"c@y.jp"_s)};
    // Pins the exact bytes where the other test checks the meaning: "@" and the separating comma
    // stay bare, "+" becomes %2B, "&" %26, a space %20, and the single line feed %0D%0A.
    QCOMPARE(InviteMail::mailtoUrl(e, u"x y\nz"_s).toEncoded(),
             "mailto:a%2Bb@x.jp,c@y.jp?subject=%E3%80%90%E3%81%94%E6%A1%88%E5%86%85%E3%80%91A%26B&body=x%20y%0D%0Az"_ba);
}

void HandOffTest::composeOpensTheMailProgram()
{
    // Declared before compose() runs, since the URL it opens is read back from this list.
    OpenedUrls opened;
    CalendarEvent e;
    e.title = u"定例"_s;
    e.attendees = {guest(u"a@example.com"_s)};
    QVERIFY(InviteMail::compose(e, u"本文"_s));
    // Compared with what mailtoUrl() gives for the same input, so this covers only the opening;
    // the encoding has its own tests.
    QCOMPARE(opened.urls, QList<QUrl>{InviteMail::mailtoUrl(e, u"本文"_s)});
}

void HandOffTest::othersAndHelp()
{
    CalendarEvent e;
    e.title = u"定例"_s;
    // No guests and only the user count the same: there is nobody to write to.
    QVERIFY(InviteMail::others(e).isEmpty());
    e.attendees = {guest(u"me@example.com"_s, true)};
    QVERIFY(InviteMail::others(e).isEmpty());
    e.attendees += {guest(u"a@example.com"_s), guest(u"b@example.com"_s)};
    QCOMPARE(InviteMail::others(e).size(), 2);
    QCOMPARE(InviteMail::subject(e), u"【ご案内】定例"_s);
    // guest() uses the address as the name too, so this text holds whichever of the two is shown.
    // The names are joined by "、", without the user.
    QCOMPARE(InviteMail::help(e),
             u"参加者（a@example.com、b@example.com）あてのメールを作ります。送るのはメールのアプリで"_s);
    QVERIFY(InviteMail::mailtoUrl(e, QString()).toEncoded().startsWith("mailto:a@example.com,b@example.com?"));
}

void HandOffTest::nurrelUrlKeepsTheTitleWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("spaces and Japanese") << u"顧客 打ち合わせ"_s;
    QTest::newRow("ampersand and equals") << u"R&D=1"_s;
    QTest::newRow("plus") << u"A+B"_s;
    QTest::newRow("hash, question mark, comma") << u"#3? a,b"_s;
    QTest::newRow("percent") << u"100%"_s;
    // An empty title still has to produce a title item, with nothing after its "=".
    QTest::newRow("empty") << QString();
}

void HandOffTest::nurrelUrlKeepsTheTitleWhole()
{
    QFETCH(QString, title);
    // Both times go in as Tokyo time and are expected in UTC with a Z: 10:00 becomes 01:00:00Z and
    // 11:00 becomes 02:00:00Z.
    const QUrl url = MeetingJoin::nurrelUrl(title, tokyo(10), tokyo(11));
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), u"nurrel"_s);
    QCOMPARE(url.host(), u"prepare"_s);
    QCOMPARE(url.path(), QString());
    const QByteArray encoded = url.toEncoded();
    QVERIFY(!encoded.contains('+'));
    QVERIFY(!encoded.contains('#'));
    const Split parts = split(encoded, "nurrel://prepare");
    QCOMPARE(parts.items, (QList<QPair<QString, QString>>{{u"title"_s, title},
                                                          {u"start"_s, u"2026-12-09T01:00:00Z"_s},
                                                          {u"end"_s, u"2026-12-09T02:00:00Z"_s}}));
}

void HandOffTest::nurrelUrlAsWritten()
{
    // The extra 30 seconds show that seconds are carried and not rounded away. The colons of the
    // times stay bare, while the title's "&" is escaped.
    QCOMPARE(MeetingJoin::nurrelUrl(u"R&D 定例"_s, tokyo(10), tokyo(11).addSecs(30)).toEncoded(),
             "nurrel://prepare?title=R%26D%20%E5%AE%9A%E4%BE%8B&start=2026-12-09T01:00:00Z&end=2026-12-09T02:00:30Z"_ba);
}

void HandOffTest::handOffFallback_data()
{
    // The first two columns are the answers the recording desktop gives, the third is the exact
    // sequence of calls expected in return.
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("calls");
    const QString open = u"open nurrel://prepare?title=%E5%AE%9A%E4%BE%8B&start=2026-12-09T01:00:00Z&end=2026-12-09T02:00:00Z"_s;
    QTest::newRow("registered for the scheme: one open, no launch")
        << true << true << QStringList{u"handler? nurrel"_s, open};
    // The order matters: the scheme's handler is asked for first, and the launch by desktop entry
    // follows only on a no. The launch carries no URL, so title and times are lost on this route.
    QTest::newRow("installed, not registered: launched without the meeting")
        << false << true << QStringList{u"handler? nurrel"_s, u"launch nurrel.desktop"_s};
    // The launch is still attempted, because its failure is how absence shows; no further fallback
    // follows.
    QTest::newRow("absent: nothing happens")
        << false << false << QStringList{u"handler? nurrel"_s, u"launch nurrel.desktop"_s};
}

void HandOffTest::handOffFallback()
{
    QFETCH(bool, handler);
    QFETCH(bool, installed);
    QFETCH(QStringList, calls);
    // Two recorders with different jobs: the desktop one notes the calls of the hand-off,
    // including its open, while this one would catch a URL sent out by another route and has to
    // stay empty.
    OpenedUrls opened;
    RecordingDesktop desktop;
    desktop.handler = handler;
    desktop.installed = installed;
    MeetingJoin::openNurrel(u"定例"_s, tokyo(10), tokyo(11));
    QCOMPARE(desktop.calls, calls);
    // Nothing else went to the desktop.
    QVERIFY(opened.urls.isEmpty());
}

void HandOffTest::desktopEntryClaimingTheScheme()
{
    // The desktop as GIO reads it from this test's home: Nurrel is the
    // scheme's handler, so the URL goes out (to the recorder here).
    OpenedUrls opened;
    // No recording desktop is set up here, so whether the scheme has a handler is answered from
    // the files that initTestCase() wrote.
    MeetingJoin::openNurrel(u"定例"_s, tokyo(10), tokyo(11));
    QCOMPARE(opened.urls, QList<QUrl>{MeetingJoin::nurrelUrl(u"定例"_s, tokyo(10), tokyo(11))});
}

TESSALY_TEST_MAIN(HandOffTest)
#include "HandOffTest.moc"
