// Outside text made safe to show beside other text: control characters gone
// (line breaks kept), and each line isolated so that a directional override
// in it cannot reorder what stands around it, checked by laying the text out.

#include "core/DisplayText.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

const QString fsi = QString(QChar(0x2068));
const QString pdi = QString(QChar(0x2069));
const QString rlo = QString(QChar(0x202E));
const QString rli = QString(QChar(0x2067));

// Whether "[" + `inner` + "]", laid out as a left-to-right line, keeps the
// brackets where they stand: "[" at the left end, "]" at the right end.
bool bracketsStay(const QString& inner)
{
    const QString text = u"["_s + inner + u"]"_s;
    const QFont font(u"Noto Sans CJK JP"_s);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    const qreal width = line.naturalTextWidth();
    const qreal bracket = QFontMetricsF(font).horizontalAdvance(u"]"_s);
    // The leading edge of each: the left one of a left-to-right character.
    return line.cursorToX(0) < 0.5 && line.cursorToX(text.size() - 1) > width - bracket - 0.5;
}

} // namespace

class DisplayTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsRemoved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NUL would cut the text") << u"定例\0会議"_s << u"定例会議"_s;
        QTest::newRow("ESC and BEL") << u"\x1b[31m赤\a"_s << u"[31m赤"_s;
        QTest::newRow("DEL and C1") << u"a\x7f""b\u0080c\u009bd\u009fe"_s << u"abcde"_s;
        QTest::newRow("line feed kept") << u"一行目\n二行目"_s << u"一行目\n二行目"_s;
        QTest::newRow("CR LF, CR and NEL are line feeds") << u"a\r\nb\rc\u0085d"_s << u"a\nb\nc\nd"_s;
        QTest::newRow("tab is a space") << u"会議室\t3"_s << u"会議室 3"_s;
        QTest::newRow("vertical tab, form feed and the separators of C0") << u"a\vb\fc\x1c""d\x1f"_s
                                                                          << u"abcd"_s;
        QTest::newRow("ordinary text untouched") << u"10:00–10:30・あと10分・会議室 A"_s
                                                  << u"10:00–10:30・あと10分・会議室 A"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void controlsRemoved()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::withoutControls(text), expected);
    }

    void eachLineIsolated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one line") << u"定例"_s << fsi + u"定例"_s + pdi;
        QTest::newRow("each line, empty ones left") << u"a\n\nb"_s << fsi + u"a"_s + pdi + u"\n\n"_s + fsi + u"b"_s + pdi;
        QTest::newRow("an override stays inside") << rlo + u"abc"_s << fsi + rlo + u"abc"_s + pdi;
        QTest::newRow("a closing without opening is dropped") << u"a"_s + pdi + rlo + u"b"_s << fsi + u"a"_s + rlo + u"b"_s + pdi;
        QTest::newRow("an opening left open is closed") << rli + u"abc"_s << fsi + rli + u"abc"_s + pdi + pdi;
        QTest::newRow("balanced isolates kept") << rli + u"a"_s + pdi << fsi + rli + u"a"_s + pdi + pdi;
        QTest::newRow("empty") << QString() << QString();
    }
    void eachLineIsolated()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::isolated(text), expected);
    }

    void overridesCannotReorderTheSurroundings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("override") << rlo + u"abc def"_s;
        QTest::newRow("override after a stray closing") << u"x"_s + pdi + rlo + u"abc def"_s;
        QTest::newRow("open isolate, then override") << rli + u"abc"_s + rlo + u"def"_s;
    }
    void overridesCannotReorderTheSurroundings()
    {
        QFETCH(QString, text);
        // The fault itself: as it is, the text moves the closing bracket.
        QVERIFY(!bracketsStay(text));
        QVERIFY(bracketsStay(DisplayText::forDisplay(text)));
    }
};

TESSALY_TEST_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
