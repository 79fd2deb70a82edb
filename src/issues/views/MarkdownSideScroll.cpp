/*
 * Shows a widget at its hinted size in a scroll area of the same height, so that only the width
 * can overflow. The constructor and the appearance handler both resize the content first and then
 * fix the height from it.
 */
#include "issues/views/MarkdownSideScroll.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QScrollBar>

namespace tessaly {

MarkdownSideScroll::MarkdownSideScroll(QWidget* content, Backdrop backdrop, QWidget* parent)
    : QScrollArea(parent)
    , m_backdrop(backdrop)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setAutoFillBackground(false);
    // With widgetResizable off the scroll area does not size the content, so it is done here,
    // before its height is read.
    content->resize(content->sizeHint());
    setWidget(content);
    // The scroll area fills its content's background; the backdrop is ours.
    content->setAutoFillBackground(false);
    setFixedHeight(content->height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        // Slots run in the order they were connected, so content that connected in its own
        // constructor has rebuilt itself before its hint is read.
        if (QWidget* w = widget()) {
            w->resize(w->sizeHint());
            setFixedHeight(w->height());
        }
        viewport()->update();
    });
}

QSize MarkdownSideScroll::sizeHint() const
{
    return widget() ? widget()->size() : QSize();
}

QSize MarkdownSideScroll::minimumSizeHint() const
{
    // A minimum width of 0 lets the view be narrower than the content.
    return QSize(0, height());
}

void MarkdownSideScroll::paintEvent(QPaintEvent*)
{
    if (m_backdrop != Backdrop::Surface)
        return;
    // A scroll area's paint events belong to its viewport, so the painter opens there.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrbanaToolsDesign::surface());
    painter.drawRoundedRect(QRectF(viewport()->rect()), 4, 4);
}

} // namespace tessaly
