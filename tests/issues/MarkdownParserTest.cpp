/*
 * Checks how Markdown text is split into a flat list of blocks, by comparing whole lists of blocks
 * rather than single fields. The rows in parses_data pair a text with the blocks it must give,
 * built by the short helper functions, and Qt Test runs parses once for each row. The tests after
 * it cover the limits: how deep quotes nest, and how many rows and cells a table keeps. When a
 * comparison fails, toString writes the blocks into the message, and it stands in the namespace of
 * MarkdownBlock so that argument-dependent lookup finds it.
 */
#include "issues/markdown/MarkdownBlock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

using Blocks = QList<MarkdownBlock>;
using Item = MarkdownBlock::Item;
using Rows = QList<QStringList>;

namespace tessaly {
// Readable failures: one block as a line of text.
char* toString(const MarkdownBlock& b)
{
    // Indexed by the numeric value of kind, so the names must stay in the order of the
    // enumerators; a new kind needs its name here or the index runs past the end.
    static const char* kinds[] = {"paragraph", "heading", "list", "quote", "code", "table", "rule"};
    QString out = QString::fromLatin1(kinds[int(b.kind)]);
    if (b.kind == MarkdownBlock::Kind::Heading)
        out += u' ' + QString::number(b.level);
    // Line breaks are written as a backslash and an n to keep a block on one line. An empty text
    // is left out, so an empty code block prints as just "code".
    if (!b.text.isEmpty())
        out += u" \""_s + QString(b.text).replace(u'\n', u"\\n"_s) + u'"';
    // A dash stands for an absent optional: "checked -" is a plain item, "checked no" an open
    // task. The text goes in last, so that a "%1" inside it is not taken as a place marker by a
    // later arg().
    for (const Item& i : b.items)
        out += u" [depth %1 number %2 checked %3 \"%4\"]"_s.arg(i.depth)
                   .arg(i.number ? QString::number(*i.number) : u"-"_s)
                   .arg(i.checked ? (*i.checked ? u"yes"_s : u"no"_s) : u"-"_s)
                   .arg(QString(i.text).replace(u'\n', u"\\n"_s));
    for (const QStringList& row : b.rows)
        out += u" |"_s + row.join(u'|') + u'|';
    // Qt Test frees the returned text with delete[], so it has to come from qstrdup and not point
    // into a temporary.
    return qstrdup(out.toUtf8().constData());
}
} // namespace tessaly

namespace {

MarkdownBlock P(const QString& text) { return MarkdownBlock::paragraph(text); }
MarkdownBlock H(int level, const QString& text) { return MarkdownBlock::heading(level, text); }
MarkdownBlock Q(const QString& text) { return MarkdownBlock::quote(text); }
MarkdownBlock C(const QString& text) { return MarkdownBlock::code(text); }
MarkdownBlock T(const Rows& rows) { return MarkdownBlock::table(rows); }
MarkdownBlock R() { return MarkdownBlock::rule(); }
MarkdownBlock L(const QList<Item>& items) { return MarkdownBlock::list(items); }

// The fields are depth, number, checked and text, in that order; the two empty optionals make the
// item neither numbered nor a task.
Item bullet(const QString& text, int depth = 0) { return {depth, std::nullopt, std::nullopt, text}; }
Item numbered(qint64 number, const QString& text) { return {0, number, std::nullopt, text}; }
// The number comes last with a default because a task can be numbered as well: task(true, "both",
// 2) stands for "2. [x] both".
Item task(bool checked, const QString& text, std::optional<qint64> number = std::nullopt)
{
    return {0, number, checked, text};
}

} // namespace

class MarkdownParserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs these by name: parses_data fills the table, then parses runs once per row.
    // Renaming one without the other breaks the pair.
    void parses_data();
    void parses();
    void quotesStopNestingAtSixteen_data();
    void quotesStopNestingAtSixteen();
    void tableRowsAreBounded();
    void tableColumnsAreBounded();
};

void MarkdownParserTest::parses_data()
{
    // Column names and types must match the QFETCH lines in parses; a mismatch shows only at run
    // time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Blocks>("expected");

    // Empty input
    QTest::newRow("empty text") << u""_s << Blocks{};
    // The ideographic space U+3000 counts as white space, so a line holding only that is blank
    // too.
    QTest::newRow("blank lines only") << u"\n  \n\t\n\u3000\n"_s << Blocks{};

    // Headings
    QTest::newRow("heading levels 1 and 6") << u"# One\n###### Six"_s << Blocks{H(1, u"One"_s), H(6, u"Six"_s)};
    QTest::newRow("hash before a word is text") << u"#Title"_s << Blocks{P(u"#Title"_s)};
    QTest::newRow("hashes alone are text") << u"###"_s << Blocks{P(u"###"_s)};
    // The trailing spaces are trimmed first, which leaves the same text as the row above.
    QTest::newRow("hashes and spaces alone are text") << u"###   "_s << Blocks{P(u"###"_s)};
    QTest::newRow("seven hashes are text") << u"####### Seven"_s << Blocks{P(u"####### Seven"_s)};
    QTest::newRow("closing hashes dropped") << u"## Title ##"_s << Blocks{H(2, u"Title"_s)};
    // The closing hashes need no space before them, so "About C#" loses its last character.
    QTest::newRow("trailing hash of the title dropped too") << u"# About C#"_s << Blocks{H(1, u"About C"_s)};
    QTest::newRow("indented heading") << u"   ### Three"_s << Blocks{H(3, u"Three"_s)};
    QTest::newRow("ideographic space after hashes") << u"#\u3000見出し"_s << Blocks{H(1, u"見出し"_s)};
    QTest::newRow("heading ends a paragraph") << u"text\n# H"_s << Blocks{P(u"text"_s), H(1, u"H"_s)};

    // Rules
    QTest::newRow("spaced hyphens") << u"- - -"_s << Blocks{R()};
    QTest::newRow("asterisks") << u"***"_s << Blocks{R()};
    QTest::newRow("underscores") << u"_____"_s << Blocks{R()};
    QTest::newRow("ideographic spaces between") << u"*\u3000*\u3000*"_s << Blocks{R()};
    // A rule takes three marks of the same character: two are too few, and the next row shows that
    // mixing them does not count.
    QTest::newRow("two hyphens are text") << u"--"_s << Blocks{P(u"--"_s)};
    QTest::newRow("mixed characters are text") << u"-*-"_s << Blocks{P(u"-*-"_s)};
    // CommonMark would read this as a level 2 heading; here the hyphens are always a rule of their
    // own, and equals signs stay in the paragraph.
    QTest::newRow("no setext heading: rule after the paragraph") << u"Title\n---"_s << Blocks{P(u"Title"_s), R()};
    QTest::newRow("equals signs stay text") << u"Title\n==="_s << Blocks{P(u"Title\n==="_s)};

    // Paragraphs
    QTest::newRow("lines trimmed and joined") << u"  one  \n\ttwo\u3000"_s << Blocks{P(u"one\ntwo"_s)};
    QTest::newRow("blank line splits") << u"a\n\nb"_s << Blocks{P(u"a"_s), P(u"b"_s)};
    // CommonMark makes code of four leading spaces; here only a fence does.
    QTest::newRow("indented lines are text, not code") << u"    x = 1"_s << Blocks{P(u"x = 1"_s)};
    QTest::newRow("reference definition stays text") << u"[a]: https://x"_s << Blocks{P(u"[a]: https://x"_s)};
    QTest::newRow("crlf line ends") << u"a\r\nb\r\n\r\nc"_s << Blocks{P(u"a\nb"_s), P(u"c"_s)};

    // List items
    QTest::newRow("three bullet markers") << u"- a\n* b\n+ c"_s
                                          << Blocks{L({bullet(u"a"_s), bullet(u"b"_s), bullet(u"c"_s)})};
    // The marker style does not split a list: "." and ")" items stay together, as do the three
    // bullet characters above.
    QTest::newRow("numbers with . and )") << u"1. one\n2) two\n10. ten"_s
                                          << Blocks{L({numbered(1, u"one"_s), numbered(2, u"two"_s),
                                                       numbered(10, u"ten"_s)})};
    QTest::newRow("numbers kept as written") << u"3. c\n1. a"_s
                                             << Blocks{L({numbered(3, u"c"_s), numbered(1, u"a"_s)})};
    QTest::newRow("number and text without space") << u"1.text"_s << Blocks{P(u"1.text"_s)};
    QTest::newRow("hyphen and a space: empty item") << u"- "_s << Blocks{L({bullet(u""_s)})};
    // A box counts only with text after it; otherwise the brackets are the item's text and checked
    // stays absent.
    QTest::newRow("box with nothing after is text") << u"- [ ]"_s << Blocks{L({bullet(u"[ ]"_s)})};
    QTest::newRow("task boxes") << u"- [x] done\n- [X] Done\n- [ ] todo"_s
                                << Blocks{L({task(true, u"done"_s), task(true, u"Done"_s), task(false, u"todo"_s)})};
    QTest::newRow("numbered task") << u"2. [x] both"_s << Blocks{L({task(true, u"both"_s, 2)})};
    QTest::newRow("box needs one character") << u"- [xx] a"_s << Blocks{L({bullet(u"[xx] a"_s)})};
    // This is 2^63 - 1, the most a qint64 holds. One more, in the next row, and the number is
    // dropped while the item and its text stay, as a bullet.
    QTest::newRow("largest number") << u"9223372036854775807. max"_s
                                    << Blocks{L({numbered(9223372036854775807LL, u"max"_s)})};
    QTest::newRow("number past 64 bits") << u"9223372036854775808. over"_s
                                         << Blocks{L({bullet(u"over"_s)})};
    QTest::newRow("full-width digits") << u"３. 全角"_s << Blocks{L({numbered(3, u"全角"_s)})};
    QTest::newRow("tab after marker") << u"-\ttab"_s << Blocks{L({bullet(u"tab"_s)})};
    QTest::newRow("ideographic space after marker") << u"-\u3000項目"_s << Blocks{L({bullet(u"項目"_s)})};
    // Depth is half the indentation, rounded down and capped at 4, with a tab counting as 4.
    // Widths 0, 1, 2, 3, 4, 6, 8 and 12 give 0, 0, 1, 1, 2, 3, 4 and 4.
    QTest::newRow("depths from indentation")
        << u"- a\n - b\n  - c\n   - d\n\t- e\n      - f\n        - g\n            - h"_s
        << Blocks{L({bullet(u"a"_s, 0), bullet(u"b"_s, 0), bullet(u"c"_s, 1), bullet(u"d"_s, 1), bullet(u"e"_s, 2),
                     bullet(u"f"_s, 3), bullet(u"g"_s, 4), bullet(u"h"_s, 4)})};
    QTest::newRow("ideographic spaces as indentation") << u"\u3000\u3000- a"_s << Blocks{L({bullet(u"a"_s, 1)})};
    // An indented line that starts no block of its own joins the item above, trimmed and after a
    // line break.
    QTest::newRow("continuation lines") << u"- a\n  more\n\tand more"_s
                                        << Blocks{L({bullet(u"a\nmore\nand more"_s)})};
    QTest::newRow("blank line ends the list") << u"- a\n\n- b"_s << Blocks{L({bullet(u"a"_s)}), L({bullet(u"b"_s)})};
    QTest::newRow("unindented line ends the list") << u"- a\nafter"_s << Blocks{L({bullet(u"a"_s)}), P(u"after"_s)};
    QTest::newRow("item ends the paragraph") << u"text\n- a"_s << Blocks{P(u"text"_s), L({bullet(u"a"_s)})};
    QTest::newRow("indented item is deeper, not continuation")
        << u"- a\n  - b"_s << Blocks{L({bullet(u"a"_s), bullet(u"b"_s, 1)})};
    // A line that starts another block wins over continuation, even when indented. The rows down
    // to the table check this for each kind of block.
    QTest::newRow("indented heading ends the list") << u"- a\n  # H"_s << Blocks{L({bullet(u"a"_s)}), H(1, u"H"_s)};
    QTest::newRow("indented quote ends the list") << u"- a\n  > q"_s << Blocks{L({bullet(u"a"_s)}), Q(u"q"_s)};
    // The fence's own indentation is not taken off the code, so "x" keeps its two spaces.
    QTest::newRow("indented fence ends the list")
        << u"- a\n  ```\n  x\n  ```"_s << Blocks{L({bullet(u"a"_s)}), C(u"  x"_s)};
    QTest::newRow("indented rule ends the list") << u"- a\n  ***"_s << Blocks{L({bullet(u"a"_s)}), R()};
    QTest::newRow("indented table ends the list")
        << u"- a\n  | h |\n  |---|"_s << Blocks{L({bullet(u"a"_s)}), T({{u"h"_s}})};

    // Fenced code
    QTest::newRow("backtick fence") << u"```\nlet x\n```"_s << Blocks{C(u"let x"_s)};
    QTest::newRow("info string ignored, indentation kept")
        << u"```swift\n  indented\n\ttab\n```\nafter"_s << Blocks{C(u"  indented\n\ttab"_s), P(u"after"_s)};
    QTest::newRow("tildes not closed by backticks") << u"~~~\na\n```\nb\n~~~"_s << Blocks{C(u"a\n```\nb"_s)};
    QTest::newRow("backticks not closed by tildes") << u"```\na\n~~~\nb\n```"_s << Blocks{C(u"a\n~~~\nb"_s)};
    // CommonMark wants a closing fence at least as long as the opening one; here three characters
    // are enough, so "b" is already outside.
    QTest::newRow("four backticks closed by three") << u"````\na\n```\nb"_s << Blocks{C(u"a"_s), P(u"b"_s)};
    QTest::newRow("closing line may carry text") << u"```\na\n``` trailing\nb"_s << Blocks{C(u"a"_s), P(u"b"_s)};
    QTest::newRow("unclosed fence takes the rest") << u"```\na\n\n# b"_s << Blocks{C(u"a\n\n# b"_s)};
    QTest::newRow("empty fence") << u"```\n```"_s << Blocks{C(u""_s)};
    QTest::newRow("fence alone") << u"```"_s << Blocks{C(u""_s)};
    QTest::newRow("fence ends a paragraph") << u"p\n```\nx\n```"_s << Blocks{P(u"p"_s), C(u"x"_s)};
    // Comments are removed before the text is split into blocks, so one goes even inside a fence.
    // Its line stays behind empty, which is the line break at the end of the expected code.
    QTest::newRow("markup inside code is kept")
        << u"```\n# not a heading\n- not an item\n<!-- kept? -->\n```"_s
        << Blocks{C(u"# not a heading\n- not an item\n"_s)};

    // Quotes
    QTest::newRow("quote lines joined") << u"> a\n> b"_s << Blocks{Q(u"a\nb"_s)};
    // What is left still starts with a marker, so reading the quote's text again gives the inner
    // quote.
    QTest::newRow("only the first marker removed") << u">> nested"_s << Blocks{Q(u"> nested"_s)};
    QTest::newRow("marker without space") << u">a"_s << Blocks{Q(u"a"_s)};
    QTest::newRow("only one space removed") << u">  two"_s << Blocks{Q(u" two"_s)};
    QTest::newRow("indented marker") << u"  > in"_s << Blocks{Q(u"in"_s)};
    // CommonMark would take "lazy" into the quote; here each line of a quote needs its own marker.
    QTest::newRow("no lazy continuation") << u"> a\nlazy"_s << Blocks{Q(u"a"_s), P(u"lazy"_s)};
    QTest::newRow("empty quote line") << u">\n> b"_s << Blocks{Q(u"\nb"_s)};

    // Tables
    QTest::newRow("table") << u"| a | b |\n|---|---|\n| 1 | 2 |"_s << Blocks{T({{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}})};
    QTest::newRow("alignment colons ignored, short rows filled")
        << u"| a | b |\n| :-- | --: |\n| 1 |"_s << Blocks{T({{u"a"_s, u"b"_s}, {u"1"_s, u""_s}})};
    // The widest row sets the width for the whole table: three cells in the body give the header
    // two empty ones.
    QTest::newRow("long row widens every row")
        << u"| a |\n|---|\n| 1 | 2 | 3 |"_s << Blocks{T({{u"a"_s, u""_s, u""_s}, {u"1"_s, u"2"_s, u"3"_s}})};
    QTest::newRow("no leading bar: text") << u"a | b\n--|--\n1 | 2"_s << Blocks{P(u"a | b\n--|--\n1 | 2"_s)};
    QTest::newRow("separator needs two hyphens") << u"| a |\n| - |"_s << Blocks{P(u"| a |\n| - |"_s)};
    QTest::newRow("separator must follow the header")
        << u"| a |\ntext\n|---|"_s << Blocks{P(u"| a |\ntext\n|---|"_s)};
    QTest::newRow("body rows need a leading bar")
        << u"| a |\n|---|\nnot a row"_s << Blocks{T({{u"a"_s}}), P(u"not a row"_s)};
    // Cells are cut at bars before inline code is looked at, so each half keeps one backtick.
    QTest::newRow("bar inside code splits the cell")
        << u"| a `|` b |\n|---|---|"_s << Blocks{T({{u"a `"_s, u"` b"_s}})};
    QTest::newRow("bars only at the start")
        << u"| a\n|---\n| b"_s << Blocks{T({{u"a"_s}, {u"b"_s}})};
    QTest::newRow("lone bar row") << u"| a |\n|---|\n|"_s << Blocks{T({{u"a"_s}, {u""_s}})};
    // After the blank line "|3|4|" would have to be a new header, and with no separator under it,
    // it is text.
    QTest::newRow("blank line ends the table")
        << u"|a|b|\n|--|--|\n|1|2|\n\n|3|4|"_s << Blocks{T({{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}), P(u"|3|4|"_s)};

    // The clean-up before reading
    QTest::newRow("due marker never shows")
        << u"Fix it\n\n<!-- tessaly-due: 2025-03-07 -->"_s << Blocks{P(u"Fix it"_s)};
    // The comment holds a blank line. Removing it only after the split into paragraphs would leave
    // two of them; the spaces on both sides remain.
    QTest::newRow("comment over lines") << u"a <!-- x\n\ny --> b"_s << Blocks{P(u"a  b"_s)};
    QTest::newRow("other tags stay as text")
        << u"<b>bold</b> <table><tr>"_s << Blocks{P(u"<b>bold</b> <table><tr>"_s)};
    QTest::newRow("breaks become line breaks") << u"a<br>b<BR/>c<br />d"_s << Blocks{P(u"a\nb\nc\nd"_s)};
    // The summary becomes a bold paragraph, and the details tags vanish without leaving an empty
    // one.
    QTest::newRow("collapsible section")
        << u"<details>\n<summary>More</summary>\n\nbody\n</details>"_s << Blocks{P(u"**More**"_s), P(u"body"_s)};
    QTest::newRow("html image becomes a link")
        << u"<img width=\"10\" src=\"https://x.test/a.png\" alt=\"a\">"_s << Blocks{P(u"[画像](https://x.test/a.png)"_s)};
    QTest::newRow("markdown image becomes a link")
        << u"![shot](https://x.test/a.png \"title\")"_s << Blocks{P(u"[画像 shot](https://x.test/a.png)"_s)};

    // Text from outside that is not well-formed UTF-16
    QTest::newRow("unpaired surrogate")
        << u"# a"_s + QChar(0xD800) << Blocks{H(1, u"a"_s + QChar(QChar::ReplacementCharacter))};
}

void MarkdownParserTest::parses()
{
    QFETCH(QString, text);
    QFETCH(Blocks, expected);
    QCOMPARE(MarkdownBlock::parse(text), expected);
}

void MarkdownParserTest::quotesStopNestingAtSixteen_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<Blocks>("expected");
    QTest::newRow("top level") << 0 << Blocks{Q(u"> x"_s)};
    // The depth counts the quotes already around the text. At 15 one more still fits and is the
    // sixteenth; from 16 on the markers stay in a paragraph.
    QTest::newRow("inside 15 quotes") << 15 << Blocks{Q(u"> x"_s)};
    QTest::newRow("inside 16 quotes: text") << 16 << Blocks{P(u">> x"_s)};
    QTest::newRow("inside 40 quotes: text") << 40 << Blocks{P(u">> x"_s)};
}

void MarkdownParserTest::quotesStopNestingAtSixteen()
{
    QFETCH(int, depth);
    QFETCH(Blocks, expected);
    // Passing the depth to read() directly tests the limit without building sixteen real quotes.
    QCOMPARE(MarkdownBlock::read(u">> x"_s, depth), expected);
}

void MarkdownParserTest::tableRowsAreBounded()
{
    // A header and 299 body rows: the table keeps 200 rows; the next row
    // line starts over and, with no separator under it, reads as text.
    QString text = u"| h |\n|---|\n"_s;
    for (int i = 1; i < 300; ++i)
        text += u"| r%1 |\n"_s.arg(i);
    const Blocks blocks = MarkdownBlock::parse(text);
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].kind, MarkdownBlock::Kind::Table);
    // The header counts towards the 200, so the body rows kept are r1 to r199 and r200 starts the
    // paragraph.
    QCOMPARE(blocks[0].rows.size(), 200);
    QCOMPARE(blocks[0].rows.last(), QStringList{u"r199"_s});
    QCOMPARE(blocks[1].kind, MarkdownBlock::Kind::Paragraph);
    QVERIFY(blocks[1].text.startsWith(u"| r200 |\n| r201 |"_s));
    QVERIFY(blocks[1].text.endsWith(u"| r299 |"_s));
}

void MarkdownParserTest::tableColumnsAreBounded()
{
    // 40 cells a row: the first 31 stay, the 32nd keeps the rest.
    QString header = u"|"_s;
    QString body = u"|"_s;
    for (int i = 1; i <= 40; ++i) {
        header += u" h%1 |"_s.arg(i);
        body += u" %1 |"_s.arg(i);
    }
    // The separator has a single cell for 40 columns; the number of cells in it does not have to
    // match.
    const Blocks blocks = MarkdownBlock::parse(header + u"\n|---|\n"_s + body);
    QCOMPARE(blocks.size(), 1);
    const Rows rows = blocks[0].rows;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].size(), 32);
    QCOMPARE(rows[1].size(), 32);
    // Index 30 is the thirty-first cell, the last one cut normally. Index 31 takes the remainder
    // with its inner bars, less the closing one.
    QCOMPARE(rows[0][30], u"h31"_s);
    QCOMPARE(rows[0][31], u"h32 | h33 | h34 | h35 | h36 | h37 | h38 | h39 | h40"_s);
    QCOMPARE(rows[1][31], u"32 | 33 | 34 | 35 | 36 | 37 | 38 | 39 | 40"_s);
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included here,
// after the class.
TESSALY_TEST_MAIN(MarkdownParserTest)
#include "MarkdownParserTest.moc"
