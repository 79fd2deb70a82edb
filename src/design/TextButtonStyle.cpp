/*
 * Draws and measures push buttons as a filled rounded shape with text, while other controls fall
 * through to QProxyStyle. applyTo puts the style and its font on a button; Qt then calls
 * sizeFromContents for layout and drawControl for painting. Both use the same padding and text
 * flags, so they must change together.
 */
#include "design/TextButtonStyle.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <cmath>

namespace tessaly {

void TextButtonStyle::applyTo(QAbstractButton* button) const
{
    // A widget does not take ownership of its style, so this object must outlive the button.
    button->setStyle(const_cast<TextButtonStyle*>(this));
    // Measuring uses the button's own font, so it is set here to match the style.
    button->setFont(font());
    button->setAttribute(Qt::WA_Hover, false);
    button->updateGeometry();
    FocusWatch::install();
    // The unique connection keeps repeated calls from adding further repaints.
    QObject::connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, button,
                     qOverload<>(&QWidget::update), Qt::UniqueConnection);
}

void TextButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // A checked button keeps the pressed fill.
    const bool pressed = button->state & (State_Sunken | State_On);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!(button->state & State_Enabled))
        painter->setOpacity(painter->opacity() * disabledOpacity);

    const QRectF box = QRectF(button->rect);
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter->fillPath(shape, fill(pressed));

    if (const auto line = outline()) {
        // A 1-pixel line centred on the shape's edge: half of it lies
        // outside the box, so it is drawn half a pixel in to stay visible.
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter->setPen(QPen(*line, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(edge);
    }

    // Without a widget, only the option's flags can tell keyboard focus.
    const bool ring = widget ? FocusRing::shown(widget)
                             : (button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange);
    if (ring)
        FocusRing::paint(*painter, box, cornerRadius);

    painter->setPen(text());
    const QRect label = button->rect.marginsRemoved(padding());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    // On a button smaller than its padding the reduced rectangle is invalid, so the text takes the
    // full one.
    painter->drawText(label.isValid() ? label : button->rect, flags, button->text);
    painter->restore();
}

QSize TextButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                        const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // Icon and contentsSize are left out, since drawControl paints only the text.
    const QFontMetricsF fm(widget ? widget->font() : font());
    const QSizeF text = fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, button->text);
    const QMargins pad = padding();
    return {int(std::ceil(text.width())) + pad.left() + pad.right(),
            int(std::ceil(fm.height())) + pad.top() + pad.bottom()};
}

} // namespace tessaly
