#include "week/ChipPopover.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int gap = 4;      // between the chip and the popover
constexpr int margin = 1;   // room for the outline

} // namespace

ChipPopover::ChipPopover(QWidget* anchor, QWidget* content)
    : QFrame(anchor, Qt::Popup)
    , m_anchor(anchor)
    , m_content(content)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(content);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void ChipPopover::popup(QWidget* keys, bool byKeys)
{
    // Focused before it shows, the control is the one Qt gives the keyboard
    // to as the popup opens.
    m_byKeys = byKeys;
    if (keys)
        keys->setFocus(Qt::PopupFocusReason);
    if (byKeys)
        setAttribute(Qt::WA_KeyboardFocusChange, true);
    adjustSize();
    QPoint at;
    if (m_anchor) {
        const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height() + gap));
        at = QPoint(below.x() - width() / 2, below.y());
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(qBound(area.left(), at.x(), std::max(area.left(), area.right() - width() + 1)));
            if (at.y() + height() > area.bottom() + 1) {
                // No room below: open above the chip instead.
                const int above = m_anchor->mapToGlobal(QPoint(0, 0)).y() - gap - height();
                at.setY(std::max(area.top(), above));
            }
        }
    }
    move(at);
    show();
}

void ChipPopover::mousePressEvent(QMouseEvent* event)
{
    // A press outside closes the popup; on the chip the press must end there,
    // or the chip would take it as a new click and open the popover again.
    if (m_anchor && !rect().contains(event->position().toPoint())) {
        const QPoint onAnchor = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        if (m_anchor->rect().contains(onAnchor))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    QFrame::mousePressEvent(event);
}

void ChipPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (!m_closed) {
        m_closed = true;
        // Opened by the keys, the keyboard comes back to the chip from the
        // popover (a click elsewhere leaves it where the click put it).
        const QWidget* focus = QApplication::focusWidget();
        const bool keysInside = m_byKeys && (!focus || focus == this || isAncestorOf(focus));
        Q_EMIT closed();
        if (keysInside && m_anchor && m_anchor->isVisible() && m_anchor->isEnabled())
            m_anchor->setFocus(Qt::PopupFocusReason);
        close(); // deletes the popover (WA_DeleteOnClose), later
    }
}

void ChipPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OrbanaToolsDesign::background());
    p.setPen(QPen(OrbanaToolsDesign::divider(), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tessaly
