/*
 * Keeps one start/end span and an all-day flag and shows them through a row of chips. A pick
 * reaches its slot, which hands a new span, worked out by WhenRules where a rule applies, to
 * apply(); that stores it, updates the chips through refresh() and signals what changed. The
 * setters store and refresh without signalling. Each write to the span converts to local time.
 */
#include "week/WhenPicker.h"

#include "design/FlowLayout.h"
#include "core/Clock.h"
#include "week/ChipArrow.h"
#include "week/DayChip.h"
#include "week/LocalCalendar.h"
#include "week/TimeChip.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int whenSpacing = 6;

} // namespace

WhenPicker::WhenPicker(const QDateTime& start, const QDateTime& end, bool isAllDay, QWidget* parent)
    : WhenPicker(start, end, isAllDay, Clock::system(), parent)
{
}

WhenPicker::WhenPicker(const QDateTime& start, const QDateTime& end, bool isAllDay, const Clock& clock,
                       QWidget* parent)
    : QWidget(parent)
    , m_span{start.toLocalTime(), end.toLocalTime()}
    , m_allDay(isAllDay)
    , m_startDay(new DayChip(start, std::nullopt, clock, this))
    , m_startTime(new TimeChip(start, {}, std::nullopt, this))
    , m_arrow(new ChipArrow(this))
    , m_endTime(new TimeChip(end, {}, std::nullopt, this))
    , m_endDay(new DayChip(end, start, clock, this))
{
    // One row where it fits; in a narrow panel it wraps, the arrow staying
    // with the end time it points to.
    auto* row = new FlowLayout(whenSpacing, whenSpacing, this);
    row->addWidget(m_startDay);
    row->addWidget(m_startTime);
    row->addWidgetKeptWithNext(m_arrow);
    row->addWidget(m_endTime);
    row->addWidget(m_endDay);

    connect(m_startDay, &DayChip::picked, this, &WhenPicker::pickStartDay);
    connect(m_startTime, &TimeChip::picked, this, &WhenPicker::pickStartTime);
    connect(m_endTime, &TimeChip::picked, this, &WhenPicker::pickEndTime);
    connect(m_endDay, &DayChip::picked, this, &WhenPicker::pickEndDay);
    // Fills the time lists, names the chips and hides those the current form does not show.
    refresh();
}

void WhenPicker::setStart(const QDateTime& start)
{
    m_span.start = start.toLocalTime();
    refresh();
}

void WhenPicker::setEnd(const QDateTime& end)
{
    m_span.end = end.toLocalTime();
    refresh();
}

// The hidden times stay in the span, so switching to all-day and back without a pick brings the
// same hours back.
void WhenPicker::setAllDay(bool allDay)
{
    m_allDay = allDay;
    refresh();
}

void WhenPicker::refresh()
{
    m_startDay->setDay(m_span.start);
    m_endDay->setDay(m_span.end);
    m_endDay->setFrom(m_span.start);

    m_startTime->setTime(m_span.start);
    m_startTime->setChoices(WhenRules::times(m_span.start));
    m_endTime->setTime(m_span.end);
    // These count from the start, so a new start needs a new list even when the end is unchanged.
    m_endTime->setChoices(WhenRules::endChoices(m_span.start));
    m_endTime->setNote(WhenRules::duration(m_span.start, m_span.end));
    // A screen reader hears which end of the event each chip sets.
    m_startDay->setAccessibleName(u"開始日 "_s + m_startDay->text());
    m_startTime->setAccessibleName(u"開始時刻 "_s + m_startTime->text());
    const std::optional<QString> length = m_endTime->note();
    m_endTime->setAccessibleName(u"終了時刻 "_s + m_endTime->text() + (length ? u"（"_s + *length + u"）"_s : QString()));
    m_endDay->setAccessibleName(u"終了日 "_s + m_endDay->text());

    // A chip that is hidden closes its popover first.
    const bool timed = !m_allDay;
    // A timed 9:00 to 10:00 hides the end day, 23:00 to 0:30 shows it; all-day shows it even for a
    // single day.
    const bool endDay = m_allDay || !LocalCalendar::isSameDay(m_span.start, m_span.end);
    for (auto [chip, shown] : {std::pair<ChipLabel*, bool>{m_startTime, timed}, {m_endTime, timed},
                               {m_endDay, endDay}}) {
        if (!shown) {
            if (auto* time = qobject_cast<TimeChip*>(chip))
                time->setOpen(false);
            else if (auto* day = qobject_cast<DayChip*>(chip))
                day->setOpen(false);
        }
        chip->setVisible(shown);
    }
}

void WhenPicker::apply(const WhenRules::Span& span)
{
    // Compared before m_span is overwritten. Both ends are stored before either signal goes out,
    // so a slot reading start() and end() sees the new pair; picking the current value signals
    // nothing.
    const bool endChanged = span.end != m_span.end;
    const bool startChanged = span.start != m_span.start;
    m_span = {span.start.toLocalTime(), span.end.toLocalTime()};
    refresh();
    if (endChanged)
        Q_EMIT endEdited(m_span.end);
    if (startChanged)
        Q_EMIT startEdited(m_span.start);
}

void WhenPicker::pickStartDay(const QDateTime& day)
{
    apply(WhenRules::setStartDay(m_span, m_allDay, day));
}

void WhenPicker::pickStartTime(const QDateTime& time)
{
    apply(WhenRules::moveStart(m_span, m_allDay, time));
}

void WhenPicker::pickEndTime(const QDateTime& time)
{
    // Stored with its date: from a 23:30 start, 0:00 of the next day makes the end day chip
    // appear.
    apply({m_span.start, time});
}

void WhenPicker::pickEndDay(const QDateTime& day)
{
    apply({m_span.start, m_allDay ? WhenRules::allDayEndDay(m_span, day) : WhenRules::timedEndDay(m_span, day)});
}

} // namespace tessaly
