// Block text: lines 1.2 em apart with the baseline 0.95 em below a line's
// top, and a title wrapped onto at most so many lines, the last one cut
// with an ellipsis when the text goes on.

#include "design/BlockText.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class BlockTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesFollowTheEm_data();
    void linesFollowTheEm();
    void wrapsWithinTheLimit_data();
    void wrapsWithinTheLimit();
};

void BlockTextTest::linesFollowTheEm_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<qreal>("step");
    QTest::addColumn<qreal>("baseline");
    // 96 pixels an inch: 9 points are 12 pixels, 15 points 20.
    QTest::newRow("9pt") << 9.0 << 14.4 << 11.4;
    QTest::newRow("15pt") << 15.0 << 24.0 << 19.0;
}

void BlockTextTest::linesFollowTheEm()
{
    QFETCH(qreal, points);
    QFETCH(qreal, step);
    QFETCH(qreal, baseline);
    QFont font;
    font.setPointSizeF(points);
    QCOMPARE(BlockText::lineStep(font), step);
    QCOMPARE(BlockText::baseline(font), baseline);
}

void BlockTextTest::wrapsWithinTheLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words"); // the width, in widths of "word "
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString five = u"word word word word word"_s;
    QTest::newRow("fits") << five << 6 << 2 << 1 << false;
    QTest::newRow("one line allowed") << five << 2 << 1 << 1 << true;
    QTest::newRow("two lines, cut") << five << 2 << 2 << 2 << true;
    QTest::newRow("all within the limit") << five << 3 << 3 << 2 << false;
    QTest::newRow("inside a long word") << u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"_s << 2 << 2 << 2 << true;
}

void BlockTextTest::wrapsWithinTheLimit()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    QFETCH(int, limit);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QFont font;
    font.setPointSizeF(10);
    const qreal width = QFontMetricsF(font).horizontalAdvance(u"word "_s) * words;
    const QStringList wrapped = BlockText::wrapped(text, font, width, limit);
    QCOMPARE(wrapped.size(), lines);
    QCOMPARE(wrapped.last().endsWith(u'…'), cut);
    for (const QString& line : wrapped)
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
    if (!cut)
        QCOMPARE(wrapped.join(QString()), text);
}

TESSALY_TEST_MAIN(BlockTextTest)
#include "BlockTextTest.moc"
