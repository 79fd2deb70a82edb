// The feedback form's state: when it may send, what it sends, and where a
// send leaves it, against the fake feedback service.

#include "family/FeedbackFormState.h"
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

class FeedbackFormStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsEmptyWithTheFirstKind();
    void kinds();
    void canSend_data();
    void canSend();
    void sendTrimsTextAndName();
    void successShowsThanksAndEmptiesTheName();
    void failureKeepsEverythingTyped();
    void sendingBlocksASecondSend();
    void nextSendClearsTheProblem();
    void startAnotherAndFinish_data();
    void startAnotherAndFinish();

private:
    // The form belongs to the client of the current world. It is fetched anew on each call because
    // init() replaces the world for every test.
    FeedbackFormState& form() { return w->client().form(); }
    // Gives an empty object when nothing was posted, so a test fails in its comparison and not on
    // an empty list.
    QJsonObject lastPost() const
    {
        const QList<FakeRequest> posts = w->service.requests(u"/v1/feedback"_s, "POST");
        return posts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(posts.constLast().body).object();
    }
    // Relies on sending() being true as soon as send() returns. If the form declines to send, the
    // wait ends at once and still succeeds, so tests also check what came of it.
    bool sendAndWait()
    {
        form().send();
        return waitUntil([this] { return !form().sending(); });
    }

    std::unique_ptr<FeedbackWorld> w;
};

void FeedbackFormStateTest::init()
{
    w = std::make_unique<FeedbackWorld>();
    // Without a listening service the sends would fail for the wrong reason, so the test stops
    // here.
    QVERIFY(w->listening);
}

void FeedbackFormStateTest::cleanup()
{
    w.reset();
}

void FeedbackFormStateTest::startsEmptyWithTheFirstKind()
{
    QCOMPARE(form().kind(), u"要望"_s);
    QCOMPARE(form().text(), QString());
    QCOMPARE(form().name(), QString());
    QVERIFY(!form().sending());
    QCOMPARE(form().problem(), std::nullopt);
    QVERIFY(!form().done());
    QVERIFY(!form().canSend());
}

void FeedbackFormStateTest::kinds()
{
    QCOMPARE(FeedbackFormState::kinds(), (QStringList{u"要望"_s, u"不具合"_s, u"その他"_s}));
    QSignalSpy changes(&form(), &FeedbackFormState::kindChanged);
    form().setKind(u"不具合"_s);
    QCOMPARE(form().kind(), u"不具合"_s);
    // A kind that is not in the list is ignored without a signal, and setting the current kind
    // again is silent too. Three calls therefore give one change.
    form().setKind(u"苦情"_s);
    QCOMPARE(form().kind(), u"不具合"_s);
    form().setKind(u"不具合"_s);
    QCOMPARE(changes.count(), 1);
}

// Sending needs at least two characters as a reader sees them, counted after the white space at
// the ends is trimmed. The name plays no part.
void FeedbackFormStateTest::canSend_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << u"ペモ"_s << false;
    // The last character is the full-width space U+3000, which has to count as white space as
    // well.
    QTest::newRow("white space and line breaks") << u" \n\t\r\n　"_s << QString() << false;
    QTest::newRow("one character") << u"あ"_s << QString() << false;
    QTest::newRow("one character padded") << u"\n  あ \n"_s << QString() << false;
    // A thumb and its skin tone are two code points and four UTF-16 units, yet one visible
    // character. Counting by QString::size() would enable sending here.
    QTest::newRow("one emoji of two code points") << u"👍🏽"_s << QString() << false;
    // The kana and the combining mark U+3099 are shown as one character.
    QTest::newRow("one kana with a combining mark") << u"か\u3099"_s << QString() << false;
    QTest::newRow("two characters") << u"あい"_s << QString() << true;
    QTest::newRow("two emoji") << u"👍🏽👍"_s << QString() << true;
    QTest::newRow("two characters with a line break") << u"あ\nい"_s << QString() << true;
    QTest::newRow("two characters, no name needed") << u"ok"_s << QString() << true;
}

void FeedbackFormStateTest::canSend()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QSignalSpy changes(&form(), &FeedbackFormState::canSendChanged);
    form().setName(name);
    form().setText(text);
    QCOMPARE(form().canSend(), enabled);
    // canSend starts out false, so an enabling text gives one signal and any other gives none;
    // setting the name first must not add one.
    QCOMPARE(changes.count(), enabled ? 1 : 0);
}

void FeedbackFormStateTest::sendTrimsTextAndName()
{
    form().setKind(u"その他"_s);
    // White space goes from both ends, while the blank line in the middle belongs to the text and
    // stays.
    form().setText(u"\n  一行目\n\n二行目 \t\n"_s);
    form().setName(u"　ペモ \n"_s);
    QVERIFY(sendAndWait());
    const QJsonObject body = lastPost();
    QCOMPARE(body.value("kind"_L1).toString(), u"その他"_s);
    QCOMPARE(body.value("text"_L1).toString(), u"一行目\n\n二行目"_s);
    QCOMPARE(body.value("name"_L1).toString(), u"ペモ"_s);
    // The list of sent items holds the trimmed text, the same as the service received.
    QCOMPARE(w->client().sent().constFirst().text, u"一行目\n\n二行目"_s);
}

void FeedbackFormStateTest::successShowsThanksAndEmptiesTheName()
{
    form().setKind(u"不具合"_s);
    form().setText(u"週が変わらない"_s);
    form().setName(u"ペモ"_s);
    QSignalSpy done(&form(), &FeedbackFormState::doneChanged);
    QVERIFY(sendAndWait());
    QVERIFY(form().done());
    QCOMPARE(done.count(), 1);
    // After a success the name is cleared, but the text and the kind stay until startAnother() or
    // finish() is called.
    QCOMPARE(form().name(), QString());
    QCOMPARE(form().text(), u"週が変わらない"_s);
    QCOMPARE(form().kind(), u"不具合"_s);
    QCOMPARE(form().problem(), std::nullopt);
    QCOMPARE(w->client().sent().size(), 1);
}

void FeedbackFormStateTest::failureKeepsEverythingTyped()
{
    // The service's own error text becomes the problem, tags and all: it is passed on unchanged,
    // neither stripped nor escaped.
    w->service.script(u"/v1/feedback"_s, {.status = 500, .body = R"({"error":"<i>いまは受け付けていません</i>"})"_ba});
    form().setKind(u"不具合"_s);
    form().setText(u"  落ちる  "_s);
    form().setName(u"ペモ"_s);
    QVERIFY(sendAndWait());
    QCOMPARE(form().problem(), std::optional<QString>(u"<i>いまは受け付けていません</i>"_s));
    QVERIFY(!form().done());
    // The spaces are still there: trimming applies to what is posted, not to what stands in the
    // form.
    QCOMPARE(form().text(), u"  落ちる  "_s);
    QCOMPARE(form().name(), u"ペモ"_s);
    QCOMPARE(form().kind(), u"不具合"_s);
    QVERIFY(form().canSend());
    QVERIFY(w->client().sent().isEmpty());
}

void FeedbackFormStateTest::sendingBlocksASecondSend()
{
    // The delay keeps the first send under way long enough for the second to be tried.
    w->service.script(u"/v1/feedback"_s, {.delay = 300ms});
    form().setText(u"ゆっくり"_s);
    QSignalSpy sending(&form(), &FeedbackFormState::sendingChanged);
    form().send();
    QVERIFY(form().sending());
    QVERIFY(!form().canSend());
    form().send();
    QVERIFY(waitUntil([this] { return !form().sending(); }));
    // One change to sending and one back. The second send() is dropped and not queued, so the
    // service sees a single request.
    QCOMPARE(sending.count(), 2);
    QCOMPARE(w->service.count(u"/v1/feedback"_s), 1);
    QVERIFY(form().done());
}

void FeedbackFormStateTest::nextSendClearsTheProblem()
{
    // The scripted answers are used up in order: the first send fails and the second succeeds
    // late. The failure has no body, and a problem must be reported all the same.
    w->service.script(u"/v1/feedback"_s, {.status = 503});
    w->service.script(u"/v1/feedback"_s, {.delay = 300ms});
    form().setText(u"二回目で届く"_s);
    QVERIFY(sendAndWait());
    QVERIFY(form().problem());
    form().send();
    // Checked while the delayed answer is still outstanding, which shows that send() itself clears
    // the problem and not the later success.
    QCOMPARE(form().problem(), std::nullopt);
    QVERIFY(waitUntil([this] { return !form().sending(); }));
    QVERIFY(form().done());
}

// Both ways of leaving the thanks are expected to put the form into the same state.
void FeedbackFormStateTest::startAnotherAndFinish_data()
{
    QTest::addColumn<bool>("another");
    QTest::newRow("もう1つ送る") << true;
    QTest::newRow("閉じる") << false;
}

void FeedbackFormStateTest::startAnotherAndFinish()
{
    QFETCH(bool, another);
    form().setKind(u"その他"_s);
    form().setText(u"一つ目"_s);
    QVERIFY(sendAndWait());
    QVERIFY(form().done());
    if (another)
        form().startAnother();
    else
        form().finish();
    QVERIFY(!form().done());
    // The text is emptied, which also turns canSend off, while the chosen kind is kept for the
    // next item.
    QCOMPARE(form().text(), QString());
    QCOMPARE(form().kind(), u"その他"_s);
    QVERIFY(!form().canSend());
}

TESSALY_TEST_MAIN(FeedbackFormStateTest)
#include "FeedbackFormStateTest.moc"
