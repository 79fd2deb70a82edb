#include "design/LineLabel.h"

#include <QPainter>

#include <cmath>

namespace tessaly {

LineLabel::LineLabel(const QString& text, QWidget* parent)
    : PlainTextLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString LineLabel::shownText() const
{
    // A line break from outside must not start a second line.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font()).elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize LineLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    return {int(std::ceil(fm.horizontalAdvance(text()))) + m.left() + m.right(),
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
    painter.setPen(colour());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace tessaly
