/*
 * Lays out and paints a row of day cells with event chips, and turns pointer, keyboard and
 * screen-reader input into callbacks. The list of days is the source of all chip geometry;
 * painting, hit tests, tooltips and accessible rectangles share one function that adds the drag
 * offset, so they agree while chips slide. A press is remembered, becomes a drag past a small
 * distance, and on release ends in callbacks; the events themselves are changed by whoever set
 * those. Screen-reader items are numbered through the days in order, with helpers converting
 * between number and chip. Callbacks may replace the days or destroy the widget, so several
 * handlers copy the event or watch the widget's life.
 */
#include "week/AllDayBand.h"

#include "design/FocusRing.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SelectionRing.h"
#include "design/WidgetAccessible.h"
#include "google/EventTexts.h"
#include "week/BandFrame.h"
#include "week/DragState.h"
#include "week/JaFormat.h"
#include "week/LocalCalendar.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qreal padLeading = 8;
constexpr qreal padTrailing = 6;
// This and textPixels repeat numbers built into chipHeight in the header (4 + 12.5 * 1.2 + 4 =
// 23), so they have to change together.
constexpr qreal padY = 4;
constexpr qreal textPixels = 12.5;
constexpr qreal cornerRadius = 4;
constexpr qreal stripeWidth = 3;

// Built at the first call rather than during static initialization, when no application object
// exists yet, and shared from then on.
const QFont& chipFont()
{
    static const QFont f = OrbanaToolsDesign::font(textPixels, QFont::Medium);
    return f;
}

} // namespace

AllDayBand::AllDayBand(QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
{
    // Qt does not erase the background first with this attribute, so paintEvent() has to cover the
    // whole widget; it hands the full rectangle to BandFrame::paint().
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(bandHeight())));
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

int AllDayBand::dragDays(qreal dx, qreal columnWidth)
{
    // Written as a negated comparison so that a NaN width is caught along with zero and negative
    // ones. With a width of 100, a dx of -150 is -1.5 columns and gives -2 days.
    if (!(columnWidth > 0) || !std::isfinite(dx))
        return 0;
    return roundedSteps(dx / columnWidth);
}

QString AllDayBand::toolTipText(const CalendarEvent& event)
{
    QString text = event.calendarName;
    if (const auto where = place(event))
        text += u'\n' + *where;
    return text;
}

void AllDayBand::setDays(QList<Day> days)
{
    // An equal list returns here, before the press is dropped, so a refresh without changes does
    // not interrupt a drag.
    if (days == m_days)
        return;
    // What a screen reader was told of the selected event's chip.
    const int selectedBefore = accessibilityActive() ? selectedItem() : -1;
    // The name has to be taken now, since the old days are replaced on the next line.
    const QString nameBefore = selectedBefore >= 0 ? accessibleItem(selectedBefore).name : QString();
    m_days = std::move(days);
    // A chip pressed or dragged may have gone with the old days.
    if (m_press) {
        m_press.reset();
        setDrag(std::nullopt);
    }
    setFixedHeight(int(std::ceil(bandHeight())));
    updateGeometry();
    update();
    if (accessibilityActive()) {
        accessibleItemsChanged();
        // Moved by keys: the chip says where it went, under its new name.
        const int selected = selectedItem();
        // The name contains the day and the times, so it differs once the event has moved. The
        // selected chip is looked up afresh because item numbers can shift with the new days.
        if (selectedBefore >= 0 && selected >= 0 && accessibleItem(selected).name != nameBefore) {
            accessibleItemChanged(selected);
            accessibleItemFocused(selected);
        }
    }
}

void AllDayBand::setColumnWidth(qreal width)
{
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    updateGeometry();
    update();
}

void AllDayBand::setSelectedID(std::optional<QString> id)
{
    if (id == m_selectedID)
        return;
    // Looked up under the old id, before it is replaced; -1 stands for no selected chip in the
    // band.
    const int before = accessibilityActive() ? selectedItem() : -1;
    m_selectedID = std::move(id);
    update();
    if (accessibilityActive()) {
        const int after = selectedItem();
        accessibleSelectionMoved(before, after);
        // With the keyboard here, its place speaks for itself.
        if (!hasFocus())
            accessibleItemFocused(after);
    }
}

void AllDayBand::setActions(Actions actions)
{
    m_actions = std::move(actions);
}

bool AllDayBand::hasChips() const
{
    return std::any_of(m_days.cbegin(), m_days.cend(), [](const Day& d) { return !d.events.isEmpty(); });
}

// The height of the fullest cell, but never below the frame's minimum. cellHeight() receives the
// summed chip height and the count, for two chips 46 and 2.
qreal AllDayBand::bandHeight() const
{
    qreal tallest = BandFrame::minimumCellHeight;
    for (const Day& d : m_days)
        tallest = std::max(tallest, BandFrame::cellHeight(d.events.size() * chipHeight, int(d.events.size())));
    return tallest;
}

QSize AllDayBand::sizeHint() const
{
    // With the 56-pixel gutter, seven days at the initial column width of 40 ask for 56 + 280 =
    // 336 pixels.
    return QSize(int(std::ceil(BandFrame::gutterWidth + m_days.size() * m_columnWidth)), int(std::ceil(bandHeight())));
}

QSize AllDayBand::minimumSizeHint() const
{
    return QSize(int(BandFrame::minimumWidth), int(std::ceil(bandHeight())));
}

QRectF AllDayBand::baseChipRect(int day, int index) const
{
    const QRectF cell = BandFrame::cellRect(day, m_columnWidth, height());
    const qreal p = BandFrame::cellPadding;
    return QRectF(cell.left() + p, p + index * (chipHeight + BandFrame::chipSpacing), cell.width() - 2 * p,
                  chipHeight);
}

// The indices must be valid: they are used unchecked here, while chipRect() checks the day for
// callers outside. The drag is matched by event id, which is what makes all chips of an event move
// together, and its offset is kept in days, so it follows a change of column width.
QRectF AllDayBand::shownChipRect(int day, int index) const
{
    const QRectF base = baseChipRect(day, index);
    if (m_drag && m_drag->id == m_days[day].events[index].id)
        return base.translated(m_columnWidth * m_drag->days, 0);
    return base;
}

std::optional<QRectF> AllDayBand::chipRect(int day, const QString& id) const
{
    if (day < 0 || day >= m_days.size())
        return std::nullopt;
    for (int i = 0; i < m_days[day].events.size(); ++i)
        if (m_days[day].events[i].id == id)
            return shownChipRect(day, i);
    return std::nullopt;
}

std::optional<AllDayBand::Hit> AllDayBand::chipAt(const QPointF& pos) const
{
    // The dragged chips lie above the others.
    std::optional<Hit> below;
    for (int d = 0; d < m_days.size(); ++d) {
        for (int i = 0; i < m_days[d].events.size(); ++i) {
            if (!shownChipRect(d, i).contains(pos))
                continue;
            if (m_drag && m_drag->id == m_days[d].events[i].id)
                return Hit{d, i};
            // The first hit is only remembered, because a later chip may be the dragged one, which
            // wins when both contain the point.
            if (!below)
                below = Hit{d, i};
        }
    }
    return below;
}

// ---------------------------------------------------------------- screen readers

std::optional<AllDayBand::Hit> AllDayBand::itemHit(int item) const
{
    if (item < 0)
        return std::nullopt;
    // Each day's count is taken off until the rest fits into a day. With 2, 0 and 3 chips, item 3
    // becomes 1 after the first day, stays 1 after the second, and is index 1 of the third day.
    for (int d = 0; d < m_days.size(); ++d) {
        const int n = int(m_days[d].events.size());
        if (item < n)
            return Hit{d, item};
        item -= n;
    }
    return std::nullopt;
}

int AllDayBand::accessibleItemCount() const
{
    int count = 0;
    for (const Day& d : m_days)
        count += int(d.events.size());
    return count;
}

// The event id alone would not be unique, since an event over several days has a chip in each of
// their cells; the local date in front tells them apart.
QString AllDayBand::accessibleItemKey(int index) const
{
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return {};
    return m_days[hit->day].start.toLocalTime().date().toString(Qt::ISODate) + u'/'
        + m_days[hit->day].events[hit->index].id;
}

AccessibleItem AllDayBand::accessibleItem(int index) const
{
    AccessibleItem item;
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return item;
    const CalendarEvent& e = m_days[hit->day].events[hit->index];
    item.role = QAccessible::Button;
    item.name = e.title + u"、"_s + JaFormat::day(m_days[hit->day].start) + u' ' + timeText(e);
    item.description = toolTipText(e);
    item.rect = shownChipRect(hit->day, hit->index).toAlignedRect();
    item.state.focusable = true;
    item.state.selectable = true;
    item.state.selected = m_selectedID && *m_selectedID == e.id;
    // The same rule as in accessibleFocusItem(), so the state and the reported focus item name the
    // same chip.
    item.state.focused = hasFocus() && index == keyItem();
    item.actions = {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
    return item;
}

void AllDayBand::doAccessibleItemAction(int index, const QString& action)
{
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return;
    // A copy, because a callback can lead to setDays(), which would leave a reference into m_days
    // dangling.
    const CalendarEvent e = m_days[hit->day].events[hit->index];
    if (action == QAccessibleActionInterface::pressAction()) {
        // As a click: the keyboard is on the chip, and stays there when the
        // selection changes what the window shows elsewhere (the
        // right panel): the focus first, so that nothing goes from under it.
        const QPointer<AllDayBand> self(this);
        // The place goes first: once the band has the focus, accessibleFocusItem() answers from
        // the keyboard's place. The callback may also destroy the band, hence the checks of `self`
        // after it.
        if (m_actions.place)
            m_actions.place(WeekKeys::Place{hit->day, e.id});
        if (self)
            setFocus(Qt::OtherFocusReason);
        if (self && m_actions.select)
            m_actions.select(e);
    } else if (action == QAccessibleActionInterface::showMenuAction() && m_actions.contextMenu) {
        m_actions.contextMenu(e, mapToGlobal(shownChipRect(hit->day, hit->index).center().toPoint()));
    }
}

int AllDayBand::selectedItem() const
{
    if (!m_selectedID)
        return -1;
    // The keyboard's chip first: an event over two days is where the keys are.
    if (m_keyPlace && m_keyPlace->id == *m_selectedID) {
        // The place may name a day that no longer shows the event; the search below then settles
        // for the event's first chip.
        if (const int key = keyItem(); key >= 0)
            return key;
    }
    int item = 0;
    for (const Day& d : m_days) {
        for (const CalendarEvent& e : d.events) {
            if (e.id == *m_selectedID)
                return item;
            ++item;
        }
    }
    return -1;
}

// The place is stored as day and event id and resolved against the current days at each call.
// After setDays() a stale place therefore yields nothing instead of some other chip that took its
// index.
std::optional<AllDayBand::Hit> AllDayBand::keyHit() const
{
    if (!m_keyPlace || m_keyPlace->day < 0 || m_keyPlace->day >= m_days.size())
        return std::nullopt;
    const QList<CalendarEvent>& events = m_days[m_keyPlace->day].events;
    for (int i = 0; i < events.size(); ++i)
        if (events[i].id == m_keyPlace->id)
            return Hit{m_keyPlace->day, i};
    return std::nullopt;
}

// The inverse of itemHit(): index 1 of the third day, after days with 2 and 0 chips, is item 3.
// Gives -1 when the place is not in this band.
int AllDayBand::keyItem() const
{
    const std::optional<Hit> hit = keyHit();
    if (!hit)
        return -1;
    int item = hit->index;
    for (int d = 0; d < hit->day; ++d)
        item += int(m_days[d].events.size());
    return item;
}

int AllDayBand::accessibleFocusItem() const
{
    // Where the keyboard is; without it, the selected chip keeps its place.
    return hasFocus() ? keyItem() : selectedItem();
}

void AllDayBand::announceKeyPlace()
{
    accessibleItemFocused(keyItem());
}

void AllDayBand::setKeyPlace(std::optional<WeekKeys::Place> place)
{
    if (place == m_keyPlace)
        return;
    // Called on both sides of the assignment because it works from m_keyPlace: first the chip
    // losing the ring is repainted, then the one gaining it.
    repaintKeyPlace();
    m_keyPlace = std::move(place);
    repaintKeyPlace();
}

void AllDayBand::repaintKeyPlace()
{
    if (const std::optional<Hit> hit = keyHit())
        update(shownChipRect(hit->day, hit->index).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void AllDayBand::keyPressEvent(QKeyEvent* event)
{
    const RovingFocus::Key key = RovingFocus::of(event);
    // A key that the callback does not take goes to the base class, which ignores it so that the
    // parent widget gets its turn.
    if (key != RovingFocus::Key::None && m_actions.key && m_actions.key(key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AllDayBand::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event); // repaints the band, the key's ring with it
    accessibleFocusArrived();
}

// ---------------------------------------------------------------- painting

void AllDayBand::paintChip(QPainter& painter, const CalendarEvent& event, const QRectF& chip) const
{
    const QColor colour = colorFromHex(event.colorHex).value_or(OrbanaToolsDesign::accent());
    const bool selected = m_selectedID && *m_selectedID == event.id;

    // Pen, font, clip and render hints are changed below; save and restore keep them from leaking
    // into the next chip.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(chip, cornerRadius, cornerRadius);
    QColor fill = colour;
    fill.setAlphaF(selected ? 0.4f : 0.18f);
    painter.fillPath(shape, fill);
    // The stripe keeps the chip's rounded leading corners.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(chip.left(), chip.top(), stripeWidth, chip.height()), colour);
    // The rounded clip ends here; the title sets its own rectangular one, and the selection ring
    // is painted without a clip.
    painter.setClipping(false);

    const QFontMetricsF metrics(chipFont());
    const qreal room = chip.width() - padLeading - padTrailing;
    if (room > 0) {
        QString title = event.title;
        // The title has a single line of room, so line breaks become spaces before it is measured
        // and shortened.
        title.replace(u'\n', u' ');
        painter.setFont(chipFont());
        painter.setPen(OrbanaToolsDesign::primary());
        painter.setClipRect(chip);
        // The point given to drawText() is the baseline, not the top: 4 + 12.5 * 0.95 puts it
        // 15.875 pixels below the top of the 23-pixel chip.
        painter.drawText(QPointF(chip.left() + padLeading, chip.top() + padY + textPixels * 0.95),
                         metrics.elidedText(title, Qt::ElideRight, room));
        painter.setClipping(false);
    }
    if (selected)
        SelectionRing::paint(painter, chip);
    painter.restore();
}

void AllDayBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BandFrame::paint(painter, rect(), u"終日"_s, int(m_days.size()), m_columnWidth);
    // Dragged chips are put aside and painted after the others, so they lie on top, in agreement
    // with chipAt().
    std::vector<std::pair<int, int>> dragged;
    for (int d = 0; d < m_days.size(); ++d) {
        for (int i = 0; i < m_days[d].events.size(); ++i) {
            if (m_drag && m_drag->id == m_days[d].events[i].id)
                dragged.emplace_back(d, i);
            else
                paintChip(painter, m_days[d].events[i], shownChipRect(d, i));
        }
    }
    for (const auto& [d, i] : dragged)
        paintChip(painter, m_days[d].events[i], shownChipRect(d, i));
    // Painted last so that no chip covers the ring; taking the shown rectangle, it follows its
    // chip during a drag.
    if (const std::optional<Hit> hit = keyHit(); hit && FocusRing::shown(this))
        FocusRing::paint(painter, shownChipRect(hit->day, hit->index), cornerRadius);
}

// ---------------------------------------------------------------- pointer

void AllDayBand::setDrag(std::optional<Drag> drag)
{
    // Pointer moves that stay within the same whole-day step end here without a repaint.
    if (drag == m_drag)
        return;
    m_drag = std::move(drag);
    update();
}

void AllDayBand::mousePressEvent(QMouseEvent* event)
{
    m_press.reset();
    if (event->button() != Qt::LeftButton)
        return;
    // The event is copied into the press, so the release hands the callbacks this copy and not a
    // reference into m_days.
    if (const std::optional<Hit> hit = chipAt(event->position()))
        m_press = Press{event->position(), m_days[hit->day].events[hit->index], false, hit->day};
}

void AllDayBand::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press)
        return;
    if (!(event->buttons() & Qt::LeftButton)) { // the release went elsewhere
        m_press.reset();
        setDrag(std::nullopt);
        return;
    }
    const QPointF t = event->position() - m_press->pos;
    // The distance counts in both directions: (4, 4) is about 5.7 pixels and still a click, (5, 4)
    // about 6.4 and a drag. Once dragging, coming back to the start does not make it a click
    // again.
    if (!m_press->dragging && std::hypot(t.x(), t.y()) < dragDistance)
        return;
    // Set for a read-only event too, so its release is neither a click nor a move.
    m_press->dragging = true;
    // Only sideways movement counts; a read-only event's chips stay put.
    if (m_actions.canWrite && m_actions.canWrite(m_press->event))
        setDrag(Drag{m_press->event.id, dragDays(t.x(), m_columnWidth)});
}

void AllDayBand::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    // Copied and cleared before any callback runs, so code reached from a callback finds no press
    // in progress.
    const Press press = *m_press;
    m_press.reset();
    QPointer<AllDayBand> self(this);
    if (!press.dragging) {
        // The keyboard goes on from the chip clicked.
        if (m_actions.place)
            m_actions.place(WeekKeys::Place{press.day, press.event.id});
        if (self && m_actions.select)
            m_actions.select(press.event);
        return;
    }
    // Also a copy, since hiding the band from within a callback clears m_drag. A drag that ends on
    // its starting day has an offset of 0 and calls nothing.
    const std::optional<Drag> drag = m_drag;
    if (drag && drag->id == press.event.id && drag->days != 0) {
        // Calendar days, so the clock time stays across a daylight-saving change.
        if (const auto start = LocalCalendar::addDays(press.event.start.toLocalTime(), drag->days)) {
            // Selecting comes before moving, and may destroy the band; `self` is therefore checked
            // again before m_actions is touched.
            if (m_actions.select)
                m_actions.select(press.event);
            if (self && m_actions.move)
                m_actions.move(press.event, start->toUTC());
        }
    }
    // The offset is dropped only after the move callback returns. If that callback updates the
    // days at once, the chips do not jump back to the old day in between.
    if (self)
        setDrag(std::nullopt);
}

void AllDayBand::hideEvent(QHideEvent* event)
{
    // A hidden band may not receive the release, so the gesture is abandoned here and no shifted
    // chip is left for the next time it is shown.
    m_press.reset();
    setDrag(std::nullopt);
    QWidget::hideEvent(event);
}

void AllDayBand::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key: the keyboard's chip.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const std::optional<Hit> hit = keyHit();
        if (!hit || !m_actions.contextMenu) {
            // Ignoring the event lets the parent widget handle the menu request.
            event->ignore();
            return;
        }
        m_actions.contextMenu(m_days[hit->day].events[hit->index],
                              mapToGlobal(shownChipRect(hit->day, hit->index).center().toPoint()));
        return;
    }
    const std::optional<Hit> hit = chipAt(event->pos());
    if (!hit || !m_actions.contextMenu) {
        event->ignore();
        return;
    }
    // Copied because the days can be replaced while the callback is still using the event.
    const CalendarEvent e = m_days[hit->day].events[hit->index];
    m_actions.contextMenu(e, event->globalPos());
}

bool AllDayBand::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<Hit> hit = chipAt(help->pos())) {
            const CalendarEvent& e = m_days[hit->day].events[hit->index];
            // Names and places come from outside: shown as plain text.
            PlainToolTip::show(help->globalPos(), toolTipText(e), this,
                               shownChipRect(hit->day, hit->index).toAlignedRect());
        } else {
            // Takes down a tip still showing from a chip once the pointer rests on an empty part
            // of the band.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessaly
