/*
 * Checks the widgets that show Markdown, by building a MarkdownView and then inspecting its child
 * widgets, their geometry and painted pixels, or by sending it mouse and key events. A view makes
 * its blocks in batches from the event loop, so tests that need the full content wait for
 * complete() first. Inside a scroll area only blocks near the visible part exist as widgets;
 * Scrolled and longBody set up that case, and its tests search for blocks again after scrolling.
 * Behind is the parent in tests that check which mouse events pass through the text.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "issues/views/MarkdownListMarker.h"
#include "issues/views/MarkdownQuote.h"
#include "issues/views/MarkdownSideScroll.h"
#include "issues/views/MarkdownTable.h"
#include "issues/views/MarkdownTextBlock.h"
#include "issues/views/MarkdownView.h"
#include "support/TestHome.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

const QString viewRepo = u"acme/widgets"_s;

// The links of a document: each linked stretch of text with its address.
QList<QPair<QString, QString>> viewLinks(const QTextDocument* document)
{
    QList<QPair<QString, QString>> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            // Text without a link, and anchors that carry no address, are passed over.
            if (!fragment.charFormat().isAnchor() || href.isEmpty())
                continue;
            // Formatting inside a link cuts it into several fragments, which are joined again
            // here. Two links in a row to the same address therefore count as one, even with plain
            // text between them.
            if (!found.isEmpty() && found.last().second == href)
                found.last().first += fragment.text();
            else
                found.append({fragment.text(), href});
        }
    }
    return found;
}

QStringList hrefs(const MarkdownView& view)
{
    QStringList all;
    // The search is recursive, so links in list items and inside quotes are found as well.
    for (const MarkdownTextBlock* block : view.findChildren<MarkdownTextBlock*>())
        for (const auto& link : viewLinks(block->document()))
            all << link.second;
    return all;
}

qreal pixels(const QFont& font)
{
    // An inch has 96 pixels and 72 points, so 13.5 points give 18 pixels. A font set by pixel size
    // reports -1 points and would give nonsense here.
    return font.pointSizeF() * 96.0 / 72.0;
}

int lineCount(const QTextDocument* document)
{
    int lines = 0;
    // Wrapped lines count too, so the result depends on the width the document was laid out at.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

// The middle of character `index` of a one-block document, in the block's
// coordinates.
QPoint characterPoint(const MarkdownTextBlock* block, int index)
{
    const QTextLayout* layout = block->document()->begin().layout();
    const QTextLine line = layout->lineForTextPosition(index);
    // Halfway between the character's two edges, so that rounding to whole pixels cannot slip onto
    // a neighbour.
    const qreal x = (line.cursorToX(index) + line.cursorToX(index + 1)) / 2;
    // The layout measures from the text's corner and the widget from its own, hence the padding on
    // both axes.
    return QPointF(x + block->padding().left(), line.y() + line.height() / 2 + block->padding().top()).toPoint();
}

// The cursor position before character `index` of line `line` of a
// document without wrapping, in the block's coordinates.
QPoint linePoint(const MarkdownTextBlock* block, int line, int index)
{
    // Each source line is a text block of its own in such a document, so the line number is the
    // block number.
    const QTextBlock text = block->document()->findBlockByNumber(line);
    const QTextLine row = text.layout()->lineForTextPosition(index);
    const qreal x = row.cursorToX(index);
    // A line's y counts from the top of its text block, so the block's own offset in the document
    // must be added.
    const qreal top = block->document()->documentLayout()->blockBoundingRect(text).top();
    return QPointF(x + block->padding().left(), top + row.y() + row.height() / 2 + block->padding().top()).toPoint();
}

// The text blocks a layout holds, in their order, in the layouts and
// frames inside it too.
QList<MarkdownTextBlock*> textsInOrder(const QLayout* layout)
{
    QList<MarkdownTextBlock*> texts;
    // Walks by layout position because findChildren gives the order of creation, which need not be
    // the order on screen. A widget that is neither a text block nor has a layout, such as a
    // scroll area, adds nothing.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* block = qobject_cast<MarkdownTextBlock*>(item->widget()))
            texts << block;
        else if (item->widget() && item->widget()->layout())
            texts << textsInOrder(item->widget()->layout());
        else if (item->layout())
            texts << textsInOrder(item->layout());
    }
    return texts;
}

bool hasColour(const QImage& image, const QColor& colour)
{
    // Only an exact match counts, so pixels blended by antialiasing are no hit. Alpha is ignored,
    // since rgb() gives opaque values.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// Records the presses and releases that reach it, as the issue detail
// behind a body would.
class Behind : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    // A handler that does not ignore the event accepts it, so each press is counted once and goes
    // no further up.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// A long body of most kinds of blocks, its last paragraph with a link.
QString longBody()
{
    QString text;
    // Each round adds six blocks: heading, paragraph, list, quote, code and table. With the
    // closing paragraph that makes 961. One arg() call fills every %1 of the round.
    for (int i = 0; i < 160; ++i)
        text += u"## 見出し %1\n\n段落 %1 の文。[リンク %1](https://example.com/%1) を見る。\n\n- 項目 %1\n- [ ] 課題\n\n"
                u"> 引用 %1\n\n```\ncode %1\n```\n\n| a | b |\n|---|---|\n| %1 | x |\n\n"_s.arg(i);
    return text + u"最後の段落は [終わり](https://example.com/end) まで"_s;
}

// The text blocks of `view` whose text starts with `start`.
QList<MarkdownTextBlock*> textsStarting(const QWidget* view, const QString& start)
{
    QList<MarkdownTextBlock*> found;
    // An empty start matches every text block.
    for (MarkdownTextBlock* block : view->findChildren<MarkdownTextBlock*>())
        if (block->document()->toPlainText().startsWith(start))
            found << block;
    return found;
}

// A long body in a scroll area 400 wide and 300 high, as the detail panel
// shows a body, every block arrived.
struct Scrolled {
    QScrollArea area;
    // Owned by the scroll area from setWidget on and deleted with it.
    MarkdownView* view;

    // Shows the area but does not wait. A test has to wait for the window to be exposed and for
    // complete() before it relies on heights or the scroll range.
    explicit Scrolled(const QString& text)
        : view(new MarkdownView(text, viewRepo))
    {
        // Makes the view follow the viewport's width, so resizing the area lays the text out
        // again.
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar that came and went would change the viewport's width, and with it the wrapping and
        // the heights being compared.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(view);
        // The bar and the frame on both sides are added, so that 400 is left for the viewport.
        area.resize(400 + area.verticalScrollBar()->sizeHint().width() + 2 * area.frameWidth(), 300);
        area.show();
    }

    QScrollBar* bar() const { return area.verticalScrollBar(); }

    void scrollTo(int value)
    {
        // Moving the bar only posts work; the event pass after it lets the view make the blocks
        // near the new position before the caller looks.
        bar()->setValue(value);
        QCoreApplication::processEvents();
    }
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists. The
// tests build their own views and share only the forced appearance and the clipboard.
class MarkdownViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Without it, the colours compared below would follow the theme of
    // the machine.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void emptyTextShowsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << u"\n  \n\t\n"_s;
    }
    void emptyTextShowsNothing()
    {
        QFETCH(QString, text);
        MarkdownView view(text, viewRepo);
        QCOMPARE(view.blockCount(), 0);
        // Not even an empty holder widget may be left, since it would take up room in the panel.
        QVERIFY(view.findChildren<QWidget*>().isEmpty());
    }

    void longTextArrivesInBatchesInOrder()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += u"段落 %1\n\n"_s.arg(i);
        MarkdownView view(text, viewRepo);
        // The text is parsed in full at once, so the count is final while most widgets are still
        // to come.
        QCOMPARE(view.blockCount(), 500);
        QVERIFY(!view.complete());
        // The first batch is made by the constructor, so something is there to show before the
        // event loop runs.
        QVERIFY(!view.findChildren<MarkdownTextBlock*>().isEmpty());
        QVERIFY(view.findChildren<MarkdownTextBlock*>().size() < 500);
        // QTRY_VERIFY keeps the event loop running while it waits; a plain QVERIFY would give the
        // later batches no chance to arrive.
        QTRY_VERIFY(view.complete());
        int shown = 0;
        for (const MarkdownTextBlock* block : textsInOrder(view.layout())) {
            QCOMPARE(block->document()->toPlainText(), u"段落 %1"_s.arg(shown));
            ++shown;
        }
        // The loop alone would pass if blocks at the end were missing.
        QCOMPARE(shown, 500);
    }

    // A long body put in a shown window is shown in the pass after (Qt
    // shows a widget added to a shown one from the event loop), a pass that
    // lays out every layout around it: no further blocks are made in that
    // pass, only in the next.
    void noBlocksAreMadeInThePassThatShowsTheView()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += u"段落 %1\n\n"_s.arg(i);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        window.resize(600, 400);
        // The window has to be visible before the view goes in, as only then does Qt put off
        // showing the new widget.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* view = new MarkdownView(text, viewRepo);
        column->addWidget(view);
        // The constructor's batch, taken before any event has run, is what the next two passes are
        // measured against.
        const qsizetype made = view->findChildren<MarkdownTextBlock*>().size();
        QVERIFY(!view->isVisible());
        // The pass that shows it: posted events only, as one pass of the loop handles them.
        QCoreApplication::sendPostedEvents();
        QVERIFY(view->isVisible());
        QCOMPARE(view->findChildren<MarkdownTextBlock*>().size(), made);
        // One more round of posted events must be enough to add blocks, without waiting for the
        // user or a resize.
        QCoreApplication::sendPostedEvents();
        QVERIFY(view->findChildren<MarkdownTextBlock*>().size() > made);
        QTRY_VERIFY(view->complete());
    }

    void longParagraphArrivesInPiecesWithNothingLost()
    {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += u"行 %1 "_s.arg(i) + u"あ"_s.repeated(40) + u'\n';
        // And one line with no break at all.
        text += u"x"_s.repeated(20000);
        MarkdownView view(text, viewRepo);
        // The whole text is one paragraph: the pieces are a matter of showing, not of parsing.
        QCOMPARE(view.blockCount(), 1);
        QVERIFY(!view.complete());
        view.resize(600, 400);
        view.show();
        QTRY_VERIFY(view.complete());

        const QList<MarkdownTextBlock*> pieces = textsInOrder(view.layout());
        QVERIFY(pieces.size() > 4);
        // A widget added to a shown layout is shown from the event loop, and
        // the layout leaves it out until then.
        QTRY_VERIFY(std::all_of(pieces.begin(), pieces.end(), [](const QWidget* w) { return w->isVisible(); }));
        // At the height it asks for, as the panels give it.
        view.resize(600, view.heightForWidth(600));
        // Applies the new geometry now instead of at the next layout event. The loop then goes
        // from outer to inner widgets, as an inner layout needs the size the outer one gives it.
        view.layout()->activate();
        for (QWidget* w : view.findChildren<QWidget*>())
            if (w->layout())
                w->layout()->activate();
        QString shown;
        for (const MarkdownTextBlock* piece : pieces)
            shown += piece->document()->toPlainText();
        // A cut at a line break leaves that break in neither piece, so breaks are taken out on
        // both sides before comparing.
        QCOMPARE(shown.remove(u'\n'), QString(text).remove(u'\n'));
        // Lines are cut apart only at line breaks while they have them.
        QVERIFY(pieces[1]->document()->toPlainText().startsWith(u"行 "_s));
        // One paragraph: a line's spacing between its pieces.
        for (qsizetype i = 1; i < pieces.size(); ++i)
            QCOMPARE(pieces[i]->mapTo(&view, QPoint()).y() - pieces[i - 1]->mapTo(&view, QPoint(0, pieces[i - 1]->height())).y(),
                     3);
    }

    void viewNotShownKnowsItsHeightOnceComplete()
    {
        // Quotes inside quotes around a long paragraph, each quote adding
        // its own pieces later, and no one showing the view yet.
        QString text;
        // Twenty markers are more than the sixteen levels the parser nests, so the innermost quote
        // also has markers left as text.
        for (int i = 0; i < 500; ++i)
            text += u">"_s.repeated(20) + u" 深い引用の行 %1 "_s.arg(i) + u"あ"_s.repeated(60) + u'\n';
        MarkdownView view(text, viewRepo);
        // Measured with only the first pieces made; the growth checked below shows that the later
        // ones count.
        const int before = view.heightForWidth(600);
        // The view is not shown here, so the batches must arrive without a show or paint event.
        QTRY_VERIFY(view.complete());
        const int after = view.heightForWidth(600);
        QVERIFY(after > before);
        // What every layout gives when asked afresh.
        QList<QWidget*> widgets = view.findChildren<QWidget*>();
        // findChildren lists parents before their children. Reversed, the innermost layouts are
        // invalidated first and the outer ones after them.
        std::reverse(widgets.begin(), widgets.end());
        for (QWidget* w : std::as_const(widgets)) {
            w->updateGeometry();
            if (w->layout())
                w->layout()->invalidate();
        }
        view.layout()->invalidate();
        // Equal heights mean that no layout on the way up was still holding a height from before
        // its pieces arrived.
        QCOMPARE(view.heightForWidth(600), after);
    }

    void issueReferences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withRepo");
        QTest::addColumn<QStringList>("expected");
        const QStringList twelve{u"https://github.com/acme/widgets/issues/12"_s};
        // The same text as the next row; without a repository there is no address to build.
        QTest::newRow("no repo") << u"#12"_s << false << QStringList();
        QTest::newRow("line start") << u"#12"_s << true << twelve;
        QTest::newRow("after space") << u"直した #12"_s << true << twelve;
        QTest::newRow("after (") << u"(#12)"_s << true << twelve;
        // From here on the character before or after decides: a letter, digit, underscore, slash,
        // ampersand or second hash in front, or a letter straight after the number, and it stays
        // plain text.
        QTest::newRow("after letter") << u"abc#12"_s << true << QStringList();
        QTest::newRow("after digit") << u"1#12"_s << true << QStringList();
        QTest::newRow("after _") << u"_#12"_s << true << QStringList();
        QTest::newRow("after /") << u"a/#12"_s << true << QStringList();
        QTest::newRow("entity") << u"&#12;"_s << true << QStringList();
        QTest::newRow("doubled #") << u"##12 x"_s << true << QStringList();
        QTest::newRow("into letters") << u"#12a"_s << true << QStringList();
    }
    void issueReferences()
    {
        QFETCH(QString, text);
        QFETCH(bool, withRepo);
        QFETCH(QStringList, expected);
        MarkdownView view(text, withRepo ? std::optional(viewRepo) : std::nullopt);
        // The comparison covers all links in the view, so an empty list also rules out a link to a
        // wrong address.
        QCOMPARE(hrefs(view), expected);
    }

    void markdownLinkKeepsItsAddress()
    {
        // The link's text holds a reference and a bare address, and the address at the end has a
        // fragment that looks like a reference. None of these may become a link of its own.
        MarkdownView view(u"[#12 と https://a.example/x](https://b.example/y) のあと https://c.example/#12"_s, viewRepo);
        const auto blocks = view.findChildren<MarkdownTextBlock*>();
        QCOMPARE(blocks.size(), 1);
        const auto found = viewLinks(blocks.first()->document());
        QCOMPARE(found.size(), 2);
        // The whole link text comes back as one stretch, which shows that nothing inside it points
        // elsewhere.
        QCOMPARE(found[0].first, u"#12 と https://a.example/x"_s);
        QCOMPARE(found[0].second, u"https://b.example/y"_s);
        QCOMPARE(found[1].first, u"https://c.example/#12"_s);
        QCOMPARE(found[1].second, u"https://c.example/#12"_s);
    }

    void onlyWebAndMailLinksAreOffered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("https") << u"[x](https://ok.example/a)"_s << QStringList{u"https://ok.example/a"_s};
        // The mailto: is added to a bare mail address in angle brackets, so the expected address
        // differs from the source.
        QTest::newRow("mailto") << u"<dev@example.com>"_s << QStringList{u"mailto:dev@example.com"_s};
        // From here on the schemes are refused, whether written as a link or in angle brackets.
        QTest::newRow("javascript") << u"[x](javascript:alert(1))"_s << QStringList();
        QTest::newRow("file") << u"[x](file:///etc/passwd)"_s << QStringList();
        QTest::newRow("hand-off scheme") << u"[x](nurrel://open?title=a)"_s << QStringList();
        QTest::newRow("other hand-off scheme") << u"[x](scrivel://open?issue=12)"_s << QStringList();
        QTest::newRow("autolink hand-off") << u"<zoommtg://zoom.us/join?confno=1>"_s << QStringList();
        QTest::newRow("data") << u"[x](data:text/html,hi)"_s << QStringList();
    }
    void onlyWebAndMailLinksAreOffered()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        MarkdownView view(text, viewRepo);
        // Looks at the addresses in the documents themselves: a refused one is not there at all,
        // rather than being blocked when clicked.
        QCOMPARE(hrefs(view), expected);
    }

    void htmlIsTextAndNothingIsLoaded()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(u"secret.png"_s);
        // A real image is written, so that an attempt to load it would succeed and be noticed.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QUrl url = QUrl::fromLocalFile(png);
        // A document left to itself reads the file...
        QTextDocument plain;
        // Without this control, the null results below could simply mean that the file was
        // unreadable.
        QVERIFY(!plain.resource(QTextDocument::ImageResource, url).isNull());

        const QString body = u"<b>太字</b> <img src=\""_s + url.toString() + u"\">"_s;
        MarkdownView view(body, viewRepo);
        const auto blocks = view.findChildren<MarkdownTextBlock*>();
        QCOMPARE(blocks.size(), 1);
        const QTextDocument* document = blocks.first()->document();
        QVERIFY(document->toPlainText().startsWith(u"<b>太字</b> "_s));
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QVERIFY(!it.fragment().charFormat().isImageFormat());
        // ...ours never does.
        QVERIFY(document->resource(QTextDocument::ImageResource, url).isNull());
        // The same file asked for as a style sheet, so that the refusal is shown for a second kind
        // of resource.
        QVERIFY(document->resource(QTextDocument::StyleSheetResource, url).isNull());
    }

    void quoteHoldsListAndCodeBesideABar()
    {
        MarkdownView view(u"> - 項目\n> ```\n> let a = 1\n> ```\n> 本文 **太字**"_s, viewRepo);
        view.resize(500, 400);
        view.show();
        // The outer view counts the quote as one block; the list, the code and the paragraph
        // belong to the view inside it.
        QCOMPARE(view.blockCount(), 1);
        auto* quote = view.findChild<MarkdownQuote*>();
        QVERIFY(quote);
        // A quote's content is itself a MarkdownView, which is how lists and code work inside
        // quotes.
        auto* inner = qobject_cast<MarkdownView*>(quote->content());
        QVERIFY(inner);
        QCOMPARE(inner->blockCount(), 3);
        QCOMPARE(inner->findChildren<MarkdownListMarker*>().size(), 1);
        QCOMPARE(inner->findChildren<MarkdownSideScroll*>().size(), 1);
        // The bar is 3 wide, as the pixels below show, which leaves 7 between it and the content.
        QCOMPARE(inner->geometry().left(), 10);

        const QImage shot = quote->grab().toImage();
        // Columns 0 to 2 have the bar's colour and column 3 does not, so the bar is exactly 3
        // wide. Image and widget pixels match only at a device pixel ratio of 1.
        for (int x = 0; x < 3; ++x)
            QCOMPARE(shot.pixelColor(x, shot.height() / 2).rgb(), OrbanaToolsDesign::divider().rgb());
        QVERIFY(shot.pixelColor(3, shot.height() / 2).rgb() != OrbanaToolsDesign::divider().rgb());

        // Text of no colour of its own is muted; the list item keeps its own.
        for (const MarkdownTextBlock* block : inner->findChildren<MarkdownTextBlock*>()) {
            const QString text = block->document()->toPlainText();
            // The code block inside the quote is among these texts too and must be muted like the
            // paragraph.
            const QColor expected = text == u"項目"_s ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted();
            QCOMPARE(block->ink(), expected);
        }
    }

    void headings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("above");
        QTest::addColumn<bool>("rule");
        // Size and distance above are in pixels. Levels 1 and 2 have a rule below; 3 and 6 look
        // the same and have none.
        QTest::newRow("1") << u"# 概要"_s << 18.0 << int(QFont::Bold) << 6 << true;
        QTest::newRow("2") << u"## 手順"_s << 16.0 << int(QFont::Bold) << 6 << true;
        QTest::newRow("3") << u"### 詳細"_s << 14.0 << int(QFont::DemiBold) << 2 << false;
        QTest::newRow("6") << u"###### 注"_s << 14.0 << int(QFont::DemiBold) << 2 << false;
    }
    void headings()
    {
        QFETCH(QString, text);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(int, above);
        QFETCH(bool, rule);
        MarkdownView view(text, viewRepo);
        view.resize(400, 200);
        view.show();
        auto* title = view.findChild<MarkdownTextBlock*>();
        QVERIFY(title);
        const QFont font = title->document()->defaultFont();
        QCOMPARE(pixels(font), size);
        QCOMPARE(int(font.weight()), weight);
        // The position is relative to the heading's own holder, so the space above is there even
        // for the first block.
        QCOMPARE(title->y(), above);
        const auto dividers = view.findChildren<OrbanaPanelDivider*>();
        QCOMPARE(dividers.size(), rule ? 1 : 0);
        if (rule) {
            // Laid over the bottom of the text, 4 down; the heading ends there.
            QCOMPARE(dividers.first()->geometry().bottom(), title->geometry().bottom() + 4);
            // The rule adds no height of its own: a level 1 heading is 6 + text height + 4.
            QCOMPARE(dividers.first()->parentWidget()->height(), above + title->height() + 4);
        }
    }

    void headingInlineMarkdown()
    {
        MarkdownView view(u"## **重要** な `設定` と #7"_s, viewRepo);
        auto* title = view.findChild<MarkdownTextBlock*>();
        QVERIFY(title);
        // The marks for bold and code are gone from the text, while "#7" stays and is linked.
        QCOMPARE(title->document()->toPlainText(), u"重要 な 設定 と #7"_s);
        QCOMPARE(hrefs(view), QStringList{u"https://github.com/acme/widgets/issues/7"_s});
    }

    void taskItems()
    {
        MarkdownView view(u"- [x] 済み\n- [ ] まだ\n3) 番号\n- 点"_s, viewRepo);
        view.resize(300, 200);
        view.show();
        const auto markers = view.findChildren<MarkdownListMarker*>();
        // Four items make one list, whatever their markers, so the markers come in the order of
        // the source.
        QCOMPARE(markers.size(), 4);
        QCOMPARE(markers[0]->colour(), OrbanaToolsDesign::accent());
        // Looks at the painted pixels as well, as colour() only tells what the marker means to
        // use.
        QVERIFY(hasColour(markers[0]->grab().toImage(), OrbanaToolsDesign::accent()));
        QCOMPARE(markers[1]->colour(), OrbanaToolsDesign::muted());
        QVERIFY(!hasColour(markers[1]->grab().toImage(), OrbanaToolsDesign::accent()));
        // Written as "3)" but shown with a full stop, as the item keeps only the number.
        QCOMPARE(markers[2]->marker().text, u"3."_s);
        QCOMPARE(markers[3]->marker().text, u"•"_s);

        const auto texts = view.findChildren<MarkdownTextBlock*>();
        QCOMPARE(texts.size(), 4);
        // The text of a finished task is muted like secondary text; an open one keeps the normal
        // colour.
        QCOMPARE(texts[0]->ink(), OrbanaToolsDesign::muted());
        QCOMPARE(texts[1]->ink(), OrbanaToolsDesign::primary());
        // 6 between marker and text; one level deeper moves 16 right.
        QCOMPARE(texts[3]->x() - (markers[3]->x() + markers[3]->width()), 6);
    }

    void nestedItemsStepRight()
    {
        MarkdownView view(u"- a\n  - b\n        - e"_s, viewRepo);
        view.resize(300, 200);
        view.show();
        const auto markers = view.findChildren<MarkdownListMarker*>();
        QCOMPARE(markers.size(), 3);
        // Each level moves 16 to the right. Two spaces are depth 1, so 16; eight spaces are depth
        // 4, so 4 * 16 = 64.
        QCOMPARE(markers[1]->x() - markers[0]->x(), 16);
        QCOMPARE(markers[2]->x() - markers[0]->x(), 64);
        // Bullets change with depth: a filled dot at the top level, a ring one level down.
        QCOMPARE(markers[1]->marker().text, u"◦"_s);
    }

    void longCodeLineScrollsSideways()
    {
        const QString line = u"let value = "_s + u"x"_s.repeated(400);
        MarkdownView view(u"```\n"_s + line + u"\n  indented\n```"_s, viewRepo);
        view.resize(400, 300);
        view.show();
        auto* scroll = view.findChild<MarkdownSideScroll*>();
        QVERIFY(scroll);
        auto* code = qobject_cast<MarkdownTextBlock*>(scroll->widget());
        QVERIFY(code);
        // Two source lines stay two laid-out lines although the first has 412 characters, so
        // nothing is wrapped.
        QCOMPARE(lineCount(code->document()), 2);
        QCOMPARE(code->document()->toPlainText(), line + u"\n  indented"_s);
        QVERIFY(code->width() > scroll->viewport()->width());
        // Equal heights mean that no room is kept for a scroll bar, which has a range but stays
        // hidden.
        QCOMPARE(scroll->height(), code->height());
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(pixels(code->document()->defaultFont()), 11.5);
    }

    void codeIsSelectedByDraggingAndCopied()
    {
        Behind behind;
        auto* layout = new QVBoxLayout(&behind);
        auto* view = new MarkdownView(u"前の段落\n\n```\nlet first = 1\n  let second = 2\n```"_s, viewRepo);
        layout->addWidget(view);
        behind.resize(500, 300);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        auto* code = qobject_cast<MarkdownTextBlock*>(view->findChild<MarkdownSideScroll*>()->widget());
        QVERIFY(code);
        QVERIFY(code->isSelectable());
        QVERIFY(code->selectedText().isEmpty());

        // From the "f" of "first" to the "d" of "second".
        QTest::mousePress(code, Qt::LeftButton, {}, linePoint(code, 0, 4));
        // Position 12 in "  let second = 2" is just behind the "d": two spaces, "let", a space and
        // six letters.
        QTest::mouseMove(code, linePoint(code, 1, 12));
        QTest::mouseRelease(code, Qt::LeftButton, {}, linePoint(code, 1, 12));
        QCOMPARE(code->selectedText(), u"first = 1\n  let second"_s);
        // Selectable text keeps both press and release to itself; otherwise a drag would also
        // count as a click on what lies behind.
        QCOMPARE(behind.presses, 0);
        QCOMPARE(behind.releases, 0);

        // Emptied first, so that text left by an earlier copy cannot make the check pass.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(code, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"first = 1\n  let second"_s);

        // A double click takes the word.
        QTest::mouseDClick(code, Qt::LeftButton, {}, linePoint(code, 1, 8));
        QCOMPARE(code->selectedText(), u"second"_s);

        // The paragraph's text is not selectable: its press goes on behind.
        auto* paragraph = view->findChild<MarkdownTextBlock*>();
        // The paragraph comes first in the source, so findChild returns it and not the code.
        QVERIFY(paragraph && !paragraph->isSelectable());
        QTest::mouseClick(paragraph, Qt::LeftButton, {}, characterPoint(paragraph, 1));
        QCOMPARE(behind.presses, 1);
    }

    void bodyTextSelectableWhenAskedFor()
    {
        Behind behind;
        auto* layout = new QVBoxLayout(&behind);
        auto* view = new MarkdownView(u"段落の文\n\n> 引用の文\n\n- 項目の文"_s, viewRepo);
        layout->addWidget(view);
        behind.resize(500, 300);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        // Off by default, and switched on below only after the blocks were made, so existing
        // blocks have to take up the change.
        QVERIFY(!view->isTextSelectable());
        view->setTextSelectable(true);
        // One text each from the paragraph, the quote and the list, so the setting must also reach
        // the view inside the quote.
        const auto blocks = view->findChildren<MarkdownTextBlock*>();
        QCOMPARE(blocks.size(), 3);
        for (MarkdownTextBlock* block : blocks) {
            QVERIFY(block->isSelectable());
            QTest::mouseDClick(block, Qt::LeftButton, {}, characterPoint(block, 0));
            // Which characters form a word in Japanese text depends on the word rules in use, so
            // only some selection is required.
            QVERIFY(!block->selectedText().isEmpty());
        }
        QCOMPARE(behind.presses, 0);

        view->setTextSelectable(false);
        for (MarkdownTextBlock* block : blocks) {
            QVERIFY(!block->isSelectable());
            // Switching off also drops the selection; otherwise a highlight would stay that nobody
            // could clear.
            QVERIFY(block->selectedText().isEmpty());
        }
        QTest::mouseClick(blocks.first(), Qt::LeftButton, {}, characterPoint(blocks.first(), 1));
        // With selection off, presses pass through again.
        QCOMPARE(behind.presses, 1);
    }

    void selectedCodeKeepsLongLinesWhole()
    {
        // A line longer than one laid-out block comes back in one piece.
        const QString code = u"x"_s.repeated(MarkdownTextDocument::maxCharsPerBlock * 2 + 10) + u"\n\n  y\n"_s;
        MarkdownView view(u"```\n"_s + code + u"\n```"_s, viewRepo);
        view.resize(400, 300);
        view.show();
        auto* block = qobject_cast<MarkdownTextBlock*>(view.findChild<MarkdownSideScroll*>()->widget());
        QVERIFY(block);
        // The code has four lines, counting the empty ones. More than four text blocks means the
        // long line was cut: it takes three, which makes six.
        QVERIFY(block->document()->blockCount() > 4);
        block->selectAll();
        // Line breaks come back only where the source has them, not at the cuts inside the long
        // line.
        QCOMPARE(block->selectedText(), code);
    }

    void longTableCellWraps()
    {
        const QString longText = u"とても長いセルの文章が続きます。"_s.repeated(8);
        MarkdownView view(u"| 項目 | 値 |\n|---|---|\n| "_s + longText + u" | 1 |"_s, viewRepo);
        view.resize(600, 300);
        view.show();
        auto* table = view.findChild<MarkdownTable*>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        const QRect cell = table->cellRect(1, 0);
        // The column is capped, and the next check has the wrapped text fill it nearly to the cap
        // instead of shrinking: between 214 and 234 in all.
        QVERIFY(cell.width() <= 220 + 14);
        QVERIFY(cell.width() >= 200 + 14);
        QVERIFY(lineCount(table->cell(1, 0)) > 1);
        QCOMPARE(pixels(table->cell(0, 0)->defaultFont()), 11.5);
        QCOMPARE(int(table->cell(0, 0)->defaultFont().weight()), int(QFont::DemiBold));
        QCOMPARE(int(table->cell(1, 0)->defaultFont().weight()), int(QFont::Normal));
        // Header on the surface colour, body rows on nothing.
        const QImage shot = table->grab().toImage();
        const QRect header = table->cellRect(0, 1);
        const QRect body = table->cellRect(1, 1);
        // Taken near the right edge, away from the short text in the second column, so that a
        // glyph is not sampled.
        const QColor headerFill = shot.pixelColor(header.right() - 3, header.center().y());
        const QColor bodyFill = shot.pixelColor(body.right() - 3, body.bottom() - 3);
        QVERIFY(headerFill != bodyFill);
    }

    void wideTableScrollsSideways()
    {
        // Twelve columns in header, separator and body, far more than fit in 500.
        QString text = u"|"_s + u" 見出しの列 |"_s.repeated(12) + u"\n|"_s + u"---|"_s.repeated(12) + u"\n|"_s
            + u" 値の入ったセル |"_s.repeated(12);
        MarkdownView view(text, viewRepo);
        view.resize(500, 300);
        view.show();
        auto* scroll = view.findChild<MarkdownSideScroll*>();
        QVERIFY(scroll);
        // The scroll area keeps to the view's width and the table moves inside it, so the view
        // itself does not grow wider.
        QCOMPARE(scroll->width(), 500);
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    }

    void twoSourceLinesShowAsTwoLines()
    {
        MarkdownView view(u"一行目\n二行目"_s, viewRepo);
        view.resize(600, 200);
        view.show();
        auto* paragraph = view.findChild<MarkdownTextBlock*>();
        QVERIFY(paragraph);
        // At 600 wide neither line needs wrapping, so the two lines come from the break in the
        // source.
        QCOMPARE(lineCount(paragraph->document()), 2);
        QCOMPARE(pixels(paragraph->document()->defaultFont()), 13.0);
        // The second line starts 3 below the first one's bottom.
        const QTextDocument* document = paragraph->document();
        const QTextBlock first = document->begin();
        const QTextBlock second = first.next();
        QVERIFY(second.isValid());
        const qreal top = document->documentLayout()->blockBoundingRect(first).top();
        // The spacing may sit above the text block or above the line within it; adding both
        // offsets covers either way.
        const qreal next = document->documentLayout()->blockBoundingRect(second).top() + second.layout()->lineAt(0).y();
        QCOMPARE(next - top, first.layout()->lineAt(0).height() + 3);
    }

    void lineSpacingOnlyBetweenLines()
    {
        MarkdownView view(u"一行だけ"_s, viewRepo);
        view.resize(600, 200);
        view.show();
        auto* paragraph = view.findChild<MarkdownTextBlock*>();
        QVERIFY(paragraph);
        const QTextLine line = paragraph->document()->begin().layout()->lineAt(0);
        // One line rounded up to whole pixels, with none of the 3 pixels that go between lines.
        QCOMPARE(paragraph->height(), qCeil(line.height()));
    }

    void linkClickIsToldFromTextClick()
    {
        Behind behind;
        auto* layout = new QVBoxLayout(&behind);
        auto* view = new MarkdownView(u"詳細は [手順書](https://example.com/docs) を参照"_s, viewRepo);
        layout->addWidget(view);
        behind.resize(500, 200);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        QSignalSpy clicked(view, &MarkdownView::linkClicked);

        auto* text = view->findChild<MarkdownTextBlock*>();
        QVERIFY(text);
        // In the shown text "詳細は 手順書 を参照" index 4 is the first character of the link, and index 1
        // is plain text.
        const QPoint onLink = characterPoint(text, 4);
        const QPoint onText = characterPoint(text, 1);
        // linkAt expects the view's coordinates, so the point in the text block has to be mapped
        // first.
        QCOMPARE(view->linkAt(text->mapTo(view, onLink)), QUrl(u"https://example.com/docs"_s));
        QCOMPARE(view->linkAt(text->mapTo(view, onText)), QUrl());

        QTest::mouseClick(text, Qt::LeftButton, {}, onLink);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(u"https://example.com/docs"_s));
        // A click on a link must not reach the parent too, or one click would do two things.
        QCOMPARE(behind.presses, 0);
        QCOMPARE(behind.releases, 0);

        QTest::mouseClick(text, Qt::LeftButton, {}, onText);
        // Still the one signal from before: a click beside the link sends none and goes to the
        // parent instead.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(behind.presses, 1);
    }

    void scrolledViewIsAsHighAsItsWholeText()
    {
        Scrolled scrolled(longBody());
        QVERIFY(QTest::qWaitForWindowExposed(&scrolled.area));
        QTRY_VERIFY(scrolled.view->complete());
        const int width = scrolled.area.viewport()->width();
        QCOMPARE(scrolled.view->width(), width);

        // The same text with every block made, at the same width.
        MarkdownView whole(longBody(), viewRepo);
        // This view is not in a scroll area and makes all its blocks, so its height is the true
        // one to compare with.
        QTRY_VERIFY(whole.complete());
        const int height = whole.heightForWidth(width);
        QCOMPARE(whole.findChildren<MarkdownTextBlock*>().size(), textsStarting(&whole, QString()).size());

        // Most blocks in the scrolled view do not exist as widgets, yet its height must equal the
        // full one to the pixel; a rough estimate would fail here.
        QTRY_COMPARE(scrolled.view->height(), height);
        QCOMPARE(scrolled.bar()->maximum(), height - scrolled.area.viewport()->height());
        // What is far from sight is not made: the first heading is, the last paragraph not.
        QCOMPARE(textsStarting(scrolled.view, u"見出し 0"_s).size(), 1);
        QVERIFY(textsStarting(scrolled.view, u"最後の段落"_s).isEmpty());
        // The upper bound that shows the saving: less than a quarter of the text blocks exist at a
        // time.
        QVERIFY(scrolled.view->findChildren<MarkdownTextBlock*>().size() < whole.findChildren<MarkdownTextBlock*>().size() / 4);

        // Scrolled through to the end and back, a page at a time, the height stays.
        for (int value = 0; value < scrolled.bar()->maximum(); value += scrolled.bar()->pageStep()) {
            scrolled.scrollTo(value);
            // Each step makes some blocks and drops others. If the height changed with them, the
            // scroll bar would jump under the user.
            QCOMPARE(scrolled.view->height(), height);
            QCOMPARE(scrolled.bar()->maximum(), height - scrolled.area.viewport()->height());
        }
        scrolled.scrollTo(0);
        QCOMPARE(scrolled.view->height(), height);

        // Narrower, every batch is measured again.
        scrolled.area.resize(scrolled.area.width() - 220, scrolled.area.height());
        QTRY_VERIFY(scrolled.view->complete());
        const int narrower = scrolled.area.viewport()->width();
        QCOMPARE(scrolled.view->width(), narrower);
        // Makes sure the new width really changes the wrapping; with equal heights the next check
        // would prove nothing.
        QVERIFY(whole.heightForWidth(narrower) > height);
        QTRY_COMPARE(scrolled.view->height(), whole.heightForWidth(narrower));
    }

    void scrollingToTheEndShowsTheLastBlock()
    {
        Scrolled scrolled(longBody());
        QVERIFY(QTest::qWaitForWindowExposed(&scrolled.area));
        QTRY_VERIFY(scrolled.view->complete());
        // The last batch is in; the layouts take it before the next frame,
        // as the event loop does before it paints.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The maximum is read only now, as before the layout requests it could still belong to a
        // shorter view.
        scrolled.scrollTo(scrolled.bar()->maximum());

        const QList<MarkdownTextBlock*> last = textsStarting(scrolled.view, u"最後の段落"_s);
        QCOMPARE(last.size(), 1);
        QVERIFY(last.first()->isVisible());
        const QRect seen = scrolled.area.viewport()->rect();
        const QRect at(last.first()->mapTo(scrolled.area.viewport(), QPoint()), last.first()->size());
        // The whole paragraph must lie in the viewport, not just touch it.
        QVERIFY(seen.contains(at));
        // Under the last table, as in the whole text.
        const QList<MarkdownTable*> tables = scrolled.view->findChildren<MarkdownTable*>();
        QVERIFY(!tables.isEmpty());
        // Finds the lowest bottom edge among the visible tables, in the view's coordinates.
        int lowest = 0;
        for (const MarkdownTable* table : tables)
            if (table->isVisible())
                lowest = std::max(lowest, table->mapTo(scrolled.view, QPoint(0, table->height())).y());
        QVERIFY(last.first()->mapTo(scrolled.view, QPoint()).y() > lowest);

        // It looks as the same text with every block made.
        // (Made whole before it is shown: a window of the whole text's
        // height painted again at each batch only makes the test slow.)
        MarkdownView whole(longBody(), viewRepo);
        QTRY_VERIFY(whole.complete());
        whole.resize(scrolled.view->width(), whole.heightForWidth(scrolled.view->width()));
        whole.show();
        QVERIFY(QTest::qWaitForWindowExposed(&whole));
        QTRY_VERIFY(whole.complete());
        // Set again, since a window can be given another size when it is shown.
        whole.resize(scrolled.view->width(), whole.heightForWidth(scrolled.view->width()));
        QTRY_COMPARE(whole.height(), scrolled.view->height());
        QCoreApplication::processEvents();
        // 600 is twice the viewport's height, so the comparison also covers blocks just above the
        // visible part, which must be made as well.
        const QRect bottom(0, scrolled.view->height() - 600, scrolled.view->width(), 600);
        const QImage lazy = scrolled.view->grab(bottom).toImage();
        const QImage made = whole.grab(bottom).toImage();
        QCOMPARE(lazy.size(), made.size());
        // Pixel for pixel, so a block that is slightly shifted or styled differently fails as
        // well.
        QVERIFY(lazy == made);
    }

    void blocksInSightAfterWhatIsAboveGrows()
    {
        // The view under a block that grows, further down what is scrolled.
        QScrollArea area;
        // The view is not the scroll area's own widget but sits two layouts deep, so its visible
        // part also depends on what its ancestors do.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* above = new QWidget;
        above->setFixedHeight(10);
        column->addWidget(above);
        auto* holder = new QWidget;
        auto* inner = new QVBoxLayout(holder);
        auto* view = new MarkdownView(longBody(), viewRepo);
        inner->addWidget(view);
        column->addWidget(holder);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(page);
        area.resize(420, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(view->complete());
        QScrollBar* bar = area.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // Till what is near is made too.
        QTest::qWait(100);

        auto textInSight = [&] {
            const QRect seen = area.viewport()->rect();
            // Searched again on each call, because blocks are made and dropped between calls.
            const QList<MarkdownTextBlock*> texts = view->findChildren<MarkdownTextBlock*>();
            return std::any_of(texts.begin(), texts.end(), [&](const MarkdownTextBlock* text) {
                return text->isVisible()
                    && seen.intersects(QRect(text->mapTo(area.viewport(), QPoint()), text->size()).adjusted(0, 0, 0, -1));
            });
        };
        // Checked before the change too, so that a failure below can be put down to the growth.
        QVERIFY(textInSight());
        // Forty pages more above, the scroll bar where it was: the part in
        // sight is what stood forty pages higher.
        above->setFixedHeight(10 + 40 * area.viewport()->height());
        // The view moves without its own size or the bar's value changing, and still has to notice
        // that another part of it is in sight. This may take some event passes.
        QTRY_VERIFY(textInSight());
        const QRect seen(view->mapFrom(area.viewport(), QPoint()), area.viewport()->size());
        const QImage shown = area.viewport()->grab().toImage();
        // Not blank: some pixel differs from the first.
        bool drawn = false;
        // Every second pixel in both directions is enough to find text, and the loops end at the
        // first difference.
        for (int y = 0; y < shown.height() && !drawn; y += 2)
            for (int x = 0; x < shown.width() && !drawn; x += 2)
                drawn = shown.pixel(x, y) != shown.pixel(0, 0);
        QVERIFY(drawn);
        // The top of the viewport lies inside the view, so the picture shows its blocks and not
        // the widget above.
        QVERIFY(seen.top() > 0);
    }

    void tabGoesThroughCodeAndTablesInTheirOrder()
    {
        Scrolled scrolled(longBody());
        // A higher window, so that enough code blocks and tables fit in whole.
        scrolled.area.resize(scrolled.area.width(), 900);
        QVERIFY(QTest::qWaitForWindowExposed(&scrolled.area));
        scrolled.area.activateWindow();
        // Keyboard focus needs an active window; without it hasFocus() below would be false.
        QVERIFY(QTest::qWaitForWindowActive(&scrolled.area));
        QTRY_VERIFY(scrolled.view->complete());
        // Into the middle, then up a page at a time: the batches above
        // are made after the ones below them.
        const int middle = scrolled.bar()->maximum() / 2;
        scrolled.scrollTo(middle);
        QTest::qWait(50);
        for (int step = 1; step <= 4; ++step) {
            scrolled.scrollTo(middle - step * scrolled.bar()->pageStep());
            QTest::qWait(50);
        }
        // The code blocks and tables wholly in sight, top to bottom.
        const QRect seen = scrolled.area.viewport()->rect();
        QList<MarkdownSideScroll*> stops;
        // Those only partly visible are left out, as a scroll area brings a focused child into
        // sight and would move the content during the test.
        for (MarkdownSideScroll* stop : scrolled.view->findChildren<MarkdownSideScroll*>())
            if (stop->isVisible() && seen.contains(QRect(stop->mapTo(scrolled.area.viewport(), QPoint()), stop->size())))
                stops << stop;
        // findChildren follows creation, which the upward scrolling has made differ from the order
        // on screen, so the stops are sorted by position.
        std::sort(stops.begin(), stops.end(), [&](const QWidget* a, const QWidget* b) {
            return a->mapTo(scrolled.view, QPoint()).y() < b->mapTo(scrolled.view, QPoint()).y();
        });
        QVERIFY(stops.size() > 4);
        for (qsizetype i = 0; i + 1 < stops.size(); ++i) {
            stops[i]->setFocus(Qt::TabFocusReason);
            QVERIFY(stops[i]->hasFocus());
            // Sent to whichever widget holds the focus, as a real key press would be.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Focus must go straight to the next stop, with no other widget taking Tab in between.
            QCOMPARE(QApplication::focusWidget(), stops[i + 1]);
        }
    }

    void linkInBlockMadeLateOpens()
    {
        Scrolled scrolled(longBody());
        QVERIFY(QTest::qWaitForWindowExposed(&scrolled.area));
        QTRY_VERIFY(scrolled.view->complete());
        QSignalSpy clicked(scrolled.view, &MarkdownView::linkClicked);
        // Down to the end, back up and down again: the block is made twice.
        scrolled.scrollTo(scrolled.bar()->maximum());
        scrolled.scrollTo(0);
        // The paragraph was dropped at the top, so the next visit makes a new widget, whose link
        // has to be connected to the view again.
        QVERIFY(textsStarting(scrolled.view, u"最後の段落"_s).isEmpty());
        scrolled.scrollTo(scrolled.bar()->maximum());
        const QList<MarkdownTextBlock*> last = textsStarting(scrolled.view, u"最後の段落"_s);
        QCOMPARE(last.size(), 1);
        // "終" of "終わり".
        const QPoint onLink = characterPoint(last.first(), 7);
        // The position lookup must work for the new widget as well, not only the signal.
        QCOMPARE(scrolled.view->linkAt(last.first()->mapTo(scrolled.view, onLink)), QUrl(u"https://example.com/end"_s));
        QTest::mouseClick(last.first(), Qt::LeftButton, {}, onLink);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(u"https://example.com/end"_s));
    }

    void selectionInBlockMadeLateIsKeptAndCopied()
    {
        Scrolled scrolled(longBody());
        QVERIFY(QTest::qWaitForWindowExposed(&scrolled.area));
        scrolled.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&scrolled.area));
        QTRY_VERIFY(scrolled.view->complete());
        // Selectable while most blocks are not made yet.
        scrolled.view->setTextSelectable(true);
        scrolled.scrollTo(scrolled.bar()->maximum());
        QList<MarkdownTextBlock*> last = textsStarting(scrolled.view, u"最後の段落"_s);
        QCOMPARE(last.size(), 1);
        // A QPointer turns null when its widget is deleted, so a block that was dropped and made
        // again is told from one that was kept.
        QPointer<MarkdownTextBlock> block = last.first();
        QVERIFY(block->isSelectable());

        // "最後の段落" dragged over.
        QTest::mousePress(block, Qt::LeftButton, {}, characterPoint(block, 0) - QPoint(4, 0));
        // Beyond the middle of the fifth character, so the cursor lands behind it and the
        // character is included.
        QTest::mouseMove(block, characterPoint(block, 4) + QPoint(4, 0));
        QTest::mouseRelease(block, Qt::LeftButton, {}, characterPoint(block, 4) + QPoint(4, 0));
        QCOMPARE(block->selectedText(), u"最後の段落"_s);
        QTRY_VERIFY(block->hasFocus());

        // Scrolled far away and back, the selection is still there.
        scrolled.scrollTo(0);
        // Heading 80 stands halfway down, far from both ends. Its absence shows that keeping the
        // selected block does not keep everything else.
        QVERIFY(textsStarting(scrolled.view, u"見出し 80"_s).isEmpty());
        scrolled.scrollTo(scrolled.bar()->maximum());
        // In the link test the same paragraph is gone after scrolling to the top; here it holds
        // the selection and must be the same widget.
        QVERIFY(block);
        QCOMPARE(block->selectedText(), u"最後の段落"_s);
        QGuiApplication::clipboard()->clear();
        // Copying needs the keyboard focus as well as the selection to have outlived the
        // scrolling.
        QTest::keyClick(block, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"最後の段落"_s);

        // Text made again after it was selectable is selectable too.
        scrolled.scrollTo(scrolled.bar()->maximum() / 2);
        const QList<MarkdownTextBlock*> middle = scrolled.view->findChildren<MarkdownTextBlock*>();
        QVERIFY(!middle.isEmpty());
        // These blocks were made after setTextSelectable was called, so the view has to remember
        // the setting and apply it to new blocks.
        for (const MarkdownTextBlock* text : middle)
            QVERIFY(text->isSelectable());
    }

    void linkInTableCellClicks()
    {
        MarkdownView view(u"| a |\n|---|\n| [b](https://example.com/b) |"_s, viewRepo);
        view.resize(400, 200);
        view.show();
        QSignalSpy clicked(&view, &MarkdownView::linkClicked);
        auto* table = view.findChild<MarkdownTable*>();
        QVERIFY(table);
        // The click goes to the table itself, as a cell is a document and not a widget. The
        // padding leads to the text's corner, and a few pixels more land on the first letter.
        const QPoint point = table->cellRect(1, 0).topLeft() + QPoint(MarkdownTable::padX + 3, MarkdownTable::padY + 5);
        QTest::mouseClick(table, Qt::LeftButton, {}, point);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(u"https://example.com/b"_s));
    }
};

// As in the parser test, the moc output must follow the class, because the class is not in a
// header.
TESSALY_TEST_MAIN(MarkdownViewTest)
#include "MarkdownViewTest.moc"
