#pragma once

#include "design/AccessibleItems.h"
#include "google/CalendarEvent.h"
#include "google/EventDraft.h"
#include "week/DayColumn.h"
#include "week/DragState.h"
#include "week/EventBlock.h"
#include "week/GhostBlock.h"
#include "week/WeekKeys.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessaly {

// The scrolled part of the week table: the hour labels and lines on the
// left and across, and the seven day columns with their timed events. One
// widget paints all seven columns, so a block dragged to another day is
// drawn over the neighbouring columns.
//
// It is given plain values (the days with their timed events, the current
// time, the selection, the model's draft) and reports what the user does
// through small actions, which the week grid binds to the calendar model:
// a click on a block selects it, a click on empty space deselects, a
// double-click creates a one-hour event, a drag on empty space creates the
// dragged range, and dragging a block moves its event by quarter hours and
// whole days. It owns the week table's one drag of a timed block.
//
// Geometry: 52 pixels an hour; the column of hour 0 starts 8 pixels below
// the top; a 56-pixel gutter on the left holds the hour labels; each day
// column is max((width - 56) / 7, 40) wide. Host it in a QScrollArea with
// widgetResizable set, so its width is the viewport's; it is 1264 pixels
// tall and never narrower than 7 columns of 40.
//
// The per-day layout is kept between repaints and made again only when a
// day's events change; hovering, dragging, selection and the clock only
// rearrange frames and repaint what moved.
//
// The keyboard: the area takes the focus by Tab while the week's keyboard
// place (WeekKeys::Place, kept by the week grid) is one of its blocks, and
// by a click. The keys go to the grid (`Actions::key`), which moves the
// place and the selection; the place's block wears the focus ring while the
// area has the focus, and the menu key opens its menu.
//
// For screen readers every block is a button named by its title, day, time
// and place, in day order; pressing it selects its event, and its menu is
// the block's menu. The keyboard's block is the focused one while the area
// has the focus; the selected block is spoken when it is selected (by the
// keyboard's place itself while the area has the focus), when its time
// changes (moved by keys) and when the week changes under it.
class HourArea : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    static constexpr qreal gutterWidth = 56;
    static constexpr qreal topInset = 8;
    static constexpr qreal contentHeight = 1264;
    static constexpr qreal minimumColumnWidth = 40;
    static constexpr int columnCount = 7;
    static constexpr qreal blockDragDistance = 4;  // pixels before a block drag starts
    static constexpr qreal createDragDistance = 6; // pixels before a drag creates
    static constexpr int wideningMs = 120;          // ease-out of hover widening

    // The width of one day column for an offered width.
    static qreal columnWidth(qreal offeredWidth);
    // The top of the line of `hour` (0 ... 23): scroll there to show it first.
    static qreal hourY(int hour) { return topInset + hour * DayColumn::hourHeight; }

    // One day: its start (a local midnight) and its timed events (those
    // overlapping the day, not all-day, shorter than 24 hours).
    struct Day {
        QDateTime start;
        QList<CalendarEvent> events;
        bool operator==(const Day&) const = default;
    };

    // What the user's pointer does, bound by the host to model operations.
    struct Actions {
        std::function<void(const CalendarEvent&)> select;
        std::function<void()> deselect;
        // The event and its new start (same duration, kept by the model).
        std::function<void(const CalendarEvent&, const QDateTime&)> move;
        std::function<void(const QDateTime& start, const QDateTime& end)> create;
        // A right-click on a block: the place for the event's menu.
        std::function<void(const CalendarEvent&, const QPoint& globalPos)> contextMenu;
        // A key for the keyboard's place (an arrow, Home, End, Space or
        // Return); whether it was taken.
        std::function<bool(RovingFocus::Key)> key;
        // A click put the keyboard's place on a block (before selecting it).
        std::function<void(const WeekKeys::Place&)> place;
    };

    // The block under the pointer, in the column of `day`.
    struct Hovered {
        int day = 0;
        QString id;
        bool operator==(const Hovered&) const = default;
    };

    // A drag-to-create in progress: minutes of the day in column `day`.
    struct Creating {
        int day = 0;
        int from = 0;
        int to = 0;
        bool operator==(const Creating&) const = default;
    };

    explicit HourArea(QWidget* parent = nullptr);
    ~HourArea() override;

    void setDays(QList<Day> days);
    const QList<Day>& days() const { return m_days; }
    // The current time: the tint and the line of today, and which events
    // are past. The host refreshes it every minute.
    void setNow(const QDateTime& now);
    QDateTime now() const { return m_now; }
    // The id of the current selection (an event id, or a due item's).
    void setSelectedID(std::optional<QString> id);
    // The model's draft: a new timed event's draft is previewed in its day.
    void setDraft(std::optional<EventDraft> draft);
    void setActions(Actions actions);
    // Without motion, hover widening happens at once instead of easing.
    void setReduceMotion(bool on);
    bool reduceMotion() const { return m_reduceMotion; }

    // The week table's one drag of a timed block, none while nothing is
    // dragged; dragChanged() tells of every change.
    const std::optional<DragState>& drag() const { return m_drag; }
    const std::optional<Hovered>& hovered() const { return m_hovered; }
    const std::optional<Creating>& creating() const { return m_creating; }

    qreal columnWidth() const;
    // The frame of the column of `day` (width × 1248), widget coordinates.
    QRectF columnRect(int day) const;
    // A block's frame as drawn now (widening, drag and easing included).
    std::optional<QRectF> blockFrame(int day, const QString& id) const;
    // The drawing order of a block (higher lies above).
    std::optional<int> blockZ(int day, const QString& id) const;
    // The preview of a new event in the column of `day`.
    std::optional<QRectF> previewFrame(int day) const;
    std::optional<QStringList> previewRows(int day) const;

    QSize sizeHint() const override;

    // The spoken name of an event's block in the column of `day`, as
    // AccessibleItems gives it: "朝会、3月9日(月) 9:00–9:30、会議室A".
    static QString spokenName(const CalendarEvent& event, const QDateTime& day, const QString& timeLine);

    // The week's keyboard place when it is one of this area's blocks.
    void setKeyPlace(std::optional<WeekKeys::Place> place);
    // Speaks the keyboard's block (the keys moved the place within the area).
    void announceKeyPlace();

    QString accessibleContainerName() const override;
    int accessibleItemCount() const override;
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    int accessibleItemIndex(const QString& key) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

Q_SIGNALS:
    void dragChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // What the preview of a new event in a column shows.
    struct GhostKey {
        int from = 0;
        int to = 0;
        QString title;
        qreal width = 0;
        bool operator==(const GhostKey&) const = default;
    };

    // One day column and what is kept of it between repaints.
    struct Column {
        Day input;
        QDate date;                        // the local date of the day
        QList<DayColumn::Placed> placed;   // the layout, made when events change
        std::vector<EventBlock> blocks;    // one per record, keeps its text
        std::vector<qint64> ends;          // each event's own end, ms since the epoch
        QList<DayColumn::Block> arranged;  // frames and order for the view state
        std::vector<int> order;            // block indices, drawing order
        std::optional<GhostKey> ghostKey;
        std::optional<GhostBlock> ghost;
    };

    // A block easing between its narrow and its widened frame.
    struct Motion {
        qreal x = 0; // starting frame, without the drag offset
        qreal width = 0;
        qreal shadow = 0;
        qint64 startMs = 0;
    };
    using MotionKey = std::pair<int, QString>;

    // What a left press started.
    struct Press {
        enum class Kind { Block, Empty, Spent };
        Kind kind = Kind::Spent;
        QPointF pos;    // widget coordinates
        QPointF global; // screen coordinates: block drags measure there
        int day = -1;
        CalendarEvent event; // the pressed block's event
        bool dragging = false;
    };

    struct Shown {
        QRectF frame; // column coordinates
        qreal shadow = 0;
    };

    struct Hit {
        int day = -1;
        int index = -1;
    };

    QPointF origin(int day) const;
    int columnAt(const QPointF& pos) const;
    std::optional<Hit> blockAt(const QPointF& pos) const;
    int indexOf(int day, const QString& id) const;
    std::vector<int> columnOrder() const;
    bool isToday(int day) const;

    void paintArea(QPainter& painter, const QRect& area) const;
    Shown shown(int day, int index) const;
    QRect repaintBounds(int day, const QRectF& frame) const;
    qreal progress(const Motion& motion) const;

    void rebuild(Column& column) const;
    std::optional<GhostKey> ghostFor(int day) const;
    void rearrange();
    void tick();

    void setHovered(std::optional<Hovered> hovered);
    void setDrag(std::optional<DragState> drag);
    void setCreating(std::optional<Creating> creating);
    void hoverAt(const QPointF& pos);
    void cancelPointer();

    QDateTime dropStart(const CalendarEvent& event, const DragState& drag) const;

    // The item index of block `index` of the column of `day`, and back.
    int itemIndex(int day, int index) const;
    std::optional<Hit> itemHit(int item) const;
    // The selected block's item index and spoken name, or -1 and "": the
    // keyboard's block when it is the selected event's, else its first.
    std::pair<int, QString> selectedItem() const;
    // The keyboard's block: its item index, or -1.
    int keyItem() const;
    void repaintKeyPlace();
    QDateTime minuteOf(int day, int minutes) const;

    QList<Day> m_days;
    std::vector<Column> m_columns;
    // The columns of days shown lately and no longer (a week's worth, the
    // latest first): a day shown again with the same events takes its
    // column back, its layout and its blocks' laid-out text with it.
    std::vector<Column> m_recent;
    static constexpr size_t recentColumns = 7;
    QDateTime m_now;
    QDate m_today; // the local date of m_now
    std::optional<QString> m_selectedID;
    std::optional<WeekKeys::Place> m_keyPlace;
    std::optional<EventDraft> m_draft;
    Actions m_actions;
    bool m_reduceMotion = false;

    std::optional<DragState> m_drag;
    std::optional<Hovered> m_hovered;
    std::optional<Creating> m_creating;
    std::optional<Press> m_press;

    std::map<MotionKey, Motion> m_motions;
    QElapsedTimer m_clock;
    QTimer m_tick;
};

} // namespace tessaly
