/*
 * Draws a small link symbol as a button and opens its address when pressed. The address enters
 * through setUrl(), from the constructor or later, and decides whether the button is enabled; a
 * click then hands that address to the browser. Painting reads the enabled and pressed states for
 * the strength of the colour, so a change of either shows at the next paint.
 */
#include "panels/GitHubLinkButton.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "platform/UrlOpener.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

GitHubLinkButton::GitHubLinkButton(std::optional<QUrl> url, const QString& help, qreal size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    // Tab reaches it, and it shows the focus ring then (Return and Space
    // press it).
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(help);
    PlainToolTip::set(this, help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Through the setter, so that the enabled state is right from the start.
    setUrl(std::move(url));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The check also covers the dereference: it is false when there is no address.
        if (isWebAddress(m_url))
            UrlOpener::open(*m_url);
    });
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void GitHubLinkButton::setUrl(std::optional<QUrl> url)
{
    m_url = std::move(url);
    // Reads the member, since `url` has been moved from by now.
    setEnabled(isWebAddress(m_url));
    update();
}

bool GitHubLinkButton::isWebAddress(const std::optional<QUrl>& url)
{
    // An address without a host is refused whatever its scheme.
    if (!url || !url->isValid() || url->host().isEmpty())
        return false;
    const QString scheme = url->scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QSize GitHubLinkButton::sizeHint() const
{
    // A size of 15 gives 30 × 28.
    return {int(std::lround(m_size * 2)), int(std::lround(m_size + 13))};
}

void GitHubLinkButton::paintSymbol(QPainter& painter, const QRectF& box, qreal size, const QColor& colour)
{
    // Rounded to half pixels: a size of 11 gives 9.9, drawn as 10.
    const qreal side = std::round(size * 0.9 * 2) / 2;
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal stroke = std::max(1.0, size * 0.1);
    const qreal in = stroke / 2;
    // A pen paints half its width to either side of the path, so the square is drawn in by that
    // half and its outer edge stays within `r`.
    const QRectF square = r.adjusted(in, in, -in, -in);
    const qreal radius = side * 0.18;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The square, open where the arrow leaves it.
    QPainterPath frame;
    frame.moveTo(square.left() + square.width() * 0.45, square.top());
    frame.lineTo(square.left() + radius, square.top());
    frame.quadTo(square.topLeft(), QPointF(square.left(), square.top() + radius));
    frame.lineTo(square.left(), square.bottom() - radius);
    frame.quadTo(square.bottomLeft(), QPointF(square.left() + radius, square.bottom()));
    frame.lineTo(square.right() - radius, square.bottom());
    frame.quadTo(square.bottomRight(), QPointF(square.right(), square.bottom() - radius));
    frame.lineTo(square.right(), square.top() + square.height() * 0.55);
    painter.drawPath(frame);
    // The arrow, from the middle out through the top right corner.
    const QPointF tip(square.right() + in, square.top() - in);
    // The tip lies on the top right corner of `r`, because adding `in` undoes the inset of the
    // square.
    painter.drawLine(QPointF(square.center().x() - side * 0.05, square.center().y() + side * 0.05), tip);
    painter.drawLine(tip, QPointF(tip.x() - side * 0.38, tip.y()));
    painter.drawLine(tip, QPointF(tip.x(), tip.y() + side * 0.38));
    painter.restore();
}

void GitHubLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = OrbanaToolsDesign::primary();
    // Disabled comes first, so its fainter colour wins over the pressed one.
    if (!isEnabled())
        colour.setAlphaF(0.35f);
    else if (isDown())
        colour.setAlphaF(0.6f);
    paintSymbol(painter, rect(), m_size, colour);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), 6);
}

} // namespace tessaly
