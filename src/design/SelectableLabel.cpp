/*
 * Answers size questions from measurements kept for the current text and font. Each query first
 * calls measuredAsNow(), which drops everything kept when either has changed; what is missing is
 * then asked of QLabel and stored.
 */
#include "design/SelectableLabel.h"

#include <QEvent>

namespace tessaly {

SelectableLabel::SelectableLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setText(text);
}

bool SelectableLabel::measuredAsNow() const
{
    if (m_measuredText == text() && m_measuredFont == font())
        return true;
    m_heights.clear();
    m_hint.reset();
    m_minimum.reset();
    m_measuredText = text();
    m_measuredFont = font();
    return false;
}

int SelectableLabel::heightForWidth(int width) const
{
    if (measuredAsNow()) {
        for (const Measured& measured : std::as_const(m_heights))
            if (measured.width == width)
                return measured.height;
    }
    const int height = QLabel::heightForWidth(width);
    // Dropping the oldest entry first keeps the list at its three places: after widths 200, 300
    // and 400, asking for 500 leaves 300, 400 and 500.
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

QSize SelectableLabel::sizeHint() const
{
    if (!measuredAsNow() || !m_hint)
        m_hint = QLabel::sizeHint();
    return *m_hint;
}

QSize SelectableLabel::minimumSizeHint() const
{
    if (!measuredAsNow() || !m_minimum)
        m_minimum = QLabel::minimumSizeHint();
    return *m_minimum;
}

void SelectableLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContentsRectChange:
    case QEvent::StyleChange:
        // Margins and style alter the sizes without altering text or font, so measuredAsNow()
        // would not notice them.
        m_heights.clear();
        m_hint.reset();
        m_minimum.reset();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace tessaly
