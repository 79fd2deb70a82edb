// The fake feedback service itself: enough to trust it as the other side of
// the feedback client's tests.

#include "core/Http.h"
#include "fakes/FakeFeedback.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The items and the status queries share this id; a status is reported to the device that sent the
// item, so the two have to match.
const QString device = u"0123456789abcdef0123456789abcdef"_s;

// Builds a post that the service takes. The name is empty but present, because a missing member is
// an error. The bad rows start from this object and spoil one thing.
QJsonObject feedback(const QString& text)
{
    return {{u"app"_s, u"tessaly"_s}, {u"version"_s, u"0.1.0（1）"_s}, {u"os"_s, u"Linux"_s},
            {u"kind"_s, u"要望"_s},   {u"text"_s, text},                {u"name"_s, QString()},
            {u"device"_s, device}};
}

} // namespace

class FakeFeedbackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void postedItemsAreKeptAndReported();
    void badPostsGetAnError_data();
    void badPostsGetAnError();
    void statusNeedsDeviceAndAtMostHundredIds();

private:
    // Waits for the answer, so a test can read it like the result of a plain call. The type can be
    // changed to provoke a refusal.
    HttpResponse post(const QByteArray& body, const QByteArray& type = "application/json")
    {
        QNetworkRequest request(m_fake->url(u"/v1/feedback"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return await(httpSend(request, "POST"_ba, body));
    }
    // The argument carries its own query, so the address is joined as text and parsed as a whole.
    HttpResponse get(const QString& pathAndQuery)
    {
        return await(httpSend(QNetworkRequest(QUrl(m_fake->url().toString() + pathAndQuery)), "GET"_ba, {}));
    }
    std::unique_ptr<FakeFeedback> m_fake;
};

void FakeFeedbackTest::init()
{
    // A new service for each test starts with no items and counts its ids from fb-1 again, which
    // the expected ids rely on.
    m_fake = std::make_unique<FakeFeedback>();
    QVERIFY(m_fake->listen());
}

void FakeFeedbackTest::cleanup()
{
    m_fake.reset();
}

void FakeFeedbackTest::postedItemsAreKeptAndReported()
{
    const HttpResponse first = post(QJsonDocument(feedback(u"一つ目"_s)).toJson());
    QCOMPARE(first.status, 200);
    QCOMPARE(QJsonDocument::fromJson(first.body).object(), (QJsonObject{{u"id"_s, u"fb-1"_s}}));
    QCOMPARE(post(QJsonDocument(feedback(u"二つ目"_s)).toJson()).status, 200);
    QCOMPARE(m_fake->items().size(), 2);
    QCOMPARE(m_fake->items()[1].text, u"二つ目"_s);
    // The second post is known as fb-2. An id that was never given out makes setStatus() return
    // false.
    QVERIFY(m_fake->setStatus(u"fb-2"_s, u"approved"_s, u"https://github.com/o/r/issues/4"_s));
    QVERIFY(!m_fake->setStatus(u"fb-9"_s, u"approved"_s));

    // In the order asked; unknown ids and other devices' items left out.
    const HttpResponse status = get(u"/v1/feedback/status?device="_s + device + u"&ids=fb-2,fb-9,fb-1"_s);
    QCOMPARE(status.status, 200);
    const QJsonArray items = QJsonDocument::fromJson(status.body).object().value("items"_L1).toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].toObject(), (QJsonObject{{u"id"_s, u"fb-2"_s}, {u"status"_s, u"approved"_s},
                                               {u"issue_url"_s, u"https://github.com/o/r/issues/4"_s}}));
    // This item was never touched: it is still pending, and its issue_url is there as null instead
    // of being left out.
    QCOMPARE(items[1].toObject(), (QJsonObject{{u"id"_s, u"fb-1"_s}, {u"status"_s, u"pending"_s},
                                               {u"issue_url"_s, QJsonValue::Null}}));
    // fb-1 exists but belongs to the other device, so the list comes back empty.
    const HttpResponse other = get(u"/v1/feedback/status?device=ffffffffffffffffffffffffffffffff&ids=fb-1"_s);
    QCOMPARE(QJsonDocument::fromJson(other.body).object().value("items"_L1).toArray().size(), 0);
}

// Three kinds of refusal are told apart: 415 for the wrong content type, 413 for a text that is
// too long and 400 for the rest.
void FakeFeedbackTest::badPostsGetAnError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status");
    // A copy of a good item with one member taken out, so nothing else can be the reason for the
    // refusal.
    QJsonObject noName = feedback(u"内容"_s);
    noName.remove(u"name"_s);
    QJsonObject numericText = feedback(u"内容"_s);
    numericText.insert(u"text"_s, 5);
    QTest::newRow("not JSON") << "text=x"_ba << "application/json"_ba << 400;
    QTest::newRow("form type") << QJsonDocument(feedback(u"内容"_s)).toJson() << "text/plain"_ba << 415;
    QTest::newRow("member missing") << QJsonDocument(noName).toJson() << "application/json"_ba << 400;
    QTest::newRow("member not text") << QJsonDocument(numericText).toJson() << "application/json"_ba << 400;
    // A text of nothing but white space counts as empty.
    QTest::newRow("empty text") << QJsonDocument(feedback(u" \n"_s)).toJson() << "application/json"_ba << 400;
    // 10001 characters are refused as too long. In UTF-8 they take three bytes each, 30003 in all.
    QTest::newRow("text too long") << QJsonDocument(feedback(QString(10001, u'あ'))).toJson()
                                   << "application/json"_ba << 413;
}

void FakeFeedbackTest::badPostsGetAnError()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    const HttpResponse response = post(body, type);
    QCOMPARE(response.status, status);
    // A refusal explains itself with a text under "error", and the item is not kept.
    QVERIFY(QJsonDocument::fromJson(response.body).object().value("error"_L1).isString());
    QVERIFY(m_fake->items().isEmpty());
}

void FakeFeedbackTest::statusNeedsDeviceAndAtMostHundredIds()
{
    // First the device is missing, then the ids; the query needs both.
    QCOMPARE(get(u"/v1/feedback/status?ids=fb-1"_s).status, 400);
    QCOMPARE(get(u"/v1/feedback/status?device="_s + device).status, 400);
    QStringList many;
    // Counting from 0 to 100 gives 101 ids, one too many. With the last one removed the same query
    // passes, although none of the ids exist, so it is the number of ids that is refused.
    for (int i = 0; i < 101; ++i)
        many << u"fb-"_s + QString::number(i);
    QCOMPARE(get(u"/v1/feedback/status?device="_s + device + u"&ids="_s + many.join(u',')).status, 400);
    many.removeLast();
    QCOMPARE(get(u"/v1/feedback/status?device="_s + device + u"&ids="_s + many.join(u',')).status, 200);
}

TESSALY_TEST_MAIN(FakeFeedbackTest)
#include "FakeFeedbackTest.moc"
