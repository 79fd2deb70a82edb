/*
 * Keeps an overlay matched to its target by watching the target's events. The filter and setOn()
 * both end in follow(), which alone decides from the current state whether the ring shows and
 * where, so it can be called at any time. Painting then derives the ring from the target's
 * geometry again.
 */
#include "design/SelectionRingFrame.h"

#include "design/OrbanaAppearance.h"
#include "design/SelectionRing.h"

#include <QEvent>
#include <QPainter>

namespace tessaly {

SelectionRingFrame::SelectionRingFrame(QWidget* target)
    : QWidget(target ? target->parentWidget() : nullptr)
    , m_target(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the frame from appearing along with its parent before setOn() asks
    // for it.
    QWidget::setVisible(false);
    if (!target)
        return;
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void SelectionRingFrame::setOn(bool on)
{
    m_on = on;
    follow();
}

bool SelectionRingFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::ParentChange:
            // setParent() also hides the frame, so follow() has to run afterwards to show it
            // again.
            setParent(m_target->parentWidget());
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SelectionRingFrame::follow()
{
    // isHidden() is false for a target that merely waits for its parent to show, so the ring then
    // appears together with the parent.
    const bool shown = m_on && m_target && parentWidget() && m_target->parentWidget() == parentWidget()
        && !m_target->isHidden();
    if (!shown) {
        hide();
        return;
    }
    // Rounded outwards to whole pixels so the ring is not cut: a target at 10,10 sized 100 by 20
    // gives a frame at 7,7 sized 106 by 26.
    setGeometry(SelectionRing::bounds(QRectF(m_target->geometry())).toAlignedRect());
    show();
    raise();
    update();
}

void SelectionRingFrame::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    QPainter painter(this);
    SelectionRing::paint(painter, QRectF(m_target->geometry()).translated(-QPointF(pos())));
}

} // namespace tessaly
