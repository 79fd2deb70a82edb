/*
 * Holds the text, its accessible name and the colour function for the labels built on it, and
 * tells the layout and the painter when one of them changes.
 */
#include "design/PlainTextLabel.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "core/DisplayText.h"

#include <QEvent>

namespace tessaly {

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour([] { return OrbanaToolsDesign::primary(); })
{
    setAccessibleName(DisplayText::spoken(text));
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void PlainTextLabel::setText(const QString& text)
{
    // An unchanged text costs neither a new layout nor a repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(DisplayText::spoken(text));
    updateGeometry();
    update();
}

void PlainTextLabel::setColour(std::function<QColor()> colour)
{
    m_colour = std::move(colour);
    update();
}

QColor PlainTextLabel::colour() const
{
    // An empty function, which setColour() accepts, falls back to the primary colour instead of
    // being called.
    return m_colour ? m_colour() : OrbanaToolsDesign::primary();
}

void PlainTextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace tessaly
