/*
 * Wraps plain text by laying out each paragraph, split at newlines, as a separate text layout.
 * Measuring, painting and lines() all go through layOut() with the margins taken off the width, so
 * the height reported to a parent layout agrees with the lines drawn. Heights are cached for a few
 * widths; a new text empties the cache at the next question, and changes of font, margins or style
 * empty it through changeEvent().
 */
#include "design/WrapLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace tessaly {

qreal WrapLabel::layOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Margins can use up the whole width or more, so a line gets at least 1 to work with.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

WrapLabel::WrapLabel(const QString& text, QWidget* parent)
    : PlainTextLabel(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapLabel::setAlignment(Qt::Alignment horizontal)
{
    // Keeps the horizontal bits alone, as the text starts at the top. Alignment does not change
    // where lines break, so a repaint is enough and the cached heights stay good.
    m_alignment = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

QSize WrapLabel::sizeHint() const
{
    // The natural width of the longest paragraph, one line each.
    const QFontMetricsF fm(font());
    qreal w = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(paragraph));
    const QMargins m = contentsMargins();
    // Rounded up, because a width cut from 100.3 to 100 would make the longest paragraph wrap at
    // its own natural size.
    const int width = int(std::ceil(w)) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const
{
    // Any width will do: the text wraps, it never widens its container.
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    return {int(std::ceil(fm.averageCharWidth())) + m.left() + m.right(),
            int(std::ceil(fm.height())) + m.top() + m.bottom()};
}

int WrapLabel::heightForWidth(int width) const
{
    // The text is compared here and not watched for changes, so heights of an earlier text are
    // dropped before the search.
    if (m_measuredText != text()) {
        m_heights.clear();
        m_measuredText = text();
    }
    for (const Measured& measured : std::as_const(m_heights))
        if (measured.width == width)
            return measured.height;
    const int height = measure(width);
    // When full, the oldest entry makes room: after widths 100, 200 and 300, asking for 400 drops
    // 100. Removing before appending also keeps the array from growing past its three places.
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

void WrapLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ContentsRectChange:
    case QEvent::StyleChange:
        // Each of these can change the height at an unchanged width and text, which
        // heightForWidth() could not notice by itself.
        m_heights.clear();
        break;
    default:
        break;
    }
    PlainTextLabel::changeEvent(event);
}

int WrapLabel::measure(int width) const
{
    const QMargins m = contentsMargins();
    width -= m.left() + m.right();
    // An empty label still takes the height of one line.
    if (text().isEmpty())
        return int(std::ceil(QFontMetricsF(font()).height())) + m.top() + m.bottom();
    qreal height = m.top() + m.bottom();
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        height += paragraph.isEmpty() ? QFontMetricsF(font()).height() : layOut(layout, width);
    }
    // Fractions are summed over the paragraphs and rounded up once: 30 and 15.4 give 46.
    return int(std::ceil(height));
}

QStringList WrapLabel::lines(int width) const
{
    width -= contentsMargins().left() + contentsMargins().right();
    QStringList out;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layOut(layout, width);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            out << paragraph.mid(line.textStart(), line.textLength());
        }
        if (paragraph.isEmpty())
            out << QString();
    }
    return out;
}

void WrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(colour());
    // Swaps left and right in a right-to-left layout, so the default alignment puts text at the
    // right there.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), m_alignment);
    const QRect box = contentsRect();
    qreal y = box.top();
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        if (paragraph.isEmpty()) {
            y += QFontMetricsF(font()).height();
            continue;
        }
        layOut(layout, box.width());
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            qreal x = box.left();
            if (align & Qt::AlignRight)
                x += box.width() - line.naturalTextWidth();
            else if (align & Qt::AlignHCenter)
                x += (box.width() - line.naturalTextWidth()) / 2;
            // The line adds the position layOut() gave it, so `y` is the top of the paragraph and
            // moves on after its last line.
            line.draw(&painter, QPointF(x, y));
        }
        y += layout.boundingRect().height();
    }
}

} // namespace tessaly
