/*
 * Shows one symbol as a passive widget: it repaints when the appearance changes and calls the
 * colour function again each time, so that function must be callable for the widget's whole life.
 */
#include "design/SymbolLabel.h"

#include "design/OrbanaAppearance.h"
#include "design/Symbol.h"

#include <QPainter>

namespace tessaly {

SymbolLabel::SymbolLabel(QString symbol, qreal pixels, std::function<QColor()> colour, QSize box, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_pixels(pixels)
    , m_colour(std::move(colour))
{
    setFixedSize(box);
    // Clicks go to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbol::paint(painter, m_symbol, QRectF(rect()), m_pixels, m_colour());
}

} // namespace tessaly
