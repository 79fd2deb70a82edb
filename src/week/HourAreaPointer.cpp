// HourArea: the pointer — hover, clicks, double clicks, drags that move a
// block or create an event, the block menu and tool tips.
#include "week/HourArea.h"

#include "design/PlainToolTip.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tessaly {

// Hover is compared by column and event id, so pointer moves within one block return early and
// rearrange nothing. The same event drawn in two columns counts as two different hovers.
void HourArea::setHovered(std::optional<Hovered> hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = std::move(hovered);
    rearrange();
}

void HourArea::setDrag(std::optional<DragState> drag)
{
    if (drag == m_drag)
        return;
    // Taken before m_drag changes, because the order is compared across the change. Only a
    // different column order needs the full update(); other drag steps are left to rearrange().
    const std::vector<int> before = columnOrder();
    m_drag = std::move(drag);
    if (columnOrder() != before)
        update(); // a column comes to the front or goes back
    rearrange();
    // Emitted last, so a slot that calls drag() or blockFrame() sees the new drag already
    // arranged.
    Q_EMIT dragChanged();
}

void HourArea::setCreating(std::optional<Creating> creating)
{
    if (creating == m_creating)
        return;
    m_creating = std::move(creating);
    rearrange();
}

void HourArea::hoverAt(const QPointF& pos)
{
    const std::optional<Hit> hit = blockAt(pos);
    if (!hit) {
        setHovered(std::nullopt);
        return;
    }
    // Kept as an id, not as the hit's index, since an index holds only until the column's layout
    // is made again.
    setHovered(Hovered{hit->day, m_columns[size_t(hit->day)].placed[hit->index].id()});
}

void HourArea::cancelPointer()
{
    m_press.reset();
    setCreating(std::nullopt);
    setDrag(std::nullopt);
    setHovered(std::nullopt);
}

// A left press only records what lies under the pointer; selecting, deselecting, moving and
// creating wait for the move or the release. Blocks are tried before columns because they lie on
// top of them. A press on neither, such as in the gutter, keeps the kind Spent, which the later
// handlers pass over.
void HourArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Press press;
    press.pos = event->position();
    press.global = event->globalPosition();
    if (const std::optional<Hit> hit = blockAt(press.pos)) {
        press.kind = Press::Kind::Block;
        press.day = hit->day;
        // The event is held by value, so the drag and the release still have it if the days are
        // replaced meanwhile.
        press.event = m_columns[size_t(hit->day)].placed[hit->index].event;
    } else if (const int d = columnAt(press.pos); d >= 0) {
        press.kind = Press::Kind::Empty;
        press.day = d;
    }
    m_press = std::move(press);
}

void HourArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    if (blockAt(pos)) {
        mousePressEvent(event); // a block takes single clicks only
        return;
    }
    const int d = columnAt(pos);
    m_press = Press{}; // the release that follows does nothing
    if (d < 0)
        return;
    // A one-hour event at the half hour clicked, cut at midnight.
    const int m = DayColumn::minutes(pos.y() - topInset, 30);
    const QDateTime start = minuteOf(d, m);
    // A double-click at 23:30 gives m = 1410, and 1470 is cut to 1440, so the event runs for half
    // an hour up to midnight.
    QDateTime end = minuteOf(d, std::min(m + 60, 1440));
    if (end <= start) // clicked in the hour the clocks skip
        end = std::min(start.addSecs(3600), minuteOf(d, 1440));
    if (m_actions.create)
        m_actions.create(start, end);
}

void HourArea::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    // A press that is still recorded while the left button is up will get no release here, so it
    // is dropped with its drag or preview before hovering starts again.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (m_press) // the release went elsewhere
            cancelPointer();
        hoverAt(pos);
        return;
    }
    if (!m_press)
        return;
    Press& press = *m_press;
    if (press.kind == Press::Kind::Block) {
        // Measured on the screen, so the area scrolling under a still pointer does not count as
        // movement.
        const QPointF t = event->globalPosition() - press.global;
        // The threshold applies only until the drag starts. After that small offsets count too, so
        // a block can be brought back to where it began.
        if (!press.dragging && std::hypot(t.x(), t.y()) < blockDragDistance)
            return;
        press.dragging = true;
        DragState drag;
        drag.id = press.event.id;
        drag.day = m_columns[size_t(press.day)].input.start;
        // At 52 pixels an hour a quarter is 13 pixels: 40 pixels down is 3.08 quarters, rounded to
        // 3, so 45 minutes.
        drag.minutes = roundedSteps(t.y() / DayColumn::hourHeight * 4) * 15;
        // With columns 100 pixels wide, 160 pixels to the right is 1.6 columns, rounded to 2 days.
        drag.days = roundedSteps(t.x() / columnWidth());
        setDrag(drag);
    } else if (press.kind == Press::Kind::Empty) {
        // Measured in the widget, unlike a block drag: the range is anchored to the hour that was
        // pressed.
        const QPointF t = pos - press.pos;
        if (!press.dragging && std::hypot(t.x(), t.y()) < createDragDistance)
            return;
        press.dragging = true;
        const int a = DayColumn::minutes(press.pos.y() - topInset, 15);
        const int b = DayColumn::minutes(pos.y() - topInset, 15);
        const int from = std::min(a, b);
        // The range works in both directions and is at least a quarter long: a = 600 and b = 540
        // give 540 to 600, while a = b = 540 gives 540 to 555. The column stays the pressed one,
        // however far the pointer goes sideways.
        setCreating(Creating{press.day, from, std::max(from + 15, std::max(a, b))});
    }
}

void HourArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied and cleared before any action runs, so the press is already over if an action leads
    // back into this widget.
    const Press press = *m_press;
    m_press.reset();
    // An action may destroy this widget; `self` is checked before members are used after such a
    // call.
    QPointer<HourArea> self(this);

    if (press.kind == Press::Kind::Block && press.dragging) {
        const std::optional<DragState> drag = m_drag;
        // A block dropped where it started is neither moved nor selected.
        if (drag && drag->id == press.event.id && (drag->minutes != 0 || drag->days != 0)) {
            // Worked out before select runs, from the drag as the user let it go, since selecting
            // may change this widget's state.
            const QDateTime start = dropStart(press.event, *drag);
            if (m_actions.select)
                m_actions.select(press.event);
            if (self && m_actions.move)
                m_actions.move(press.event, start);
        }
        // The drag ends only after move returns, so the block stays drawn at the drop place while
        // the model is told.
        if (self)
            setDrag(std::nullopt);
    } else if (press.kind == Press::Kind::Block) {
        // The keyboard goes on from the block clicked.
        if (m_actions.place)
            m_actions.place(WeekKeys::Place{press.day, press.event.id});
        if (self && m_actions.select)
            m_actions.select(press.event);
    } else if (press.kind == Press::Kind::Empty && press.dragging) {
        // Copied first, because the next line clears the preview that holds the range.
        const std::optional<Creating> creating = m_creating;
        setCreating(std::nullopt);
        if (creating && m_actions.create)
            m_actions.create(minuteOf(creating->day, creating->from), minuteOf(creating->day, creating->to));
    } else if (press.kind == Press::Kind::Empty) {
        if (m_actions.deselect)
            m_actions.deselect();
    }
    // Hover is not followed while the button is held, so it is looked up again here for a release
    // inside the area.
    if (self && rect().contains(event->position().toPoint()))
        hoverAt(event->position());
}

void HourArea::leaveEvent(QEvent* event)
{
    // While a press is held the pointer may leave the area in the middle of a drag, and the hover
    // is kept.
    if (!m_press)
        setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void HourArea::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key: the keyboard's block.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const std::optional<QRectF> frame =
            m_keyPlace ? blockFrame(m_keyPlace->day, m_keyPlace->id) : std::nullopt;
        const int i = m_keyPlace ? indexOf(m_keyPlace->day, m_keyPlace->id) : -1;
        if (!frame || i < 0 || !m_actions.contextMenu) {
            event->ignore();
            return;
        }
        m_actions.contextMenu(m_columns[size_t(m_keyPlace->day)].placed[i].event,
                              mapToGlobal(frame->center().toPoint()));
        return;
    }
    const std::optional<Hit> hit = blockAt(event->pos());
    if (!hit || !m_actions.contextMenu) {
        event->ignore();
        return;
    }
    // A copy, so the event outlives a change of days made while the menu's action runs.
    const CalendarEvent e = m_columns[size_t(hit->day)].placed[hit->index].event;
    m_actions.contextMenu(e, event->globalPos());
}

// ---------------------------------------------------------------- keyboard

void HourArea::setKeyPlace(std::optional<WeekKeys::Place> place)
{
    if (place == m_keyPlace)
        return;
    // Called on both sides of the assignment: first for the block that loses the ring, then for
    // the one that gains it.
    repaintKeyPlace();
    m_keyPlace = std::move(place);
    repaintKeyPlace();
}

void HourArea::repaintKeyPlace()
{
    if (!m_keyPlace)
        return;
    // blockFrame() answers in widget coordinates and repaintBounds() takes column coordinates,
    // hence the shift by the origin. A place whose block is not shown has no frame and repaints
    // nothing.
    if (const std::optional<QRectF> frame = blockFrame(m_keyPlace->day, m_keyPlace->id))
        update(repaintBounds(m_keyPlace->day, frame->translated(-origin(m_keyPlace->day))));
}

void HourArea::keyPressEvent(QKeyEvent* event)
{
    const RovingFocus::Key key = RovingFocus::of(event);
    // The key is accepted only when the action reports that it took it; otherwise it goes on to
    // the base class.
    if (key != RovingFocus::Key::None && m_actions.key && m_actions.key(key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event); // Page Up and Page Down scroll
}

void HourArea::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event); // repaints the area, the key's ring with it
    accessibleFocusArrived();
}

QVariant HourArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Where the keyboard is: the scroll area brings that block into sight
    // when Tab arrives, and else keeps its place (not the top of the day).
    if (query == Qt::ImCursorRectangle) {
        if (m_keyPlace) {
            if (const std::optional<QRectF> frame = blockFrame(m_keyPlace->day, m_keyPlace->id))
                return frame->toAlignedRect();
        }
        // The part already in sight, so there is nothing to scroll to. It is empty while the area
        // is hidden, and then the base class answers.
        const QRect shown = visibleRegion().boundingRect();
        if (!shown.isEmpty())
            return shown;
    }
    return QWidget::inputMethodQuery(query);
}

bool HourArea::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<Hit> hit = blockAt(help->pos())) {
            const EventBlock& block = m_columns[size_t(hit->day)].blocks[size_t(hit->index)];
            const QRect area = shown(hit->day, hit->index).frame.translated(origin(hit->day)).toAlignedRect();
            // Titles and places come from outside: shown as plain text.
            PlainToolTip::show(help->globalPos(), block.toolTip(), this, area);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Tool tip events end here with or without a block, so the base class does not handle them
        // a second time.
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessaly
