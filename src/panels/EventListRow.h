#pragma once

#include "google/CalendarEvent.h"
#include "week/EventActions.h"

#include <QColor>
#include <QWidget>

namespace tessaly {

// One event in a list: a colour bar, the time range above the title (which
// wraps onto as many lines as it needs), and a hairline along the bottom
// edge. A dimmed row (an event that is over) is drawn at 0.45 opacity; its
// tooltip (the calendar's name) and its context menu (EventMenu) work all
// the same. A click does nothing.
class EventListRow : public QWidget {
    Q_OBJECT
public:
    EventListRow(CalendarEvent event, bool dimmed, EventActions actions = {}, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return m_event; }
    bool dimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);

    // The time line as shown: the range, or "終日".
    QString timeLine() const { return m_time; }
    // The opacity the row is drawn at.
    qreal opacity() const { return m_dimmed ? dimmedOpacity : 1.0; }
    // The bar's colour: the event's colour, or the accent colour.
    QColor barColour() const;
    // The title's lines at a row width (for tests).
    QStringList titleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr qreal dimmedOpacity = 0.45;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    qreal textWidth(int rowWidth) const;

    CalendarEvent m_event;
    bool m_dimmed;
    EventActions m_actions;
    QString m_time;
};

} // namespace tessaly
