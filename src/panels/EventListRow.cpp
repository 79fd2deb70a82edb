#include "panels/EventListRow.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/WrapLabel.h"
#include "google/EventTexts.h"
#include "week/EventMenu.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace tessaly {

namespace {

constexpr int padX = 14;
constexpr int rowPadY = 9;
constexpr qreal barWidth = 3;
constexpr qreal barRadius = 1.5;
constexpr int barGap = 9;
constexpr qreal lineGap = 2;

struct Fonts {
    QFont time = OrbanaToolsDesign::font(11.5);
    QFont title = OrbanaToolsDesign::font(14, QFont::Medium);
};

const Fonts& fonts()
{
    static const Fonts f;
    return f;
}

// Titles come from outside: a line break in one is shown as a space.
QString oneParagraph(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

EventListRow::EventListRow(CalendarEvent event, bool dimmed, EventActions actions, QWidget* parent)
    : QWidget(parent)
    , m_event(std::move(event))
    , m_dimmed(dimmed)
    , m_actions(std::move(actions))
    , m_time(timeText(m_event))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    PlainToolTip::set(this, m_event.calendarName);
    setAccessibleName(m_time + u' ' + m_event.title);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void EventListRow::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

QColor EventListRow::barColour() const
{
    return colorFromHex(m_event.colorHex).value_or(OrbanaToolsDesign::accent());
}

qreal EventListRow::textWidth(int rowWidth) const
{
    return std::max<qreal>(rowWidth - 2 * padX - barWidth - barGap, 1);
}

QStringList EventListRow::titleLines(int width) const
{
    const QString title = oneParagraph(m_event.title);
    QTextLayout layout(title, fonts().title);
    WrapLabel::layOut(layout, textWidth(width));
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines << title.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
    return lines;
}

int EventListRow::heightForWidth(int width) const
{
    QTextLayout layout(oneParagraph(m_event.title), fonts().title);
    const qreal title = WrapLabel::layOut(layout, textWidth(width));
    return int(std::ceil(rowPadY + QFontMetricsF(fonts().time).height() + lineGap + title + rowPadY));
}

QSize EventListRow::sizeHint() const
{
    const QFontMetricsF fm(fonts().title);
    const int width = int(std::ceil(std::max(fm.horizontalAdvance(oneParagraph(m_event.title)),
                                             QFontMetricsF(fonts().time).horizontalAdvance(m_time))))
        + 2 * padX + int(barWidth) + barGap;
    return {width, heightForWidth(width)};
}

QSize EventListRow::minimumSizeHint() const
{
    // Any width will do: the title wraps rather than widening the list.
    const int width = 2 * padX + int(barWidth) + barGap + 20;
    return {width, heightForWidth(width)};
}

void EventListRow::paintEvent(QPaintEvent*)
{
    const Fonts& f = fonts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    painter.save();
    painter.setOpacity(opacity());
    // The bar fills the row's height inside the top and bottom padding.
    const QRectF bar(padX, rowPadY, barWidth, height() - 2 * rowPadY);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, barRadius, barRadius);
    painter.fillPath(barPath, barColour());

    const qreal x = padX + barWidth + barGap;
    const qreal width = textWidth(this->width());
    const QFontMetricsF timeMetrics(f.time);
    painter.setFont(f.time);
    painter.setPen(OrbanaToolsDesign::muted());
    painter.drawText(QRectF(x, rowPadY, width, timeMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                     timeMetrics.elidedText(m_time, Qt::ElideRight, width));

    QTextLayout title(oneParagraph(m_event.title), f.title);
    WrapLabel::layOut(title, width);
    painter.setPen(OrbanaToolsDesign::primary());
    title.draw(&painter, QPointF(x, rowPadY + timeMetrics.height() + lineGap));
    painter.restore();

    // The hairline lies over the bottom edge, undimmed.
    painter.fillRect(QRectF(0, height() - 1, this->width(), 1), OrbanaToolsDesign::divider());
}

void EventListRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (EventMenu::popup(m_event, m_actions, event->globalPos(), this))
        event->accept();
    else
        event->ignore();
}

} // namespace tessaly
