#include "design/OutlinedTextEdit.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

OutlinedTextEdit::OutlinedTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(inset, inset, inset, inset);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

bool OutlinedTextEdit::event(QEvent* event)
{
    // The box itself (not the viewport, which the text paints) carries the
    // outline; the viewport sits inside it, inset by the viewport margins.
    if (event->type() != QEvent::Paint)
        return QPlainTextEdit::event(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
    painter.setBrush(palette().base());
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    return true;
}

} // namespace tessaly
