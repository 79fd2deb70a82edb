#include "week/HourArea.h"

#include "design/FocusRing.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WidgetAccessible.h"
#include "week/LocalCalendar.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

const QFont& labelFont()
{
    static const QFont f = OrbanaToolsDesign::font(11);
    return f;
}

// "0:00" … "23:00", laid out once.
const std::vector<QStaticText>& hourLabels()
{
    static const std::vector<QStaticText> labels = [] {
        std::vector<QStaticText> out;
        for (int h = 0; h < 24; ++h) {
            QStaticText s(u"%1:00"_s.arg(h));
            s.setTextFormat(Qt::PlainText);
            s.prepare(QTransform(), labelFont());
            out.push_back(s);
        }
        return out;
    }();
    return labels;
}

// The platform's standard red, for the current-time line.
QColor nowRed()
{
    return OrbanaToolsDesign::dynamic(QColor(255, 69, 58), QColor(255, 59, 48));
}

// An ease-out curve: quick start, soft landing.
const QEasingCurve& easeOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

// Fills the part of `rect` inside `area`. Qt's raster engine hands a
// translucent fill of more than about a hundred rows to its thread pool and
// waits for it, which costs far more than the fill: tall translucent
// rectangles go in bands of 64 rows.
void fillTall(QPainter& painter, const QRectF& rect, const QRect& area, const QColor& colour)
{
    const QRectF part = rect.intersected(QRectF(area));
    if (part.isEmpty())
        return;
    if (colour.alpha() == 255) {
        painter.fillRect(part, colour);
        return;
    }
    const int bottom = int(std::ceil(part.bottom()));
    for (int y = int(std::floor(part.top())); y < bottom; y += 64) {
        const qreal top = std::max(part.top(), qreal(y));
        const qreal end = std::min(part.bottom(), qreal(y + 64));
        painter.fillRect(QRectF(part.left(), top, part.width(), end - top), colour);
    }
}

bool sameBlock(const DayColumn::Block& a, const DayColumn::Block& b)
{
    return a.frame == b.frame && a.z == b.z && a.widened == b.widened && a.dragged == b.dragged
        && a.shadowOpacity == b.shadowOpacity;
}

} // namespace

qreal HourArea::columnWidth(qreal offeredWidth)
{
    return std::max((offeredWidth - gutterWidth) / columnCount, minimumColumnWidth);
}

HourArea::HourArea(QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(int(gutterWidth + columnCount * minimumColumnWidth), int(contentHeight));
    setMaximumHeight(int(contentHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_clock.start();
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, &HourArea::tick);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

HourArea::~HourArea() = default;

QSize HourArea::sizeHint() const
{
    return QSize(1180, int(contentHeight));
}

qreal HourArea::columnWidth() const
{
    return columnWidth(width());
}

QPointF HourArea::origin(int day) const
{
    return QPointF(gutterWidth + day * columnWidth(), topInset);
}

QRectF HourArea::columnRect(int day) const
{
    return QRectF(origin(day), QSizeF(columnWidth(), DayColumn::dayHeight));
}

int HourArea::columnAt(const QPointF& pos) const
{
    for (int d = 0; d < int(m_columns.size()); ++d)
        if (columnRect(d).contains(pos))
            return d;
    return -1;
}

bool HourArea::isToday(int day) const
{
    return m_today.isValid() && m_columns[size_t(day)].date == m_today;
}

// Columns in painting order: the one where a block drag began comes last,
// so the dragged block lies over the other days.
std::vector<int> HourArea::columnOrder() const
{
    std::vector<int> order;
    int raised = -1;
    for (int d = 0; d < int(m_columns.size()); ++d) {
        if (m_drag && raised < 0 && m_columns[size_t(d)].input.start == m_drag->day)
            raised = d;
        else
            order.push_back(d);
    }
    if (raised >= 0)
        order.push_back(raised);
    return order;
}

int HourArea::indexOf(int day, const QString& id) const
{
    if (day < 0 || day >= int(m_columns.size()))
        return -1;
    const Column& c = m_columns[size_t(day)];
    for (int i = 0; i < c.placed.size(); ++i)
        if (c.placed[i].id() == id)
            return i;
    return -1;
}

qreal HourArea::progress(const Motion& motion) const
{
    const qreal t = std::clamp(qreal(m_clock.elapsed() - motion.startMs) / wideningMs, qreal(0), qreal(1));
    return easeOut().valueForProgress(t);
}

HourArea::Shown HourArea::shown(int day, int index) const
{
    const Column& c = m_columns[size_t(day)];
    const DayColumn::Block& b = c.arranged[index];
    const auto it = m_motions.find(MotionKey(day, c.placed[index].id()));
    if (it == m_motions.end())
        return {b.frame, b.shadowOpacity};
    const Motion& m = it->second;
    const qreal e = progress(m);
    const qreal dx = b.dragged && m_drag ? columnWidth() * m_drag->days : 0;
    QRectF frame = b.frame;
    frame.setX(m.x + (b.frame.x() - dx - m.x) * e + dx);
    frame.setWidth(m.width + (b.frame.width() - m.width) * e);
    return {frame, m.shadow + (b.shadowOpacity - m.shadow) * e};
}

QRect HourArea::repaintBounds(int day, const QRectF& frame) const
{
    // Shadow, selection ring and antialiasing reach beyond the frame.
    return EventBlock::shadowBounds(frame).translated(origin(day)).adjusted(-1, -1, 1, 1).toAlignedRect();
}

std::optional<HourArea::Hit> HourArea::blockAt(const QPointF& pos) const
{
    const std::vector<int> columns = columnOrder();
    for (auto d = columns.rbegin(); d != columns.rend(); ++d) {
        const Column& c = m_columns[size_t(*d)];
        const QPointF local = pos - origin(*d);
        for (auto i = c.order.rbegin(); i != c.order.rend(); ++i)
            if (shown(*d, *i).frame.contains(local))
                return Hit{*d, *i};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- values

void HourArea::rebuild(Column& column) const
{
    column.date = column.input.start.toLocalTime().date();
    column.placed = DayColumn::layout(column.input.events, column.input.start);
    column.blocks.clear();
    column.blocks.reserve(size_t(column.placed.size()));
    column.ends.clear();
    for (const DayColumn::Placed& p : column.placed) {
        column.blocks.emplace_back(p.event, p.height, false, false);
        column.ends.push_back(p.event.end.toMSecsSinceEpoch());
    }
    column.arranged.clear();
    column.order.clear();
    column.ghost.reset();
    column.ghostKey.reset();
}

void HourArea::setDays(QList<Day> days)
{
    if (days == m_days)
        return;
    // What a screen reader was told of the selected block.
    const std::pair<int, QString> before = accessibilityActive() ? selectedItem() : std::pair(-1, QString());
    m_days = std::move(days);
    std::vector<Column> old = std::move(m_columns);
    std::vector<bool> kept(old.size(), false);
    std::vector<Column> next(size_t(m_days.size()));
    for (int d = 0; d < m_days.size(); ++d) {
        Column& c = next[size_t(d)];
        if (d < int(old.size()) && old[size_t(d)].input == m_days[d]) {
            c = std::move(old[size_t(d)]);
            kept[size_t(d)] = true;
            continue;
        }
        const auto recent = std::find_if(m_recent.begin(), m_recent.end(),
                                         [&](const Column& r) { return r.input == m_days[d]; });
        if (recent != m_recent.end()) {
            c = std::move(*recent);
            m_recent.erase(recent);
            c.ghost.reset();
            c.ghostKey.reset();
        } else {
            c.input = m_days[d];
            rebuild(c);
        }
        std::erase_if(m_motions, [d](const auto& m) { return m.first.first == d; });
    }
    m_columns = std::move(next);
    // Days without events cost nothing to make again: they keep no place
    // here, so that the passing empty week the grid shows between a step's
    // new dates and their events does not push out the week just left.
    for (size_t i = old.size(); i-- > 0;) {
        if (!kept[i] && !old[i].input.events.isEmpty())
            m_recent.insert(m_recent.begin(), std::move(old[i]));
    }
    if (m_recent.size() > recentColumns)
        m_recent.resize(recentColumns);
    std::erase_if(m_motions, [n = int(m_columns.size())](const auto& m) { return m.first.first >= n; });
    rearrange();
    update();
    if (accessibilityActive()) {
        accessibleItemsChanged();
        // Moved by keys: the block says where it went, under its new name
        // (a screen reader keeps the name it was told last).
        const std::pair<int, QString> after = selectedItem();
        if (before.first >= 0 && after.first >= 0 && after.second != before.second) {
            accessibleItemChanged(after.first);
            accessibleItemFocused(after.first);
        }
    }
}

void HourArea::setNow(const QDateTime& now)
{
    if (now == m_now)
        return;
    m_now = now;
    m_today = now.isValid() ? now.toLocalTime().date() : QDate();
    rearrange();
    update(); // the tint and the line of today
}

void HourArea::setSelectedID(std::optional<QString> id)
{
    if (id == m_selectedID)
        return;
    const int before = accessibilityActive() ? selectedItem().first : -1;
    m_selectedID = std::move(id);
    rearrange();
    if (accessibilityActive()) {
        const int after = selectedItem().first;
        accessibleSelectionMoved(before, after);
        // With the keyboard here, its place speaks for itself.
        if (!hasFocus())
            accessibleItemFocused(after);
    }
}

void HourArea::setDraft(std::optional<EventDraft> draft)
{
    m_draft = std::move(draft);
    rearrange();
}

void HourArea::setActions(Actions actions)
{
    m_actions = std::move(actions);
}

void HourArea::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    if (on && !m_motions.empty()) {
        m_motions.clear();
        m_tick.stop();
        update();
    }
}

QDateTime HourArea::minuteOf(int day, int minutes) const
{
    return DayColumn::instant(m_columns[size_t(day)].input.start, minutes);
}

std::optional<HourArea::GhostKey> HourArea::ghostFor(int day) const
{
    const Column& c = m_columns[size_t(day)];
    if (m_creating && m_creating->day == day)
        return GhostKey{m_creating->from, m_creating->to, QString(), columnWidth()};
    if (m_draft && !m_draft->original && !m_draft->isAllDay && m_draft->start.isValid() && m_draft->end.isValid()
        && m_draft->start.toLocalTime().date() == c.date) {
        // Whole minutes on the wall clock; bounded, as the draft may end days later.
        const auto minutes = [&](const QDateTime& at) {
            return std::clamp(DayColumn::wallMinutes(at, c.input.start), -1440, 2 * 1440);
        };
        return GhostKey{minutes(m_draft->start), minutes(m_draft->end), m_draft->title, columnWidth()};
    }
    return std::nullopt;
}

QDateTime HourArea::dropStart(const CalendarEvent& event, const DragState& drag) const
{
    // Calendar days, so the clock time stays across a daylight-saving change.
    const QDateTime t = event.start.toLocalTime().addSecs(qint64(drag.minutes) * 60);
    return LocalCalendar::addDays(t, drag.days).value_or(t).toUTC();
}

// Makes the frames and drawing order of every column for the current view
// state, and repaints what changed. The layout itself is kept.
void HourArea::rearrange()
{
    const qreal width = columnWidth();
    const qint64 nowMs = m_now.isValid() ? m_now.toMSecsSinceEpoch() : 0;
    QRegion dirty;
    for (int d = 0; d < int(m_columns.size()); ++d) {
        Column& c = m_columns[size_t(d)];
        DayColumn geometry;
        geometry.day = c.input.start;
        geometry.width = width;
        if (m_hovered && m_hovered->day == d)
            geometry.hovered = m_hovered->id;
        geometry.selectedID = m_selectedID;
        geometry.drag = m_drag;
        QList<DayColumn::Block> next = geometry.arrange(c.placed);
        const bool fresh = c.arranged.size() != next.size();

        for (int i = 0; i < c.placed.size(); ++i) {
            const DayColumn::Placed& p = c.placed[i];
            EventBlock& block = c.blocks[size_t(i)];
            const bool selected = m_selectedID && *m_selectedID == p.id();
            const bool past = m_now.isValid() && c.ends[size_t(i)] <= nowMs;
            std::optional<QDateTime> preview;
            if (next[i].dragged)
                preview = dropStart(p.event, *m_drag);
            const bool flags = selected != block.selected() || past != block.past() || preview != block.preview();
            block.setSelected(selected);
            block.setPast(past);
            block.setPreview(preview);
            if (fresh) {
                dirty += repaintBounds(d, next[i].frame);
                continue;
            }
            if (!flags && sameBlock(c.arranged[i], next[i]))
                continue;
            const Shown before = shown(d, i);
            dirty += repaintBounds(d, before.frame);
            dirty += repaintBounds(d, next[i].frame);
            const MotionKey key(d, p.id());
            if (c.arranged[i].widened != next[i].widened && !m_reduceMotion) {
                // Ease from where the block is drawn now, without the drag.
                const qreal dx = c.arranged[i].dragged && m_drag ? width * m_drag->days : 0;
                m_motions[key] = Motion{before.frame.x() - dx, before.frame.width(), before.shadow, m_clock.elapsed()};
            }
        }
        c.arranged = std::move(next);

        c.order.resize(size_t(c.arranged.size()));
        for (int i = 0; i < int(c.order.size()); ++i)
            c.order[size_t(i)] = i;
        std::stable_sort(c.order.begin(), c.order.end(),
                         [&](int a, int b) { return c.arranged[a].z < c.arranged[b].z; });

        std::optional<GhostKey> ghost = ghostFor(d);
        if (ghost != c.ghostKey) {
            if (c.ghost)
                dirty += c.ghost->bounds().translated(origin(d)).toAlignedRect().adjusted(-1, -1, 1, 1);
            c.ghost.reset();
            if (ghost) {
                c.ghost.emplace(c.input.start, ghost->from, ghost->to, ghost->title, ghost->width);
                dirty += c.ghost->bounds().translated(origin(d)).toAlignedRect().adjusted(-1, -1, 1, 1);
            }
            c.ghostKey = std::move(ghost);
        }
    }
    if (!m_motions.empty() && !m_tick.isActive())
        m_tick.start();
    if (!dirty.isEmpty())
        update(dirty);
}

void HourArea::tick()
{
    QRegion dirty;
    const qint64 now = m_clock.elapsed();
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        const auto& [day, id] = it->first;
        const int i = indexOf(day, id);
        if (i < 0 || i >= m_columns[size_t(day)].arranged.size()) {
            it = m_motions.erase(it);
            continue;
        }
        const Motion& m = it->second;
        const DayColumn::Block& b = m_columns[size_t(day)].arranged[i];
        const QRectF target = b.frame;
        QRectF start = target;
        start.setX(m.x + (b.dragged && m_drag ? columnWidth() * m_drag->days : 0));
        start.setWidth(m.width);
        dirty += repaintBounds(day, target);
        dirty += repaintBounds(day, start.united(target));
        if (now - m.startMs >= wideningMs)
            it = m_motions.erase(it);
        else
            ++it;
    }
    if (m_motions.empty())
        m_tick.stop();
    update(dirty);
}

// ---------------------------------------------------------------- queries

std::optional<QRectF> HourArea::blockFrame(int day, const QString& id) const
{
    const int i = indexOf(day, id);
    if (i < 0)
        return std::nullopt;
    return shown(day, i).frame.translated(origin(day));
}

std::optional<int> HourArea::blockZ(int day, const QString& id) const
{
    const int i = indexOf(day, id);
    if (i < 0)
        return std::nullopt;
    return m_columns[size_t(day)].arranged[i].z;
}

std::optional<QRectF> HourArea::previewFrame(int day) const
{
    if (day < 0 || day >= int(m_columns.size()) || !m_columns[size_t(day)].ghost)
        return std::nullopt;
    return m_columns[size_t(day)].ghost->frame().translated(origin(day));
}

std::optional<QStringList> HourArea::previewRows(int day) const
{
    if (day < 0 || day >= int(m_columns.size()) || !m_columns[size_t(day)].ghost)
        return std::nullopt;
    return m_columns[size_t(day)].ghost->rows();
}

// ---------------------------------------------------------------- painting

void HourArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Part by part, each under a plain rectangular clip: the raster engine
    // copies the blocks' cards fastest there.
    const QRegion region = event->region();
    if (region.rectCount() > 8) {
        paintArea(painter, region.boundingRect());
        return;
    }
    for (const QRect& area : region) {
        painter.setClipRect(area);
        paintArea(painter, area);
    }
}

void HourArea::paintArea(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, OrbanaToolsDesign::background());

    // Hour lines across the columns, labels in the gutter.
    const QColor divider = OrbanaToolsDesign::divider();
    const qreal right = width();
    painter.setFont(labelFont());
    painter.setPen(OrbanaToolsDesign::muted());
    const qreal labelSize = labelFont().pointSizeF() * 96.0 / 72.0;
    const qreal baseline = labelSize * 0.95 - QFontMetricsF(labelFont()).ascent();
    for (int h = 0; h < 24; ++h) {
        const qreal y = hourY(h);
        if (y + 10 < area.top() || y - 10 > area.bottom())
            continue;
        painter.fillRect(QRectF(gutterWidth, y, right - gutterWidth, 1), divider);
        const QStaticText& label = hourLabels()[size_t(h)];
        // Right-aligned 8 pixels before the column, 7 pixels up so it sits
        // across its line.
        painter.drawStaticText(QPointF(48 - label.size().width(), y - 7 + baseline), label);
    }

    const qreal width = columnWidth();
    for (const int d : columnOrder()) {
        const Column& c = m_columns[size_t(d)];
        const QPointF at = origin(d);
        const bool today = isToday(d);
        if (today) {
            QColor tint = OrbanaToolsDesign::accent();
            tint.setAlphaF(0.035f);
            fillTall(painter, QRectF(at, QSizeF(width, DayColumn::dayHeight)), area, tint);
        }

        // Blocks by drawing order; the new-event preview lies at its own
        // level, the current-time line over blocks of level 0.
        bool ghostDrawn = !c.ghost;
        bool lineDrawn = !today;
        const auto drawGhost = [&] {
            if (c.ghost->bounds().translated(at).intersects(area))
                c.ghost->paint(painter, at);
            ghostDrawn = true;
        };
        const auto drawLine = [&] {
            // A 2-pixel line centred on the current time across the column,
            // and a dot of 10 centred on the column's leading edge.
            const qreal y = at.y() + DayColumn::y(m_now, c.input.start);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.fillRect(QRectF(at.x(), y - 1, width, 2), nowRed());
            painter.setPen(Qt::NoPen);
            painter.setBrush(nowRed());
            painter.drawEllipse(QPointF(at.x(), y), 5, 5);
            painter.restore();
            lineDrawn = true;
        };
        for (const int i : c.order) {
            const int z = c.arranged[i].z;
            if (!lineDrawn && z > 0)
                drawLine();
            if (!ghostDrawn && z >= DayColumn::previewZ)
                drawGhost();
            const Shown s = shown(d, i);
            if (!repaintBounds(d, s.frame).intersects(area))
                continue;
            c.blocks[size_t(i)].paint(painter, s.frame.translated(at), s.shadow);
        }
        if (!lineDrawn)
            drawLine();
        if (!ghostDrawn)
            drawGhost();

        fillTall(painter, QRectF(at, QSizeF(1, DayColumn::dayHeight)), area, divider);
    }

    // The keyboard's block, over every column.
    if (m_keyPlace && FocusRing::shown(this)) {
        if (const std::optional<QRectF> frame = blockFrame(m_keyPlace->day, m_keyPlace->id))
            FocusRing::paint(painter, *frame, EventBlock::cornerRadius);
    }
}

void HourArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_motions.clear();
    for (Column& c : m_columns)
        c.arranged.clear();
    rearrange();
    update();
}

void HourArea::hideEvent(QHideEvent* event)
{
    cancelPointer();
    QWidget::hideEvent(event);
}

} // namespace tessaly
