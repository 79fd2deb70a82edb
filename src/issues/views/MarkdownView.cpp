#include "issues/views/MarkdownView.h"

#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "issues/views/MarkdownListMarker.h"
#include "issues/views/MarkdownQuote.h"
#include "issues/views/MarkdownSideScroll.h"
#include "issues/views/MarkdownTable.h"
#include "issues/views/MarkdownTextBlock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace tessaly {

using MarkdownDocument::Block;
using Kind = MarkdownBlock::Kind;

namespace {

// Space between the lines of body text.
constexpr qreal markdownLineSpacing = 3;

// Space between blocks.
constexpr int blockSpacing = 8;

// The time a pass of the event loop spends making a batch of blocks: the
// first batch (the view's first frame) and each one after it. A batch
// ends there even before its count of blocks or characters, so that a pass
// stays short however heavy the blocks are and however loaded the machine
// is. The quotes made inside a batch spend the same time: once it is spent
// they start with one block each.
constexpr qint64 firstPassMs = 10;
constexpr qint64 laterPassMs = 5;

class MakingPass {
public:
    explicit MakingPass(qint64 budgetMs)
        : m_outermost(current == nullptr)
        , m_budgetMs(budgetMs)
    {
        if (!m_outermost)
            return;
        m_clock.start();
        current = this;
    }
    ~MakingPass()
    {
        if (m_outermost)
            current = nullptr;
    }
    MakingPass(const MakingPass&) = delete;
    MakingPass& operator=(const MakingPass&) = delete;

    // Whether the pass's time is spent.
    static bool spent() { return current && current->m_clock.elapsed() >= current->m_budgetMs; }

private:
    static inline MakingPass* current = nullptr; // the outermost pass under way (GUI thread only)
    bool m_outermost;
    qint64 m_budgetMs;
    QElapsedTimer m_clock;
};

qsizetype length(const MarkdownText& runs)
{
    qsizetype size = 0;
    for (const MarkdownRun& run : runs)
        size += run.text.size();
    return size;
}

// The characters a block lays out, roughly, a quote's content included.
qsizetype length(const Block& block)
{
    switch (block.kind) {
    case Kind::Paragraph:
    case Kind::Heading:
        return length(block.text);
    case Kind::Code:
        return block.code.size();
    case Kind::List: {
        qsizetype size = 0;
        for (const MarkdownDocument::Item& item : block.items)
            size += length(item.text);
        return size;
    }
    case Kind::Table: {
        qsizetype size = 0;
        for (const auto& row : block.rows)
            for (const MarkdownText& cell : row)
                size += length(cell);
        return size;
    }
    case Kind::Quote: {
        qsizetype size = 0;
        for (const Block& inner : block.quote)
            size += length(inner);
        return size;
    }
    case Kind::Rule:
        break;
    }
    return 0;
}

// `runs` in pieces of about `size` characters: each ends at the first line
// break after `size` characters (the break itself is dropped: the next
// piece is the next line), or within a line at twice `size`, never between
// the halves of a surrogate pair.
QList<MarkdownText> pieces(const MarkdownText& runs, qsizetype size)
{
    QList<MarkdownText> out(1);
    qsizetype filled = 0; // characters in the last piece
    for (const MarkdownRun& run : runs) {
        const QString& text = run.text;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype take = text.size() - from;
            bool atBreak = false;
            bool cut = false;
            if (filled + take >= size) {
                const qsizetype lf = text.indexOf(u'\n', from + qMax<qsizetype>(0, size - filled));
                qsizetype hard = from + 2 * size - filled;
                if (lf >= 0 && lf < hard) {
                    take = lf - from;
                    atBreak = cut = true;
                } else if (hard < text.size()) {
                    if (hard - 1 > from && text.at(hard - 1).isHighSurrogate())
                        --hard;
                    take = hard - from;
                    cut = true;
                }
            }
            if (take > 0) {
                out.last().append(MarkdownRun{text.mid(from, take), run.styles, run.link});
                filled += take;
            }
            from += take + (atBreak ? 1 : 0);
            if (cut) {
                out.append(MarkdownText());
                filled = 0;
            }
        }
    }
    if (out.size() > 1 && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A frame around text that wraps. Its size hint is its layout's, from the
// texts' own estimates: a widget's default hint is the height for the
// hinted width, which would lay out every text inside once more at a width
// it never gets.
class Frame : public QWidget {
public:
    // As the views: a batch that grows (a quote's later blocks) paints only
    // what it gained.
    Frame() { setAttribute(Qt::WA_StaticContents); }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }
};

// A column that remembers its height at the last few widths until it is
// invalidated. A box layout keeps one: the layouts around a long text ask
// at the width they give and at the width they would like, in turn, and
// each change of width would add up every block again.
class Column : public QVBoxLayout {
public:
    explicit Column(QWidget* widget)
        : QVBoxLayout(widget)
    {
    }

    int heightForWidth(int width) const override
    {
        return remembered(m_heights, width, [this](int w) { return QVBoxLayout::heightForWidth(w); });
    }
    int minimumHeightForWidth(int width) const override
    {
        return remembered(m_minimums, width, [this](int w) {
            // The box layout reads the minimum off its own height for `w`,
            // which it asks of heightForWidth(): lay out at `w` first.
            (void)QVBoxLayout::heightForWidth(w);
            return QVBoxLayout::minimumHeightForWidth(w);
        });
    }
    void invalidate() override
    {
        m_heights = {};
        m_minimums = {};
        QVBoxLayout::invalidate();
    }

private:
    struct Heights {
        std::array<std::pair<int, int>, 4> known{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
        size_t next = 0;
    };

    template <typename Ask>
    static int remembered(Heights& heights, int width, Ask ask)
    {
        for (const auto& [known, height] : heights.known)
            if (known == width)
                return height;
        const int height = ask(width);
        heights.known[heights.next++ % heights.known.size()] = {width, height};
        return height;
    }

    mutable Heights m_heights;
    mutable Heights m_minimums;
};

// What stands in for a batch of blocks far from sight: nothing drawn, of
// the batch's height at the width it was measured at, and asking for the
// widths the batch asked for.
class StandIn : public QWidget {
public:
    StandIn(QSize hint, int minimumWidth)
        : m_hint(hint)
        , m_minimumWidth(minimumWidth)
    {
        setFixedHeight(hint.height());
        // It is never shown: showing a widget lays out every layout around
        // it at once, where a hidden one that keeps its size costs nothing.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
        hide();
    }

    void setHint(QSize hint, int minimumWidth)
    {
        m_hint = hint;
        m_minimumWidth = minimumWidth;
        setFixedHeight(hint.height());
        updateGeometry();
    }

    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return QSize(m_minimumWidth, m_hint.height()); }

private:
    QSize m_hint;
    int m_minimumWidth;
};

// The heights between which `rect` and `range` overlap.
bool overlaps(const QRect& rect, const QRect& range)
{
    return !range.isEmpty() && rect.top() <= range.bottom() && rect.bottom() >= range.top();
}

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new Column(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MarkdownView::MarkdownView(const QString& text, const std::optional<QString>& repo, QWidget* parent)
    : MarkdownView(MarkdownDocument::build(text, repo), parent)
{
}

MarkdownView::MarkdownView(const QList<Block>& blocks, QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
    , m_ink(&OrbanaToolsDesign::primary)
{
    // The view grows at its bottom as its batches come: what was painted
    // stays, and only what it gained is painted (mostly nothing: it is
    // below the part in sight).
    setAttribute(Qt::WA_StaticContents);
    build(blocks, firstBatch, firstBatchChars, firstPassMs);
}

MarkdownView::MarkdownView(const QList<Block>& blocks, Ink ink, QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
    , m_ink(std::move(ink))
{
    setAttribute(Qt::WA_StaticContents);
    // A quote's first batch is one of the view it is in: a later one's size.
    build(blocks, laterBatch, laterBatchChars, laterPassMs);
}

void MarkdownView::build(const QList<Block>& blocks, qsizetype count, qsizetype chars, qint64 budgetMs)
{
    m_blocks = blocks;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block& block = m_blocks[i];
        const qsizetype chars = length(block);
        if (block.kind != Kind::Paragraph || chars <= 2 * pieceChars) {
            m_entries.append({i, {}, false, chars});
            continue;
        }
        bool follows = false;
        for (MarkdownText& piece : pieces(block.text, pieceChars)) {
            const qsizetype size = length(piece);
            m_entries.append({i, std::move(piece), std::exchange(follows, true), size});
        }
    }
    // The spacing is set item by item: pieces of one paragraph sit a line
    // apart, blocks further.
    column(this, 0)->addStretch(1);
    showMore(count, chars, budgetMs);
}

void MarkdownView::showMore(qsizetype count, qsizetype chars, qint64 budgetMs)
{
    if (m_shown >= m_entries.size() || m_disposed)
        return;
    // Each batch comes in a frame of its own: laying out a new batch leaves
    // the ones before alone, where a view of thousands of blocks side by
    // side would lay out, move and paint all of them again for each.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    Batch batch;
    batch.from = m_shown;
    // Far below what is in sight, the batch is only measured. It goes
    // under the batches before, each as high as it is at the view's width
    // (a frame laid out later than this is not placed yet).
    const QRect kept = sight(keptPages);
    int top = 0;
    if (!kept.isEmpty())
        for (const Batch& before : std::as_const(m_batches))
            top += before.live ? before.frame->heightForWidth(width()) : before.frame->height();
    const bool far = !kept.isEmpty() && top > kept.bottom();
    auto* made = new Frame;
    QVBoxLayout* blocks = column(made, 0);
    m_texts.clear();
    m_quotes.clear();
    {
        const MakingPass pass(budgetMs);
        const qsizetype end = qMin(m_entries.size(), m_shown + count);
        qsizetype laid = 0;
        for (; m_shown < end && (laid < chars || laid == 0); ++m_shown) {
            if (m_shown > batch.from && MakingPass::spent())
                break;
            addEntry(blocks, m_shown);
            laid += qMax<qsizetype>(m_entries[m_shown].chars, 1);
        }
    }
    batch.to = m_shown;
    batch.texts = std::exchange(m_texts, {});
    batch.quotes = std::exchange(m_quotes, {});
    batch.frame = made;
    batch.width = width();
    layout->insertWidget(layout->count() - 1, batch.frame);
    m_batches.append(std::move(batch));
    if (far) {
        release(m_batches.size() - 1);
        m_batches.last().frame->move(0, top);
    } else if (std::any_of(m_batches.begin(), m_batches.end(), [](const Batch& made) { return !made.live; })) {
        orderTabs();
    }
    // A widget not shown yet tells no one that its size changed; the
    // layouts around a view shown in part (quotes inside quotes, the page
    // it is on) would go on with the height they knew. The page of a scroll
    // area grows inside it: the window's layouts outside keep their sizes
    // and are not laid out again for each batch.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout* around = w->layout())
            around->invalidate();
        const QWidget* holder = w->parentWidget();
        const auto* area = holder ? qobject_cast<const QAbstractScrollArea*>(holder->parentWidget()) : nullptr;
        if (area && area->viewport() == holder)
            break;
    }
    if (m_shown < m_entries.size()) {
        watchArea();
        waitForMore(this);
    } else {
        Q_EMIT blocksMade();
    }
}

void MarkdownView::waitForMore(MarkdownView* view)
{
    s_waiting.append(view);
    if (std::exchange(s_serveQueued, true))
        return;
    QMetaObject::invokeMethod(qApp, &MarkdownView::serveWaiting, Qt::QueuedConnection);
}

bool MarkdownView::showPending() const
{
    const auto pending = [](const QWidget* widget) {
        const QWidget* parent = widget->parentWidget();
        const bool hiddenByHand = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        return parent && parent->isVisible() && !widget->isVisible() && !hiddenByHand;
    };
    return pending(this) || (!m_batches.isEmpty() && m_batches.last().live && pending(m_batches.last().frame));
}

void MarkdownView::serveWaiting()
{
    if (!std::exchange(s_serveDeferred, false)
        && std::any_of(s_waiting.cbegin(), s_waiting.cend(),
                       [](const QPointer<MarkdownView>& view) { return view && view->showPending(); })) {
        s_serveDeferred = true;
        QMetaObject::invokeMethod(qApp, &MarkdownView::serveWaiting, Qt::QueuedConnection);
        return;
    }
    // Views that ask while these are served join the queue; the next pass
    // is asked for once, at the end.
    QList<QPointer<MarkdownView>> waiting = std::exchange(s_waiting, {});
    qsizetype served = 0;
    {
        const MakingPass pass(laterPassMs);
        for (; served < waiting.size(); ++served) {
            if (served > 0 && MakingPass::spent())
                break;
            if (MarkdownView* view = waiting[served])
                view->showMore(laterBatch, laterBatchChars, laterPassMs);
        }
    }
    // Those not served this pass come first in the next; those served and
    // still waiting (they asked again meanwhile) after them.
    QList<QPointer<MarkdownView>> next = waiting.mid(served);
    next += std::exchange(s_waiting, {});
    next.removeAll(nullptr);
    s_waiting = std::move(next);
    s_serveQueued = !s_waiting.isEmpty();
    if (s_serveQueued)
        QMetaObject::invokeMethod(qApp, &MarkdownView::serveWaiting, Qt::QueuedConnection);
}

void MarkdownView::addEntry(QVBoxLayout* blocks, qsizetype index)
{
    const Entry& entry = m_entries[index];
    if (index > 0)
        blocks->addSpacing(entry.follows ? int(markdownLineSpacing) : blockSpacing);
    blocks->addWidget(view(entry));
}

QWidget* MarkdownView::frame(Batch& batch)
{
    auto* frame = new Frame;
    QVBoxLayout* blocks = column(frame, 0);
    m_texts.clear();
    m_quotes.clear();
    {
        // The batch is made whole; the quotes in it start small once the
        // pass's time is spent.
        const MakingPass pass(laterPassMs);
        for (qsizetype i = batch.from; i < batch.to; ++i)
            addEntry(blocks, i);
    }
    batch.texts = std::exchange(m_texts, {});
    batch.quotes = std::exchange(m_quotes, {});
    return frame;
}

void MarkdownView::watchArea()
{
    if (m_disposed || !isVisible())
        return;
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w); scroll && scroll->viewport()->isAncestorOf(this))
            area = scroll;
    if (area == m_area)
        return;
    unwatchArea();
    m_area = area;
    if (!area)
        return;
    // Sight changes as the area scrolls, as its viewport changes size, and
    // as what it scrolls grows or shrinks above the view.
    m_scrolled = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownView::follow);
    (m_viewport = area->viewport())->installEventFilter(this);
    if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
        (m_content = scroll->widget())->installEventFilter(this);
}

void MarkdownView::unwatchArea()
{
    // Also called while the area is torn down around the view (its
    // children go before its QObject part): by then it is no longer a scroll
    // area, so only the widgets watched are touched.
    disconnect(m_scrolled);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_content)
        m_content->removeEventFilter(this);
    m_area.clear();
    m_viewport.clear();
    m_content.clear();
}

QRect MarkdownView::sight(int pages) const
{
    if (!m_area || m_disposed || !isVisible())
        return {};
    const QWidget* viewport = m_area->viewport();
    const QRect seen(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return seen.adjusted(0, -pages * seen.height(), 0, pages * seen.height());
}

void MarkdownView::follow()
{
    const QRect seen = sight(0);
    if (seen.isEmpty())
        return;
    const QRect near = sight(nearPages);
    const QRect kept = sight(keptPages);
    bool later = false;
    for (qsizetype i = 0; i < m_batches.size(); ++i) {
        const Batch& batch = m_batches[i];
        const QRect at = batch.frame->geometry();
        if (!batch.live && overlaps(at, seen))
            revive(i);
        else if (!batch.live && overlaps(at, near))
            later = true;
        else if (batch.live && !overlaps(at, kept) && releasable(batch))
            release(i);
    }
    // The batches near sight, not in it, a batch a pass: the way there is
    // ready before it is taken, and no pass holds up the window.
    if (later)
        scheduleFollow();
}

void MarkdownView::scheduleFollow()
{
    if (m_followQueued)
        return;
    m_followQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followQueued = false;
            const QRect near = sight(nearPages);
            const QRect seen = sight(0);
            if (near.isEmpty())
                return;
            // The nearest first: below, where the reader is heading, or above.
            qsizetype best = -1;
            int distance = 0;
            for (qsizetype i = 0; i < m_batches.size(); ++i) {
                const QRect at = m_batches[i].frame->geometry();
                if (m_batches[i].live || !overlaps(at, near))
                    continue;
                const int d = at.top() > seen.bottom() ? at.top() - seen.bottom() : seen.top() - at.bottom();
                if (best < 0 || d < distance) {
                    best = i;
                    distance = d;
                }
            }
            if (best < 0)
                return;
            revive(best);
            scheduleFollow();
        },
        Qt::QueuedConnection);
}

bool MarkdownView::whole() const
{
    if (m_batches.size() > 1 || m_shown < m_entries.size())
        return false;
    for (const Batch& batch : m_batches)
        for (const MarkdownView* quote : batch.quotes)
            if (!quote->whole())
                return false;
    return true;
}

bool MarkdownView::releasable(const Batch& batch) const
{
    // What has the keyboard or the mouse stays, with its selection.
    if (const QWidget* focus = QApplication::focusWidget(); focus && batch.frame->isAncestorOf(focus))
        return false;
    if (const QWidget* grabber = QWidget::mouseGrabber(); grabber && batch.frame->isAncestorOf(grabber))
        return false;
    // A quote that came in batches would come so again, its height growing.
    return std::all_of(batch.quotes.begin(), batch.quotes.end(), [](const MarkdownView* quote) { return quote->whole(); });
}

void MarkdownView::release(qsizetype index)
{
    Batch& batch = m_batches[index];
    const int height = batch.frame->heightForWidth(width());
    const QSize hint(batch.frame->sizeHint().width(), height >= 0 ? height : batch.frame->sizeHint().height());
    auto* standIn = new StandIn(hint, batch.frame->minimumSizeHint().width());
    const QRect at = batch.frame->geometry();
    delete layout()->replaceWidget(batch.frame, standIn);
    standIn->setGeometry(at.x(), at.y(), at.width(), hint.height());
    delete std::exchange(batch.frame, standIn);
    batch.live = false;
    batch.width = width();
    batch.texts.clear();
    batch.quotes.clear();
}

void MarkdownView::revive(qsizetype index)
{
    Batch& batch = m_batches[index];
    QWidget* made = frame(batch);
    const QRect at = batch.frame->geometry();
    delete layout()->replaceWidget(batch.frame, made);
    delete std::exchange(batch.frame, made);
    batch.live = true;
    batch.width = width();
    made->setGeometry(at.x(), at.y(), width(), made->heightForWidth(width()));
    if (isVisible())
        made->show();
    orderTabs();
}

void MarkdownView::orderTabs()
{
    // A batch made joins the window's tab chain at its end, after batches
    // made again further down: the code and tables Tab goes through (they
    // take the focus) go back in the order they are read.
    QWidget* previous = nullptr;
    for (const Batch& batch : std::as_const(m_batches)) {
        if (!batch.live)
            continue;
        const QList<QWidget*> inside = batch.frame->findChildren<QWidget*>();
        for (QWidget* w : inside) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void MarkdownView::measureMore()
{
    m_measureQueued = false;
    if (m_disposed)
        return;
    const int w = width();
    const QRect near = sight(nearPages);
    QElapsedTimer clock;
    clock.start();
    // A few milliseconds of measuring a pass.
    for (qsizetype i = 0; i < m_batches.size() && clock.elapsed() < 8; ++i) {
        Batch& batch = m_batches[i];
        if (batch.live || batch.width == w)
            continue;
        if (overlaps(batch.frame->geometry(), near)) {
            revive(i);
            continue;
        }
        QWidget* made = frame(batch);
        made->setParent(this);
        const int height = made->heightForWidth(w);
        static_cast<StandIn*>(batch.frame)->setHint(QSize(made->sizeHint().width(), height >= 0 ? height : made->sizeHint().height()),
                                                   made->minimumSizeHint().width());
        delete made;
        batch.texts.clear();
        batch.quotes.clear();
        batch.width = w;
    }
    if (std::any_of(m_batches.begin(), m_batches.end(), [w](const Batch& batch) { return !batch.live && batch.width != w; })) {
        m_measureQueued = true;
        QMetaObject::invokeMethod(this, &MarkdownView::measureMore, Qt::QueuedConnection);
    }
}

void MarkdownView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_batches.size() > 1 || m_shown < m_entries.size()) {
        watchArea();
        scheduleFollow();
    }
}

void MarkdownView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && !m_measureQueued
        && std::any_of(m_batches.begin(), m_batches.end(), [](const Batch& batch) { return !batch.live; })) {
        m_measureQueued = true;
        QMetaObject::invokeMethod(this, &MarkdownView::measureMore, Qt::QueuedConnection);
    }
    follow();
}

void MarkdownView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    follow();
}

bool MarkdownView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && ((m_area && watched == m_area->viewport()) || watched == m_content))
        follow();
    return QWidget::eventFilter(watched, event);
}

QWidget* MarkdownView::view(const Entry& entry)
{
    const Block& block = m_blocks[entry.block];
    switch (block.kind) {
    case Kind::Paragraph:
        return text(entry.piece.isEmpty() ? block.text : entry.piece, 13, QFont::Normal, m_ink, markdownLineSpacing);
    case Kind::Heading:
        return heading(block);
    case Kind::List:
        return list(block);
    case Kind::Quote: {
        // Text with no colour of its own takes the quote's muted colour.
        auto* content = new MarkdownView(block.quote, &OrbanaToolsDesign::muted, nullptr);
        connect(content, &MarkdownView::linkClicked, this, &MarkdownView::linkClicked);
        content->setTextSelectable(m_selectable);
        m_quotes.append(content);
        return new MarkdownQuote(content);
    }
    case Kind::Code:
        return code(block);
    case Kind::Table:
        return table(block);
    case Kind::Rule:
        return rule();
    }
    return new QWidget;
}

MarkdownTextBlock* MarkdownView::text(const MarkdownText& runs, qreal pixels, QFont::Weight weight, Ink ink,
                                    qreal spacing)
{
    MarkdownTextDocument::Look look;
    look.font = OrbanaToolsDesign::font(pixels, weight);
    look.lineSpacing = spacing;
    auto* block = new MarkdownTextBlock(runs, look, std::move(ink));
    block->setSelectable(m_selectable);
    connect(block, &MarkdownTextBlock::linkClicked, this, &MarkdownView::linkClicked);
    m_texts.append(block);
    return block;
}

QWidget* MarkdownView::heading(const Block& block)
{
    const bool major = block.level <= 2;
    const qreal size = block.level == 1 ? 18 : block.level == 2 ? 16 : 14;
    auto* frame = new Frame;
    QVBoxLayout* layout = column(frame, 0);
    layout->setContentsMargins(0, major ? 6 : 2, 0, 0);
    MarkdownTextBlock* title = text(block.text, size, major ? QFont::Bold : QFont::DemiBold, m_ink, 0);
    layout->addWidget(title);
    if (major) {
        // A hairline 4 below the text, the last of the 4 below the heading.
        layout->addSpacing(3);
        layout->addWidget(new OrbanaPanelDivider(false));
    }
    return frame;
}

QWidget* MarkdownView::list(const Block& block)
{
    auto* frame = new Frame;
    QVBoxLayout* rows = column(frame, 4);
    for (const MarkdownDocument::Item& item : block.items) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(item.depth * 16, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new MarkdownListMarker(MarkdownDocument::marker(item)), 0, Qt::AlignTop);
        // List text keeps its own colour, inside a quote too: muted when
        // the task is done.
        const bool done = item.checked.value_or(false);
        row->addWidget(text(item.text, 13, QFont::Normal, done ? &OrbanaToolsDesign::muted : &OrbanaToolsDesign::primary,
                            markdownLineSpacing),
                       1);
        rows->addLayout(row);
    }
    return frame;
}

QWidget* MarkdownView::code(const Block& block)
{
    MarkdownTextDocument::Look look;
    look.font = MarkdownTextDocument::monospace(11.5);
    look.wraps = false;
    auto* body = new MarkdownTextBlock(block.code, look, m_ink, QMargins(8, 8, 8, 8));
    // Code is there to be copied.
    body->setSelectable(true);
    return new MarkdownSideScroll(body, MarkdownSideScroll::Backdrop::Surface);
}

QWidget* MarkdownView::table(const Block& block)
{
    auto* grid = new MarkdownTable(block.rows, m_ink);
    connect(grid, &MarkdownTable::linkClicked, this, &MarkdownView::linkClicked);
    return new MarkdownSideScroll(grid, MarkdownSideScroll::Backdrop::None);
}

QWidget* MarkdownView::rule()
{
    auto* frame = new Frame;
    QVBoxLayout* layout = column(frame, 0);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new OrbanaPanelDivider(false));
    return frame;
}

void MarkdownView::dispose(QWidget* widget)
{
    auto* view = qobject_cast<MarkdownView*>(widget);
    if (!view || view->m_batches.size() <= 1) {
        delete widget;
        return;
    }
    view->m_disposed = true;
    view->disconnect();
    view->unwatchArea();
    for (Batch& batch : view->m_batches) {
        batch.texts.clear();
        batch.quotes.clear();
    }
    view->hide();
    view->setParent(nullptr);
    auto* pass = new QTimer(view);
    pass->setInterval(0);
    connect(pass, &QTimer::timeout, view, [view, pass] {
        if (view->m_batches.isEmpty()) {
            pass->stop();
            view->deleteLater();
            return;
        }
        // A batch of widgets a pass; what stands in for one costs nothing.
        do {
            const Batch batch = view->m_batches.takeLast();
            delete batch.frame;
            if (batch.live)
                break;
        } while (!view->m_batches.isEmpty());
    });
    pass->start();
}

void MarkdownView::setTextSelectable(bool selectable)
{
    m_selectable = selectable;
    for (const Batch& batch : std::as_const(m_batches)) {
        for (MarkdownTextBlock* block : batch.texts)
            block->setSelectable(selectable);
        for (MarkdownView* quote : batch.quotes)
            quote->setTextSelectable(selectable);
    }
}

bool MarkdownView::complete() const
{
    if (m_shown < m_entries.size())
        return false;
    const int w = width();
    for (const Batch& batch : m_batches) {
        if (!batch.live && batch.width != w)
            return false;
        for (const MarkdownView* quote : batch.quotes)
            if (!quote->complete())
                return false;
    }
    return true;
}

QSize MarkdownView::sizeHint() const
{
    // As Frame's, for the same reason.
    return layout()->sizeHint();
}

QUrl MarkdownView::linkAt(const QPoint& point) const
{
    for (QWidget* w = childAt(point); w && w != this; w = w->parentWidget()) {
        if (auto* block = qobject_cast<MarkdownTextBlock*>(w))
            return block->linkAt(block->mapFrom(this, point));
        if (auto* grid = qobject_cast<MarkdownTable*>(w))
            return grid->linkAt(grid->mapFrom(this, point));
    }
    return {};
}

} // namespace tessaly
