/*
 * Divides today's events by the clock and shows them as rows. The constructor, setEvents() and the
 * minute timer all go through refresh(), which computes the split, rebuilds only when it differs
 * from the one last built, and starts the timer again. setActions() calls rebuild() directly,
 * since new actions leave the split unchanged and a comparison would miss them.
 */
#include "panels/TodayRest.h"

#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"
#include "design/ShowTogether.h"
#include "design/WrapLabel.h"
#include "core/Clock.h"
#include "panels/EventListRow.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

QString TodayRest::allDayHeading()
{
    return u"今日（終日）"_s;
}

QString TodayRest::laterHeading()
{
    return u"今日のこのあと"_s;
}

QString TodayRest::noneText()
{
    return u"ほかにはありません"_s;
}

TodayRest::Split TodayRest::split(const QList<CalendarEvent>& events, const QDateTime& now)
{
    Split out;
    bool first = true;
    // At 10:00, with events 9:00–9:30, 9:45–10:30 and 11:00–12:00, the first is over, the second
    // is the one left out and the third goes to `later`. An event ending exactly at `now` counts
    // as over. All-day events never use up the `first` place.
    for (const CalendarEvent& event : events) {
        if (event.isAllDay) {
            out.allDay.append(event);
        } else if (event.end > now) {
            if (!first)
                out.later.append(event);
            first = false;
        }
    }
    return out;
}

TodayRest::TodayRest(QList<CalendarEvent> events, const Clock& clock, EventActions actions, QWidget* parent)
    : QWidget(parent)
    , m_events(std::move(events))
    , m_clock(clock)
    , m_actions(std::move(actions))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_minute.setSingleShot(true);
    m_minute.setTimerType(Qt::PreciseTimer);
    connect(&m_minute, &QTimer::timeout, this, &TodayRest::refresh);
    refresh();
}

QSize TodayRest::minimumSizeHint() const
{
    return {QWidget::minimumSizeHint().width(), 0};
}

void TodayRest::setEvents(QList<CalendarEvent> events)
{
    m_events = std::move(events);
    refresh();
}

void TodayRest::setActions(EventActions actions)
{
    m_actions = std::move(actions);
    rebuild();
}

void TodayRest::refresh()
{
    const QDateTime now = m_clock.now();
    m_shown = split(m_events, now);
    // m_built is empty until the first rebuild and so differs from any split: the headings appear
    // even when there are no events.
    if (m_shown != m_built)
        rebuild();
    scheduleNextMinute(now);
}

void TodayRest::rebuild()
{
    const ShowTogether together(this);
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Later, not now: a row may be showing its context menu.
        if (QWidget* w = item->widget()) {
            // The widget lives on until the event loop deletes it; hidden, it does not show among
            // the new rows.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete its widget.
        delete item;
    }
    if (!m_shown.allDay.isEmpty()) {
        m_column->addWidget(new SectionLabel(allDayHeading(), this));
        for (const CalendarEvent& event : m_shown.allDay)
            m_column->addWidget(new EventListRow(event, false, m_actions, this));
    }
    m_column->addWidget(new SectionLabel(laterHeading(), this));
    if (m_shown.later.isEmpty()) {
        auto* none = new WrapLabel(noneText(), this);
        none->setFont(OrbanaToolsDesign::font(11.5));
        none->setColour([] { return OrbanaToolsDesign::muted(); });
        none->setContentsMargins(12, 0, 12, 8);
        m_column->addWidget(none);
    }
    for (const CalendarEvent& event : m_shown.later)
        m_column->addWidget(new EventListRow(event, false, m_actions, this));
    m_built = m_shown;
}

void TodayRest::scheduleNextMinute(const QDateTime& now)
{
    // At 10:00:42.500 this is 42500, so the timer runs 17505 ms; the extra 5 ms put the next look
    // just past the minute. The second modulo keeps the value non-negative for times before 1970.
    const qint64 intoMinute = ((now.toMSecsSinceEpoch() % 60000) + 60000) % 60000;
    m_minute.start(int(60000 - intoMinute) + 5);
}

} // namespace tessaly
