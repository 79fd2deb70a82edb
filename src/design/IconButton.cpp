/*
 * Draws a symbol button by hand and runs the given function on each click. Colour and ring are
 * asked for at every paint, so a change of appearance needs no more than a repaint.
 */
#include "design/IconButton.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/Symbol.h"
#include "design/TextButtonStyle.h"

#include <QPainter>

namespace tessaly {

IconButton::IconButton(const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_action(std::move(action))
{
    setFixedSize(30, 28);
    PlainToolTip::set(this, help);
    setAccessibleName(help);
    // Tab can give the button the focus but a mouse click cannot, so clicking it leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    FocusWatch::install();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = OrbanaToolsDesign::primary();
    if (isDown())
        colour.setAlphaF(colour.alphaF() * 0.6f);
    // Multiplies what the pressed state left, so the two fades add up instead of one replacing the
    // other.
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * float(TextButtonStyle::disabledOpacity));
    Symbol::paint(painter, m_symbol, QRectF(rect()), 15, colour, true);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), TextButtonStyle::cornerRadius);
}

} // namespace tessaly
