/*
 * Draws a line of text with an arrow as a button; QAbstractButton supplies the click and key
 * handling. sizeHint() and paintEvent() work from the same measures (text advance, m_spacing,
 * arrow size, ringRoom on each side), so a change to one must be made in the other, or the arrow
 * is cut off or off centre.
 */
#include "app/WebsiteLink.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/Symbol.h"
#include "platform/UrlOpener.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

WebsiteLink::WebsiteLink(qreal textPixels, qreal arrowPixels, int spacing, QWidget* parent)
    : QAbstractButton(parent)
    , m_arrowPixels(arrowPixels)
    , m_spacing(spacing)
{
    setFont(OrbanaToolsDesign::font(textPixels));
    setText(OrbanaToolsDesign::websiteHost());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [] {
        if (const std::optional<QUrl> site = OrbanaToolsDesign::website())
            UrlOpener::open(*site);
    });
    // No site, no link: nothing that leads nowhere.
    if (!OrbanaToolsDesign::website()) {
        // An explicit hide() lasts when the parent is shown later, and being disabled keeps the
        // button from being clicked even if something shows it.
        setEnabled(false);
        hide();
    }
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QSize WebsiteLink::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF arrow = Symbol::size(u"arrow.up.right"_s, m_arrowPixels);
    const qreal w = fm.horizontalAdvance(text()) + m_spacing + arrow.width();
    // Rounded up so that a fraction of a pixel is not cut off: text 80.3, spacing 4 and arrow 9
    // make 93.3, so 94, plus 4 on each side gives 102.
    return {int(std::ceil(w)) + 2 * ringRoom, int(std::ceil(std::max(fm.height(), arrow.height()))) + 2 * ringRoom};
}

void WebsiteLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), 4);
    // The ring above uses the full rectangle; from here on the origin is the inner corner, so this
    // must stay after it.
    painter.translate(ringRoom, ringRoom);
    const qreal innerHeight = height() - 2 * ringRoom;
    const QColor colour = OrbanaToolsDesign::accent();
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(text());
    const QRectF textBox(0, (innerHeight - fm.height()) / 2, textWidth, fm.height());
    painter.setPen(colour);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
    const QSizeF arrow = Symbol::size(u"arrow.up.right"_s, m_arrowPixels);
    const QRectF arrowBox(textWidth + m_spacing, (innerHeight - arrow.height()) / 2, arrow.width(), arrow.height());
    Symbol::paint(painter, u"arrow.up.right"_s, arrowBox, m_arrowPixels, colour);
}

} // namespace tessaly
