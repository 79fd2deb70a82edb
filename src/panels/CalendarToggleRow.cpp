/*
 * Measures and paints one calendar row without keeping any state: each function works from its
 * arguments, the constants below and the design's fonts and colours. paint() gets the square from
 * squareRect(), and the name's text and colour from shownName() and nameColour(). A list has to
 * give height() and paint() the same font, or the text may not fit the row it reserved.
 */
#include "panels/CalendarToggleRow.h"

#include "design/FocusRing.h"
#include "design/OrbanaToolsDesign.h"
#include "google/EventTexts.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int insetX = 14;
constexpr int insetY = 5;
constexpr int spacing = 8;
constexpr qreal square = 14;
constexpr qreal squareRadius = 3;
constexpr qreal outline = 1.5;
constexpr qreal namePixels = 13;

} // namespace

QString CalendarToggleRow::shownName(const CalendarInfo& calendar)
{
    return calendar.shownName();
}

QColor CalendarToggleRow::colour(const CalendarInfo& calendar)
{
    return colorFromHex(calendar.backgroundColor).value_or(OrbanaToolsDesign::accent());
}

QString CalendarToggleRow::helpText(const CalendarInfo& calendar, bool visible)
{
    return shownName(calendar) + (visible ? u"を隠す"_s : u"を出す"_s);
}

QColor CalendarToggleRow::nameColour(bool visible)
{
    return visible ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted();
}

QFont CalendarToggleRow::font()
{
    return OrbanaToolsDesign::font(namePixels);
}

int CalendarToggleRow::height(const QFont& font)
{
    // The taller of square and text line decides: a 16-pixel line gives 16 + 10 = 26, a 12-pixel
    // line gives 14 + 10 = 24.
    return std::max(int(square), QFontMetrics(font).height()) + 2 * insetY;
}

int CalendarToggleRow::minimumWidth()
{
    return 2 * insetX + int(square) + spacing;
}

QRectF CalendarToggleRow::squareRect(const QRect& row)
{
    // `square` is a qreal, so the halving keeps fractions: in a 27-pixel row the square starts 6.5
    // pixels below the top.
    return QRectF(row.left() + insetX, row.top() + (row.height() - square) / 2, square, square);
}

void CalendarToggleRow::paint(QPainter& p, const QRect& row, const QFont& font, const CalendarInfo& calendar,
                              bool visible, bool ring)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = colour(calendar);

    // The square: filled while shown, outlined always (the stroke inside).
    const QRectF box = squareRect(row);
    // A pen draws half its width on either side of the path. Moving the path in by 0.75 keeps the
    // stroke within the 14-pixel box, and the path radius of 2.25 makes the outer corner 3.
    const QRectF edge = box.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
    p.setPen(QPen(tint, outline));
    p.setBrush(visible ? QBrush(tint) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(edge, squareRadius - outline / 2, squareRadius - outline / 2);
    if (visible) {
        // A small heavy check mark in the window colour.
        const QPointF c = box.center();
        QPen check(OrbanaToolsDesign::background(), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(check);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(c.x() - 3.0, c.y() + 0.2), QPointF(c.x() - 0.9, c.y() + 2.4),
                                 QPointF(c.x() + 3.1, c.y() - 2.4)});
    }

    // The name, on one line: only what fits is shaped.
    const int left = insetX + int(square) + spacing;
    // The name starts at 14 + 14 + 8 = 36, so a 200-pixel row leaves 200 - 36 - 14 = 150 for it; a
    // row too narrow gives 0, not a negative width.
    const QRect text(row.left() + left, row.top(), std::max(0, row.width() - left - insetX), row.height());
    p.setFont(font);
    p.setPen(nameColour(visible));
    const QFontMetrics metrics(font);
    QString name = shownName(calendar);
    // A name of thousands of characters: only its beginning can show, and
    // only that is measured (no character is narrower than a quarter of
    // the average).
    qsizetype most = text.width() / std::max(1, metrics.averageCharWidth() / 4) + 2;
    // With 150 pixels and an average width of 8, `most` is 150 / 2 + 2 = 77. It is at least 2, so
    // the index below is valid.
    if (name.size() > most) {
        // Cutting after a high surrogate would split a pair and leave half a character.
        if (name.at(most - 1).isHighSurrogate())
            --most;
        // The ellipsis marks the cut even when the shortened name fits and elidedText() leaves it
        // as it is.
        name = name.left(most) + QChar(0x2026);
    }
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(name, Qt::ElideRight, text.width()));

    if (ring)
        FocusRing::paint(p, QRectF(row).adjusted(2, 0, -2, 0), 4);
    p.restore();
}

} // namespace tessaly
