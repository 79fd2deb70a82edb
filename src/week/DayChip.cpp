#include "week/DayChip.h"

#include "core/Clock.h"
#include "week/ChipPopover.h"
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
    : ChipLabel(JaFormat::day(day), std::nullopt, false, parent)
    , m_clock(&clock)
    , m_day(day)
    , m_from(std::move(from))
{
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
}

DayChip::~DayChip()
{
    if (m_popover)
        m_popover->disconnect(this);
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
    return m_popover ? m_picker : nullptr;
}

void DayChip::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->close();
        return;
    }

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(pickerInset, pickerInset, pickerInset, pickerInset);
    m_picker = new MonthPicker(m_day, m_from, *m_clock, content);
    layout->addWidget(m_picker);
    connect(m_picker, &MonthPicker::picked, this, &DayChip::choose);

    m_popover = new ChipPopover(this, content);
    connect(m_popover, &ChipPopover::closed, this, [this] {
        m_popover = nullptr;
        m_picker = nullptr;
        setActive(false);
    });
    setActive(true);
    m_popover->popup();
}

void DayChip::choose(const QDateTime& day)
{
    const QPointer<DayChip> alive(this);
    Q_EMIT picked(day);
    if (alive)
        setOpen(false);
}

} // namespace tessaly
