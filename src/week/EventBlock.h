#pragma once

#include "google/CalendarEvent.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <array>

#include <optional>

class QPainter;

namespace tessaly {

// The face of one timed event in a day column: a rounded card tinted with
// the event's colour, a coloured bar on its leading edge, and as much of
// the event as its height allows (title, then time, then place). The day
// column gives it its frame; the block only draws itself into it. A narrow
// block keeps less margin and shows the first characters of its title
// rather than an ellipsis alone; a block too short for its line and
// margins shows the line whole in its middle.
//
// Keep a block between repaints: it caches its laid-out text for the last
// frame size, so a repaint that changes neither costs only the drawing.
class EventBlock {
public:
    EventBlock() = default;
    // `height` is the layout height (DayColumn::Placed::height, at least 20),
    // not the 2 pixels shorter frame; the text rules test it.
    EventBlock(CalendarEvent event, qreal height, bool past, bool selected,
               std::optional<QDateTime> preview = std::nullopt);

    const CalendarEvent& event() const { return m_event; }
    qreal height() const { return m_height; }
    bool past() const { return m_past; }
    bool selected() const { return m_selected; }
    const std::optional<QDateTime>& preview() const { return m_preview; }

    void setSelected(bool selected) { m_selected = selected; }
    void setPast(bool past) { m_past = past; }
    // While dragged: the start the event would move to.
    void setPreview(std::optional<QDateTime> preview);

    // What the block shows, by its layout height.
    int titleLineLimit() const { return m_height > 48 ? 2 : 1; }
    bool showsTimeLine() const { return m_height > 34; }
    bool showsPlace() const { return m_height > 52 && m_place.has_value(); }

    // The event colour, or the accent colour when it has none.
    QColor colour() const;
    // The time range, then "・Zoom" or "・会議" when there is a meeting.
    QString timeLine() const;
    const std::optional<QString>& place() const { return m_place; }
    // Title, time, place (when any) and calendar, one per line.
    QString toolTip() const;

    // The drag preview's date and time: 12/9(水) 9:30.
    static QString previewText(const QDateTime& at);

    // The text rows as they would be drawn into a frame (for tests), and
    // where each that is drawn lies (its text's box).
    QStringList rows(const QSizeF& frame) const;
    QList<QRectF> rowBoxes(const QRectF& frame) const;

    // Draws the block into `frame` (column coordinates, as DayColumn gives),
    // over a shadow of `shadowOpacity` (none at 0). The card (its shadow,
    // tint, bar, outline and ring) is drawn once into a short image shared
    // by every block of the same look (width, colour, state, appearance and
    // position within a pixel; not the height nor the text) and copied from
    // there, its straight middle repeated to the block's height; the text
    // is drawn over it from the rows laid out for the frame size.
    void paint(QPainter& painter, const QRectF& frame, qreal shadowOpacity = 0) const;

    // Draws the block straight onto the painter, without the image: at full
    // opacity (the caller applies the 0.6 of a past block) and without its
    // shadow. For painters that rotate or shear, and to check the images.
    void draw(QPainter& painter, const QRectF& frame) const;

    // The soft black shadow under a widened or dragged block (opacity from
    // DayColumn::Block::shadowOpacity; nothing at 0): radius 6, 2 pixels
    // down. Paint it before the block.
    static void paintShadow(QPainter& painter, const QRectF& frame, qreal opacity);
    // The area the shadow may cover, for repainting.
    static QRectF shadowBounds(const QRectF& frame) { return frame.adjusted(-6, -4, 6, 8); }

    static constexpr qreal cornerRadius = 4;
    static constexpr qreal barWidth = 3;

private:
    struct Row {
        QStaticText text;
        QString plain;
        qreal height = 0; // row step
        qreal offset = 0; // of the text's top within the row
        bool place = false;
    };
    void prepare(const QSizeF& frame) const;
    // Where the rows go in a frame: the top of each row drawn.
    struct Placement {
        std::array<qreal, 8> tops{};
        int shown = 0;
        int titleRows = 0;
        bool crosses = false; // a shown row reaches below the card
    };
    Placement place(const QRectF& frame) const;
    void drawShapes(QPainter& painter, const QRectF& frame) const;
    // The text rows, their colours at `opacity`.
    void drawText(QPainter& painter, const QRectF& frame, qreal opacity = 1) const;

    CalendarEvent m_event;
    qreal m_height = 0;
    bool m_past = false;
    bool m_selected = false;
    std::optional<QDateTime> m_preview;
    std::optional<QColor> m_colour;
    mutable std::optional<QString> m_timeLine;
    std::optional<QString> m_place;

    // Text laid out for the last frame size.
    mutable QSizeF m_preparedFor{-1, -1};
    mutable QList<Row> m_rows;
};

} // namespace tessaly
