/*
 * Ties a chip's day to a month picker that is built afresh for the popover. makeContent() creates
 * it from the stored day and limit, and the setters pass later changes on to it while it exists. A
 * pick goes from the picker through choose() to the picked signal.
 */
#include "week/DayChip.h"

#include "core/Clock.h"
#include "week/JaFormat.h"
#include "week/MonthPicker.h"

#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int pickerInset = 10;

} // namespace

DayChip::DayChip(const QDateTime& day, std::optional<QDateTime> from, QWidget* parent)
    : DayChip(day, std::move(from), Clock::system(), parent)
{
}

DayChip::DayChip(const QDateTime& day, std::optional<QDateTime> from, const Clock& clock, QWidget* parent)
    : PopoverChip(JaFormat::day(day), std::nullopt, parent)
    , m_clock(&clock)
    , m_day(day)
    , m_from(std::move(from))
{
}

void DayChip::setDay(const QDateTime& day)
{
    m_day = day;
    setText(JaFormat::day(day));
    setAccessibleName(text());
    if (m_picker)
        m_picker->setSelected(day);
}

void DayChip::setFrom(std::optional<QDateTime> from)
{
    m_from = std::move(from);
    if (m_picker)
        m_picker->setFrom(m_from);
}

MonthPicker* DayChip::monthPicker() const
{
    return isOpen() ? m_picker : nullptr;
}

QWidget* DayChip::makeContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(pickerInset, pickerInset, pickerInset, pickerInset);
    m_picker = new MonthPicker(m_day, m_from, *m_clock, content);
    layout->addWidget(m_picker);
    connect(m_picker, &MonthPicker::picked, this, &DayChip::choose);
    return content;
}

QWidget* DayChip::keyboardTarget() const
{
    return m_picker;
}

void DayChip::closed()
{
    // The picker is a child of the content widget and dies with it; a pointer kept longer would
    // dangle in setDay() and setFrom().
    m_picker = nullptr;
}

void DayChip::choose(const QDateTime& day)
{
    // A slot connected to picked may delete this chip, so the guard is checked before setOpen()
    // touches it again.
    const QPointer<DayChip> alive(this);
    Q_EMIT picked(day);
    if (alive)
        setOpen(false);
}

} // namespace tessaly
