/*
 * Checks how text within a block is split into runs that each have a set of styles and perhaps a
 * link. Most tests parse a text, write the runs out in a compact notation and compare that with
 * the expected string. Markup and links are read without a repository, while issue references need
 * one to become links. Further tests look at the runs themselves, at long texts whose markup never
 * closes, and at the rule for which addresses may be opened.
 */
#include "issues/markdown/MarkdownInline.h"
#include "issues/markdown/MarkdownLinks.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

using OptString = std::optional<QString>;

namespace {

// The runs as text: plain runs as they are, others as {text|looks|link}
// with B bold, I italic, S strikethrough, C code.
QString describe(const MarkdownText& runs)
{
    QString out;
    for (const MarkdownRun& r : runs) {
        // Plain runs are written without braces, so two plain runs side by side look like one
        // here. Tests that care about the split must look at the runs themselves.
        if (!r.styles && r.link.isEmpty()) {
            out += r.text;
            continue;
        }
        // The letters are added in a fixed order, so bold within italic and italic within bold
        // both give BI.
        QString looks;
        if (r.styles & MarkdownRun::Style::Bold)
            looks += u'B';
        if (r.styles & MarkdownRun::Style::Italic)
            looks += u'I';
        if (r.styles & MarkdownRun::Style::Strikethrough)
            looks += u'S';
        if (r.styles & MarkdownRun::Style::Code)
            looks += u'C';
        out += u'{' + r.text;
        if (!looks.isEmpty())
            out += u'|' + looks;
        // With no style the link follows the text directly, as in {text|link}. The encoded form
        // keeps the expected strings independent of how QUrl would prettify an address.
        if (!r.link.isEmpty())
            out += u'|' + r.link.toString(QUrl::FullyEncoded);
        out += u'}';
    }
    return out;
}

// The repository for the reference tests, and below it the address its issue 12 must get.
const QString repo = u"octo/tessaly"_s;
const QString issue12 = u"https://github.com/octo/tessaly/issues/12"_s;

} // namespace

class MarkdownInlineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markup_data();
    void markup();
    void links_data();
    void links();
    void issueReferences_data();
    void issueReferences();
    void issueLinksFollowTheSite();
    void neighbouringRunsDiffer();
    void hostileTextReadsAsText_data();
    void hostileTextReadsAsText();
    void openable_data();
    void openable();
};

void MarkdownInlineTest::markup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"just text"_s << u"just text"_s;
    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("line breaks stay") << u"one\ntwo"_s << u"one\ntwo"_s;
    QTest::newRow("bold") << u"a **b** c"_s << u"a {b|B} c"_s;
    QTest::newRow("bold with underscores") << u"__b__"_s << u"{b|B}"_s;
    QTest::newRow("italic") << u"*i* and _j_"_s << u"{i|I} and {j|I}"_s;
    QTest::newRow("bold italic") << u"***bi***"_s << u"{bi|BI}"_s;
    // Runs are flat, not nested: a new one starts wherever the set of styles changes, and the
    // inner part has both styles.
    QTest::newRow("nested") << u"*a **b** c*"_s << u"{a |I}{b|BI}{ c|I}"_s;
    // The two closing asterisks use up two of the three opening ones. The one left over stands
    // outside the bold as text.
    QTest::newRow("left over opener") << u"***a**"_s << u"*{a|B}"_s;
    QTest::newRow("inside a word with asterisks") << u"2*3*4"_s << u"2{3|I}4"_s;
    // An underscore with a letter on both sides neither opens nor closes, unlike the asterisks in
    // the row before.
    QTest::newRow("underscores inside words stay") << u"snake_case_name"_s << u"snake_case_name"_s;
    // The single asterisk stands between letters, so it could open as well as close. The lengths 2
    // and 1 then add up to 3, and Markdown does not pair such runs.
    QTest::newRow("rule of three") << u"**a*b"_s << u"**a*b"_s;
    // With a space on both sides a run of asterisks can neither open nor close.
    QTest::newRow("unmatched") << u"a * b ** c"_s << u"a * b ** c"_s;
    QTest::newRow("japanese") << u"これは**太字**です"_s << u"これは{太字|B}です"_s;
    QTest::newRow("strikethrough") << u"~~gone~~ ~one~"_s << u"{gone|S} {one|S}"_s;
    // Only one or two tildes strike text through, and both ends must have the same number.
    QTest::newRow("three tildes stay") << u"~~~x~~~"_s << u"~~~x~~~"_s;
    QTest::newRow("tilde lengths must match") << u"~~x~"_s << u"~~x~"_s;
    QTest::newRow("code") << u"run `make -j` now"_s << u"run {make -j|C} now"_s;
    QTest::newRow("markup inside code stays") << u"`*a* [b](c) <b>`"_s << u"{*a* [b](c) <b>|C}"_s;
    QTest::newRow("double backticks") << u"``a`b``"_s << u"{a`b|C}"_s;
    // The space on each side lets code begin or end with a backtick. One is removed from both ends
    // and the inner backticks stay.
    QTest::newRow("one space stripped each side") << u"`` `x` ``"_s << u"{`x`|C}"_s;
    QTest::newRow("line break in code becomes a space") << u"`a\nb`"_s << u"{a b|C}"_s;
    // A run of one backtick is closed only by another run of one, and the two before b do not
    // count.
    QTest::newRow("unclosed backtick") << u"`a ``b"_s << u"`a ``b"_s;
    QTest::newRow("closing run must match in length") << u"``a`"_s << u"``a`"_s;
    QTest::newRow("code inside bold") << u"**`x`**"_s << u"{x|BC}"_s;
    QTest::newRow("escapes") << u"\\*a\\* \\[b\\] \\`c\\` \\\\"_s << u"*a* [b] `c` \\"_s;
    QTest::newRow("backslash before a letter stays") << u"C:\\path"_s << u"C:\\path"_s;
    // HTML has no meaning here: tags are shown as characters, and so are entities in the next row.
    QTest::newRow("html stays as text") << u"<b>x</b> <script>alert(1)</script>"_s
                                        << u"<b>x</b> <script>alert(1)</script>"_s;
    QTest::newRow("entities stay as text") << u"&amp; &#12;"_s << u"&amp; &#12;"_s;
    QTest::newRow("reference links stay as text") << u"[a][b] [c]"_s << u"[a][b] [c]"_s;
}

void MarkdownInlineTest::markup()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(MarkdownInline::parse(text, std::nullopt)), expected);
}

void MarkdownInlineTest::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inline link") << u"see [docs](https://x.test/a)"_s << u"see {docs|https://x.test/a}"_s;
    QTest::newRow("title dropped") << u"[a](https://x.test \"T\")"_s << u"{a|https://x.test}"_s;
    QTest::newRow("angle address") << u"[a](<https://x.test/b>)"_s << u"{a|https://x.test/b}"_s;
    // Parentheses are counted. The first closing one belongs to (B and the second ends the link.
    QTest::newRow("parentheses in the address") << u"[a](https://x.test/A_(B))"_s
                                                << u"{a|https://x.test/A_(B)}"_s;
    // The styles differ, so the link text becomes two runs, and both have the address.
    QTest::newRow("styled link text") << u"[**a** b](https://x.test)"_s << u"{a|B|https://x.test}{ b|https://x.test}"_s;
    QTest::newRow("bold around a link") << u"**[a](https://x.test)**"_s << u"{a|B|https://x.test}"_s;
    // The inner link wins and the outer brackets stay text. The address after them is then found
    // on its own as a bare address.
    QTest::newRow("no link inside a link") << u"[a [b](https://c.test) d](https://e.test)"_s
                                           << u"[a {b|https://c.test} d]({https://e.test|https://e.test})"_s;
    QTest::newRow("mailto") << u"[mail](mailto:a@b.test)"_s << u"{mail|mailto:a@b.test}"_s;
    // Scheme and host come out in lower case, while the path keeps its capital.
    QTest::newRow("scheme and host in capitals") << u"[a](HTTPS://X.TEST/P)"_s << u"{a|https://x.test/P}"_s;
    // A refused address leaves just the link's text: brackets and address are not shown. The rows
    // after this one refuse others in the same way.
    QTest::newRow("script address: text only") << u"[a](javascript:alert(1))"_s << u"a"_s;
    QTest::newRow("file address: text only") << u"[a](file:///etc/passwd)"_s << u"a"_s;
    QTest::newRow("hand-off scheme: text only") << u"[a](nurrel://meet)"_s << u"a"_s;
    QTest::newRow("relative address: text only") << u"[a](/docs)"_s << u"a"_s;
    QTest::newRow("empty address: text only") << u"[a]()"_s << u"a"_s;
    QTest::newRow("http without host: text only") << u"[a](https:///x)"_s << u"a"_s;
    // The form that the clean-up gives an image tag. A local file passes through there and loses
    // its link here.
    QTest::newRow("image from the clean-up, local file") << u"[画像](file:///x.png)"_s << u"画像"_s;
    // Without the closing parenthesis there is no Markdown link, but the bare address in it is
    // still found.
    QTest::newRow("link not closed") << u"[a](https://x.test"_s << u"[a]({https://x.test|https://x.test}"_s;
    QTest::newRow("space before the parenthesis") << u"[a] (https://x.test)"_s << u"[a] ({https://x.test|https://x.test})"_s;
    QTest::newRow("autolink") << u"<https://x.test/a>"_s << u"{https://x.test/a|https://x.test/a}"_s;
    QTest::newRow("e-mail autolink") << u"<a.b@c.test>"_s << u"{a.b@c.test|mailto:a.b@c.test}"_s;
    QTest::newRow("autolink of another scheme: text") << u"<ftp://x.test>"_s << u"ftp://x.test"_s;
    // A full stop at the end is taken as part of the sentence and stays outside the link.
    QTest::newRow("bare address") << u"go to https://x.test/a."_s << u"go to {https://x.test/a|https://x.test/a}."_s;
    // This closing parenthesis has no partner within the address, so it is left out. In the next
    // row it has one and is kept.
    QTest::newRow("bare address in parentheses") << u"(https://x.test/a)"_s << u"({https://x.test/a|https://x.test/a})"_s;
    QTest::newRow("balanced parentheses kept") << u"https://x.test/A_(B)"_s << u"{https://x.test/A_(B)|https://x.test/A_(B)}"_s;
    // No space is needed on either side: the address starts right after a Japanese letter and
    // stops at the Japanese full stop.
    QTest::newRow("japanese around an address") << u"詳細はhttps://x.test/a。次"_s
                                                << u"詳細は{https://x.test/a|https://x.test/a}。次"_s;
    QTest::newRow("ideographic space ends an address") << u"https://x.test/a\u3000b"_s
                                                       << u"{https://x.test/a|https://x.test/a}\u3000b"_s;
    // The text stays as written, and only the link gets the missing scheme.
    QTest::newRow("www address") << u"www.x.test"_s << u"{www.x.test|http://www.x.test}"_s;
    QTest::newRow("e-mail address") << u"連絡はa@b.test まで"_s << u"連絡は{a@b.test|mailto:a@b.test} まで"_s;
    QTest::newRow("bare address of another scheme: text") << u"ftp://x.test"_s << u"ftp://x.test"_s;
    QTest::newRow("scheme alone: text") << u"https:// x"_s << u"https:// x"_s;
    QTest::newRow("link text keeps the link's address")
        << u"[https://a.test](https://b.test)"_s << u"{https://a.test|https://b.test}"_s;
    // The text of a refused link is not searched for addresses, so what was refused does not come
    // back as another link.
    QTest::newRow("address in the text of a refused link is not linked")
        << u"[https://a.test](javascript:x)"_s << u"https://a.test"_s;
    // Code keeps markup from being read, but an address in it is still linked, so the run has both
    // the code style and the link.
    QTest::newRow("address inside code is linked") << u"`https://x.test`"_s
                                                   << u"{https://x.test|C|https://x.test}"_s;
}

void MarkdownInlineTest::links()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(MarkdownInline::parse(text, std::nullopt)), expected);
}

void MarkdownInlineTest::issueReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptString>("repo");
    QTest::addColumn<QString>("expected");
    // What a linked reference looks like in the notation of describe, with no letters as it has no
    // style.
    const QString linked = u"{#12|"_s + issue12 + u'}';
    QTest::newRow("no repository: text") << u"#12"_s << OptString() << u"#12"_s;
    QTest::newRow("empty repository: text") << u"#12"_s << OptString(u""_s) << u"#12"_s;
    // A repository must have the plain form owner/name. The question mark would otherwise start a
    // query in the address of the link.
    QTest::newRow("not owner/name: text") << u"#12"_s << OptString(u"a/b?c"_s) << u"#12"_s;
    QTest::newRow("line start") << u"#12"_s << OptString(repo) << linked;
    QTest::newRow("after a line break") << u"a\n#12"_s << OptString(repo) << u"a\n"_s + linked;
    QTest::newRow("after a space") << u"see #12"_s << OptString(repo) << u"see "_s + linked;
    QTest::newRow("after a parenthesis") << u"(#12)"_s << OptString(repo) << u"("_s + linked + u")"_s;
    QTest::newRow("before a full stop") << u"#12."_s << OptString(repo) << linked + u"."_s;
    // Brackets before and after are no letters, so they do not stop the reference.
    QTest::newRow("in japanese brackets") << u"「#12」"_s << OptString(repo) << u"「"_s + linked + u"」"_s;
    QTest::newRow("after a letter") << u"a#12"_s << OptString(repo) << u"a#12"_s;
    QTest::newRow("after a digit") << u"1#12"_s << OptString(repo) << u"1#12"_s;
    QTest::newRow("after an underscore") << u"_#12"_s << OptString(repo) << u"_#12"_s;
    QTest::newRow("after a slash") << u"/#12"_s << OptString(repo) << u"/#12"_s;
    // The ampersand before the hash stops the reference, so the entity is shown as written.
    QTest::newRow("entity") << u"&#12;"_s << OptString(repo) << u"&#12;"_s;
    QTest::newRow("doubled hash") << u"##12"_s << OptString(repo) << u"##12"_s;
    // Letters of any script before the hash stop a reference, not only Latin ones. The same goes
    // for letters after the digits.
    QTest::newRow("after a japanese letter") << u"課題#12"_s << OptString(repo) << u"課題#12"_s;
    QTest::newRow("digits into letters") << u"#12abc"_s << OptString(repo) << u"#12abc"_s;
    QTest::newRow("digits into japanese letters") << u"#12を直す"_s << OptString(repo) << u"#12を直す"_s;
    QTest::newRow("digits into an underscore") << u"#12_"_s << OptString(repo) << u"#12_"_s;
    // Full-width digits are digits in Unicode, but only the ASCII ones make a reference.
    QTest::newRow("full-width digits") << u"#１２"_s << OptString(repo) << u"#１２"_s;
    QTest::newRow("combining mark after the digits") << u"#12\u0301"_s << OptString(repo) << u"#12\u0301"_s;
    // The text already belongs to a link, which keeps its own address.
    QTest::newRow("inside a markdown link") << u"[see #12](https://x.test)"_s << OptString(repo)
                                            << u"{see #12|https://x.test}"_s;
    // The bare address takes in the hash and the digits, so they stay its fragment and give no
    // second link.
    QTest::newRow("inside a bare address") << u"https://x.test/a-#12"_s << OptString(repo)
                                           << u"{https://x.test/a-#12|https://x.test/a-#12}"_s;
    QTest::newRow("bold reference") << u"**#12**"_s << OptString(repo) << u"{#12|B|"_s + issue12 + u'}';
    QTest::newRow("two references") << u"#1, #2"_s << OptString(repo)
                                    << u"{#1|https://github.com/octo/tessaly/issues/1}, "
                                       u"{#2|https://github.com/octo/tessaly/issues/2}"_s;
}

void MarkdownInlineTest::issueReferences()
{
    QFETCH(QString, text);
    // This local variable hides the constant of the same name, so each row decides whether there
    // is a repository.
    QFETCH(OptString, repo);
    QFETCH(QString, expected);
    QCOMPARE(describe(MarkdownInline::parse(text, repo)), expected);
}

void MarkdownInlineTest::issueLinksFollowTheSite()
{
    // Only scheme, host and port of the site are used. Its path and query are replaced by the path
    // of the issue.
    const MarkdownText runs = MarkdownInline::parse(u"#7"_s, repo, QUrl(u"http://127.0.0.1:8123/api/v3?x=1"_s));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].link, QUrl(u"http://127.0.0.1:8123/octo/tessaly/issues/7"_s));
    // A site that may not be opened gives no links.
    QCOMPARE(describe(MarkdownInline::parse(u"#7"_s, repo, QUrl(u"file:///x"_s))), u"#7"_s);
}

void MarkdownInlineTest::neighbouringRunsDiffer()
{
    // Two places where runs must be joined: the refused link b becomes plain text like its
    // surroundings, and e and f are separate links with the same address.
    const MarkdownText runs = MarkdownInline::parse(
        u"a [b](javascript:x) c **d**[e](https://x.test)[f](https://x.test) `g` h"_s, std::nullopt);
    // Compares each run with the one before it. The check on the text below cannot replace this,
    // since it does not show a split between plain runs.
    for (qsizetype i = 1; i < runs.size(); ++i)
        QVERIFY(runs[i - 1].styles != runs[i].styles || runs[i - 1].link != runs[i].link);
    QCOMPARE(describe(runs), u"a b c {d|B}{ef|https://x.test} {g|C} h"_s);
}

void MarkdownInlineTest::hostileTextReadsAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("open links") << u"[a]("_s.repeated(40000);
    QTest::newRow("open links with a title") << u"[a](b \""_s.repeated(30000);
    QTest::newRow("open brackets") << u"["_s.repeated(100000);
    QTest::newRow("closing brackets") << u"]"_s.repeated(100000);
    QTest::newRow("deep parentheses") << u"[a]("_s + u"("_s.repeated(100000);
    // Lengths 1 to 600, each once with a letter after it, so that no run ever finds a partner of
    // its own length. That makes 180300 backticks and 600 letters.
    QString runs;
    for (int length = 1; length <= 600; ++length)
        runs += u"`"_s.repeated(length) + u'a';
    QTest::newRow("backtick runs, each length once") << runs;
    QTest::newRow("angle brackets") << u"<ab:c"_s.repeated(40000);
    QTest::newRow("e-mail autolinks without end") << u"<a@b"_s.repeated(40000);
    QTest::newRow("hashes") << u"#"_s.repeated(100000);
    QTest::newRow("underscores between letters") << u"a_"_s.repeated(100000);
}

// Long hostile text: the markup never closes, so the text reads back as
// written (and in one pass: a quadratic reader would take minutes here).
void MarkdownInlineTest::hostileTextReadsAsText()
{
    QFETCH(QString, text);
    // The repository is given so that the long row of hashes is also tried for references.
    const MarkdownText runs = MarkdownInline::parse(text, repo);
    QCOMPARE(MarkdownInline::plainText(runs), text);
    // One single run shows that the failed attempts left no splits behind, which comparing the
    // joined text would not reveal.
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs[0].link.isEmpty());
    QVERIFY(!runs[0].styles);
}

void MarkdownInlineTest::openable_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << u"https://x.test/a"_s << true;
    QTest::newRow("http") << u"http://x.test"_s << true;
    QTest::newRow("mailto") << u"mailto:a@b.test"_s << true;
    // The scheme alone is not enough: a web address needs a host, and in the next row mailto needs
    // a recipient.
    QTest::newRow("https without host") << u"https:/a"_s << false;
    QTest::newRow("empty mailto") << u"mailto:"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("hand-off scheme scrivel") << u"scrivel://open"_s << false;
    QTest::newRow("hand-off scheme nurrel") << u"nurrel://meet"_s << false;
    QTest::newRow("data") << u"data:text/html,x"_s << false;
    // An address without a scheme is refused too, as there is no base here to complete it.
    QTest::newRow("relative") << u"/issues/1"_s << false;
}

void MarkdownInlineTest::openable()
{
    QFETCH(QString, url);
    QFETCH(bool, openable);
    QCOMPARE(MarkdownLinks::isOpenable(QUrl(url)), openable);
}

TESSALY_TEST_MAIN(MarkdownInlineTest)
#include "MarkdownInlineTest.moc"
