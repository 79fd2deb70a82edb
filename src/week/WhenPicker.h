#pragma once

#include "week/WhenRules.h"

#include <QDateTime>
#include <QWidget>

namespace tessaly {

class ChipArrow;
class Clock;
class DayChip;
class TimeChip;

// The row of chips that sets when an event takes place. Timed: start day,
// start time, an arrow, end time with the event's length beside it, and the
// end day when the event ends on another day. All-day: start day, an arrow,
// end day (the last day the event covers). Where the row does not fit its
// container's width it wraps onto further lines instead of growing wider.
//
// The two dates belong to the caller, who sets them with setStart()/setEnd()
// (which do not signal). The picker changes them only on a user's pick and
// reports every change through endEdited() and startEdited(), the end first
// where both change. The picker keeps them consistent: moving the start keeps
// the length (timed) or the number of days (all-day), and the end never falls
// before the start.
class WhenPicker : public QWidget {
    Q_OBJECT
public:
    WhenPicker(const QDateTime& start, const QDateTime& end, bool isAllDay, QWidget* parent = nullptr);
    // `clock` gives the month pickers today's date; it must outlive the picker.
    WhenPicker(const QDateTime& start, const QDateTime& end, bool isAllDay, const Clock& clock,
               QWidget* parent = nullptr);

    QDateTime start() const { return m_span.start; }
    QDateTime end() const { return m_span.end; }
    bool isAllDay() const { return m_allDay; }
    void setStart(const QDateTime& start);
    void setEnd(const QDateTime& end);
    // Swaps the row between the timed and the all-day form; the dates stay.
    void setAllDay(bool allDay);

    // The chips, for the owner's focus order and for tests. The time chips
    // are hidden in the all-day form; the end day chip of a timed event only
    // shows when it ends on another day.
    DayChip* startDayChip() const { return m_startDay; }
    TimeChip* startTimeChip() const { return m_startTime; }
    TimeChip* endTimeChip() const { return m_endTime; }
    DayChip* endDayChip() const { return m_endDay; }

Q_SIGNALS:
    void endEdited(const QDateTime& end);
    void startEdited(const QDateTime& start);

private:
    void refresh();
    void apply(const WhenRules::Span& span);
    void pickStartDay(const QDateTime& day);
    void pickStartTime(const QDateTime& time);
    void pickEndTime(const QDateTime& time);
    void pickEndDay(const QDateTime& day);

    WhenRules::Span m_span;
    bool m_allDay;
    DayChip* m_startDay;
    TimeChip* m_startTime;
    ChipArrow* m_arrow;
    TimeChip* m_endTime;
    DayChip* m_endDay;
};

} // namespace tessaly
