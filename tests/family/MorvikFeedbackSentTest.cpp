// The sent list as the settings keep it, one item's status as the list
// shows it, and which issue addresses are offered for opening.

#include "family/FeedbackWorld.h"
#include "family/MorvikConsent.h"
#include "support/Await.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
// Builds a value with fixed fields, so that tests vary only the id and the issue. The date is
// 2026-12-09 00:00:00.250 UTC; a quarter of a second is exact in binary, so the stored number can
// be compared without a tolerance. The text holds a line break and non-ASCII characters to take
// both through the JSON and back.
MorvikFeedback::Sent item(const QString& id, std::optional<QString> issue = std::nullopt)
{
    return MorvikFeedback::Sent{id,
                                QDateTime(QDate(2026, 12, 9), QTime(0, 0, 0, 250), Qt::UTC),
                                u"不具合"_s,
                                u"二行の\n内容"_s,
                                u"pending"_s,
                                std::move(issue)};
}

// Reduces a list to its ids in list order, so one comparison checks which items are there, how
// many, and in what order.
QStringList sentIds(const QList<MorvikFeedback::Sent>& sent)
{
    QStringList out;
    for (const MorvikFeedback::Sent& s : sent)
        out << s.id;
    return out;
}
} // namespace

// Some tests work on plain values (toJson, decodeList, fitting, issueLink) and need no world. The
// others put a JSON value under MorvikFeedback.sent before they call client(), then look at what
// the client shows, what is stored, and what a restart reads back.
class MorvikFeedbackSentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedForm();
    void storedListLoads();
    void unreadableElementDropsOnlyItself_data();
    void unreadableElementDropsOnlyItself();
    void nextChangeKeepsTheReadableItems();
    void somethingElseStoredIsAnEmptyList_data();
    void somethingElseStoredIsAnEmptyList();
    void standing_data();
    void standing();
    void issueLink_data();
    void issueLink();
    void openIssueOpensOnlyHttps();

    void longTextsLeaveTheSettingsAlone();
    void settingsEntryMovesIntoItsFileOnce();
    void fittingDropsTheOldestFirst();
    void newestTooLargeKeepsTheStartOfItsText();
};

// The whole object is compared, not single members, so a member too many fails as well: an item
// without an issue must leave issueURL out rather than write it as null.
void MorvikFeedbackSentTest::storedForm()
{
    const QJsonObject plain = item(u"fb-1"_s).toJson();
    // The date is in seconds since 2001-01-01 00:00 UTC: 9473 days of 86400 seconds make
    // 818467200, and the 250 ms add .25.
    QCOMPARE(plain, (QJsonObject{{u"id"_s, u"fb-1"_s},
                                 {u"date"_s, 818467200.25},
                                 {u"kind"_s, u"不具合"_s},
                                 {u"text"_s, u"二行の\n内容"_s},
                                 {u"status"_s, u"pending"_s}}));
    const QJsonObject withIssue = item(u"fb-2"_s, u"https://github.com/o/r/issues/1"_s).toJson();
    QCOMPARE(withIssue.value("issueURL"_L1), QJsonValue(u"https://github.com/o/r/issues/1"_s));
}

void MorvikFeedbackSentTest::storedListLoads()
{
    // Three readable variants of one item: an unknown member is passed over, a text issueURL is
    // taken, and a null issueURL counts as none, just like a missing one.
    const QJsonArray stored{
        QJsonObject{{u"id"_s, u"fb-1"_s}, {u"date"_s, 818467200.25}, {u"kind"_s, u"不具合"_s},
                    {u"text"_s, u"二行の\n内容"_s}, {u"status"_s, u"pending"_s}, {u"name"_s, u"ignored"_s}},
        QJsonObject{{u"id"_s, u"fb-2"_s}, {u"date"_s, 818467200.25}, {u"kind"_s, u"不具合"_s},
                    {u"text"_s, u"二行の\n内容"_s}, {u"status"_s, u"pending"_s},
                    {u"issueURL"_s, u"https://github.com/o/r/issues/1"_s}},
        QJsonObject{{u"id"_s, u"fb-3"_s}, {u"date"_s, 818467200.25}, {u"kind"_s, u"不具合"_s},
                    {u"text"_s, u"二行の\n内容"_s}, {u"status"_s, u"pending"_s}, {u"issueURL"_s, QJsonValue::Null}},
    };
    const QList<MorvikFeedback::Sent> list = MorvikFeedback::Sent::decodeList(stored);
    QCOMPARE(list, (QList<MorvikFeedback::Sent>{item(u"fb-1"_s), item(u"fb-2"_s, u"https://github.com/o/r/issues/1"_s),
                                                item(u"fb-3"_s)}));
}

// Each object row starts from a readable element and spoils one member, so the drop can only come
// from that member.
void MorvikFeedbackSentTest::unreadableElementDropsOnlyItself_data()
{
    QTest::addColumn<QJsonValue>("broken");
    QJsonObject noStatus = FeedbackWorld::stored(u"bad"_s);
    noStatus.remove(u"status"_s);
    QJsonObject textDate = FeedbackWorld::stored(u"bad"_s);
    textDate.insert(u"date"_s, u"2026-12-09"_s);
    QJsonObject nullId = FeedbackWorld::stored(u"bad"_s);
    nullId.insert(u"id"_s, QJsonValue::Null);
    // A number is not treated like null here: null means no issue and the item loads, while 7
    // makes the whole element unreadable.
    QJsonObject numericIssue = FeedbackWorld::stored(u"bad"_s);
    numericIssue.insert(u"issueURL"_s, 7);
    // This one is a proper JSON number, so a check of the type alone lets it through. It lies far
    // beyond what a 64-bit count of milliseconds can hold, so the range has to be checked before
    // the conversion.
    QJsonObject farDate = FeedbackWorld::stored(u"bad"_s);
    farDate.insert(u"date"_s, 1e300);
    QTest::newRow("without status") << QJsonValue(noStatus);
    QTest::newRow("date as text") << QJsonValue(textDate);
    QTest::newRow("null id") << QJsonValue(nullId);
    QTest::newRow("numeric issueURL") << QJsonValue(numericIssue);
    QTest::newRow("date beyond any calendar") << QJsonValue(farDate);
    QTest::newRow("not an object") << QJsonValue(u"fb-x"_s);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
}

// The broken element stands between two good ones: a loader that gave up at the first bad element
// would lose "last", and one that refused the whole array would lose both.
void MorvikFeedbackSentTest::unreadableElementDropsOnlyItself()
{
    QFETCH(QJsonValue, broken);
    FeedbackWorld w;
    w.defaults->setValue(u"MorvikFeedback.sent"_s,
                         QJsonArray{FeedbackWorld::stored(u"first"_s), broken, FeedbackWorld::stored(u"last"_s)});
    QCOMPARE(sentIds(w.client().sent()), (QStringList{u"first"_s, u"last"_s}));
}

// Follows an unreadable element through a load and a change. After the load the stored list still
// has all three elements; the send then writes the list as the client holds it, and the unreadable
// one is gone for good.
void MorvikFeedbackSentTest::nextChangeKeepsTheReadableItems()
{
    FeedbackWorld w;
    QVERIFY(w.listening);
    QJsonObject broken = FeedbackWorld::stored(u"bad"_s);
    broken.remove(u"status"_s);
    w.defaults->setValue(u"MorvikFeedback.sent"_s,
                         QJsonArray{FeedbackWorld::stored(u"older-1"_s), broken, FeedbackWorld::stored(u"older-2"_s)});
    MorvikFeedback& client = w.client();
    // Loading writes nothing: the stored value stays until the next change.
    QCOMPARE(w.storedList().toArray().size(), 3);
    QCOMPARE(await(client.send(u"要望"_s, u"新しい要望"_s, QString())), std::nullopt);
    // Three items again, but not the same three: the new one came in at the front and the broken
    // one fell out, while the readable two kept their order.
    QCOMPARE(sentIds(w.restart().sent()), (QStringList{u"fb-1"_s, u"older-1"_s, u"older-2"_s}));
}

// Only an array counts as a list. The text row looks like JSON but is a string and must not be
// parsed a second time, and a single item outside an array is not taken for a list of one.
void MorvikFeedbackSentTest::somethingElseStoredIsAnEmptyList_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::newRow("text") << QJsonValue(u"[{}]"_s);
    QTest::newRow("object") << QJsonValue(FeedbackWorld::stored(u"a"_s));
    QTest::newRow("number") << QJsonValue(3);
}

void MorvikFeedbackSentTest::somethingElseStoredIsAnEmptyList()
{
    QFETCH(QJsonValue, stored);
    FeedbackWorld w;
    w.defaults->setValue(u"MorvikFeedback.sent"_s, stored);
    QVERIFY(w.client().sent().isEmpty());
}

// Pending doubles as the fallback. Only the exact lower-case words approved and rejected lead
// elsewhere, so a word the client does not know, an empty status or another spelling shows as
// still being handled.
void MorvikFeedbackSentTest::standing_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("standing");
    QTest::addColumn<QString>("text");
    using S = MorvikFeedback::Sent::Standing;
    QTest::newRow("pending") << u"pending"_s << int(S::Pending) << u"受け付け中"_s;
    QTest::newRow("approved") << u"approved"_s << int(S::Approved) << u"取り入れた"_s;
    QTest::newRow("rejected") << u"rejected"_s << int(S::Rejected) << u"見送った"_s;
    QTest::newRow("Approved") << u"Approved"_s << int(S::Pending) << u"受け付け中"_s;
    QTest::newRow("REJECTED") << u"REJECTED"_s << int(S::Pending) << u"受け付け中"_s;
    QTest::newRow("in_progress") << u"in_progress"_s << int(S::Pending) << u"受け付け中"_s;
    QTest::newRow("empty") << QString() << int(S::Pending) << u"受け付け中"_s;
}

void MorvikFeedbackSentTest::standing()
{
    QFETCH(QString, status);
    QFETCH(int, standing);
    QFETCH(QString, text);
    // The status is set directly on the value, so the test covers the mapping from word to
    // standing without any loading or decoding in between.
    MorvikFeedback::Sent s = item(u"x"_s);
    s.status = status;
    QCOMPARE(int(s.standing()), standing);
    QCOMPARE(s.standingText(), text);
}

// A link is offered only for an absolute https address with a host. The refused rows each miss one
// part of that: another scheme, no host, no scheme at all, or no text.
void MorvikFeedbackSentTest::issueLink_data()
{
    QTest::addColumn<std::optional<QString>>("issue");
    QTest::addColumn<bool>("offered");
    QTest::newRow("https issue") << std::optional<QString>(u"https://github.com/o/r/issues/12"_s) << true;
    QTest::newRow("https with query") << std::optional<QString>(u"https://example.com/i?id=1#c"_s) << true;
    QTest::newRow("none") << std::optional<QString>() << false;
    QTest::newRow("http") << std::optional<QString>(u"http://github.com/o/r/issues/12"_s) << false;
    QTest::newRow("javascript") << std::optional<QString>(u"javascript:alert(1)"_s) << false;
    QTest::newRow("file") << std::optional<QString>(u"file:///etc/passwd"_s) << false;
    QTest::newRow("scrivel") << std::optional<QString>(u"scrivel://chat?repo=o/r"_s) << false;
    // With three slashes the scheme is still https, but the host is empty and "/issues/1" is the
    // path, so testing the scheme alone would offer it.
    QTest::newRow("https without host") << std::optional<QString>(u"https:///issues/1"_s) << false;
    QTest::newRow("markup") << std::optional<QString>(u"<a href=\"https://x.example\">x</a>"_s) << false;
    QTest::newRow("relative") << std::optional<QString>(u"/o/r/issues/1"_s) << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
}

void MorvikFeedbackSentTest::issueLink()
{
    QFETCH(std::optional<QString>, issue);
    QFETCH(bool, offered);
    const std::optional<QUrl> link = item(u"x"_s, issue).issueLink();
    QCOMPARE(link.has_value(), offered);
    // The address must come out as it was stored, query and fragment included. The check stands
    // under the condition because neither optional may be dereferenced when nothing is offered.
    if (offered)
        QCOMPARE(link->toString(), *issue);
}

void MorvikFeedbackSentTest::openIssueOpensOnlyHttps()
{
    // Has to exist before the first openIssue call, since the last comparison expects it to have
    // seen every address opened in this test.
    OpenedUrls opened;
    QVERIFY(MorvikFeedback::openIssue(item(u"a"_s, u"https://github.com/o/r/issues/3"_s)));
    QVERIFY(!MorvikFeedback::openIssue(item(u"b"_s, u"http://github.com/o/r/issues/3"_s)));
    QVERIFY(!MorvikFeedback::openIssue(item(u"c"_s)));
    // The return values alone would not show that a refused item opened nothing. Exactly one
    // recorded address proves it for both the http item and the one without an issue.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(u"https://github.com/o/r/issues/3"_s)});
}

// Fills the list far past its size limit and checks three things at once: the settings stay small,
// the other settings survive a restart, and the list gives up old reports rather than parts of new
// ones.
void MorvikFeedbackSentTest::longTextsLeaveTheSettingsAlone()
{
    FeedbackWorld w;
    QVERIFY(w.listening);
    w.fixDevice();
    // The consent, the main tab and the device are the settings that must outlive the flood of
    // reports; all three are read again after the restart.
    MorvikConsent::save(*w.defaults, w.clock);
    w.defaults->setValue(u"mainTab"_s, u"github"_s);
    MorvikFeedback& client = w.client();

    // A hundred reports, each with a terminal's output pasted raw: its
    // escape characters take six bytes each once written as JSON, some
    // 60 KB a report, 6 MB in all.
    const auto textOf = [](int i) { return u"端末の出力 "_s + QString::number(i) + u'\n' + QString(9900, QChar(0x1b)); };
    for (int i = 1; i <= 100; ++i) {
        QCOMPARE(await(client.send(u"不具合"_s, textOf(i), QString())), std::nullopt);
        // Checked after each send, so the newest report stands first even in the rounds where
        // older ones have to make room for it.
        QCOMPARE(client.sent().constFirst().id, u"fb-"_s + QString::number(i));
    }
    // A copy taken before the restart, to hold the reloaded list against what the user last saw.
    const QList<MorvikFeedback::Sent> shown = client.sent();

    // The settings file stays small, within its 4 MiB.
    QVERIFY(QFileInfo(w.settingsPath()).size() < 64 * 1024);
    // The list does not live among the settings once a send has been stored; otherwise each report
    // would make the settings file grow.
    QVERIFY(!w.defaults->contains(u"MorvikFeedback.sent"_s));

    // A restart: every setting and the consent are there, and so is the
    // list as it was shown, newest first, its file within 1 MiB.
    MorvikFeedback& again = w.restart();
    QVERIFY(!QFile::exists(w.settingsPath() + u".broken"_s));
    QVERIFY(MorvikConsent::accepted(*w.defaults));
    QCOMPARE(w.defaults->string(u"mainTab"_s), std::optional(u"github"_s));
    QCOMPARE(w.defaults->string(u"MorvikFeedback.device"_s), std::optional(w.device));
    QCOMPARE(again.sent(), shown);
    QVERIFY(!shown.isEmpty());
    // The byte limit takes effect well before the limit of 100 items: at 59,400 bytes for the
    // escapes alone, no more than 17 reports fit into 1 MiB.
    QVERIFY(shown.size() < 100);
    // The ids must run down from fb-100 without a gap, so only the oldest end of the list was cut
    // and nothing in the middle.
    for (qsizetype i = 0; i < shown.size(); ++i)
        QCOMPARE(shown[i].id, u"fb-"_s + QString::number(100 - i));
    QCOMPARE(shown.constFirst().text, textOf(100));
    QVERIFY(QFileInfo(w.sentPath()).size() <= 1024 * 1024);
    // In QFile's hexadecimal permission flags the last two digits belong to the group and to
    // others. The masked value must be empty: nobody but the owner may read, write or execute the
    // file, as it holds the user's own words.
    QCOMPARE(QFileInfo(w.sentPath()).permissions() & 0x0077, QFile::Permissions());
}

// The move happens when the client loads: the entry leaves the settings and the same array turns
// up as the stored list. The restart then shows that the second start needs no entry and does not
// bring it back.
void MorvikFeedbackSentTest::settingsEntryMovesIntoItsFileOnce()
{
    // Left in the settings by an earlier version, beside the consent.
    FeedbackWorld w;
    QVERIFY(w.listening);
    MorvikConsent::save(*w.defaults, w.clock);
    const QJsonArray earlier{FeedbackWorld::stored(u"fb-2"_s), FeedbackWorld::stored(u"fb-1"_s)};
    w.defaults->setValue(u"MorvikFeedback.sent"_s, earlier);

    QCOMPARE(sentIds(w.client().sent()), (QStringList{u"fb-2"_s, u"fb-1"_s}));
    QVERIFY(!w.defaults->contains(u"MorvikFeedback.sent"_s));
    QCOMPARE(w.storedList(), QJsonValue(earlier));
    QCOMPARE(QFileInfo(w.sentPath()).permissions() & 0x0077, QFile::Permissions());

    // The next start reads the file; the settings keep only what is theirs.
    QCOMPARE(sentIds(w.restart().sent()), (QStringList{u"fb-2"_s, u"fb-1"_s}));
    QVERIFY(!w.defaults->contains(u"MorvikFeedback.sent"_s));
    QVERIFY(MorvikConsent::accepted(*w.defaults));
    // A second UserDefaults on the same path reads the file itself, so the entry is gone on disk
    // and not only from the object in memory. Undefined means the key is missing, which a stored
    // null would not give.
    QCOMPARE(UserDefaults(w.settingsPath()).value(u"MorvikFeedback.sent"_s), QJsonValue(QJsonValue::Undefined));
}

// Tests the limit to the byte. The list is newest first, fb-5 down to fb-1, so dropping the oldest
// means shortening it from the end.
void MorvikFeedbackSentTest::fittingDropsTheOldestFirst()
{
    QList<MorvikFeedback::Sent> list;
    for (int i = 0; i < 5; ++i) {
        MorvikFeedback::Sent s = item(u"fb-"_s + QString::number(5 - i));
        // Each of these characters takes three bytes in UTF-8, so a text is 1000 characters but
        // 3000 bytes. A limit counted in characters would keep too many.
        s.text = QString(1000, u'あ');
        list.append(s);
    }
    // Measures a list as compact JSON with its brackets and commas. The limits below are exact, so
    // fitting must count in the same way for them to hold.
    const auto bytesOf = [](const QList<MorvikFeedback::Sent>& items) {
        QJsonArray array;
        for (const MorvikFeedback::Sent& s : items)
            array.append(s.toJson());
        return qint64(QJsonDocument(array).toJson(QJsonDocument::Compact).size());
    };
    const qint64 three = bytesOf(list.mid(0, 3));
    QCOMPARE(MorvikFeedback::Sent::fitting(list, bytesOf(list)), list);
    // A list exactly as large as the limit still fits. One byte less costs a whole item, fb-3,
    // instead of cutting any text.
    QCOMPARE(MorvikFeedback::Sent::fitting(list, three), list.mid(0, 3));
    QCOMPARE(MorvikFeedback::Sent::fitting(list, three - 1), list.mid(0, 2));
}

// The one case in which a text is cut: the newest item alone is over the limit, and dropping it
// would lose the report just sent.
void MorvikFeedbackSentTest::newestTooLargeKeepsTheStartOfItsText()
{
    MorvikFeedback::Sent huge = item(u"fb-9"_s);
    // 400 * 1024 escape characters at six bytes each come to 2,457,600 bytes, more than twice the
    // 1,048,576 allowed. The three readable characters in front show which end of the text is
    // kept.
    huge.text = u"始まり"_s + QString(400 * 1024, QChar(0x1b));
    const QList<MorvikFeedback::Sent> fitted
        = MorvikFeedback::Sent::fitting({huge, item(u"fb-8"_s)}, 1024 * 1024);
    // The older item goes even though it is small, since the list is filled from the newest end.
    QCOMPARE(fitted.size(), 1);
    QCOMPARE(fitted.first().id, u"fb-9"_s);
    QVERIFY(fitted.first().text.startsWith(u"始まり"_s));
    QVERIFY(fitted.first().text.size() < huge.text.size());
    // What remains must be a true beginning of the text, with no mark of the cut added at its end.
    QVERIFY(huge.text.startsWith(fitted.first().text));
    QVERIFY(QJsonDocument(QJsonArray{fitted.first().toJson()}).toJson(QJsonDocument::Compact).size() <= 1024 * 1024);
}

TESSALY_TEST_MAIN(MorvikFeedbackSentTest)
#include "MorvikFeedbackSentTest.moc"
