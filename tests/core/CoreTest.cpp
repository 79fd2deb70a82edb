/*
 * Tests the ground that requests to the services stand on: strict JSON decoding, sleeping that can
 * be cancelled, and the addresses requests go to. A text is first counted against a budget, then
 * parsed, and its typed getters throw errors that carry the path of the bad field. Decoding an
 * answer runs those same getters, on a worker thread when the body is large, and adds the service
 * and host, from which the message for the user is made. The clock tests use a clock moved by hand
 * for order and exact times, and the system clock only for short real waits.
 */
#include "core/AnswerDecoder.h"
#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/Json.h"
#include "core/Problem.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QThread>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

// Functions ending in _data fill the rows for the test of the same name, which runs once for each
// row. Apart from the environment variable that endpointsFollowEnvironment sets and removes, the
// tests share no state.
class CoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requiredFields_data();
    void requiredFields();
    void optionalFieldsTreatNullAsAbsent();
    void optionalFieldOfWrongTypeFails();
    void integersMustBeExact_data();
    void integersMustBeExact();
    void arrayElementsCarryTheirPath();
    void malformedTextFails_data();
    void malformedTextFails();
    void documentBeyondItsBudgetIsRefused_data();
    void documentBeyondItsBudgetIsRefused();
    void largeAnswerIsDecodedOffTheGuiThread();
    void answerFailuresNameServiceAndHost_data();
    void answerFailuresNameServiceAndHost();
    void manualSleepEndsOnAdvanceInOrder();
    void cancelEndsSleepEarly();
    void cancelRunsWhatIsNotForgottenInOrder();
    void systemSleepWaits();
    void endpointsFollowEnvironment();
    void joinKeepsOneSlash();
};

void CoreTest::requiredFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("present") << R"({"id":"a"})"_ba << true;
    QTest::newRow("missing") << R"({})"_ba << false;
    QTest::newRow("null") << R"({"id":null})"_ba << false;
    QTest::newRow("number") << R"({"id":5})"_ba << false;
    // An empty string is a value like any other; only a missing field, null or another type fails.
    QTest::newRow("empty string") << R"({"id":""})"_ba << true;
}

void CoreTest::requiredFields()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    const JsonObject o = JsonObject::parse(json);
    if (ok) {
        // isNull() tells a null QString from an empty one, so the row with the empty string must
        // give an empty string and not a null one.
        QCOMPARE(o.string("id"_L1).isNull(), false);
    } else {
        try {
            (void)o.string("id"_L1);
            QFAIL("decoded a bad field");
        } catch (const JsonError& e) {
            // The path of a field at the top level is just its name, with nothing in front.
            QCOMPARE(e.path(), u"id"_s);
        }
    }
}

void CoreTest::optionalFieldsTreatNullAsAbsent()
{
    const JsonObject o = JsonObject::parse(R"({"a":null,"b":"x"})");
    QVERIFY(!o.optString("a"_L1));
    QVERIFY(!o.optString("missing"_L1));
    QCOMPARE(*o.optString("b"_L1), u"x"_s);
    // contains() asks only whether the key is there, has() whether it also holds something other
    // than null; the field a tells them apart.
    QVERIFY(o.contains("a"_L1));
    QVERIFY(!o.has("a"_L1));
}

void CoreTest::optionalFieldOfWrongTypeFails()
{
    const JsonObject o = JsonObject::parse(R"({"n":"3","o":{"x":[1,"a"]}})");
    // Optional covers absent and null only. A value of the wrong type still throws, and the text 3
    // is not turned into a number.
    QVERIFY_THROWS_EXCEPTION(JsonError, o.optInteger("n"_L1));
    // toInteger() sees a bare value and cannot know where it came from, so the caller hands over
    // the path: pathOf() gives o.x, and the index makes it o.x[1].
    try {
        (void)json::toInteger(o.object("o"_L1).array("x"_L1).at(1), o.object("o"_L1).pathOf("x"_L1) + u"[1]"_s);
        QFAIL("decoded a string as an integer");
    } catch (const JsonError& e) {
        QCOMPARE(e.path(), u"o.x[1]"_s);
    }
}

void CoreTest::integersMustBeExact_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("int") << R"({"n":42})"_ba << true;
    QTest::newRow("negative") << R"({"n":-7})"_ba << true;
    // A number counts as an integer only if nothing is lost: 1.5 would lose its fraction, 1e300 is
    // beyond any 64-bit integer, and true is not taken for 1.
    QTest::newRow("fraction") << R"({"n":1.5})"_ba << false;
    QTest::newRow("huge") << R"({"n":1e300})"_ba << false;
    QTest::newRow("bool") << R"({"n":true})"_ba << false;
}

void CoreTest::integersMustBeExact()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    const JsonObject o = JsonObject::parse(json);
    bool decoded = true;
    try {
        (void)o.integer("n"_L1);
    } catch (const JsonError&) {
        // Only a JsonError counts as a refusal; anything else thrown leaves the function and fails
        // the test.
        decoded = false;
    }
    QCOMPARE(decoded, ok);
}

void CoreTest::arrayElementsCarryTheirPath()
{
    const JsonObject o = JsonObject::parse(R"({"items":[{"id":"a"},{"id":1}]})");
    // objects() gives each element its own path, here items[0] and items[1], so a bad field two
    // levels down is named in full as items[1].id.
    const auto items = o.objects("items"_L1);
    QCOMPARE(items.size(), 2);
    try {
        (void)items[1].string("id"_L1);
        QFAIL("decoded a number as a string");
    } catch (const JsonError& e) {
        QCOMPARE(e.path(), u"items[1].id"_s);
    }
    // An element that is no object is refused by objects() itself, before anyone reads a field of
    // it.
    QVERIFY_THROWS_EXCEPTION(JsonError, JsonObject::parse(R"({"items":[1]})").objects("items"_L1));
}

void CoreTest::malformedTextFails_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << R"({"a":)"_ba;
    // Valid JSON, but JsonObject::parse() accepts only an object at the top.
    QTest::newRow("array") << "[1,2]"_ba;
    // The bytes ff and fe occur nowhere in valid UTF-8, so the text is refused though its brackets
    // and quotes match.
    QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xff\xfe\"}");
    QTest::newRow("html") << "<html>502</html>"_ba;
}

void CoreTest::malformedTextFails()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(JsonError, JsonObject::parse(text));
}

void CoreTest::manualSleepEndsOnAdvanceInOrder()
{
    test::ManualClock clock;
    QStringList order;
    // The lambda captures nothing: a coroutine's parameters live in its own frame, while captures
    // would belong to the lambda object. The name is copied in; the clock and the list are
    // references and must outlive the task.
    auto sleeper = [](test::ManualClock& c, int ms, QString name, QStringList& out) -> QCoro::Task<> {
        co_await c.sleep(std::chrono::milliseconds(ms), {});
        out.append(name);
    };
    auto a = sleeper(clock, 700, u"a"_s, order);
    auto b = sleeper(clock, 350, u"b"_s, order);
    // A task runs at once up to its first wait, so both sleeps are registered without anything
    // being awaited.
    QCOMPARE(clock.pendingSleeps(), 2);
    // One millisecond short of the 350 that b asked for, so nothing may wake; the next step
    // reaches it exactly.
    clock.advance(std::chrono::milliseconds(349));
    QVERIFY(order.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(order, QStringList{u"b"_s});
    clock.advance(std::chrono::milliseconds(1000));
    QCOMPARE(order, (QStringList{u"b"_s, u"a"_s}));
    // The three steps add up: 349 + 1 + 1000 = 1350 ms after the clock's start at 9:00.
    QCOMPARE(clock.now(), QDateTime(QDate(2026, 12, 9), QTime(9, 0)).addMSecs(1350));
}

void CoreTest::cancelEndsSleepEarly()
{
    test::ManualClock clock;
    CancelFlag flag;
    bool cancelled = false;
    // The flag is passed by value, and cancelling the original still ends the sleep, since copies
    // share one state.
    auto task = [](test::ManualClock& c, CancelFlag f, bool& out) -> QCoro::Task<> {
        try {
            co_await c.sleep(std::chrono::seconds(8), f);
        } catch (const Cancelled&) {
            out = true;
        }
    }(clock, flag, cancelled);
    flag.cancel();
    QCoreApplication::processEvents();
    QVERIFY(cancelled);
    // The cancelled sleep is also taken off the clock, so a later advance has nothing left to
    // wake.
    QCOMPARE(clock.pendingSleeps(), 0);
}

// A flag that many waiting requests registered with: those that ended
// took their callbacks back, the others run once each, in the order they
// came; after the cancel, a new callback runs at once.
void CoreTest::cancelRunsWhatIsNotForgottenInOrder()
{
    CancelFlag flag;
    QList<int> ran;
    QList<int> ids;
    for (int i = 0; i < 3000; ++i)
        ids.append(flag.onCancel([&ran, i] { ran.append(i); }));
    QList<int> expected;
    for (int i = 0; i < 3000; ++i) {
        // Every third callback is taken back, and so is each one after 2900. That is 967 and 99,
        // which leaves 1934 to run in order.
        if (i % 3 == 1 || i > 2900)
            flag.forget(ids[i]);
        else
            expected.append(i);
    }
    // Forgotten twice, or never given: nothing.
    flag.forget(ids[1]);
    flag.forget(-1);
    flag.forget(999999);
    QVERIFY(ran.isEmpty());
    flag.cancel();
    QCOMPARE(ran, expected);
    flag.cancel();
    QCOMPARE(ran, expected);
    bool late = false;
    // After the cancel there is nothing to wait for: the callback runs inside onCancel(), which
    // returns -1 instead of an id. As forget(-1) does nothing, a caller can pass back whatever it
    // got.
    QCOMPARE(flag.onCancel([&late] { late = true; }), -1);
    QVERIFY(late);
    flag.forget(ids[0]);
    QCOMPARE(ran, expected);
}

void CoreTest::systemSleepWaits()
{
    QElapsedTimer timer;
    timer.start();
    test::await(Clock::system().sleep(std::chrono::milliseconds(30), {}));
    // A little less than the 30 ms asked for, as a timer may fire slightly early. There is no
    // upper limit, since a busy machine can take longer.
    QVERIFY(timer.elapsed() >= 25);

    CancelFlag flag;
    // Fires while await() below runs the event loop, and ends a sleep that would otherwise take 30
    // seconds.
    QTimer::singleShot(10, [flag] { flag.cancel(); });
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(Clock::system().sleep(std::chrono::seconds(30), flag)));
}

void CoreTest::endpointsFollowEnvironment()
{
    QCOMPARE(endpoints::googleApi(), QUrl(u"https://www.googleapis.com/calendar/v3"_s));
    qputenv("TESSALY_GOOGLE_API_URL", "http://127.0.0.1:4567/calendar/v3");
    QCOMPARE(endpoints::googleApi(), QUrl(u"http://127.0.0.1:4567/calendar/v3"_s));
    // An override that is not a web address is ignored and the built-in address is used. The
    // variable is read at each call, so a change shows at once.
    qputenv("TESSALY_GOOGLE_API_URL", "file:///etc/passwd");
    QCOMPARE(endpoints::googleApi(), QUrl(u"https://www.googleapis.com/calendar/v3"_s));
    qunsetenv("TESSALY_GOOGLE_API_URL");
}

void CoreTest::joinKeepsOneSlash()
{
    // A slash on both sides becomes one, and a slash on neither side is added. The encoded %23
    // must stay as it is; decoded to #, the rest of the path would become a fragment.
    QCOMPARE(endpoints::join(QUrl(u"http://h/a/"_s), u"/b/c%23d"_s).toString(QUrl::FullyEncoded),
             u"http://h/a/b/c%23d"_s);
    QCOMPARE(endpoints::join(QUrl(u"http://h"_s), u"token"_s).toString(), u"http://h/token"_s);
}

void CoreTest::documentBeyondItsBudgetIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxValues");
    QTest::addColumn<int>("maxContainers");
    QTest::addColumn<bool>("refused");
    // [1,2,3]: four values, one container.
    QTest::newRow("array within") << "[1,2,3]"_ba << 4 << 1 << false;
    QTest::newRow("array one value over") << "[1,2,3]"_ba << 3 << 1 << true;
    // Keys are no values; the object, the string, the array and its two
    // literals are five values in two containers.
    QTest::newRow("object within") << R"({"a": "x\"]y", "b": [true, null]})"_ba << 5 << 2 << false;
    // The backslash keeps the quote inside the string, so the bracket after it is text and closes
    // nothing.
    QTest::newRow("object one container over") << R"({"a": "x\"]y", "b": [true, null]})"_ba << 5 << 1 << true;
    // Brackets, commas and colons inside strings count for nothing.
    QTest::newRow("punctuation in strings") << R"(["{[,:\\", ":,]}"])"_ba << 3 << 1 << false;
    // A million small objects.
    QByteArray many = "[";
    // One array, a million objects and a million strings make 2,000,001 values in 1,000,001
    // containers.
    for (int i = 0; i < 1000000; ++i)
        many += i ? R"(,{"id":"c"})" : R"({"id":"c"})";
    many += "]";
    QTest::newRow("a million objects, default budget") << many << -1 << -1 << true;
}

// A document is counted before it is built: beyond its budget it is
// refused as too many items, whatever it holds.
void CoreTest::documentBeyondItsBudgetIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, maxValues);
    QFETCH(int, maxContainers);
    QFETCH(bool, refused);
    JsonBudget budget;
    // A negative number in the row keeps the default budget; otherwise both limits are replaced
    // together.
    if (maxValues >= 0)
        budget = {maxValues, maxContainers};
    bool threw = false;
    try {
        // The first character picks the parser, because JsonObject::parse() takes no array.
        if (text.startsWith('['))
            json::parseArray(text, budget);
        else
            JsonObject::parse(text, budget);
    } catch (const JsonBudgetExceeded&) {
        // Only the budget's own exception counts as a refusal. A text that fails for another
        // reason ends the test with its message, so the rows within budget must really parse.
        threw = true;
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(threw, refused);
}

// An answer of more than a few kilobytes is decoded on a worker thread (a
// week of one calendar, fourteen events, is 15 KB as Google writes it, and
// dozens of them come together); what the decoding throws comes back to the
// awaiting side, naming the answer's service and server.
void CoreTest::largeAnswerIsDecodedOffTheGuiThread()
{
    QThread* const gui = QThread::currentThread();
    const QByteArray large = R"({"items":")" + QByteArray(1024 * 1024, 'a') + R"("})";
    QThread* decodedOn = nullptr;
    const QByteArray week = R"({"items":")" + QByteArray(15 * 1024, 'a') + R"("})";
    // decodeJson() hands the function an object already parsed, while decode() below hands it the
    // raw body; both have to leave this thread.
    test::await(answer::decodeJson(week, AnswerOrigin{}, [&decodedOn](const JsonObject& json) {
        decodedOn = QThread::currentThread();
        return json.has("items"_L1);
    }));
    // The worker writes the variable and this thread reads it only after the await, so the two
    // never touch it at once.
    QVERIFY(decodedOn != gui);

    const qsizetype length = test::await(answer::decode(large, AnswerOrigin{u"GitHub"_s, QUrl(u"https://api.github.com/graphql"_s)},
                                                       [&decodedOn](const QByteArray& body) {
                                                           decodedOn = QThread::currentThread();
                                                           return JsonObject::parse(body).string("items"_L1).size();
                                                       }));
    QCOMPARE(length, 1024 * 1024);
    QVERIFY(decodedOn != gui);

    const QByteArray small = R"({"items":"a"})";
    test::await(answer::decode(small, AnswerOrigin{}, [&decodedOn](const QByteArray& body) {
        decodedOn = QThread::currentThread();
        return JsonObject::parse(body).has("items"_L1);
    }));
    // Changing back from the worker to this thread shows that the small answer was decoded here,
    // without the cost of a hand-over.
    QCOMPARE(decodedOn, gui);

    try {
        test::await(answer::decode(large, AnswerOrigin{u"GitHub"_s, QUrl(u"https://api.github.com/graphql"_s)},
                                   [](const QByteArray& body) { return JsonObject::parse(body).integer("items"_L1); }));
        QFAIL("decoded");
    } catch (const JsonError& e) {
        // The error keeps its type and path on the way back from the worker, and the origin given
        // to decode() has been added to it.
        QCOMPARE(e.path(), u"items"_s);
        QCOMPARE(e.origin().service, u"GitHub"_s);
        QCOMPARE(e.origin().host(), u"api.github.com"_s);
    }
}

void CoreTest::answerFailuresNameServiceAndHost_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("no JSON") << "<html>proxy error</html>"_ba
                             << u"Google カレンダー（www.googleapis.com）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("a required field missing") << R"({"other":1})"_ba
                                               << u"Google カレンダー（www.googleapis.com）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QByteArray many = R"({"items":[)";
    // Each empty array is a container, so a body of about 600 KB already goes beyond the default
    // budget: 200,001 containers with the array around them.
    for (int i = 0; i < 200000; ++i)
        many += i ? ",[]" : "[]";
    many += "]}";
    QTest::newRow("too many items") << many
                                    << u"Google カレンダー（www.googleapis.com）から届くデータの件数が多すぎるため、読み込みをやめました。"_s;
}

void CoreTest::answerFailuresNameServiceAndHost()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const AnswerOrigin google{u"Google カレンダー"_s, QUrl(u"https://www.googleapis.com/calendar/v3/users/me/calendarList"_s)};
    try {
        // One decoder serves all rows, and they fail at different points: the first and the last
        // in parse(), the second at the missing field. The user reads the same message for the
        // first two.
        test::await(answer::decode(body, google, [](const QByteArray& text) {
            return JsonObject::parse(text).string("items"_L1);
        }));
        QFAIL("decoded");
    } catch (...) {
        // The exception is taken as it is, whatever its type, since problemFrom() has to tell the
        // kinds apart. It can be fetched only inside the handler.
        const Problem problem = problemFrom(std::current_exception());
        QCOMPARE(problem.message, message);
        QVERIFY(problem.detail);
        // Only the opening lines with service and host are fixed here; what follows them differs
        // with the failure.
        QVERIFY2(problem.detail->startsWith(u"サービス：Google カレンダー\nホスト：www.googleapis.com"_s),
                 qPrintable(*problem.detail));
    }
}

TESSALY_TEST_MAIN(CoreTest)
#include "CoreTest.moc"
