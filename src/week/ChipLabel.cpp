/*
 * Measures and paints a chip as a button of fixed size. sizeHint() and paintEvent() use the same
 * insets, spacing and fonts, so a change to one must be matched in the other or the texts no
 * longer fit. The setters and hover events store state and ask for a repaint, and paintEvent()
 * picks the colours from that state.
 */
#include "week/ChipLabel.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

namespace {

constexpr qreal chipHeight = 28;
constexpr qreal sideInset = 9;
constexpr qreal spacing = 5;
constexpr qreal radius = 4;
constexpr qreal chipTextPixels = 13;
constexpr qreal notePixels = 11.5;

QFont textFont()
{
    return OrbanaToolsDesign::font(chipTextPixels, QFont::DemiBold);
}

QFont noteFont()
{
    return OrbanaToolsDesign::font(notePixels);
}

QColor faded(QColor colour, qreal opacity)
{
    // Scales the alpha the colour already has: one at 0.5, faded by 0.6, ends up at 0.3.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace

ChipLabel::ChipLabel(const QString& text, std::optional<QString> note, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , m_note(std::move(note))
    , m_active(active)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void ChipLabel::setNote(std::optional<QString> note)
{
    if (note == m_note)
        return;
    m_note = std::move(note);
    // The note counts towards the width in sizeHint(), so the layout has to ask again; setActive()
    // changes colours alone and needs just a repaint.
    updateGeometry();
    update();
}

void ChipLabel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize ChipLabel::sizeHint() const
{
    // A 60 pixel text with a 20 pixel note gives 18 + 60 + 5 + 20 = 103; without a note, 78.
    qreal width = sideInset * 2 + QFontMetricsF(textFont()).horizontalAdvance(text());
    if (m_note)
        width += spacing + QFontMetricsF(noteFont()).horizontalAdvance(*m_note);
    return QSize(int(std::ceil(width)), int(chipHeight));
}

void ChipLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Half a pixel in, the 1 pixel outline stays inside the widget instead of straddling its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    // Active wins over hover: the pointer changes the fill only while the chip is inactive.
    const QColor fill = m_active ? faded(OrbanaToolsDesign::accent(), 0.12)
                                 : faded(OrbanaToolsDesign::surface(), m_hover ? 1.0 : 0.6);
    p.fillPath(shape, fill);
    p.setPen(QPen(m_active ? OrbanaToolsDesign::accent() : OrbanaToolsDesign::divider(), 1));
    p.drawPath(shape);
    if (FocusRing::shown(this))
        FocusRing::paint(p, QRectF(rect()), radius);

    const QFont main = textFont();
    const QFontMetricsF mainMetrics(main);
    const qreal mainWidth = mainMetrics.horizontalAdvance(text());
    QRectF textBox(sideInset, 0, mainWidth, height());
    p.setFont(main);
    p.setPen(OrbanaToolsDesign::primary());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    if (m_note) {
        const QFont small = noteFont();
        // Runs up to the right inset; the floor of 0 keeps the width from going negative when the
        // chip is narrower than its hint.
        QRectF noteBox(textBox.right() + spacing, 0,
                       std::max<qreal>(0, width() - sideInset - textBox.right() - spacing), height());
        p.setFont(small);
        p.setPen(OrbanaToolsDesign::muted());
        p.drawText(noteBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *m_note);
    }
}

void ChipLabel::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipLabel::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool ChipLabel::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

} // namespace tessaly
