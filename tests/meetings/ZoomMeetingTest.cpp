/*
 * Checks the texts that a user reads or copies: the lines describing a meeting, with its number in
 * groups, and the messages and details of ZoomError. The values are built directly and compared
 * with literal texts, without a server or a sign-in. Errors also go through problemFrom() as
 * exception pointers, which shows that a server's reply ends up in the detail and stays out of the
 * message.
 */
#include "core/Problem.h"
#include "meetings/ZoomError.h"
#include "meetings/ZoomMeeting.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class ZoomMeetingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spaced_data()
    {
        // 64 bits are needed: 12345678901 is already larger than a 32-bit number can hold.
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        // Too short to be split, so it stays in one piece.
        QTest::newRow("6 digits") << qint64(123456) << u"123456"_s;
        // Two groups of three and then the rest, here a single digit. The rows with 9, 10 and 12
        // digits follow the same rule.
        QTest::newRow("7 digits") << qint64(1234567) << u"123 456 7"_s;
        QTest::newRow("9 digits") << qint64(123456789) << u"123 456 789"_s;
        QTest::newRow("10 digits") << qint64(1234567890) << u"123 456 7890"_s;
        // The exception among these rows: 11 digits are split 3-4-4.
        QTest::newRow("11 digits") << qint64(12345678901) << u"123 4567 8901"_s;
        QTest::newRow("12 digits") << qint64(123456789012) << u"123 456 789012"_s;
    }

    void spaced()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(ZoomMeeting::spaced(number), text);
    }

    void text_data()
    {
        // The optional keeps an empty pass code apart from a missing one. Neither may produce a
        // pass code line.
        QTest::addColumn<std::optional<QString>>("password");
        QTest::addColumn<bool>("passLine");
        QTest::newRow("with pass code") << std::optional<QString>(u"abc123"_s) << true;
        QTest::newRow("empty pass code") << std::optional<QString>(QString()) << false;
        QTest::newRow("no pass code") << std::optional<QString>() << false;
    }

    void text()
    {
        QFETCH(std::optional<QString>, password);
        QFETCH(bool, passLine);
        const ZoomMeeting m{84512345678, u"https://us02web.zoom.us/j/84512345678"_s, password};
        QString expected = u"Zoom ミーティングに参加\nhttps://us02web.zoom.us/j/84512345678\nミーティング ID：845 1234 5678"_s;
        if (passLine)
            expected += u"\nパスコード：abc123"_s;
        QCOMPARE(m.text(), expected);
    }

    void messages()
    {
        QCOMPARE(ZoomError::denied(u"access_denied"_s).message(), u"Zoom でのログインが取り消されました（access_denied）。"_s);
        QCOMPARE(ZoomError::http(503, u"{}"_s).message(),
                 u"Zoom から失敗が返りました（503）。「詳細をコピー」を押して、中身を送ってください。"_s);
        QCOMPARE(ZoomError::notSignedIn().message(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
        // what() carries the same message as UTF-8 bytes.
        QCOMPARE(QString::fromUtf8(ZoomError::badRedirect().what()), ZoomError::badRedirect().message());
        QCOMPARE(ZoomError::notConfigured().message(),
                 u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    }

    void problemsCarryTheReplyToCopy()
    {
        // The http message asks for the copy button, which the banner shows
        // only with a detail: the status and the reply.
        const Problem http = problemFrom(std::make_exception_ptr(ZoomError::http(503, u"{\"code\":503}"_s)));
        QCOMPARE(http.detail, std::optional<QString>(u"HTTP 503\n{\"code\":503}"_s));
        // The word "code" occurs only in the reply, so finding it here would mean that the reply
        // had leaked into the message.
        QVERIFY(!http.message.contains(u"code"_s));
        // Without a reply the detail is just the status, with no line break after it.
        QCOMPARE(problemFrom(std::make_exception_ptr(ZoomError::http(502, QString()))).detail,
                 std::optional<QString>(u"HTTP 502"_s));
        // A long reply is shortened.
        QVERIFY(ZoomError::http(500, QString(100000, u'x')).detail()->size() < 5000);
        const Problem denied = problemFrom(std::make_exception_ptr(ZoomError::denied(u"access_denied"_s)));
        // A denied sign-in has nothing to copy, so its detail stays empty.
        QCOMPARE(denied, (Problem{u"Zoom でのログインが取り消されました（access_denied）。"_s, std::nullopt, std::nullopt}));
    }
};

TESSALY_TEST_MAIN(ZoomMeetingTest)
#include "ZoomMeetingTest.moc"
