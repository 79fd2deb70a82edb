#pragma once

#include "google/CalendarEvent.h"
#include "week/DragState.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace tessaly {

// The arithmetic of one day column of the week table: where each timed
// event of a day goes (clusters of overlapping events split into columns,
// later events nested inside long earlier ones up to three levels deep,
// blocks spanning free columns to their right), the frame of every block,
// the minute under a vertical position, the widening of a hovered block
// over its neighbours, and the order in which blocks are drawn.
//
// Pure computation on values: the static part needs only the events and
// the day; the rest reads the view state a column holds (width, hovered
// block, selection, drag). Vertical positions follow the local wall clock,
// 52 pixels an hour on 24 hour lines: on a day the clocks go back the
// repeated hour is drawn over itself, on a day they go forward the skipped
// hour stays empty, and the next midnight is always at 1248.
struct DayColumn {
    static constexpr qreal hourHeight = 52;
    static constexpr qreal dayHeight = 24 * hourHeight;
    static constexpr qreal minimumHeight = 20; // layout height of a block
    static constexpr int maximumLevel = 3;
    static constexpr qint64 nestingGapSeconds = 2700; // 45 minutes

    // The placement of one timed event in the column.
    struct Placed {
        CalendarEvent event; // unclipped
        QDateTime start;     // event start clipped to the day
        QDateTime end;       // event end clipped to the day
        qreal top = 0;       // pixels from the column's top (wall-clock time)
        qreal height = 0;    // pixels, at least minimumHeight
        int column = 0;      // column within the cluster
        int level = 0;       // nesting depth in its column, 0 ... 3
        int span = 1;        // columns the block reaches over, its own first
        int columns = 1;     // columns of its cluster

        // Clipped times in milliseconds since the epoch (for the geometry).
        qint64 startMs = 0;
        qint64 endMs = 0;

        const QString& id() const { return event.id; }
        bool overlaps(const Placed& other) const { return other.startMs < endMs && other.endMs > startMs; }
    };

    // A horizontal frame: left edge and width in pixels.
    struct Span {
        qreal x = 0;
        qreal width = 0;
        bool operator==(const Span&) const = default;
    };

    // Everything needed to draw one block.
    struct Block {
        QRectF frame;          // in column coordinates, drag offsets included
        int z = 0;             // drawing order: higher lies above
        bool widened = false;  // hover widening applies
        bool dragged = false;  // the block follows the drag
        qreal shadowOpacity = 0; // black shadow, radius 6, 2 pixels down
    };

    // z-indices of the special blocks; the new-event preview lies at 150.
    static constexpr int draggedZ = 200;
    static constexpr int previewZ = 150;
    static constexpr int nestedInHoveredZ = 101;
    static constexpr int widenedZ = 100;
    static constexpr int selectedZ = 99;

    // View state of the column (the static functions do not need it).
    QDateTime day;                     // the day's start, a local midnight
    qreal width = 0;                   // of one day column, in pixels
    std::optional<QString> hovered;    // id of the block under the pointer
    std::optional<QString> selectedID; // id of the current selection
    std::optional<DragState> drag;     // the week table's drag, if any

    // Lays out the day's timed events (they must overlap the day). The
    // result is in sorted order: by start, the longer first on equal
    // starts, else in the given order; clusters follow one another.
    static QList<Placed> layout(const QList<CalendarEvent>& events, const QDateTime& day);

    // The minute of the day at a vertical position: truncated to a multiple
    // of `step` and kept within 0 ... 1440 - step, so that one full step
    // always fits before midnight.
    static int minutes(qreal y, int step);

    // Vertical position of an instant in the column of `day`: its reading
    // on the local wall clock. Before the day's start and after its end the
    // position runs on in elapsed time (above 0, below 1248).
    static qreal y(const QDateTime& at, const QDateTime& day);

    // The same position in whole minutes (truncated toward minus infinity).
    static int wallMinutes(const QDateTime& at, const QDateTime& day);

    // The instant at which the wall clock of `day` shows `minutes` (kept
    // within 0 ... 1440; 1440 is the next day's start). A time that the
    // clocks skip moves to the end of the gap; a repeated time is its
    // first occurrence.
    static QDateTime instant(const QDateTime& day, int minutes);

    // The block's frame before widening and dragging.
    Span baseFrame(const Placed& p) const;

    // The widened frame of a hovered block: as far left and right as its
    // overlapping neighbours allow while their outer 24 pixels stay
    // visible; none when that would gain 8 pixels or less.
    std::optional<Span> expandedFrame(const Placed& p, const QList<Placed>& among) const;

    // Frame, order and shadow of every block of the day, in layout order.
    QList<Block> arrange(const QList<Placed>& placed) const;
};

} // namespace tessaly
