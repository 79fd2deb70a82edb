#include "issues/views/MarkdownTextBlock.h"

#include "app/design/OrbanaAppearance.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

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
    restyle();
    setMouseTracking(true);
    if (m_look.wraps) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
    m_laidWidth = -1;
    m_heights.fill({-1, 0});
    if (!m_look.wraps)
        m_document->setTextWidth(-1);
}

void MarkdownTextBlock::layOut(int width) const
{
    if (!m_look.wraps || width == m_laidWidth)
        return;
    m_laidWidth = width;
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
    const qsizetype chars = qMin<qsizetype>(m_document->longestLine(), 80);
    return QSize(int(chars) * metrics.averageCharWidth() + padX,
                 m_document->blockCount() * (metrics.height() + int(m_look.lineSpacing)) - int(m_look.lineSpacing) + padY);
}

QSize MarkdownTextBlock::minimumSizeHint() const
{
    if (!m_look.wraps)
        return sizeHint();
    const QFontMetrics metrics(m_look.font);
    return QSize(metrics.averageCharWidth() * 4, metrics.height());
}

int MarkdownTextBlock::heightForWidth(int width) const
{
    for (const auto& [known, height] : m_heights)
        if (known == width)
            return height;
    layOut(width);
    // The layout adds the line spacing under the last line too; it belongs
    // only between lines.
    const qreal text = m_document->size().height() - m_look.lineSpacing;
    const int height = int(std::ceil(text)) + m_padding.top() + m_padding.bottom();
    m_heights[m_nextHeight++ % m_heights.size()] = {width, height};
    return height;
}

void MarkdownTextBlock::resizeEvent(QResizeEvent* event)
{
    layOut(width());
    QWidget::resizeEvent(event);
}

void MarkdownTextBlock::paintEvent(QPaintEvent* event)
{
    layOut(width());
    QPainter painter(this);
    painter.translate(m_padding.left(), m_padding.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_ink());
    context.clip = QRectF(event->rect().translated(-m_padding.left(), -m_padding.top()));
    m_document->documentLayout()->draw(&painter, context);
}

QUrl MarkdownTextBlock::linkAt(const QPoint& point) const
{
    layOut(width());
    return m_document->linkAt(QPointF(point - QPoint(m_padding.left(), m_padding.top())));
}

void MarkdownTextBlock::mousePressEvent(QMouseEvent* event)
{
    m_clicks.press(event, linkAt(event->position().toPoint()));
}

void MarkdownTextBlock::mouseReleaseEvent(QMouseEvent* event)
{
    if (const QUrl url = m_clicks.release(event, linkAt(event->position().toPoint())); !url.isEmpty())
        Q_EMIT linkClicked(url);
}

void MarkdownTextBlock::mouseMoveEvent(QMouseEvent* event)
{
    MarkdownLinkClicks::hover(this, event, linkAt(event->position().toPoint()));
}

void MarkdownTextBlock::leaveEvent(QEvent* event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace tessaly
