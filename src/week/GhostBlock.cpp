#include "week/GhostBlock.h"

#include "design/OrbanaToolsDesign.h"
#include "google/EventTexts.h"
#include "week/DayColumn.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessaly {

namespace {

constexpr qreal ghostPadLeft = 8;
constexpr qreal ghostPadTop = 4;
constexpr qreal ghostRowSpacing = 1;

const QFont& titleFont()
{
    static const QFont f = OrbanaToolsDesign::font(12.5, QFont::DemiBold);
    return f;
}

const QFont& timeFont()
{
    static const QFont f = OrbanaToolsDesign::font(11);
    return f;
}

// Rows set like the event block's: 1.2 em apart, baseline 0.95 em down.
qreal ghostRowHeight(const QFont& font)
{
    return font.pointSizeF() * 96.0 / 72.0 * 1.2;
}

qreal ghostTextTop(const QFont& font)
{
    return font.pointSizeF() * 96.0 / 72.0 * 0.95 - QFontMetricsF(font).ascent();
}

QStaticText prepared(const QString& text, const QFont& font, qreal width)
{
    // The title is the user's own text: never read it as markup.
    QStaticText s(QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(width, qreal(1))));
    s.setTextFormat(Qt::PlainText);
    s.prepare(QTransform(), font);
    return s;
}

} // namespace

GhostBlock::GhostBlock(const QDateTime& day, int from, int to, const QString& title, qreal columnWidth)
    : m_from(from)
    , m_to(to)
    , m_title(title.isEmpty() ? untitled : title)
{
    const qreal top = from / 60.0 * DayColumn::hourHeight + 1;
    const qreal height = std::max((to - from) / 60.0 * DayColumn::hourHeight - 2, qreal(18));
    m_frame = QRectF(4, top, columnWidth - 8, height);

    m_time = shortTime(DayColumn::instant(day, from)) + QChar(0x2013) + shortTime(DayColumn::instant(day, to));

    const qreal textWidth = m_frame.width() - ghostPadLeft - 4;
    m_titleText = prepared(m_title, titleFont(), textWidth);
    m_timeText = prepared(m_time, timeFont(), textWidth);
}

void GhostBlock::paint(QPainter& painter, const QPointF& origin) const
{
    const QRectF frame = m_frame.translated(origin);
    const QColor accent = OrbanaToolsDesign::accent();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(frame, 4, 4);
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    painter.fillPath(shape, fill);
    QPen outline(accent, 1.5);
    outline.setDashPattern({5 / 1.5, 3 / 1.5}); // in units of the line width
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    painter.setClipRect(frame);
    const qreal x = frame.left() + ghostPadLeft;
    qreal y = frame.top() + ghostPadTop;
    painter.setFont(titleFont());
    painter.setPen(OrbanaToolsDesign::primary());
    painter.drawStaticText(QPointF(x, y + ghostTextTop(titleFont())), m_titleText);
    y += ghostRowHeight(titleFont()) + ghostRowSpacing;
    painter.setFont(timeFont());
    painter.setPen(OrbanaToolsDesign::muted());
    painter.drawStaticText(QPointF(x, y + ghostTextTop(timeFont())), m_timeText);
    painter.restore();
}

} // namespace tessaly
