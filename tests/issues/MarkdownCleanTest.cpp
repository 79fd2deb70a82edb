/*
 * Checks the rewriting that turns the HTML and image markup of a body into plain Markdown before
 * it is read. Each row of the table goes through MarkdownClean::clean and through a second
 * implementation built on regular expressions, and both must give the expected text. Random texts
 * then compare the two implementations with each other, which reaches combinations the table does
 * not list. Long texts made of markup that never closes must come back unchanged.
 */
#include "issues/markdown/MarkdownClean.h"
#include "support/MarkdownCleanReference.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class MarkdownCleanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rewrites_data();
    void rewrites();
    void agreesWithTheExpressions();
    void unterminatedTagsStayAsWritten_data();
    void unterminatedTagsStayAsWritten();
};

void MarkdownCleanTest::rewrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Just the pair becomes a line feed. The lone carriage return between b and c stays where it
    // is.
    QTest::newRow("crlf") << u"a\r\nb\rc\n"_s << u"a\nb\rc\n"_s;

    QTest::newRow("comment") << u"a<!-- x -->b"_s << u"ab"_s;
    QTest::newRow("due marker") << u"Text\n\n<!-- tessaly-due: 2025-03-07 -->"_s << u"Text\n\n"_s;
    // Each opening pairs with the nearest end after it. A longest match would run from the first
    // opening to the last end and swallow the b.
    QTest::newRow("comment over lines, shortest match") << u"<!--a\n-->b<!--c-->"_s << u"b"_s;
    QTest::newRow("empty comment") << u"x<!---->y"_s << u"xy"_s;
    QTest::newRow("no comment without its end") << u"a <!-- b"_s << u"a <!-- b"_s;
    QTest::newRow("an unclosed one swallows up to a later end") << u"<!-- a <!-- b -->c"_s << u"c"_s;
    // The end may not share its dashes with the opening, so this is an opening with no end and
    // stays text.
    QTest::newRow("end must follow the opening") << u"<!-->x"_s << u"<!-->x"_s;

    // Case does not matter, and white space may stand before the slash or the closing bracket.
    QTest::newRow("breaks") << u"a<br>b<BR>c<br/>d<br />e<Br\t/>f"_s << u"a\nb\nc\nd\ne\nf"_s;
    QTest::newRow("break with ideographic space") << u"a<br\u3000>b"_s << u"a\nb"_s;
    QTest::newRow("break with a space after the slash stays") << u"<br / >"_s << u"<br / >"_s;
    QTest::newRow("break with attributes stays") << u"<br class=x>"_s << u"<br class=x>"_s;

    QTest::newRow("summary") << u"<summary>More</summary>"_s << u"**More**\n"_s;
    QTest::newRow("summary over lines, any case") << u"<SUMMARY>\nA\n</Summary>"_s << u"**\nA\n**\n"_s;
    QTest::newRow("summary with attributes stays") << u"<summary class=x>A</summary>"_s
                                                   << u"<summary class=x>A</summary>"_s;

    // Just the tags go, so H<sub>2</sub>O reads H2O. This row holds five of the elements, the next
    // one adds the sixth, p.
    QTest::newRow("six elements dropped, content kept")
        << u"<details open><div class=\"a\">x</div><span>y</span>H<sub>2</sub>O x<sup>2</sup></details>"_s
        << u"xyH2O x2"_s;
    QTest::newRow("paragraph tags") << u"<p align=\"center\">c</P>"_s << u"c"_s;
    // A tag is matched by how its name begins: pre starts with p and subject starts with sub, so
    // both are dropped.
    QTest::newRow("names are prefixes") << u"<pre>x</pre><subject>"_s << u"x"_s;
    QTest::newRow("other tags stay") << u"<b>x</b><table><td>"_s << u"<b>x</b><table><td>"_s;
    QTest::newRow("tag over lines") << u"<div\nclass=x>y"_s << u"y"_s;

    QTest::newRow("html image") << u"<img src=\"https://x.test/a.png\">"_s << u"[画像](https://x.test/a.png)"_s;
    QTest::newRow("html image, attributes around")
        << u"<IMG width=\"300\" SRC=\"https://x.test/a.png\" alt=\"shot\" />"_s << u"[画像](https://x.test/a.png)"_s;
    QTest::newRow("empty address: the next one") << u"<img src=\"\" src=\"b\">"_s << u"[画像](b)"_s;
    // The tag counts as ended at the first >, even inside a quoted attribute. The search for src
    // stops there, finds nothing and leaves the text alone.
    QTest::newRow("address after the first > does not count")
        << u"<img alt=\">\" src=\"x\">"_s << u"<img alt=\">\" src=\"x\">"_s;
    // Here src opens before any >, and its value then runs to the closing quote, so the > belongs
    // to the address.
    QTest::newRow("address may hold >") << u"<img src=\"a>b\">"_s << u"[画像](a>b)"_s;
    QTest::newRow("single quotes are not read") << u"<img src='x'>"_s << u"<img src='x'>"_s;
    // No address is refused at this stage. The inline reader decides what becomes a link, and
    // shows a local file as bare text.
    QTest::newRow("file address is kept as text of a link") << u"<img src=\"file:///etc/passwd\">"_s
                                                            << u"[画像](file:///etc/passwd)"_s;

    QTest::newRow("markdown image") << u"![shot](https://x.test/a.png)"_s << u"[画像 shot](https://x.test/a.png)"_s;
    QTest::newRow("markdown image with title") << u"![a](b \"t\")"_s << u"[画像 a](b)"_s;
    // The space after the label is written even when the image has no text.
    QTest::newRow("markdown image without text") << u"![](b)"_s << u"[画像 ](b)"_s;
    QTest::newRow("address may not start with a space") << u"![a]( b)"_s << u"![a]( b)"_s;
    QTest::newRow("empty address") << u"![a]()"_s << u"![a]()"_s;
    QTest::newRow("space before the parenthesis") << u"![a] (b)"_s << u"![a] (b)"_s;
    QTest::newRow("brackets in the text") << u"![[a]](b)"_s << u"![[a]](b)"_s;
    // A failed match must not use up what follows: after ![a] has no parenthesis, the scan goes on
    // and still finds ![b](c).
    QTest::newRow("second image after a failed one") << u"![a] ![b](c)"_s << u"![a] [画像 b](c)"_s;

    // Comments go first. Were breaks rewritten first, the result would still lose them here, but
    // text inside a comment must never show.
    QTest::newRow("in order: comment before break") << u"<!-- <br> -->x"_s << u"x"_s;
    QTest::newRow("in order: break inside summary") << u"<summary>a<br>b</summary>"_s << u"**a\nb**\n"_s;
    // The HTML image becomes a link without a leading exclamation mark, so the Markdown image
    // rewrite does not take it a second time.
    QTest::newRow("in order: html image then markdown image")
        << u"<img src=\"a\"> ![b](c)"_s << u"[画像](a) [画像 b](c)"_s;
}

void MarkdownCleanTest::rewrites()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The expected text is checked against both implementations, so a row that misstates the rules
    // fails even if one of them agrees with it.
    QCOMPARE(MarkdownClean::clean(text), expected);
    QCOMPARE(test::cleanByExpressions(text), expected);
}

// Short texts from the fragments the rewrites look for, in every order a
// fixed seed gives: the one-pass rewrites must give what the regular
// expressions give.
void MarkdownCleanTest::agreesWithTheExpressions()
{
    // Most pieces are halves of a construct, so joining them gives near misses as well as whole
    // tags. A lone carriage return can also meet a line feed from the next piece.
    static const QStringList pieces{
        u"<!--"_s, u"-->"_s, u"-"_s, u"<br"_s, u"<BR"_s, u" "_s, u"/"_s, u">"_s, u"<"_s, u"<summary>"_s,
        u"</summary>"_s, u"<SUMMARY>"_s, u"<img"_s, u"<IMG "_s, u"src=\""_s, u"SRC=\""_s, u"\""_s, u"!["_s,
        u"]"_s, u"["_s, u"("_s, u")"_s, u"a"_s, u"\n"_s, u"\r\n"_s, u"\r"_s, u"<p"_s, u"</div"_s, u"<span"_s,
        u"<details"_s, u"<sub"_s, u"</sup"_s, u"\u3000"_s, u"\t"_s, u"x"_s, u"!"_s};
    // The fixed seed gives the same texts in each run, so a difference that shows up once can be
    // reproduced.
    QRandomGenerator random(20260309);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // The upper bound is exclusive: a text has 1 to 23 pieces.
        const int count = random.bounded(1, 24);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        const QString expected = test::cleanByExpressions(text);
        // The first difference ends the test, and its message shows the input, the result and the
        // expected text.
        if (MarkdownClean::clean(text) != expected)
            QFAIL(qPrintable(u"differs on \"%1\": \"%2\" instead of \"%3\""_s.arg(text, MarkdownClean::clean(text), expected)));
    }
}

void MarkdownCleanTest::unterminatedTagsStayAsWritten_data()
{
    QTest::addColumn<QString>("piece");
    QTest::newRow("comment") << u"<!-- "_s;
    QTest::newRow("summary") << u"<summary>x "_s;
    QTest::newRow("image without its end") << u"<img src=\"a\" "_s;
    QTest::newRow("image without address") << u"<img "_s;
    // The quote opened in one copy is closed by the quote of the next, yet no > ever follows, so
    // no tag is complete.
    QTest::newRow("image with an open address") << u"<img src=\"a "_s;
    QTest::newRow("element without its end") << u"<details "_s;
    QTest::newRow("markdown image without address") << u"![a]( "_s;
    QTest::newRow("markdown image without its end") << u"![a](b "_s;
    QTest::newRow("markdown image text without its end") << u"![a "_s;
    QTest::newRow("break without its end") << u"<br  "_s;
}

// 200 KB of one unterminated piece: nothing to rewrite, so the text comes
// back as it was (and in one pass; a quadratic rewrite would take minutes).
void MarkdownCleanTest::unterminatedTagsStayAsWritten()
{
    QFETCH(QString, piece);
    // The division rounds down to whole pieces: the 5 characters of the comment opening are
    // repeated 40000 times.
    const QString text = piece.repeated(200'000 / piece.size());
    QCOMPARE(MarkdownClean::clean(text), text);
}

TESSALY_TEST_MAIN(MarkdownCleanTest)
#include "MarkdownCleanTest.moc"
