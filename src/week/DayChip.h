#pragma once

#include "week/PopoverChip.h"

#include <QDateTime>

#include <optional>

namespace tessaly {

class Clock;
class MonthPicker;

// A chip showing a day ("5月11日(月)"); pressing it opens a month picker below
// it, pressing it again closes it. A day picked there is reported by
// `picked` (the start of that day), after which the popover closes. The
// month takes the keyboard on the chip's day as it opens.
class DayChip : public PopoverChip {
    Q_OBJECT
public:
    // `from`: the earliest day that can be picked; none for any day.
    DayChip(const QDateTime& day, std::optional<QDateTime> from, QWidget* parent = nullptr);
    // `clock` gives the month picker today's date; it must outlive the chip.
    DayChip(const QDateTime& day, std::optional<QDateTime> from, const Clock& clock, QWidget* parent = nullptr);

    QDateTime day() const { return m_day; }
    void setDay(const QDateTime& day);
    std::optional<QDateTime> from() const { return m_from; }
    void setFrom(std::optional<QDateTime> from);

    // The month picker while the popover is open.
    MonthPicker* monthPicker() const;

Q_SIGNALS:
    void picked(const QDateTime& day);

protected:
    QWidget* makeContent() override;
    QWidget* keyboardTarget() const override;
    void closed() override;

private:
    void choose(const QDateTime& day);

    const Clock* m_clock;
    QDateTime m_day;
    std::optional<QDateTime> m_from;
    MonthPicker* m_picker = nullptr;
};

} // namespace tessaly
