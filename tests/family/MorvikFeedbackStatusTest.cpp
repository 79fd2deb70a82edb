// The feedback client's status refresh against the fake feedback service:
// which ids it asks for and how, and how the answer changes the sent list.

#include "family/FeedbackWorld.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString statusPath = u"/v1/feedback/status"_s;

// Statuses of the list, "id=status|issue" per item.
QStringList summary(const QList<MorvikFeedback::Sent>& sent)
{
    QStringList out;
    // A missing issue is written as "-", which keeps it apart from an issue stored as an empty
    // text.
    for (const MorvikFeedback::Sent& s : sent)
        out << s.id + u'=' + s.status + u'|' + s.issueURL.value_or(u"-"_s);
    return out;
}
} // namespace

// Tests set up the stored list and the service's answer first, then call client() and
// fetchStatus(). The service gives either the statuses it knows or a body scripted for the path;
// the result is read from sent(), from the sentChanged count and, where storing matters, from a
// restart.
class MorvikFeedbackStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void emptyListAsksNothing();
    void asksForTheNewestHundred();
    void idsArePercentEncoded();
    void serviceAnswersAreApplied();
    void answerRules_data();
    void answerRules();
    void unusableAnswersChangeNothing_data();
    void unusableAnswersChangeNothing();
    void nothingStoredWhenNothingChanged();
    void answerMeetsTheListAsItIsNow();
    void showListRefreshesAndAsksForTheWindow();
    void refreshReturnsAtOnce();

private:
    // Made anew in init() and dropped in cleanup(), which Qt Test runs around each data row too,
    // so no row sees the requests or the list of the one before.
    std::unique_ptr<FeedbackWorld> w;
};

void MorvikFeedbackStatusTest::init()
{
    w = std::make_unique<FeedbackWorld>();
    QVERIFY(w->listening);
    // The requests carry the device identifier, and a fixed one lets idsArePercentEncoded compare
    // a whole request target as bytes.
    w->fixDevice();
}

void MorvikFeedbackStatusTest::cleanup()
{
    w.reset();
}

void MorvikFeedbackStatusTest::emptyListAsksNothing()
{
    // init() has fixed an identifier; it must go first, or its absence at the end would say
    // nothing.
    w->defaults->remove(u"MorvikFeedback.device"_s);
    await(w->client().fetchStatus());
    // Counted without a path, so a request to any address of the service would fail this.
    QCOMPARE(w->service.requests().size(), 0);
    // No request, so no identifier was needed either.
    QVERIFY(!w->defaults->contains(u"MorvikFeedback.device"_s));
}

// The stored list may be longer than one request asks for. Of old-0 to old-149 only the first
// hundred go out, old-0 to old-99, in list order and in a single request.
void MorvikFeedbackStatusTest::asksForTheNewestHundred()
{
    w->storeItems(150);
    await(w->client().fetchStatus());
    const QList<FakeRequest> asked = w->service.requests(statusPath, "GET");
    QCOMPARE(asked.size(), 1);
    QStringList newest;
    for (int i = 0; i < 100; ++i)
        newest << u"old-"_s + QString::number(i);
    QCOMPARE(FakeFeedback::idsOf(asked[0]), newest);
    QCOMPARE(asked[0].queryValue(u"device"_s), std::optional<QString>(w->device));
}

// The ids share one query member with commas between them, so an id containing a comma, an
// ampersand or a hash sign could break the query apart unless it is encoded.
void MorvikFeedbackStatusTest::idsArePercentEncoded()
{
    // Sent raw, "a,b" would read as two ids, "x&device=evil" would add a second device member,
    // "#frag" would end the query, and a plus sign may be read as a space. The first id holds only
    // characters that need no encoding.
    const QStringList ids{u"plain-ID_1.~"_s, u"a,b"_s, u"x&device=evil"_s, u"p+q r"_s, u"#frag"_s, u"受付/1"_s,
                          u"100%"_s};
    QJsonArray list;
    for (const QString& id : ids) {
        list.append(FeedbackWorld::stored(id));
        // The service answers approved for each id exactly as written here, so an id damaged on
        // the way would leave its item pending.
        w->knowOnService(id, u"approved"_s);
    }
    w->defaults->setValue(u"MorvikFeedback.sent"_s, list);
    MorvikFeedback& client = w->client();
    await(client.fetchStatus());

    const QList<FakeRequest> asked = w->service.requests(statusPath, "GET");
    QCOMPARE(asked.size(), 1);
    // Plain ids stay as they are; the others are encoded, so each stays
    // one id and the query keeps its two members.
    QCOMPARE(asked[0].target,
             "/v1/feedback/status?device=0123456789abcdef0123456789abcdef&ids=plain-ID_1.~,a%2Cb,"
             "x%26device%3Devil,p%2Bq%20r,%23frag,%E5%8F%97%E4%BB%98%2F1,100%25"_ba);
    // Taken apart again on the service's side, the query gives the same seven ids in the same
    // order.
    QCOMPARE(FakeFeedback::idsOf(asked[0]), ids);
    QCOMPARE(asked[0].query.size(), 2);
    for (const MorvikFeedback::Sent& s : client.sent())
        QCOMPARE(s.status, u"approved"_s);
}

// Only old-0 and old-2 get a new status, so old-1 shows that an item without news stays as it was.
void MorvikFeedbackStatusTest::serviceAnswersAreApplied()
{
    w->storeItems(3);
    w->service.setStatus(u"old-0"_s, u"approved"_s, u"https://github.com/pemo/tessaly/issues/12"_s);
    w->service.setStatus(u"old-2"_s, u"rejected"_s);
    MorvikFeedback& client = w->client();
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    await(client.fetchStatus());
    QCOMPARE(summary(client.sent()),
             (QStringList{u"old-0=approved|https://github.com/pemo/tessaly/issues/12"_s, u"old-1=pending|-"_s,
                          u"old-2=rejected|-"_s}));
    // Two items changed, but the answer is applied as a whole and the list is published once.
    QCOMPARE(changes.count(), 1);
    // Stored: the next start shows the same.
    QCOMPARE(summary(w->restart().sent()), summary(client.sent()));
}

// The two members follow different rules. A status is replaced only by a text and otherwise kept,
// while issue_url is taken over as the answer has it, so anything but a text clears the issue.
// Items the answer does not name keep both.
void MorvikFeedbackStatusTest::answerRules_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("after");

    // Before: a=pending|https://x.example/1, b=approved|-, c=pending|-
    QTest::newRow("a missing status keeps the old one")
        << R"({"items":[{"id":"b","issue_url":"https://github.com/o/r/issues/2"}]})"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=approved|https://github.com/o/r/issues/2"_s,
                       u"c=pending|-"_s};
    QTest::newRow("a null or numeric status keeps the old one")
        << R"({"items":[{"id":"b","status":null},{"id":"c","status":3}]})"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=approved|-"_s, u"c=pending|-"_s};
    QTest::newRow("a missing issue_url clears it")
        << R"({"items":[{"id":"a","status":"approved"}]})"_ba
        << QStringList{u"a=approved|-"_s, u"b=approved|-"_s, u"c=pending|-"_s};
    QTest::newRow("a null issue_url clears it")
        << R"({"items":[{"id":"a","status":"pending","issue_url":null}]})"_ba
        << QStringList{u"a=pending|-"_s, u"b=approved|-"_s, u"c=pending|-"_s};
    // Shows both rules in one item: the missing status leaves a at pending, and the numeric
    // issue_url removes its issue.
    QTest::newRow("a numeric issue_url clears it")
        << R"({"items":[{"id":"a","issue_url":7}]})"_ba
        << QStringList{u"a=pending|-"_s, u"b=approved|-"_s, u"c=pending|-"_s};
    // The later entry replaces the earlier one entirely. It has no issue_url, so the issue given
    // by the first entry does not survive either.
    QTest::newRow("duplicates: the later wins")
        << R"({"items":[{"id":"c","status":"approved","issue_url":"https://github.com/o/r/issues/3"},
                        {"id":"c","status":"rejected"}]})"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=approved|-"_s, u"c=rejected|-"_s};
    // An object without a usable id is passed over and the rest of the answer still counts. Ids
    // are compared with case, so "C" does not reach c.
    QTest::newRow("unknown and unnamed items are skipped")
        << R"({"items":[{"id":"zzz","status":"approved"},{"status":"approved"},{"id":5,"status":"approved"},
                        {"id":"C","status":"approved"}]})"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=approved|-"_s, u"c=pending|-"_s};
    // Even this address is stored as it came; whether a link is offered is decided later, by
    // issueLink(). The raw string needs its own delimiter because the text contains a bracket
    // followed by a quote, which would end a plain one.
    QTest::newRow("any status word is kept as given")
        << R"j({"items":[{"id":"c","status":"Approved","issue_url":"javascript:alert(1)"}]})j"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=approved|-"_s, u"c=Approved|javascript:alert(1)"_s};
    QTest::newRow("other members are ignored")
        << R"({"items":[{"id":"b","status":"rejected","note":"x"}],"next":"y"})"_ba
        << QStringList{u"a=pending|https://x.example/1"_s, u"b=rejected|-"_s, u"c=pending|-"_s};
}

void MorvikFeedbackStatusTest::answerRules()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, after);
    w->defaults->setValue(u"MorvikFeedback.sent"_s,
                          QJsonArray{FeedbackWorld::stored(u"a"_s, u"pending"_s, u"https://x.example/1"_s),
                                     FeedbackWorld::stored(u"b"_s, u"approved"_s),
                                     FeedbackWorld::stored(u"c"_s, u"pending"_s)});
    w->service.script(statusPath, {.body = answer});
    MorvikFeedback& client = w->client();
    await(client.fetchStatus());
    // One request and no more: the client took the scripted answer and did not ask again.
    QCOMPARE(w->service.count(statusPath), 1);
    QCOMPARE(summary(client.sent()), after);
}

// Each answer arrives with status 200, so it is the body that makes it unusable. Most of them name
// item a as approved, which would show at once if any part were applied.
void MorvikFeedbackStatusTest::unusableAnswersChangeNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty body") << 200 << QByteArray();
    QTest::newRow("not JSON") << 200 << "<html>items</html>"_ba;
    QTest::newRow("an array") << 200 << R"([{"id":"a","status":"approved"}])"_ba;
    QTest::newRow("no items") << 200 << R"({"error":"だめ"})"_ba;
    QTest::newRow("items not an array") << 200 << R"({"items":{"id":"a","status":"approved"}})"_ba;
    // One wrong element spoils the whole answer, although the entry for a in front of it is sound.
    // An object without an id, by contrast, is only skipped.
    QTest::newRow("one element not an object")
        << 200 << R"({"items":[{"id":"a","status":"approved"},"b"]})"_ba;
    // Well-formed JSON with a valid entry for a. The padding alone is a full megabyte, so the body
    // as a whole goes over it and is refused for its size, not its content.
    QByteArray huge = R"({"items":[{"id":"a","status":"approved","pad":")"_ba + QByteArray(1024 * 1024, 'x')
        + R"("}]})"_ba;
    QTest::newRow("a megabyte") << 200 << huge;
}

void MorvikFeedbackStatusTest::unusableAnswersChangeNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    w->defaults->setValue(u"MorvikFeedback.sent"_s, QJsonArray{FeedbackWorld::stored(u"a"_s)});
    w->service.script(statusPath, {.status = status, .body = answer});
    MorvikFeedback& client = w->client();
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    await(client.fetchStatus());
    // Shows that the request was made and answered; without it an unchanged list could just as
    // well mean that nothing had been asked.
    QCOMPARE(w->service.count(statusPath), 1);
    QCOMPARE(summary(client.sent()), QStringList{u"a=pending|-"_s});
    QCOMPARE(changes.count(), 0);
}

void MorvikFeedbackStatusTest::nothingStoredWhenNothingChanged()
{
    w->storeItems(3);
    w->service.setStatus(u"old-1"_s, u"approved"_s, u"https://github.com/o/r/issues/9"_s);
    MorvikFeedback& client = w->client();
    await(client.fetchStatus());
    QCOMPARE(client.sent()[1].status, u"approved"_s);

    // The same answer again: no change, so nothing published or written.
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    // Both spies start after the first refresh, whose change is expected, so any count above zero
    // comes from the second one.
    QSignalSpy stores(w->defaults.get(), &UserDefaults::changed);
    const QDateTime written = QFileInfo(w->defaults->filePath()).lastModified();
    // Lets the clock of the file system move on, so that a rewrite in the second refresh would
    // show as a new modification time.
    QTest::qWait(20);
    await(client.fetchStatus());
    QCOMPARE(w->service.count(statusPath), 2);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(stores.count(), 0);
    QCOMPARE(QFileInfo(w->defaults->filePath()).lastModified(), written);
}

void MorvikFeedbackStatusTest::answerMeetsTheListAsItIsNow()
{
    // A send that ends while the status request waits stays in the list;
    // the answer is matched by id.
    w->storeItems(2);
    w->service.setStatus(u"old-1"_s, u"rejected"_s);
    MorvikFeedback& client = w->client();
    // Holds the answer back long enough for a whole send to finish in between.
    w->service.script(statusPath, {.delay = 300ms});
    bool refreshed = false;
    // Starts the refresh without waiting for it. The client and the flag are passed as parameters
    // because a coroutine keeps those in its own frame; captures would belong to the temporary
    // lambda, which is gone by the time the answer arrives.
    [](MorvikFeedback* c, bool* done) -> QCoro::Task<> {
        co_await c->fetchStatus();
        *done = true;
    }(&client, &refreshed);
    QCOMPARE(await(client.send(u"要望"_s, u"待つあいだに"_s, QString())), std::nullopt);
    // Proves that the two really overlapped: the send is done while the refresh still waits.
    QVERIFY(!refreshed);
    QVERIFY(waitUntil([&] { return refreshed; }));
    // Writing back a copy of the list taken when the request went out would lose fb-1, and
    // matching by position would give the rejection to old-0, which now stands second.
    QCOMPARE(summary(client.sent()),
             (QStringList{u"fb-1=pending|-"_s, u"old-0=pending|-"_s, u"old-1=rejected|-"_s}));
    QCOMPARE(w->storedList().toArray().size(), 3);
}

// The window is asked for on the spot, before any answer, and each showList() call makes its own
// request. showForm() only asks for the form, so the number of status requests stays at two.
void MorvikFeedbackStatusTest::showListRefreshesAndAsksForTheWindow()
{
    w->storeItems(1);
    MorvikFeedback& client = w->client();
    QSignalSpy list(&client, &MorvikFeedback::listRequested);
    QSignalSpy form(&client, &MorvikFeedback::formRequested);
    client.showList();
    QCOMPARE(list.count(), 1);
    client.showList();
    QCOMPARE(list.count(), 2);
    QVERIFY(waitUntil([&] { return w->service.count(statusPath) == 2; }));
    QCOMPARE(form.count(), 0);
    client.showForm();
    QCOMPARE(form.count(), 1);
    QCOMPARE(w->service.count(statusPath), 2);
}

// refresh() is the form of fetchStatus() for callers that cannot wait: it starts the request,
// returns, and the result comes through sentChanged.
void MorvikFeedbackStatusTest::refreshReturnsAtOnce()
{
    w->storeItems(1);
    w->service.setStatus(u"old-0"_s, u"approved"_s);
    // The delay makes sure the signal cannot come before changes.wait() is listening, as wait()
    // only sees signals that arrive after it was called.
    w->service.script(statusPath, {.delay = 200ms});
    MorvikFeedback& client = w->client();
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    client.refresh();
    QCOMPARE(changes.count(), 0);
    QVERIFY(changes.wait(5000));
    QCOMPARE(client.sent().constFirst().status, u"approved"_s);
}

TESSALY_TEST_MAIN(MorvikFeedbackStatusTest)
#include "MorvikFeedbackStatusTest.moc"
