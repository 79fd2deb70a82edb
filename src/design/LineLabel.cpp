#include "design/LineLabel.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tessaly {

LineLabel::LineLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour([] { return OrbanaToolsDesign::primary(); })
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void LineLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LineLabel::setColour(std::function<QColor()> colour)
{
    m_colour = std::move(colour);
    update();
}

QString LineLabel::shownText() const
{
    // A line break from outside must not start a second line.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font()).elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize LineLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    return {int(std::ceil(fm.horizontalAdvance(m_text))) + m.left() + m.right(),
            int(std::ceil(fm.height())) + m.top() + m.bottom()};
}

QSize LineLabel::minimumSizeHint() const
{
    // Any width will do: the line is cut rather than widening its container.
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), sizeHint().height()};
}

void LineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_colour ? m_colour() : OrbanaToolsDesign::primary());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void LineLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tessaly
