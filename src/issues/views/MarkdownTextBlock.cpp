/*
 * Shows one text document as a widget that wraps to its width, can be selected and copied, and
 * reports link clicks. restyle() fills the document from the stored runs or verbatim text, and
 * layOut() sets its width. Asking for a height may leave the document laid out at another width,
 * so painting and hit testing call layOut(width()) first. The selection is the pair m_anchor and
 * m_position, changed through select(). A mouse press goes either to the selection or to m_clicks,
 * and the release follows the same path.
 */
#include "issues/views/MarkdownTextBlock.h"

#include "design/OrbanaAppearance.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

MarkdownTextBlock::MarkdownTextBlock(const MarkdownText& runs, const MarkdownTextDocument::Look& look, Ink ink,
                                     QWidget* parent)
    : QWidget(parent)
    , m_document(new MarkdownTextDocument(this))
    , m_look(look)
    , m_ink(std::move(ink))
    , m_runs(runs)
{
    init();
}

MarkdownTextBlock::MarkdownTextBlock(const QString& text, const MarkdownTextDocument::Look& look, Ink ink,
                                     const QMargins& padding, QWidget* parent)
    : QWidget(parent)
    , m_document(new MarkdownTextDocument(this))
    , m_look(look)
    , m_ink(std::move(ink))
    , m_padding(padding)
    , m_verbatim(text)
    , m_isVerbatim(true)
{
    init();
}

void MarkdownTextBlock::init()
{
    // Fills the document before anything asks for its size.
    restyle();
    setMouseTracking(true);
    if (m_look.wraps) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Makes layouts ask heightForWidth() instead of relying on the estimate in sizeHint().
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        restyle();
        update();
    });
}

void MarkdownTextBlock::restyle()
{
    if (m_isVerbatim)
        m_document->setVerbatim(m_verbatim, m_look);
    else
        m_document->setRuns(m_runs, m_look);
    // No real width is -1, so the next layOut() runs and the remembered heights no longer match.
    m_laidWidth = -1;
    m_heights.fill({-1, 0});
    if (!m_look.wraps)
        m_document->setTextWidth(-1);
}

// Const because it changes only layout state, which the size queries need as well. It does nothing
// when the document already has this width.
void MarkdownTextBlock::layOut(int width) const
{
    if (!m_look.wraps || width == m_laidWidth)
        return;
    m_laidWidth = width;
    // A width of 300 with 8 of padding on each side gives 284. The floor of 1 matters because
    // QTextDocument takes -1 as no width limit.
    m_document->setTextWidth(qMax(1, width - m_padding.left() - m_padding.right()));
}

QSize MarkdownTextBlock::sizeHint() const
{
    const int padX = m_padding.left() + m_padding.right();
    const int padY = m_padding.top() + m_padding.bottom();
    if (!m_look.wraps) {
        const QSizeF size = m_document->size();
        return QSize(int(std::ceil(m_document->idealWidth())) + padX, int(std::ceil(size.height())) + padY);
    }
    // An estimate that lays nothing out: the layout that places the block
    // asks for its height at the width it gets.
    const QFontMetrics metrics(m_look.font);
    // Capped at 80 characters, so a long paragraph does not ask for its full length on one line.
    const qsizetype chars = qMin<qsizetype>(m_document->longestLine(), 80);
    // Counts each block as one line: 3 blocks with a line height of 17 and a spacing of 4 give 3 *
    // 21 - 4 = 59, plus the padding.
    return QSize(int(chars) * metrics.averageCharWidth() + padX,
                 m_document->blockCount() * (metrics.height() + int(m_look.lineSpacing)) - int(m_look.lineSpacing) + padY);
}

QSize MarkdownTextBlock::minimumSizeHint() const
{
    if (!m_look.wraps)
        return sizeHint();
    const QFontMetrics metrics(m_look.font);
    // Room for about four characters and one line, so that a layout can squeeze the block and let
    // it wrap.
    return QSize(metrics.averageCharWidth() * 4, metrics.height());
}

int MarkdownTextBlock::heightForWidth(int width) const
{
    // Layouts may ask for the same widths repeatedly, and laying out text is costly, so recent
    // answers are kept.
    for (const auto& [known, height] : m_heights)
        if (known == width)
            return height;
    layOut(width);
    // The layout adds the line spacing under the last line too; it belongs
    // only between lines.
    const qreal text = m_document->size().height() - m_look.lineSpacing;
    // Rounded up so that the last line is not cut off: 83.2 becomes 84 before the padding is
    // added.
    const int height = int(std::ceil(text)) + m_padding.top() + m_padding.bottom();
    // The index wraps around, so a new width replaces the oldest entry once the array is full.
    m_heights[m_nextHeight++ % m_heights.size()] = {width, height};
    return height;
}

void MarkdownTextBlock::paintEvent(QPaintEvent* event)
{
    layOut(width());
    QPainter painter(this);
    painter.translate(m_padding.left(), m_padding.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The ink is asked for at each paint, so a changed colour needs no new layout.
    context.palette.setColor(QPalette::Text, m_ink());
    // The painter is translated by the padding, so the clip moves the other way: y = 100 with a
    // top padding of 8 becomes 92.
    context.clip = QRectF(event->rect().translated(-m_padding.left(), -m_padding.top()));
    if (m_anchor != m_position) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document);
        selection.cursor.setPosition(m_anchor);
        // KeepAnchor spans the range in either direction, so a backward drag is drawn too.
        selection.cursor.setPosition(m_position, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(&painter, context);
}

void MarkdownTextBlock::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Key events and the focus loss that clears the selection need the block to take focus on a
    // click.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (!selectable)
        select(0, 0);
}

QString MarkdownTextBlock::selectedText() const
{
    // After a backward drag m_anchor is the larger of the two positions.
    return m_document->textBetween(m_anchor, m_position);
}

void MarkdownTextBlock::selectAll()
{
    QTextCursor end(m_document);
    end.movePosition(QTextCursor::End);
    select(0, end.position());
}

void MarkdownTextBlock::copy() const
{
    // With nothing selected, the clipboard keeps what it had.
    if (const QString text = selectedText(); !text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void MarkdownTextBlock::select(int anchor, int position)
{
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    update();
}

int MarkdownTextBlock::positionAt(const QPoint& point) const
{
    layOut(width());
    const QPointF at(point - QPoint(m_padding.left(), m_padding.top()));
    // A fuzzy hit takes the nearest position for a point outside the text, so a drag can leave the
    // block. The hit test's -1 for no hit becomes 0.
    return qMax(0, m_document->documentLayout()->hitTest(at, Qt::FuzzyHit));
}

QUrl MarkdownTextBlock::linkAt(const QPoint& point) const
{
    layOut(width());
    return m_document->linkAt(QPointF(point - QPoint(m_padding.left(), m_padding.top())));
}

void MarkdownTextBlock::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QUrl link = linkAt(point);
    if (m_selectable && link.isEmpty()) {
        // Other buttons leave the selection alone, so the context menu can still copy it.
        if (event->button() == Qt::LeftButton) {
            const int position = positionAt(point);
            // Shift extends the selection there is.
            select(event->modifiers() & Qt::ShiftModifier ? m_anchor : position, position);
            m_selecting = true;
        }
        // The press is the text's own: it goes no further.
        event->accept();
        return;
    }
    // Reached over a link, or when the text is not selectable; with no link the press is ignored
    // and goes to the parent.
    m_clicks.press(event, link);
}

void MarkdownTextBlock::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_selecting) {
        m_selecting = false;
        // Platforms with a separate mouse selection, such as X11, get the text there as soon as
        // the drag ends.
        if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->supportsSelection() && m_anchor != m_position)
            clipboard->setText(selectedText(), QClipboard::Selection);
        event->accept();
        return;
    }
    if (const QUrl url = m_clicks.release(event, linkAt(event->position().toPoint())); !url.isEmpty())
        Q_EMIT linkClicked(url);
}

void MarkdownTextBlock::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting) {
        // The anchor stays where the press put it while the other end follows the pointer.
        select(m_anchor, positionAt(point));
        event->accept();
        return;
    }
    const QUrl link = linkAt(point);
    MarkdownLinkClicks::hover(this, event, link);
    // Must come after hover(), which unsets the cursor when there is no link.
    if (m_selectable && link.isEmpty())
        setCursor(Qt::IBeamCursor);
}

void MarkdownTextBlock::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_selectable || event->button() != Qt::LeftButton || !linkAt(point).isEmpty()) {
        // The base class treats a double click as a press, so the second click on a link counts
        // too.
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    QTextCursor word(m_document);
    word.setPosition(positionAt(point));
    word.select(QTextCursor::WordUnderCursor);
    select(word.anchor(), word.position());
    // Moving the pointer before the button is released must not drag the end of the selected word.
    m_selecting = false;
    event->accept();
}

void MarkdownTextBlock::keyPressEvent(QKeyEvent* event)
{
    if (m_selectable && event == QKeySequence::Copy) {
        copy();
        event->accept();
    } else if (m_selectable && event == QKeySequence::SelectAll) {
        selectAll();
        event->accept();
    } else {
        // Other keys go on to the parent through the base class.
        QWidget::keyPressEvent(event);
    }
}

void MarkdownTextBlock::focusOutEvent(QFocusEvent* event)
{
    // One selection in the view at a time; a context menu of our own
    // leaves it be.
    if (event->reason() != Qt::PopupFocusReason)
        select(m_position, m_position);
    QWidget::focusOutEvent(event);
}

void MarkdownTextBlock::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_selectable) {
        // Leaves the menu to the widget behind.
        event->ignore();
        return;
    }
    QMenu menu(this);
    QAction* copyAction = menu.addAction(u"コピー"_s, this, &MarkdownTextBlock::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_position);
    QAction* allAction = menu.addAction(u"すべてを選択"_s, this, &MarkdownTextBlock::selectAll);
    // The menu exists only while it is open, so the keys themselves are handled in
    // keyPressEvent().
    allAction->setShortcut(QKeySequence::SelectAll);
    // Blocks until the menu closes; the actions call this block directly.
    menu.exec(event->globalPos());
}

void MarkdownTextBlock::leaveEvent(QEvent* event)
{
    // Drops the hand or I-beam left by the last move.
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace tessaly
