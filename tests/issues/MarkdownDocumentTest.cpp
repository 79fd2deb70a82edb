/*
 * Checks how a body becomes a list of blocks, and how list items get the mark drawn before them.
 * Most tests build a small body and look at the kind of each block and the field that kind uses:
 * text runs, items, rows, code or nested blocks. Quotes hold blocks of their own, so they are
 * followed level by level down to the limit on nesting. The size checks come before the indexing
 * on purpose, as a failed QCOMPARE leaves the test before a missing block is touched.
 */
#include "issues/markdown/MarkdownDocument.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

using Kind = MarkdownBlock::Kind;
using MarkdownDocument::Block;
using MarkdownDocument::Item;
using MarkdownDocument::Marker;
using MarkdownDocument::MarkerKind;
using OptNumber = std::optional<qint64>;
using OptBool = std::optional<bool>;

namespace {
// Shorthand for a run without style or link, to keep the expected lists below readable.
MarkdownRun plain(const QString& text) { return {text, {}, {}}; }
} // namespace

class MarkdownDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTextHasNoBlocks();
    void everyTextIsReadInline();
    void codeIsShownAsWritten();
    void quoteHoldsBlocks();
    void quotesNestSixteenLevelsAtMost_data();
    void quotesNestSixteenLevelsAtMost();
    void markers_data();
    void markers();
};

void MarkdownDocumentTest::emptyTextHasNoBlocks()
{
    QVERIFY(MarkdownDocument::build(u""_s, u"o/r"_s).isEmpty());
    // The comment is removed before blocks are formed, and the blank lines left over make no empty
    // paragraph.
    QVERIFY(MarkdownDocument::build(u"<!-- tessaly-due: 2025-03-07 -->\n\n"_s, u"o/r"_s).isEmpty());
}

void MarkdownDocumentTest::everyTextIsReadInline()
{
    // The address that #7 must get when build is given the repository o/r and no other site.
    const QUrl issue7(u"https://github.com/o/r/issues/7"_s);
    const QList<Block> blocks = MarkdownDocument::build(
        u"## **H** #7\n\npara *i*\nnext\n\n- [x] item `c`\n\n| **h** |\n|---|\n| #7 |"_s, u"o/r"_s);
    QCOMPARE(blocks.size(), 4);

    QCOMPARE(blocks[0].kind, Kind::Heading);
    QCOMPARE(blocks[0].level, 2);
    // Three runs: the bold H, the space with no style, and the reference with its link. The hashes
    // of the heading count in level and are not in the text.
    QCOMPARE(blocks[0].text, (MarkdownText{{u"H"_s, MarkdownRun::Style::Bold, {}}, plain(u" "_s), {u"#7"_s, {}, issue7}}));

    QCOMPARE(blocks[1].kind, Kind::Paragraph);
    // A single line break does not end the paragraph. It stays in the text, in the same run as the
    // word after it.
    QCOMPARE(blocks[1].text, (MarkdownText{plain(u"para "_s), {u"i"_s, MarkdownRun::Style::Italic, {}}, plain(u"\nnext"_s)}));

    QCOMPARE(blocks[2].kind, Kind::List);
    QCOMPARE(blocks[2].items.size(), 1);
    // The box is taken out of the item's text and kept as an optional: true is ticked, false is
    // empty, no value means no box.
    QCOMPARE(blocks[2].items[0].checked, OptBool(true));
    QCOMPARE(blocks[2].items[0].text, (MarkdownText{plain(u"item "_s), {u"c"_s, MarkdownRun::Style::Code, {}}}));

    QCOMPARE(blocks[3].kind, Kind::Table);
    // The line of dashes is not a row. Row 0 is the header and row 1 the first line of the body.
    QCOMPARE(blocks[3].rows.size(), 2);
    QCOMPARE(blocks[3].rows[0][0], (MarkdownText{{u"h"_s, MarkdownRun::Style::Bold, {}}}));
    QCOMPARE(blocks[3].rows[1][0], (MarkdownText{{u"#7"_s, {}, issue7}}));
}

void MarkdownDocumentTest::codeIsShownAsWritten()
{
    // Outside a fence this line would give a bold run and two links. Inside it the characters go
    // to code as they are, and text stays empty.
    const QList<Block> blocks = MarkdownDocument::build(u"```\n**x** https://x.test #7\n```"_s, u"o/r"_s);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks[0].kind, Kind::Code);
    QCOMPARE(blocks[0].code, u"**x** https://x.test #7"_s);
    QVERIFY(blocks[0].text.isEmpty());
}

void MarkdownDocumentTest::quoteHoldsBlocks()
{
    // One marker is taken off each line and the rest is read as blocks again. The last line still
    // has a marker after that, so it becomes a quote within the quote.
    const QList<Block> blocks =
        MarkdownDocument::build(u"> - a\n> ```\n> code\n> ```\n> | h |\n> |---|\n> > inner"_s, std::nullopt);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks[0].kind, Kind::Quote);
    const QList<Block>& inside = blocks[0].quote;
    QCOMPARE(inside.size(), 4);
    QCOMPARE(inside[0].kind, Kind::List);
    QCOMPARE(inside[1].kind, Kind::Code);
    QCOMPARE(inside[1].code, u"code"_s);
    QCOMPARE(inside[2].kind, Kind::Table);
    QCOMPARE(inside[3].kind, Kind::Quote);
    QCOMPARE(inside[3].quote.size(), 1);
    QCOMPARE(inside[3].quote[0].text, MarkdownText{plain(u"inner"_s)});
    // The depth counts the outer quote too: 1 for it and 1 for the inner one.
    QCOMPARE(MarkdownDocument::quoteDepth(blocks), 2);
}

void MarkdownDocumentTest::quotesNestSixteenLevelsAtMost_data()
{
    QTest::addColumn<int>("markers");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("innermost");
    QTest::newRow("15 markers") << 15 << 15 << u"deep"_s;
    QTest::newRow("16 markers") << 16 << 16 << u"deep"_s;
    // Sixteen markers become levels and the seventeenth is left as text before the word.
    QTest::newRow("17 markers: one shows") << 17 << 16 << u"> deep"_s;
    QTest::newRow("20 markers: five show") << 20 << 16 << u">>>> deep"_s;
    // 10000 markers less 16 levels leave 9984 as text: 9983 from the repeat and one in the last
    // piece.
    QTest::newRow("10000 markers") << 10000 << 16 << u">"_s.repeated(10000 - 17) + u"> deep"_s;
}

void MarkdownDocumentTest::quotesNestSixteenLevelsAtMost()
{
    QFETCH(int, markers);
    QFETCH(int, depth);
    QFETCH(QString, innermost);
    const QList<Block> blocks = MarkdownDocument::build(u">"_s.repeated(markers) + u" deep"_s, std::nullopt);
    QCOMPARE(MarkdownDocument::quoteDepth(blocks), depth);
    // Walks down through pointers into blocks, which has to live as long as the loop. The size is
    // checked before first(), which may not be called on an empty list.
    const QList<Block>* level = &blocks;
    for (int i = 0; i < depth; ++i) {
        QCOMPARE(level->size(), 1);
        QCOMPARE(level->first().kind, Kind::Quote);
        level = &level->first().quote;
    }
    // Below the last quote stands one paragraph, and the markers beyond the limit are part of its
    // text.
    QCOMPARE(level->size(), 1);
    QCOMPARE(level->first().kind, Kind::Paragraph);
    QCOMPARE(MarkdownInline::plainText(level->first().text), innermost);
}

void MarkdownDocumentTest::markers_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<OptNumber>("number");
    QTest::addColumn<OptBool>("checked");
    // The kind travels as an int, so a mismatch is printed as two numbers.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("ticked box") << 0 << OptNumber() << OptBool(true) << int(MarkerKind::TickedBox) << u""_s;
    QTest::newRow("empty box") << 0 << OptNumber() << OptBool(false) << int(MarkerKind::EmptyBox) << u""_s;
    // A box wins over a number: item 3 with an empty box gets no "3." in its mark.
    QTest::newRow("numbered box shows only the box") << 0 << OptNumber(3) << OptBool(false)
                                                     << int(MarkerKind::EmptyBox) << u""_s;
    QTest::newRow("number") << 0 << OptNumber(3) << OptBool() << int(MarkerKind::Number) << u"3."_s;
    // The largest value a qint64 holds, which must be written out in full.
    QTest::newRow("large number") << 2 << OptNumber(9223372036854775807LL) << OptBool() << int(MarkerKind::Number)
                                  << u"9223372036854775807."_s;
    QTest::newRow("bullet at depth 0") << 0 << OptNumber() << OptBool() << int(MarkerKind::Bullet) << u"•"_s;
    QTest::newRow("bullet at depth 1") << 1 << OptNumber() << OptBool() << int(MarkerKind::Bullet) << u"◦"_s;
    // Only depth 0 has the filled bullet. Depth 4 shows the same hollow one as depth 1.
    QTest::newRow("bullet at depth 4") << 4 << OptNumber() << OptBool() << int(MarkerKind::Bullet) << u"◦"_s;
}

void MarkdownDocumentTest::markers()
{
    QFETCH(int, depth);
    QFETCH(OptNumber, number);
    QFETCH(OptBool, checked);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const Marker marker = MarkdownDocument::marker(Item{depth, number, checked, {}});
    QCOMPARE(int(marker.kind), kind);
    QCOMPARE(marker.text, text);
}

TESSALY_TEST_MAIN(MarkdownDocumentTest)
#include "MarkdownDocumentTest.moc"
