#pragma once

#include "design/AccessibleItems.h"
#include "google/CalendarEvent.h"
#include "week/WeekKeys.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessaly {

// The band of the week table that holds the all-day events and the events
// of 24 hours or more: "終日" in the gutter, and in each day's cell one chip
// per such event of that day (an event over several days has a chip in each
// of their cells). A chip is tinted with the event's colour, with a stripe
// on its leading edge and the selection ring while its event is selected.
//
// A click on a chip selects its event; dragging a chip sideways moves its
// event by whole days (by half a column or more, rounded), and all chips of
// that event slide together while dragged. Chips of a calendar the user may
// not write to stay in place. The band holds the week table's one chip
// offset (`bandDrag`).
//
// Custom-painted; the cells are `columnWidth` wide after the 56-pixel gutter,
// and the band is as tall as its fullest cell.
//
// The keyboard: the band takes the focus by Tab while the week's keyboard
// place (kept by the week grid) is one of its chips, and by a click. The
// keys go to the grid (`Actions::key`); the place's chip wears the focus
// ring while the band has the focus, and the menu key opens its menu.
//
// For screen readers each chip is a button named by the event's title, its
// day and "終日" (or its times), described by the tooltip; pressing it
// selects the event. The keyboard's chip is the focused one while the band
// has the focus.
class AllDayBand : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    static constexpr qreal chipHeight = 4 + 12.5 * 1.2 + 4; // text line and padding
    static constexpr qreal dragDistance = 6;

    struct Day {
        QDateTime start;              // a local midnight
        QList<CalendarEvent> events; // the day's all-day and long events, in the model's order
        bool operator==(const Day&) const = default;
    };

    struct Actions {
        std::function<void(const CalendarEvent&)> select;
        std::function<void(const CalendarEvent&, const QDateTime& start)> move;
        // Whether the event's calendar may be written to.
        std::function<bool(const CalendarEvent&)> canWrite;
        std::function<void(const CalendarEvent&, const QPoint& globalPos)> contextMenu;
        // A key for the keyboard's place; whether it was taken.
        std::function<bool(RovingFocus::Key)> key;
        // A click put the keyboard's place on a chip (before selecting it).
        std::function<void(const WeekKeys::Place&)> place;
    };

    // The chip being dragged: its event and the offset in whole days.
    struct Drag {
        QString id;
        int days = 0;
        bool operator==(const Drag&) const = default;
    };

    explicit AllDayBand(QWidget* parent = nullptr);

    void setDays(QList<Day> days);
    const QList<Day>& days() const { return m_days; }
    void setColumnWidth(qreal width);
    qreal columnWidth() const { return m_columnWidth; }
    void setSelectedID(std::optional<QString> id);
    void setActions(Actions actions);

    const std::optional<Drag>& bandDrag() const { return m_drag; }
    // Whether any day has a chip: the band is shown only then.
    bool hasChips() const;

    // The chip of event `id` in the cell of day `day`, as drawn now (the
    // drag's offset included), in widget coordinates.
    std::optional<QRectF> chipRect(int day, const QString& id) const;

    // Whole days for a sideways drag: halves away from zero.
    static int dragDays(qreal dx, qreal columnWidth);
    // The chip's tooltip: the calendar's name, then the place when any.
    static QString toolTipText(const CalendarEvent& event);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;


    // The week's keyboard place when it is one of this band's chips.
    void setKeyPlace(std::optional<WeekKeys::Place> place);
    // Speaks the keyboard's chip (the keys moved the place within the band).
    void announceKeyPlace();

    QString accessibleContainerName() const override { return QStringLiteral("終日"); }
    int accessibleItemCount() const override;
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct Hit {
        int day = -1;
        int index = -1;
    };
    struct Press {
        QPointF pos;
        CalendarEvent event;
        bool dragging = false;
        int day = -1;
    };

    qreal bandHeight() const;
    QRectF baseChipRect(int day, int index) const;
    QRectF shownChipRect(int day, int index) const;
    std::optional<Hit> chipAt(const QPointF& pos) const;
    void paintChip(QPainter& painter, const CalendarEvent& event, const QRectF& chip) const;
    void setDrag(std::optional<Drag> drag);
    std::optional<Hit> itemHit(int item) const;
    int selectedItem() const;
    // The keyboard's chip: its place in the band, and its item index.
    std::optional<Hit> keyHit() const;
    int keyItem() const;
    void repaintKeyPlace();

    QList<Day> m_days;
    qreal m_columnWidth = 40;
    std::optional<QString> m_selectedID;
    std::optional<WeekKeys::Place> m_keyPlace;
    Actions m_actions;
    std::optional<Drag> m_drag;
    std::optional<Press> m_press;
};

} // namespace tessaly
